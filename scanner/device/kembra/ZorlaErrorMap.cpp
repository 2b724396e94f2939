/*
 * Turns a device error code into a driver result: MapZorlaError first settles the codes whose
 * answer depends on the device or the scan, and leaves the rest to the fixed list. Those codes
 * stand in the list too, so they have to be caught before it is asked.
 */
#include "scanner/device/kembra/ZorlaErrorMap.h"

namespace orv::scandevice {

namespace {

using namespace kembra_result;

std::int32_t JamResult(const ZorlaErrorContext& context) {
  // Without a way to ask for the place, the general jam result stands, as it does after a failed
  // query or an unlisted place.
  if (context.feederDetail == nullptr || context.feederDetail->jamPlace == nullptr) {
    return kADFJammed;
  }
  std::uint32_t place = 0;
  std::uint32_t error = 0;
  if (context.feederDetail->jamPlace(context.session, &place, &error) < 0) return kADFJammed;
  switch (place) {
    case TERR_JAM_INPUT_TRAY:
      return kJammedInputTray;
    case TERR_JAM_OUTPUT_TRAY:
      return kJammedOutputTray;
    case TERR_JAM_CLEANOUT:
      return kJammedCleanout;
    default:
      return kADFJammed;
  }
}

// The list's result for `deviceError`.
std::int32_t ListedResult(std::uint32_t deviceError) {
  switch (deviceError) {
// Each list entry becomes one case, so a code entered twice does not compile.
#define ORV_ZORLA_ERROR_CASE(code, text, result) \
  case code:                                     \
    return result;
    ORV_ZORLA_ERRORS(ORV_ZORLA_ERROR_CASE)
#undef ORV_ZORLA_ERROR_CASE
    default:
      return kUnknown;
  }
}

}  // namespace

std::int32_t MapZorlaError(std::uint32_t deviceError, const ZorlaErrorContext& context) {
  switch (deviceError) {
    case TERR_CALIBRATION_FAILED:
      return context.scanUsesAdapter ? kAdapterCalibrationFailed : kFlatbedLampFailed;
    case TERR_ADF_JAMMED:
      return JamResult(context);
    case TERR_ADF_EMPTY:
      return context.scrollFed ? kNeedsPaper : kADFEmpty;
    default:
      return ListedResult(deviceError);
  }
}

}  // namespace orv::scandevice
