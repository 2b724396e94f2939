#pragma once
// The model class of two flatbed scanners whose adapter scans upside down:
// fixed ladders, the adapter's image turned by 180 degrees.

#include "scanner/device/models/KembraModel.h"

class CKembraTibbard : public CComObjectRootEx,
                       public CComCoClass<CKembraTibbard, &CLSID_KembraTibbard>,
                       public CKembraModel {
 public:
  CKembraTibbard();

  const KembraClassId& ClassId() const override { return CLSID_KembraTibbard; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result getXPARotation(std::uint16_t* rotation) override;
};
