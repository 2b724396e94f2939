#pragma once
// The model class of one flatbed scanner: fixed ladders, 2400 down when the
// request passes the device's maximum across.

#include "scanner/device/models/KembraModel.h"

class CKembraNomick : public CComObjectRootEx,
                      public CComCoClass<CKembraNomick, &CLSID_KembraNomick>,
                      public CKembraModel {
 public:
  CKembraNomick();

  const KembraClassId& ClassId() const override { return CLSID_KembraNomick; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
};
