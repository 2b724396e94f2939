#pragma once
// The model class of two flatbed scanners: fixed ladders, a Y resolution of
// 4800 where the device has it.

#include "scanner/device/models/KembraModel.h"

class CKembraSutelo : public CComObjectRootEx,
                      public CComCoClass<CKembraSutelo, &CLSID_KembraSutelo>,
                      public CKembraModel {
 public:
  CKembraSutelo();

  const KembraClassId& ClassId() const override { return CLSID_KembraSutelo; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
};
