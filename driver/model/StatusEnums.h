#pragma once
// The status vocabulary of the printer model: seven enumerations, each
// numbered from 0 without gaps.  The name of each enumerator is also the tag
// text by which the model files name that value.
//
// Each enumeration is written once, as a list X(name) in value order (the
// number is in the comment): the enumeration, its count and the printer
// model's tag tables (APrinterInformationVocabulary.cpp) are all made from
// that list.

// clang-format off
#define ORV_PRINTER_STATES(X) \
  X(kIdleState)                                 /* 0 */ \
  X(kBusyState)                                 /* 1 */ \
  X(kPrintingState)                             /* 2 */ \
  X(kOffState)                                  /* 3 */ \
  X(kInternalPrintingState)                     /* 4 */ \
  X(kCancelingState)                            /* 5 */ \
  X(kIncompleteState)                           /* 6 */ \
  X(kDryTimeWaitState)                          /* 7 */ \
  X(kPenChangingState)                          /* 8 */ \
  X(kOutOfPaperState)                           /* 9 */ \
  X(kBannerEjectState)                          /* 10 */ \
  X(kBannerMismatchState)                       /* 11 */ \
  X(kPhotoTrayMismatchState)                    /* 12 */ \
  X(kDuplexMismatchState)                       /* 13 */ \
  X(kPaperJamState)                             /* 14 */ \
  X(kCarriageStallState)                        /* 15 */ \
  X(kPaperStallState)                           /* 16 */ \
  X(kPenFailureState)                           /* 17 */ \
  X(kHardErrorState)                            /* 18 */ \
  X(kPoweringDownState)                         /* 19 */ \
  X(kFrontPanelTestState)                       /* 20 */ \
  X(kMissingCleanoutTrayState)                  /* 21 */ \
  X(kOutputBinFullState)                        /* 22 */ \
  X(kMediaSizeMismatchState)                    /* 23 */ \
  X(kMediaDuplexBlockState)                     /* 24 */ \
  X(kServiceStallState)                         /* 25 */ \
  X(kOutOfInkState)                             /* 26 */ \
  X(kLIOProtoErrorState)                        /* 27 */ \
  X(kPumpStallState)                            /* 28 */ \
  X(kTrayTwoMissingState)                       /* 29 */ \
  X(kDuplexerMissingState)                      /* 30 */ \
  X(kRearTrayMissingState)                      /* 31 */ \
  X(kPenNotLatchedState)                        /* 32 */ \
  X(kBatteryIsVeryLowState)                     /* 33 */ \
  X(kWaxSpittoonFullState)                      /* 34 */ \
  X(kDisconnectedMetaState)                     /* 35 */ \
  X(kPenSupplyMissingMetaState)                 /* 36 */ \
  X(kInkLowMetaState)                           /* 37 */ \
  X(kInkOutMetaState)                           /* 38 */ \
  X(kPageProtectNeededMetaState)                /* 39 */ \
  X(kOutOfMemoryMetaState)                      /* 40 */ \
  X(kOffLineMetaState)                          /* 41 */ \
  X(kResettingMetaState)                        /* 42 */ \
  X(kNeedsAttentionMetaState)                   /* 43 */ \
  X(kReserveModePrintingMetaState)              /* 44 */ \
  X(kAlignmentNeededMetaState)                  /* 45 */ \
  X(kWaxSpittoonAlmostFullMetaState)            /* 46 */ \
  X(kBatteryUnknownMetaState)                   /* 47 */ \
  X(kBatteryFaultyMetaState)                    /* 48 */ \
  X(kAerosolAttentionRequiredState)             /* 49 */ \
  X(kOutputTrayClosed)                          /* 50 */ \
  X(kTonerOutMissingMetaState)                  /* 51 */ \
  X(kLaserPaperJamState)                        /* 52 */ \
  X(kFatalOffLineMetaState)                     /* 53 */ \
  X(kManualFeedBlockState)                      /* 54 */ \
  X(kRearFeedBlockState)                        /* 55 */ \
  X(kTray2OutOfPaperState)                      /* 56 */ \
  X(kTrayLockedState)                           /* 57 */ \
  X(kNonOrvInkState)                            /* 58 */ \
  X(kPPCResumeState)                            /* 59 */ \
  X(kMediaTypeMismatchState)                    /* 60 */ \
  X(kNeedsAttentionState)                       /* 61 */ \
  X(kTonerLowMetaState)                         /* 62 */ \
  X(kPickMotorStallState)                       /* 63 */ \
  X(kInkSupplyFailureState)                     /* 64 */ \
  X(kIDSStartupRequiredState)                   /* 65 */ \
  X(kIDSStartingUpState)                        /* 66 */ \
  X(kCustomMediaMismatchState)                  /* 67 */ \
  X(kPenCleaningState)                          /* 68 */ \
  X(kPenCheckingState)                          /* 69 */ \
  X(kInvalidDuplexerState)                      /* 70 */ \
  X(kMechanicErrorState)                        /* 71 */ \
  X(kIOInstallState)                            /* 72 */ \
  X(kMediaUpsideDownState)                      /* 73 */ \
  X(kAIOLanguageMenuState)                      /* 74 */ \
  X(kDCProcessingState)                         /* 75 */ \
  X(kMediaTooWideState)                         /* 76 */ \
  X(kDCProcessingCancelingState)                /* 77 */ \
  X(kDCProcessingErrorState)                    /* 78 */ \
  X(kCoverOpenStatus)                           /* 79 */ \
  X(kNoInkSuppliesInstalledStatus)              /* 80 */ \
  X(kNoPrintCartridgesInstalledStatus)          /* 81 */ \
  X(kDefectiveBlackPen1PenStatus)               /* 82 */ \
  X(kDefectiveBlackPen2PenStatus)               /* 83 */ \
  X(kDefectiveColorPen1PenStatus)               /* 84 */ \
  X(kDefectiveColorPen2PenStatus)               /* 85 */ \
  X(kInkSupplyCoverOpenStatus)                  /* 86 */ \
  X(kWarmUpState)                               /* 87 */ \
  X(kOtherState)                                /* 88 */ \
  X(kUnknownState)                              /* 89 */ \
  X(kOpenSpecialTrayErrorState)                 /* 90 */ \
  X(kCloseSpecialTrayErrorState)                /* 91 */ \
  X(kCDTrayMisalignedErrorState)                /* 92 */ \
  X(kCDCarrierNotEngagedErrorState)             /* 93 */ \
  X(kCDMissingErrorState)                       /* 94 */ \
  X(kCDUpsideDownErrorState)                    /* 95 */ \
  X(kCDMediaSizeMismatchErrorState)             /* 96 */ \
  X(kCDNotPrintableErrorState)                  /* 97 */ \
  X(kCDMediaLoadErrorState)                     /* 98 */ \
  X(kCDManualLoadRequiredErrorState)            /* 99 */ \
  X(kDeviceStoppedState)                        /* 100 */ \
  X(kDeviceSleepingState)                       /* 101 */ \
  X(kDeviceCalibratingState)                    /* 102 */ \
  X(kDeviceInitializingState)                   /* 103 */ \
  X(kDevicePausedState)                         /* 104 */ \
  X(kDuplexNotSupportedState)                   /* 105 */ \
  X(kPhotoTrayEngageFailedState)                /* 106 */ \
  X(kPhotoTrayDisengageFailedState)             /* 107 */ \
  X(kInvalidPaperSourceState)                   /* 108 */ \
  X(kLOIDSensorBlockedState)                    /* 109 */ \
  X(kLOIDAerosolFailureState)                   /* 110 */ \
  X(kLOIDElectricFailureState)                  /* 111 */ \
  X(kGeneralErrorState)                         /* 112 */ \
  X(kDiaperAlmostFullState)                     /* 113 */ \
  X(kDiaperFullState)                           /* 114 */ \
  X(kRealTimeClockFailureState)                 /* 115 */ \
  X(kIncorrectPensForBorderlessPrintingState)   /* 116 */

