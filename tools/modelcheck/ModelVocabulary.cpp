#include "tools/modelcheck/ModelVocabulary.h"

namespace orv_modelcheck {

// The tag names of the status vocabulary, in the order of their values.
const std::vector<std::string> kPrinterStateTags = {
    "kIdleState", "kBusyState", "kPrintingState", "kOffState", "kInternalPrintingState", "kCancelingState",
    "kIncompleteState", "kDryTimeWaitState", "kPenChangingState", "kOutOfPaperState", "kBannerEjectState",
    "kBannerMismatchState", "kPhotoTrayMismatchState", "kDuplexMismatchState", "kPaperJamState",
    "kCarriageStallState", "kPaperStallState", "kPenFailureState", "kHardErrorState", "kPoweringDownState",
    "kFrontPanelTestState", "kMissingCleanoutTrayState", "kOutputBinFullState", "kMediaSizeMismatchState",
    "kMediaDuplexBlockState", "kServiceStallState", "kOutOfInkState", "kLIOProtoErrorState",
    "kPumpStallState", "kTrayTwoMissingState", "kDuplexerMissingState", "kRearTrayMissingState",
    "kPenNotLatchedState", "kBatteryIsVeryLowState", "kWaxSpittoonFullState", "kDisconnectedMetaState",
    "kPenSupplyMissingMetaState", "kInkLowMetaState", "kInkOutMetaState", "kPageProtectNeededMetaState",
    "kOutOfMemoryMetaState", "kOffLineMetaState", "kResettingMetaState", "kNeedsAttentionMetaState",
    "kReserveModePrintingMetaState", "kAlignmentNeededMetaState", "kWaxSpittoonAlmostFullMetaState",
    "kBatteryUnknownMetaState", "kBatteryFaultyMetaState", "kAerosolAttentionRequiredState",
    "kOutputTrayClosed", "kTonerOutMissingMetaState", "kLaserPaperJamState", "kFatalOffLineMetaState",
    "kManualFeedBlockState", "kRearFeedBlockState", "kTray2OutOfPaperState", "kTrayLockedState",
    "kNonOrvInkState", "kPPCResumeState", "kMediaTypeMismatchState", "kNeedsAttentionState",
    "kTonerLowMetaState", "kPickMotorStallState", "kInkSupplyFailureState", "kIDSStartupRequiredState",
    "kIDSStartingUpState", "kCustomMediaMismatchState", "kPenCleaningState", "kPenCheckingState",
    "kInvalidDuplexerState", "kMechanicErrorState", "kIOInstallState", "kMediaUpsideDownState",
    "kAIOLanguageMenuState", "kDCProcessingState", "kMediaTooWideState", "kDCProcessingCancelingState",
    "kDCProcessingErrorState", "kCoverOpenStatus", "kNoInkSuppliesInstalledStatus",
    "kNoPrintCartridgesInstalledStatus", "kDefectiveBlackPen1PenStatus", "kDefectiveBlackPen2PenStatus",
    "kDefectiveColorPen1PenStatus", "kDefectiveColorPen2PenStatus", "kInkSupplyCoverOpenStatus",
    "kWarmUpState", "kOtherState", "kUnknownState", "kOpenSpecialTrayErrorState",
    "kCloseSpecialTrayErrorState", "kCDTrayMisalignedErrorState", "kCDCarrierNotEngagedErrorState",
    "kCDMissingErrorState", "kCDUpsideDownErrorState", "kCDMediaSizeMismatchErrorState",
    "kCDNotPrintableErrorState", "kCDMediaLoadErrorState", "kCDManualLoadRequiredErrorState",
    "kDeviceStoppedState", "kDeviceSleepingState", "kDeviceCalibratingState", "kDeviceInitializingState",
    "kDevicePausedState", "kDuplexNotSupportedState", "kPhotoTrayEngageFailedState",
    "kPhotoTrayDisengageFailedState", "kInvalidPaperSourceState", "kLOIDSensorBlockedState",
    "kLOIDAerosolFailureState", "kLOIDElectricFailureState", "kGeneralErrorState", "kDiaperAlmostFullState",
    "kDiaperFullState", "kRealTimeClockFailureState", "kIncorrectPensForBorderlessPrintingState",
};

const std::vector<std::string> kStatusErrorTags = {
    "kNoError", "kOutOfPaperError", "kResetError", "kBannerMismatchError", "kPhotoTrayMismatchError",
    "kDuplexMismatchError", "kPaperJamError", "kPenError", "kHardError", "kCleanoutTrayError", "kInkOutError",
    "kCoverOpenError", "kCancelingError", "kTurningOffError", "kPenChangingError", "kMediaSizeError",
    "kMediaTypeError", "kDuplexerError", "kBatteryError", "kSpittoonError", "kReserveModeError",
    "kAlignmentError", "kAerosolMaintenanceError", "kWriteTimeoutError", "kWriteFailedError", "kInkLowError",
    "kBadPenError", "kMissingPenError", "kOfflineError", "kDeviceAlertError", "kCartridgeNotSupportedError",
};

const std::vector<std::string> kEventTypeTags = {
    "kInvalidEventType", "kNormalEventType", "kInformationalEventType", "kWarningEventType",
    "kRecoverableEventType", "kFatalEventType",
};

const std::vector<std::string> kCartridgeStateTags = {
    "kCartridgeStateNormal", "kCartridgeStateBad", "kCartridgeStateNotInstalled",
    "kCartridgeStateGenuineOrvInstalled", "kCartridgeStateNonOrvInstalled", "kCartridgeStateNearExpiration",
    "kCartridgeStateExpired", "kCartridgeStateWrongPart", "kCartridgeStateWrongRegion",
    "kCartridgeStateWrongHostID", "kCartridgeStateNotSupportedBySoftware", "kCartridgeStateWrongSlot",
    "kCartridgeStateLowOnInk", "kCartridgeStateVeryLowOnInk", "kCartridgeStateOutOfInk",
    "kCartridgeStateOrvInkDepleted", "kCartridgeStateNonOrvInkDepleted",
    "kCartridgeStateReserveMode_ReplaceRequired", "kCartridgeStateReserveMode_MidJob",
    "kCartridgeStateReserveMode_Info", "kCartridgeStateReserveMode_MaxDPI",
};

const std::vector<std::string> kInkColorTags = {
    "kPenColorK", "kPenColorC", "kPenColorM", "kPenColorY", "kPenColorLowC", "kPenColorLowM", "kPenColorLowY",
    "kPenColorCMY", "kPenColorCCMMY", "kPenColorKCM", "kPenColorGZ", "kPenColorBCM", "kPenColorLowG",
    "kPenColorG", "kPenColorKC", "kPenColorMY", "kPenColorLowCLowM", "kPenColorPK", "kPenColorKY",
    "kPenColorCM", "kPenColorKCMYPK", "kPenColorSilver", "kPenColorMK",
};

const std::vector<std::string> kCartridgeTypeTags = {
    "kCartridgeTypeInvalid", "kCartridgeTypeInkSupply", "kCartridgeTypePrintHead", "kCartridgeTypeComboPen",
};

const std::vector<std::string> kInternalErrorTags = {
    "kNoOrvInternalError", "kCommunicationTimeoutError", "kCommunicationFailedError", "kDuplexerMissingError",
    "kOpenFailedError", "kCustomMediaSizeNotSupportedError", "kBadCustomMediaSizeError", "kBadPaperTypeError",
    "kOpeningPrinterConnectionInternalError",
};

} // namespace orv_modelcheck
