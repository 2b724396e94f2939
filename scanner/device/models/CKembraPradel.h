#pragma once
// The model class of the oldest flatbed scanners: a reduced opening (the
// interfaces those scanners have, no resolution lists, events or model
// value) that also binds the dither and convolution interfaces, fixed
// ladders, the dither matrix of a dithered black-and-white scan and a
// sharpening kernel above 1200 dpi.

#include "scanner/device/models/KembraModel.h"

class CKembraPradel : public CComObjectRootEx,
                      public CComCoClass<CKembraPradel, &CLSID_KembraPradel>,
                      public CKembraModel {
 public:
  CKembraPradel();

  const KembraClassId& ClassId() const override { return CLSID_KembraPradel; }
  Result loadScanAttrib() override;
  Result initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                    std::uint16_t connectionKind, const wchar_t* secondName) override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result setDitherMatrix() override;
  Result setConvolutionMatrix() override;

 private:
  const IDither* fDither = nullptr;            // 16
  const IConvolution* fConvolution = nullptr;  // 15
};