#define ORV_STATUS_ERRORS(X) \
  X(kNoError)                      /* 0 */ \
  X(kOutOfPaperError)              /* 1 */ \
  X(kResetError)                   /* 2 */ \
  X(kBannerMismatchError)          /* 3 */ \
  X(kPhotoTrayMismatchError)       /* 4 */ \
  X(kDuplexMismatchError)          /* 5 */ \
  X(kPaperJamError)                /* 6 */ \
  X(kPenError)                     /* 7 */ \
  X(kHardError)                    /* 8 */ \
  X(kCleanoutTrayError)            /* 9 */ \
  X(kInkOutError)                  /* 10 */ \
  X(kCoverOpenError)               /* 11 */ \
  X(kCancelingError)               /* 12 */ \
  X(kTurningOffError)              /* 13 */ \
  X(kPenChangingError)             /* 14 */ \
  X(kMediaSizeError)               /* 15 */ \
  X(kMediaTypeError)               /* 16 */ \
  X(kDuplexerError)                /* 17 */ \
  X(kBatteryError)                 /* 18 */ \
  X(kSpittoonError)                /* 19 */ \
  X(kReserveModeError)             /* 20 */ \
  X(kAlignmentError)               /* 21 */ \
  X(kAerosolMaintenanceError)      /* 22 */ \
  X(kWriteTimeoutError)            /* 23 */ \
  X(kWriteFailedError)             /* 24 */ \
  X(kInkLowError)                  /* 25 */ \
  X(kBadPenError)                  /* 26 */ \
  X(kMissingPenError)              /* 27 */ \
  X(kOfflineError)                 /* 28 */ \
  X(kDeviceAlertError)             /* 29 */ \
  X(kCartridgeNotSupportedError)   /* 30 */

