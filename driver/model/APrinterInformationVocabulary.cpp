// The status vocabulary: the tag names by which the model files name the
// values of the status enumerations, and the lookups in both directions.
//
// The tables are constants; the maps over them are built once, whole, on
// their first use (also when several threads ask at once) and never
// destroyed, so the status threads may read them until the process ends.

#include <map>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/FromCFType.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

template <class E>
struct ATagRow {
  E value;
  const char* tag;
};

#define ORV_TAG(name) \
  { name, #name }
// clang-format off
const ATagRow<PrinterState> kPrinterStateTags[] = {
    ORV_TAG(kIdleState), ORV_TAG(kBusyState), ORV_TAG(kPrintingState), ORV_TAG(kOffState),
    ORV_TAG(kInternalPrintingState), ORV_TAG(kCancelingState), ORV_TAG(kIncompleteState),
    ORV_TAG(kDryTimeWaitState), ORV_TAG(kPenChangingState), ORV_TAG(kOutOfPaperState),
    ORV_TAG(kBannerEjectState), ORV_TAG(kBannerMismatchState), ORV_TAG(kPhotoTrayMismatchState),
    ORV_TAG(kDuplexMismatchState), ORV_TAG(kPaperJamState), ORV_TAG(kCarriageStallState),
    ORV_TAG(kPaperStallState), ORV_TAG(kPenFailureState), ORV_TAG(kHardErrorState),
    ORV_TAG(kPoweringDownState), ORV_TAG(kFrontPanelTestState), ORV_TAG(kMissingCleanoutTrayState),
    ORV_TAG(kOutputBinFullState), ORV_TAG(kMediaSizeMismatchState), ORV_TAG(kMediaDuplexBlockState),
    ORV_TAG(kServiceStallState), ORV_TAG(kOutOfInkState), ORV_TAG(kLIOProtoErrorState),
    ORV_TAG(kPumpStallState), ORV_TAG(kTrayTwoMissingState), ORV_TAG(kDuplexerMissingState),
    ORV_TAG(kRearTrayMissingState), ORV_TAG(kPenNotLatchedState), ORV_TAG(kBatteryIsVeryLowState),
    ORV_TAG(kWaxSpittoonFullState), ORV_TAG(kDisconnectedMetaState), ORV_TAG(kPenSupplyMissingMetaState),
    ORV_TAG(kInkLowMetaState), ORV_TAG(kInkOutMetaState), ORV_TAG(kPageProtectNeededMetaState),
    ORV_TAG(kOutOfMemoryMetaState), ORV_TAG(kOffLineMetaState), ORV_TAG(kResettingMetaState),
    ORV_TAG(kNeedsAttentionMetaState), ORV_TAG(kReserveModePrintingMetaState),
    ORV_TAG(kAlignmentNeededMetaState), ORV_TAG(kWaxSpittoonAlmostFullMetaState),
    ORV_TAG(kBatteryUnknownMetaState), ORV_TAG(kBatteryFaultyMetaState),
    ORV_TAG(kAerosolAttentionRequiredState), ORV_TAG(kOutputTrayClosed), ORV_TAG(kTonerOutMissingMetaState),
    ORV_TAG(kLaserPaperJamState), ORV_TAG(kFatalOffLineMetaState), ORV_TAG(kManualFeedBlockState),
    ORV_TAG(kRearFeedBlockState), ORV_TAG(kTray2OutOfPaperState), ORV_TAG(kTrayLockedState),
    ORV_TAG(kNonOrvInkState), ORV_TAG(kPPCResumeState), ORV_TAG(kMediaTypeMismatchState),
    ORV_TAG(kNeedsAttentionState), ORV_TAG(kTonerLowMetaState), ORV_TAG(kPickMotorStallState),
    ORV_TAG(kInkSupplyFailureState), ORV_TAG(kIDSStartupRequiredState), ORV_TAG(kIDSStartingUpState),
    ORV_TAG(kCustomMediaMismatchState), ORV_TAG(kPenCleaningState), ORV_TAG(kPenCheckingState),
    ORV_TAG(kInvalidDuplexerState), ORV_TAG(kMechanicErrorState), ORV_TAG(kIOInstallState),
    ORV_TAG(kMediaUpsideDownState), ORV_TAG(kAIOLanguageMenuState), ORV_TAG(kDCProcessingState),
    ORV_TAG(kMediaTooWideState), ORV_TAG(kDCProcessingCancelingState), ORV_TAG(kDCProcessingErrorState),
    ORV_TAG(kCoverOpenStatus), ORV_TAG(kNoInkSuppliesInstalledStatus),
    ORV_TAG(kNoPrintCartridgesInstalledStatus), ORV_TAG(kDefectiveBlackPen1PenStatus),
    ORV_TAG(kDefectiveBlackPen2PenStatus), ORV_TAG(kDefectiveColorPen1PenStatus),
    ORV_TAG(kDefectiveColorPen2PenStatus), ORV_TAG(kInkSupplyCoverOpenStatus), ORV_TAG(kWarmUpState),
    ORV_TAG(kOtherState), ORV_TAG(kUnknownState), ORV_TAG(kOpenSpecialTrayErrorState),
    ORV_TAG(kCloseSpecialTrayErrorState), ORV_TAG(kCDTrayMisalignedErrorState),
    ORV_TAG(kCDCarrierNotEngagedErrorState), ORV_TAG(kCDMissingErrorState), ORV_TAG(kCDUpsideDownErrorState),
    ORV_TAG(kCDMediaSizeMismatchErrorState), ORV_TAG(kCDNotPrintableErrorState),
    ORV_TAG(kCDMediaLoadErrorState), ORV_TAG(kCDManualLoadRequiredErrorState), ORV_TAG(kDeviceStoppedState),
    ORV_TAG(kDeviceSleepingState), ORV_TAG(kDeviceCalibratingState), ORV_TAG(kDeviceInitializingState),
    ORV_TAG(kDevicePausedState), ORV_TAG(kDuplexNotSupportedState), ORV_TAG(kPhotoTrayEngageFailedState),
    ORV_TAG(kPhotoTrayDisengageFailedState), ORV_TAG(kInvalidPaperSourceState),
    ORV_TAG(kLOIDSensorBlockedState), ORV_TAG(kLOIDAerosolFailureState), ORV_TAG(kLOIDElectricFailureState),
    ORV_TAG(kGeneralErrorState), ORV_TAG(kDiaperAlmostFullState), ORV_TAG(kDiaperFullState),
    ORV_TAG(kRealTimeClockFailureState), ORV_TAG(kIncorrectPensForBorderlessPrintingState),
};

const ATagRow<StatusError> kStatusErrorTags[] = {
    ORV_TAG(kNoError), ORV_TAG(kOutOfPaperError), ORV_TAG(kResetError), ORV_TAG(kBannerMismatchError),
    ORV_TAG(kPhotoTrayMismatchError), ORV_TAG(kDuplexMismatchError), ORV_TAG(kPaperJamError),
    ORV_TAG(kPenError), ORV_TAG(kHardError), ORV_TAG(kCleanoutTrayError), ORV_TAG(kInkOutError),
    ORV_TAG(kCoverOpenError), ORV_TAG(kCancelingError), ORV_TAG(kTurningOffError), ORV_TAG(kPenChangingError),
    ORV_TAG(kMediaSizeError), ORV_TAG(kMediaTypeError), ORV_TAG(kDuplexerError), ORV_TAG(kBatteryError),
    ORV_TAG(kSpittoonError), ORV_TAG(kReserveModeError), ORV_TAG(kAlignmentError),
    ORV_TAG(kAerosolMaintenanceError), ORV_TAG(kWriteTimeoutError), ORV_TAG(kWriteFailedError),
    ORV_TAG(kInkLowError), ORV_TAG(kBadPenError), ORV_TAG(kMissingPenError), ORV_TAG(kOfflineError),
    ORV_TAG(kDeviceAlertError), ORV_TAG(kCartridgeNotSupportedError),
};

const ATagRow<StatusEventType> kStatusEventTypeTags[] = {
    ORV_TAG(kInvalidEventType), ORV_TAG(kNormalEventType), ORV_TAG(kInformationalEventType),
    ORV_TAG(kWarningEventType), ORV_TAG(kRecoverableEventType), ORV_TAG(kFatalEventType),
};

const ATagRow<CartridgeState> kCartridgeStateTags[] = {
    ORV_TAG(kCartridgeStateNormal), ORV_TAG(kCartridgeStateBad), ORV_TAG(kCartridgeStateNotInstalled),
    ORV_TAG(kCartridgeStateGenuineOrvInstalled), ORV_TAG(kCartridgeStateNonOrvInstalled),
    ORV_TAG(kCartridgeStateNearExpiration), ORV_TAG(kCartridgeStateExpired),
    ORV_TAG(kCartridgeStateWrongPart), ORV_TAG(kCartridgeStateWrongRegion),
    ORV_TAG(kCartridgeStateWrongHostID), ORV_TAG(kCartridgeStateNotSupportedBySoftware),
    ORV_TAG(kCartridgeStateWrongSlot), ORV_TAG(kCartridgeStateLowOnInk), ORV_TAG(kCartridgeStateVeryLowOnInk),
    ORV_TAG(kCartridgeStateOutOfInk), ORV_TAG(kCartridgeStateOrvInkDepleted),
    ORV_TAG(kCartridgeStateNonOrvInkDepleted), ORV_TAG(kCartridgeStateReserveMode_ReplaceRequired),
    ORV_TAG(kCartridgeStateReserveMode_MidJob), ORV_TAG(kCartridgeStateReserveMode_Info),
    ORV_TAG(kCartridgeStateReserveMode_MaxDPI),
};

const ATagRow<InkColorType> kInkColorTypeTags[] = {
    ORV_TAG(kPenColorK), ORV_TAG(kPenColorC), ORV_TAG(kPenColorM), ORV_TAG(kPenColorY),
    ORV_TAG(kPenColorLowC), ORV_TAG(kPenColorLowM), ORV_TAG(kPenColorLowY), ORV_TAG(kPenColorCMY),
    ORV_TAG(kPenColorCCMMY), ORV_TAG(kPenColorKCM), ORV_TAG(kPenColorGZ), ORV_TAG(kPenColorBCM),
    ORV_TAG(kPenColorLowG), ORV_TAG(kPenColorG), ORV_TAG(kPenColorKC), ORV_TAG(kPenColorMY),
    ORV_TAG(kPenColorLowCLowM), ORV_TAG(kPenColorPK), ORV_TAG(kPenColorKY), ORV_TAG(kPenColorCM),
    ORV_TAG(kPenColorKCMYPK), ORV_TAG(kPenColorSilver), ORV_TAG(kPenColorMK),
};

const ATagRow<CartridgeType> kCartridgeTypeTags[] = {
    ORV_TAG(kCartridgeTypeInvalid), ORV_TAG(kCartridgeTypeInkSupply), ORV_TAG(kCartridgeTypePrintHead),
    ORV_TAG(kCartridgeTypeComboPen),
};

const ATagRow<OrvInternalError> kOrvInternalErrorTags[] = {
    ORV_TAG(kNoOrvInternalError), ORV_TAG(kCommunicationTimeoutError), ORV_TAG(kCommunicationFailedError),
    ORV_TAG(kDuplexerMissingError), ORV_TAG(kOpenFailedError), ORV_TAG(kCustomMediaSizeNotSupportedError),
    ORV_TAG(kBadCustomMediaSizeError), ORV_TAG(kBadPaperTypeError),
    ORV_TAG(kOpeningPrinterConnectionInternalError),
};
// clang-format on
#undef ORV_TAG

// Both directions of one enumeration's table.
template <class E, std::size_t N>
class AVocabulary {
 public:
  explicit AVocabulary(const ATagRow<E> (&rows)[N]) {
    for (const ATagRow<E>& row : rows) {
      AOrvString tag(row.tag);
      fTags.emplace(row.value, tag);
      fValues.emplace(tag, row.value);
    }
  }
  const AOrvString& Tag(E value, const char* message) const {
    auto found = fTags.find(value);
    if (found == fTags.end()) throw AOrvNotFoundException(message);
    return found->second;
  }
  E Value(const AOrvString& tag, const char* message) const {
    auto found = fValues.find(tag);
    if (found == fValues.end()) throw AOrvNotFoundException(message);
    return found->second;
  }

 private:
  std::map<E, AOrvString> fTags;
  std::map<AOrvString, E> fValues;
};

// The vocabulary of a table, made on first use and kept until exit.
template <class E, std::size_t N>
const AVocabulary<E, N>& Vocabulary(const ATagRow<E> (&rows)[N]) {
  static const AVocabulary<E, N>* const vocabulary = new AVocabulary<E, N>(rows);
  return *vocabulary;
}

}  // namespace

