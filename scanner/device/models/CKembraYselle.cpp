/*
 * Copies a calibration text and two de-echo bytes out of the device's non-volatile memory when the
 * driver opens, then serves the colour getters from that copy. initDriver sets fCalibrationValid
 * if the first number of the text is plausible, and Calibrated uses the flag to choose between the
 * text and the base class's answer. Because the copy is taken only there, a change in the device's
 * memory shows after the next initDriver.
 */
#include "scanner/device/models/CKembraYselle.h"

#include "scanner/device/kembra/DeviceLock.h"

#include <cstring>

using namespace kembra_result;
using namespace orv::scandevice::models;
using orv::scandevice::DeviceLock;

CKembraYselle::CKembraYselle() : CKembraModel(ModelClass::kYselle) {}

IKembra::Result CKembraYselle::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraYselle::initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                                          std::uint16_t connectionKind, const wchar_t* secondName) {
  CHRESULT hr(ScopeName("initDriver"), fSession, &fError);
  // Nothing of an earlier opening's block outlives this one.
  std::memset(fNvramText, 0, sizeof fNvramText);
  fDeEcho[0] = fDeEcho[1] = 0;
  fCalibrationValid = 0;
  const Result opened = CKembra::initDriver(identifier, deviceName, connectionKind, secondName);
  const OrvInterfaceTable* table = InterfaceTable();
  const INVRAMBlock* nvram = table != nullptr ? table->nvramBlock : nullptr;
  hr = opened;
  // A device without the NVRAM interface keeps the opening's own result; the flag is still 0, so
  // the getters fall back to the base class.
  if (opened < 0 || nvram == nullptr) return hr;

  DeviceLock lock(fScanner, fSession, &fError);
  bool ok = lock.Locked();
  OrvNVRAMBlockInfo info{};
  if (ok) ok = nvram->info(fSession, &info, &fError) >= 0;
  if (ok && info.size < kNvramMinimumSize) {
    // The block cannot hold the calibration text.
    hr = kProgrammer;
  } else if (ok) {
    // Read into a local first, so a short read leaves fNvramText zeroed and the flag at 0. That is
    // not treated as an error, and the de-echo bytes are still read.
    NvramText text = {};
    std::uint32_t count = 0;
    ok = nvram->read(fSession, kNvramTextOffset, kNvramTextSize, text, &count, &fError) >= 0;
    if (ok && count == kNvramTextSize) {
      std::memcpy(fNvramText, text, sizeof text);
      // Both bounds are exclusive: a first number of 1.0 is accepted, 0.25 and 2.0 are not. This
      // one number decides for the whole text.
      const double first = nvramStringToDouble(0);
      fCalibrationValid = first > 0.25 && first < 2.0 ? 1 : 0;
    }
    std::uint8_t echo[2] = {0, 0};
    if (ok) ok = nvram->read(fSession, kNvramDeEchoOffset, 2, echo, &count, &fError) >= 0;
    if (ok && count == 2) std::memcpy(fDeEcho, echo, 2);
  }
  // ok gathers the failures of the lock, the info call, the reads and the unlock. Any of them
  // turns the result into Failed(), even though the base opening succeeded, and a failed unlock
  // also replaces kProgrammer.
  if (!lock.Unlock()) ok = false;
  if (!ok) hr = Failed();
  return hr;
}

IKembra::Result CKembraYselle::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraYselle::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraYselle::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

// initDriver judges the calibration through this virtual method, so an override also changes which
// texts are accepted.
double CKembraYselle::nvramStringToDouble(std::size_t position) {
  return NvramNumber(fNvramText, position);
}

// The two digits are addressed separately and need not be neighbours: a 4 at tens and a 2 at units
// give 42.
int CKembraYselle::nvramStringToInt(std::size_t tens, std::size_t units) {
  return NvramDigits(fNvramText, tens, units);
}

// Common body of the calibration getters. The order of the tests matters: a closed driver or a
// missing profile fails first, even when the text could answer; without valid calibration the base
// call decides everything, including what a null output means; only then is the output checked
// here and filled. fill returns nothing, so the stored path cannot fail once it is reached.
template <typename Out, typename Base, typename Fill>
IKembra::Result CKembraYselle::Calibrated(const char* operation, Out* out, Base base, Fill fill) {
  CHRESULT hr(ScopeName(operation), fSession, &fError);
  if (!IsOpen() || fScanAttrib == nullptr) {
    hr = kNotOpen;
  } else if (fCalibrationValid == 0) {
    hr = base();
  } else if (out == nullptr) {
    hr = kNullPointer;
  } else {
    fill(out);
    hr = 0;
  }
  return hr;
}

// The fallback names CKembra explicitly. An unqualified call would dispatch back to this override
// and recurse without end while the calibration is invalid.
IKembra::Result CKembraYselle::getNegCoeffs(_COLOR_COEFFS* coeffs) {
  return Calibrated(
      "getNegCoeffs", coeffs, [&] { return CKembra::getNegCoeffs(coeffs); },
      [&](_COLOR_COEFFS* out) { ReadNvramCoeffs(fNvramText, NvramBlock::kNegCoeffs, out); });
}