#define ORV_STATUS_EVENT_TYPES(X) \
  X(kInvalidEventType)         /* 0 */ \
  X(kNormalEventType)          /* 1 */ \
  X(kInformationalEventType)   /* 2 */ \
  X(kWarningEventType)         /* 3 */ \
  X(kRecoverableEventType)     /* 4 */ \
  X(kFatalEventType)           /* 5 */

#define ORV_CARTRIDGE_STATES(X) \
  X(kCartridgeStateNormal)                        /* 0 */ \
  X(kCartridgeStateBad)                           /* 1 */ \
  X(kCartridgeStateNotInstalled)                  /* 2 */ \
  X(kCartridgeStateGenuineOrvInstalled)           /* 3 */ \
  X(kCartridgeStateNonOrvInstalled)               /* 4 */ \
  X(kCartridgeStateNearExpiration)                /* 5 */ \
  X(kCartridgeStateExpired)                       /* 6 */ \
  X(kCartridgeStateWrongPart)                     /* 7 */ \
  X(kCartridgeStateWrongRegion)                   /* 8 */ \
  X(kCartridgeStateWrongHostID)                   /* 9 */ \
  X(kCartridgeStateNotSupportedBySoftware)        /* 10 */ \
  X(kCartridgeStateWrongSlot)                     /* 11 */ \
  X(kCartridgeStateLowOnInk)                      /* 12 */ \
  X(kCartridgeStateVeryLowOnInk)                  /* 13 */ \
  X(kCartridgeStateOutOfInk)                      /* 14 */ \
  X(kCartridgeStateOrvInkDepleted)                /* 15 */ \
  X(kCartridgeStateNonOrvInkDepleted)             /* 16 */ \
  X(kCartridgeStateReserveMode_ReplaceRequired)   /* 17 */ \
  X(kCartridgeStateReserveMode_MidJob)            /* 18 */ \
  X(kCartridgeStateReserveMode_Info)              /* 19 */ \
  X(kCartridgeStateReserveMode_MaxDPI)            /* 20 */

