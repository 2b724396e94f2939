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

  // The depth of a 6-colour flatbed colour scan: the source's deepest;
  // whether the type changed.
  static bool TakeSixColourDepth(_IMAGE_TYPE& type, const _SCAN_PROPS_4& properties,
                                 std::uint8_t deepest);
  // The adapter's parameters as this model scans them: one resolution for
  // 6-colour and hardware dust-and-scratch scans, plain colour for 4800 dpi
  // negatives in the 5-row mode.
  static void AdjustForAdapter(SCANNER_PARAMETERS& parameters, const _SCAN_PROPS_4& properties);
};
