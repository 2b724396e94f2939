#pragma once
// The model class of the scanner that keeps its colour calibration in its
// non-volatile memory (NvramCalibration.h): read at each opening, it
// answers the colour, dark-tuning and grey getters while it is believable;
// otherwise the profile does. Also fixed ladders and the two de-echo
// values.

#include "scanner/device/models/KembraModel.h"
#include "scanner/device/models/NvramCalibration.h"

class CKembraYselle : public CComObjectRootEx,
                      public CComCoClass<CKembraYselle, &CLSID_KembraYselle>,
                      public CKembraModel {
 public:
  CKembraYselle();

  const KembraClassId& ClassId() const override { return CLSID_KembraYselle; }
  Result loadScanAttrib() override;
  Result initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                    std::uint16_t connectionKind, const wchar_t* secondName) override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result getNegCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getSlideCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getKchromeSlideCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getFlatbedCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getPrintMatrix(double* matrix) override;
  Result getSlideMatrix(double* matrix) override;
  Result getNeg3x3Matrix(double* matrix) override;
  Result getNeg6x3Matrix(double* matrix) override;
  Result getDarkTuningCoeffs(_DARK_TUNING_COEFFS* coeffs) override;
  Result getDarkTuningCoeffs2(_DARK_TUNING_COEFFS_2* coeffs) override;
  Result getGrayMatrixCoeffs(_GRAY_MATRIX_COEFFS* coeffs) override;
  // In: non-zero for the second value; out: the value.
  Result getDeEchoFilter(std::uint8_t* filter) override;

  // The five-character number at a position of the calibration text.
  virtual double nvramStringToDouble(std::size_t position);
  // 10 x the digit at `tens` + the digit at `units`.
  virtual int nvramStringToInt(std::size_t tens, std::size_t units);

 private:
  template <typename Out, typename Base, typename Fill>
  Result Calibrated(const char* operation, Out* out, Base base, Fill fill);

  orv::scandevice::models::NvramText fNvramText = {};
  std::uint8_t fDeEcho[2] = {0, 0};
  std::uint8_t fCalibrationValid = 0;
};
