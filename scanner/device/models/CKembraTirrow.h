#pragma once
// The model class of two flatbed scanners that report their lit lamp as a
// property ("CurrentLampOn"): fixed ladders, the profile named by the CCD
// maker ("NEC": "n").

#include "scanner/device/models/KembraModel.h"

class CKembraTirrow : public CComObjectRootEx,
                      public CComCoClass<CKembraTirrow, &CLSID_KembraTirrow>,
                      public CKembraModel {
 public:
  CKembraTirrow();

  const KembraClassId& ClassId() const override { return CLSID_KembraTirrow; }
  Result loadScanAttrib() override;
  Result getLampStatus(std::uint8_t* lit, std::uint8_t adapter) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
};
