#pragma once
// The model class of every all-in-one device: the driver's list-driven
// geometry when the bundle has resolution lists, else the request derived
// and, for deep scans, snapped by model; the profile named by model and
// CCD, with the profile the device stores handed to the attributes.

#include "scanner/device/models/KembraModel.h"

class CKembraAio : public CComObjectRootEx,
                   public CComCoClass<CKembraAio, &CLSID_KembraAio>,
                   public CKembraModel {
 public:
  CKembraAio();

  const KembraClassId& ClassId() const override { return CLSID_KembraAio; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
};