IKembra::Result CKembraYselle::getSlideCoeffs(_COLOR_COEFFS* coeffs) {
  return Calibrated(
      "getSlideCoeffs", coeffs, [&] { return CKembra::getSlideCoeffs(coeffs); },
      [&](_COLOR_COEFFS* out) { ReadNvramCoeffs(fNvramText, NvramBlock::kSlideCoeffs, out); });
}

// Has no coefficients of its own: it gives the ordinary slide values, from the text or from the
// base class as getSlideCoeffs decides.
IKembra::Result CKembraYselle::getKchromeSlideCoeffs(_COLOR_COEFFS* coeffs) {
  CHRESULT hr(ScopeName("getKchromeSlideCoeffs"), fSession, &fError);
  hr = getSlideCoeffs(coeffs);
  return hr;
}

IKembra::Result CKembraYselle::getFlatbedCoeffs(_COLOR_COEFFS* coeffs) {
  return Calibrated(
      "getFlatbedCoeffs", coeffs, [&] { return CKembra::getFlatbedCoeffs(coeffs); },
      [&](_COLOR_COEFFS* out) { ReadNvramCoeffs(fNvramText, NvramBlock::kFlatbedCoeffs, out); });
}

// The matrix getters receive a bare pointer and pass no size on, so the caller must provide room
// for the whole matrix.
IKembra::Result CKembraYselle::getPrintMatrix(double* matrix) {
  return Calibrated(
      "getPrintMatrix", matrix, [&] { return CKembra::getPrintMatrix(matrix); },
      [&](double* out) { ReadNvramValues(fNvramText, NvramBlock::kPrintMatrix, out); });
}

IKembra::Result CKembraYselle::getSlideMatrix(double* matrix) {
  return Calibrated(
      "getSlideMatrix", matrix, [&] { return CKembra::getSlideMatrix(matrix); },
      [&](double* out) { ReadNvramValues(fNvramText, NvramBlock::kSlideMatrix, out); });
}

IKembra::Result CKembraYselle::getNeg3x3Matrix(double* matrix) {
  return Calibrated(
      "getNeg3x3Matrix", matrix, [&] { return CKembra::getNeg3x3Matrix(matrix); },
      [&](double* out) { ReadNvramValues(fNvramText, NvramBlock::kNeg3x3Matrix, out); });
}

IKembra::Result CKembraYselle::getNeg6x3Matrix(double* matrix) {
  return Calibrated(
      "getNeg6x3Matrix", matrix, [&] { return CKembra::getNeg6x3Matrix(matrix); },
      [&](double* out) { ReadNvramValues(fNvramText, NvramBlock::kNeg6x3Matrix, out); });
}

IKembra::Result CKembraYselle::getDarkTuningCoeffs(_DARK_TUNING_COEFFS* coeffs) {
  return Calibrated(
      "getDarkTuningCoeffs", coeffs, [&] { return CKembra::getDarkTuningCoeffs(coeffs); },
      [&](_DARK_TUNING_COEFFS* out) { ReadNvramDarkTuning(fNvramText, out); });
}

IKembra::Result CKembraYselle::getDarkTuningCoeffs2(_DARK_TUNING_COEFFS_2* coeffs) {
  return Calibrated(
      "getDarkTuningCoeffs2", coeffs, [&] { return CKembra::getDarkTuningCoeffs2(coeffs); },
      [&](_DARK_TUNING_COEFFS_2* out) {
        ReadNvramDarkTuning(fNvramText, out);
        // Zeroed after the text is read, so on this path the four adf fields do not depend on the
        // reader or on what the caller's memory held.
        out->adfLinearizeBreakPoint = out->adfLinearizeSmoothingRange = 0;
        out->adfMatrixBreakPoint = out->adfMatrixSmoothingRange = 0;
      });
}

IKembra::Result CKembraYselle::getGrayMatrixCoeffs(_GRAY_MATRIX_COEFFS* coeffs) {
  return Calibrated(
      "getGrayMatrixCoeffs", coeffs, [&] { return CKembra::getGrayMatrixCoeffs(coeffs); },
      [&](_GRAY_MATRIX_COEFFS* out) { ReadNvramGray(fNvramText, out); });
}

// The one byte is both selector and result, so a caller must set it again before each call. With
// stored values 3 and 7, passing 0 returns 3 and passing 1 returns 7. Before a successful read
// both values are 0; fCalibrationValid plays no part.
IKembra::Result CKembraYselle::getDeEchoFilter(std::uint8_t* filter) {
  CHRESULT hr(ScopeName("getDeEchoFilter"), fSession, &fError);
  if (filter == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *filter = *filter != 0 ? fDeEcho[1] : fDeEcho[0];
  hr = 0;
  return hr;
}
