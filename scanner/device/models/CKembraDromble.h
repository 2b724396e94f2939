#pragma once
// The model class of one flatbed scanner: fixed ladders, the profile named
// by the CCD maker ("Sony": "s").

#include "scanner/device/models/KembraModel.h"

class CKembraDromble : public CComObjectRootEx,
                       public CComCoClass<CKembraDromble, &CLSID_KembraDromble>,
                       public CKembraModel {
 public:
  CKembraDromble();

  const KembraClassId& ClassId() const override { return CLSID_KembraDromble; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
};