const IPrinterInformation::AOrvString& APrinterInformation::GetPrinterStateEventTagName(
    PrinterState value) {
  return Vocabulary(kPrinterStateTags)
      .Tag(value, "Invalid (not mapped to tag name) PrinterState value");
}
PrinterState APrinterInformation::GetPrinterStateValue(AOrvString const& tag) {
  return Vocabulary(kPrinterStateTags)
      .Value(tag, "Invalid (not mapped to enum value) PrinterState value name");
}
StatusError APrinterInformation::GetStatusErrorValue(AOrvString const& tag) {
  return Vocabulary(kStatusErrorTags)
      .Value(tag, "Invalid (not mapped to enum value) StatusError value name");
}
StatusEventType APrinterInformation::GetStatusEventTypeValue(AOrvString const& tag) {
  return Vocabulary(kStatusEventTypeTags)
      .Value(tag, "Invalid (not mapped to enum value) StatusEventType value name");
}
CartridgeState APrinterInformation::GetCartridgeStateValue(AOrvString const& tag) {
  return Vocabulary(kCartridgeStateTags)
      .Value(tag, "Invalid (not mapped to enum value) CartridgeState value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetCartridgeStateTagName(
    CartridgeState value) {
  return Vocabulary(kCartridgeStateTags)
      .Tag(value, "Invalid (not mapped to tag name) CartridgeState value");
}
InkColorType APrinterInformation::GetCartridgeColorValue(AOrvString const& tag) {
  return Vocabulary(kInkColorTypeTags)
      .Value(tag, "Invalid (not mapped to enum value) InkColorType value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetInkColorTypeTagName(
    InkColorType value) {
  return Vocabulary(kInkColorTypeTags)
      .Tag(value, "Invalid (not mapped to tag name) InkColorType value");
}
CartridgeType APrinterInformation::GetCartridgeTypeValue(AOrvString const& tag) {
  return Vocabulary(kCartridgeTypeTags)
      .Value(tag, "Invalid (not mapped to enum value) CartridgeType value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetCartridgeTypeTagName(
    CartridgeType value) {
  return Vocabulary(kCartridgeTypeTags)
      .Tag(value, "Invalid (not mapped to tag name) CartridgeType value");
}
OrvInternalError APrinterInformation::GetOrvInternalErrorValue(AOrvString const& tag) {
  return Vocabulary(kOrvInternalErrorTags)
      .Value(tag, "Invalid (not mapped to enum value) OrvInternalError value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetOrvInternalErrorEventTagName(
    OrvInternalError value) {
  return Vocabulary(kOrvInternalErrorTags)
      .Tag(value, "Invalid (not mapped to tag name) OrvInternalError value");
}

void APrinterInformation::FillColorTypeList(AArray const& colors, std::list<InkColorType>& out) {
  CFIndex count = colors.GetCount();
  for (CFIndex i = 0; i < count; ++i) {
    CFTypeRef item = colors.GetValue(i);
    if (item == nullptr || item == kCFNull) {
      continue;
    }
    AOrvString tag;
    FromCFType(item, tag);
    out.push_back(GetCartridgeColorValue(tag));
  }
}