#define ORV_INK_COLOR_TYPES(X) \
  X(kPenColorK)          /* 0 */ \
  X(kPenColorC)          /* 1 */ \
  X(kPenColorM)          /* 2 */ \
  X(kPenColorY)          /* 3 */ \
  X(kPenColorLowC)       /* 4 */ \
  X(kPenColorLowM)       /* 5 */ \
  X(kPenColorLowY)       /* 6 */ \
  X(kPenColorCMY)        /* 7 */ \
  X(kPenColorCCMMY)      /* 8 */ \
  X(kPenColorKCM)        /* 9 */ \
  X(kPenColorGZ)         /* 10 */ \
  X(kPenColorBCM)        /* 11 */ \
  X(kPenColorLowG)       /* 12 */ \
  X(kPenColorG)          /* 13 */ \
  X(kPenColorKC)         /* 14 */ \
  X(kPenColorMY)         /* 15 */ \
  X(kPenColorLowCLowM)   /* 16 */ \
  X(kPenColorPK)         /* 17 */ \
  X(kPenColorKY)         /* 18 */ \
  X(kPenColorCM)         /* 19 */ \
  X(kPenColorKCMYPK)     /* 20 */ \
  X(kPenColorSilver)     /* 21 */ \
  X(kPenColorMK)         /* 22 */

#define ORV_CARTRIDGE_TYPES(X) \
  X(kCartridgeTypeInvalid)     /* 0 */ \
  X(kCartridgeTypeInkSupply)   /* 1 */ \
  X(kCartridgeTypePrintHead)   /* 2 */ \
  X(kCartridgeTypeComboPen)    /* 3 */

#define ORV_INTERNAL_ERRORS(X) \
  X(kNoOrvInternalError)                      /* 0 */ \
  X(kCommunicationTimeoutError)               /* 1 */ \
  X(kCommunicationFailedError)                /* 2 */ \
  X(kDuplexerMissingError)                    /* 3 */ \
  X(kOpenFailedError)                         /* 4 */ \
  X(kCustomMediaSizeNotSupportedError)        /* 5 */ \
  X(kBadCustomMediaSizeError)                 /* 6 */ \
  X(kBadPaperTypeError)                       /* 7 */ \
  X(kOpeningPrinterConnectionInternalError)   /* 8 */

// clang-format on

#define ORV_STATUS_ENUMERATOR(name) name,
#define ORV_STATUS_COUNT(name) +1
enum PrinterState : int { ORV_PRINTER_STATES(ORV_STATUS_ENUMERATOR) };
inline constexpr int kPrinterStateCount = 0 ORV_PRINTER_STATES(ORV_STATUS_COUNT);

enum StatusError : int { ORV_STATUS_ERRORS(ORV_STATUS_ENUMERATOR) };
inline constexpr int kStatusErrorCount = 0 ORV_STATUS_ERRORS(ORV_STATUS_COUNT);

enum StatusEventType : int { ORV_STATUS_EVENT_TYPES(ORV_STATUS_ENUMERATOR) };
inline constexpr int kStatusEventTypeCount = 0 ORV_STATUS_EVENT_TYPES(ORV_STATUS_COUNT);

enum CartridgeState : int { ORV_CARTRIDGE_STATES(ORV_STATUS_ENUMERATOR) };
inline constexpr int kCartridgeStateCount = 0 ORV_CARTRIDGE_STATES(ORV_STATUS_COUNT);

enum InkColorType : int { ORV_INK_COLOR_TYPES(ORV_STATUS_ENUMERATOR) };
inline constexpr int kInkColorTypeCount = 0 ORV_INK_COLOR_TYPES(ORV_STATUS_COUNT);

enum CartridgeType : int { ORV_CARTRIDGE_TYPES(ORV_STATUS_ENUMERATOR) };
inline constexpr int kCartridgeTypeCount = 0 ORV_CARTRIDGE_TYPES(ORV_STATUS_COUNT);

enum OrvInternalError : int { ORV_INTERNAL_ERRORS(ORV_STATUS_ENUMERATOR) };
inline constexpr int kOrvInternalErrorCount = 0 ORV_INTERNAL_ERRORS(ORV_STATUS_COUNT);

#undef ORV_STATUS_COUNT
#undef ORV_STATUS_ENUMERATOR
