#pragma once
// The model class of two flatbed scanners with an adapter: fixed ladders, the
// profile named by the CCD maker ("SONY": "s").

#include "scanner/device/models/KembraModel.h"

class CKembraKofran : public CComObjectRootEx,
                      public CComCoClass<CKembraKofran, &CLSID_KembraKofran>,
                      public CKembraModel {
 public:
  CKembraKofran();

  const KembraClassId& ClassId() const override { return CLSID_KembraKofran; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
};
