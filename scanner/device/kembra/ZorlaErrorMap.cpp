#include "scanner/device/kembra/ZorlaErrorMap.h"

namespace orv::scandevice {

namespace {

constexpr std::int32_t Result(std::uint32_t code) { return static_cast<std::int32_t>(code); }

std::int32_t JamResult(const ZorlaErrorContext& context) {
  constexpr std::int32_t kJammed = Result(0x8004000A);
  if (context.feederDetail == nullptr || context.feederDetail->jamPlace == nullptr) return kJammed;
  std::uint32_t place = 0;
  std::uint32_t error = 0;
  if (context.feederDetail->jamPlace(context.session, &place, &error) < 0) return kJammed;
  switch (place) {
    case TERR_JAM_INPUT_TRAY:
      return Result(0x80040016);
    case TERR_JAM_OUTPUT_TRAY:
      return Result(0x80040017);
    case TERR_JAM_CLEANOUT:
      return Result(0x80040018);
    default:
      return kJammed;
  }
}

}  // namespace

std::int32_t MapZorlaError(std::uint32_t deviceError, const ZorlaErrorContext& context) {
  switch (deviceError) {
    case TERR_NONE:
      return 0;
    case TERR_INVALID_SESSION:
    case TERR_INVALID_PARAMETER:
    case TERR_SCANNER_NOT_LOCKED:
    case TERR_SCANNER_LAMP_OFF:
    case TERR_INVALID_PROPERTY:
      return Result(0x80040001);
    case TERR_SCANNER_NOT_FOUND:
      return Result(0x80040003);
    case TERR_SCANNER_LOCK_FAILED:
      return Result(0x80040006);
    case TERR_CALIBRATION_FAILED:
      return context.scanUsesAdapter ? Result(0x80040005) : Result(0x8004000B);
    case TERR_XPA_LAMP_FAILED:
      return Result(0x80040005);
    case TERR_OUT_OF_MEMORY:
      return Result(0x80000002);
    case TERR_NOT_IMPLEMENTED:
      return Result(0x80040002);
    case TERR_SCANNER_HOME_FAILED:
      return Result(0x80040004);
    case TERR_SCANNER_COMMUNICATION_FAILED:
    case TERR_RESERVE_FAILED:
      return Result(0x80040007);
    case TERR_INVALID_TOOLKIT:
      return Result(0x80040008);
    case TERR_CANCEL_PRESSED:
      return Result(0x80040009);
    case TERR_SCANNER_LAMP_FAILED:
      return Result(0x8004000B);
    case 18:  // no name of its own: a network scanner in use, as 400
    case TERR_RESERVE_BUSY:
      return Result(0x80040013);
    case TERR_ADF_JAMMED:
      return JamResult(context);
    case TERR_ADF_EMPTY:
      return context.scrollFed ? Result(0x80040012) : Result(0x8004000F);
    case TERR_ADF_HATCH_OPEN:
      return Result(0x8004000E);
    case TERR_APF_JAMMED:
      return Result(0x80040010);
    case TERR_APF_GENERAL_ERROR:
      return Result(0x80040011);
    case DTERR_ADF_DUPLEX_PAGE_TOO_LONG:
      return Result(0x80040014);
    case TERR_ADF_PICK_FAILED:
      return Result(0x80040015);
    case TERR_XPA_ALIGN_FAILED:
      return Result(0x80040019);
    case TERR_BACKING_NOT_REMOVED:
      return Result(0x8004001A);
    default:
      return Result(0x8004000D);
  }
}

}  // namespace orv::scandevice
