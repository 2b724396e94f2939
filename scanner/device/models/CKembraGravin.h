#pragma once
// The model class of three flatbed scanners: fixed ladders with the
// high-resolution filters, the dither matrix of a dithered black-and-white
// scan (the dither interface bound at opening), no colour matrix for the
// pipeline and the identity loaded into the device before every scan.

#include "scanner/device/models/KembraModel.h"

class CKembraGravin : public CComObjectRootEx,
                      public CComCoClass<CKembraGravin, &CLSID_KembraGravin>,
                      public CKembraModel {
 public:
  CKembraGravin();

  const KembraClassId& ClassId() const override { return CLSID_KembraGravin; }
  Result loadScanAttrib() override;
  Result initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                    std::uint16_t connectionKind, const wchar_t* secondName) override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                   HIGH_RES_FILTER* filter) override;
  Result HWMatrixAvail(std::uint8_t* available) override;
  Result setDitherMatrix() override;
  Result setRGBMatrix() override;

 private:
  const IDither* fDither = nullptr;  // 16
};
