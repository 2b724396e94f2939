#pragma once
// The model class of one film scanner: fixed ladders with the
// high-resolution filters, the profile named by its adapter's model.

#include "scanner/device/models/KembraModel.h"

class CKembraOstrel : public CComObjectRootEx,
                      public CComCoClass<CKembraOstrel, &CLSID_KembraOstrel>,
                      public CKembraModel {
 public:
  CKembraOstrel();

  const KembraClassId& ClassId() const override { return CLSID_KembraOstrel; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                   HIGH_RES_FILTER* filter) override;
};
