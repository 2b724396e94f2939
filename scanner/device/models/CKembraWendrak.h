#pragma once
// The model class of two scanners that keep the driver's list-driven
// geometry (one of them any scanner SANE drives): gamma tables always, the
// 6-colour depth of flatbed colour scans, and the adapter's scan
// parameters adjusted.

#include "scanner/device/models/KembraModel.h"

class CKembraWendrak : public CComObjectRootEx,
                       public CComCoClass<CKembraWendrak, &CLSID_KembraWendrak>,
                       public CKembraModel {
 public:
  CKembraWendrak();

  const KembraClassId& ClassId() const override { return CLSID_KembraWendrak; }
  Result loadScanAttrib() override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result initImtyp(_IMAGE_TYPE* type) override;
  Result setupScanParam() override;
};
