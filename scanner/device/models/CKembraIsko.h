#pragma once
// The model class of two film scanners: fixed ladders with the
// high-resolution filters, 9600 down where the device has it.

#include "scanner/device/models/KembraModel.h"

class CKembraIsko : public CComObjectRootEx,
                    public CComCoClass<CKembraIsko, &CLSID_KembraIsko>,
                    public CKembraModel {
 public:
  CKembraIsko();

  const KembraClassId& ClassId() const override { return CLSID_KembraIsko; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                   HIGH_RES_FILTER* filter) override;
};
