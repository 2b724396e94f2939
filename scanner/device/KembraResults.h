#pragma once
// The driver's results, one list: each result's name in the driver object
// (kembra_result::), its 32-bit value, the engine error the scanner source
// turns it into, and the text the driver log prints for it (null: the log
// names it not). docs/scanner-errors.md gives the same table; a test holds
// the two together. The list stands in the driver log's lookup order; the
// four results after the log's last one are the plug-in interfaces' own,
// which the driver also returns.
//
// Made from it: the result constants (kembra_result, kembra/CKembra.h), the
// log's result names (log/HResult.cpp) and the scanner source's map to
// engine errors (stages/MapError.cpp). A negative result the list lacks is
// engine error 25, unknown.

#include "platform/win32compat/Win32Result.h"
#include "scanner/services/KivraErrors.h"

#include <cstdint>

// X(name, value, engine error, text)
#define ORV_KEMBRA_RESULTS(X)                                                                      \
  X(kOk, S_OK, kivra_error::kNone, "S_OK")                                                         \
  X(kWaiting, 0x00040001, kivra_error::kNone, "KEMBRA_S_WAITING")                                  \
  X(kProgrammer, 0x80040001, kivra_error::kProgrammer, "KEMBRA_E_PROGRAMMER")                      \
  X(kNotImplemented, 0x80040002, kivra_error::kProgrammer, "KEMBRA_E_NOT_IMPLEMENTED")             \
  X(kScannerNotFound, 0x80040003, kivra_error::kScannerNotFound, "KEMBRA_E_SCANNER_NOT_FOUND")     \
  X(kHomeFailed, 0x80040004, kivra_error::kScannerHomeFailed, "KEMBRA_E_SCANNER_HOME_FAILED")      \
  X(kAdapterCalibrationFailed, 0x80040005, kivra_error::kAdapterCalibrationFailed,                 \
    "KEMBRA_E_TMA_CALIBRATION_FAILED")                                                             \
  X(kFlatbedLampFailed, 0x8004000B, kivra_error::kFlatbedLampFailed,                               \
    "KEMBRA_E_FLATBED_LAMP_FAILED")                                                                \
  X(kNetworkScannerInUse, 0x80040013, kivra_error::kNetworkScannerInUse,                           \
    "KEMBRA_E_NETWORK_SCANNER_IN_USE")                                                             \
  X(kScannerInUse, 0x80040006, kivra_error::kScannerInUse, "KEMBRA_E_SCANNER_IN_USE")              \
  X(kCommunicationFailed, 0x80040007, kivra_error::kCommunicationFailed,                           \
    "KEMBRA_E_SCANNER_COMMUNICATION_FAILED")                                                       \
  X(kInvalidToolkit, 0x80040008, kivra_error::kInvalidToolkit, "KEMBRA_E_INVALID_SCANNER_TOOLKIT") \
  X(kCancelPressed, 0x80040009, kivra_error::kCancelled, "KEMBRA_E_CANCEL_PRESSED")                \
  X(kADFJammed, 0x8004000A, kivra_error::kFeederJammed, "KEMBRA_E_ADF_JAMMED")                     \
  X(kJammedInputTray, 0x80040016, kivra_error::kJammedInputTray, "KEMBRA_E_ADF_JAMMED_INPUT_TRAY") \
  X(kJammedOutputTray, 0x80040017, kivra_error::kJammedOutputTray,                                 \
    "KEMBRA_E_ADF_JAMMED_OUTPUT_TRAY")                                                             \
  X(kJammedCleanout, 0x80040018, kivra_error::kJammedCleanout, "KEMBRA_E_ADF_JAMMED_CLEANOUT")     \
  X(kOutOfMemory, E_OUTOFMEMORY, kivra_error::kOutOfMemory, "E_OUTOFMEMORY")                       \
  X(kHatchOpen, 0x8004000E, kivra_error::kFeederHatchOpen, "KEMBRA_E_ADF_HATCH_OPEN")              \
  X(kNeedsPaper, 0x80040012, kivra_error::kNeedsPaper, "KEMBRA_E_NEEDS_PAPER")                     \
  X(kADFEmpty, 0x8004000F, kivra_error::kFeederEmpty, "KEMBRA_E_ADF_EMPTY")                        \
  X(kAPFJammed, 0x80040010, kivra_error::kPhotoFeederJammed, "KEMBRA_E_APF_JAMMED")                \
  X(kAPFGeneralError, 0x80040011, kivra_error::kPhotoFeederError, "KEMBRA_E_APF_GENERAL_ERROR")    \
  X(kDuplexPageTooLong, 0x80040014, kivra_error::kDuplexPageTooLong,                               \
    "KEMBRA_E_ADF_DUPLEX_PAGE_TOO_LONG")                                                           \
  X(kPickFailed, 0x80040015, kivra_error::kFeederPickFailed, "KEMBRA_E_ADF_PICK_FAILED")           \
  X(kAdapterAlignFailed, 0x80040019, kivra_error::kAdapterAlignFailed,                             \
    "KEMBRA_E_XPA_ALIGN_FAILED")                                                                   \
  X(kAdapterError, 0x8004000C, kivra_error::kAdapterFailed, "KEMBRA_E_XPA")                        \
  X(kBackingNotRemoved, 0x8004001A, kivra_error::kBackingNotRemoved,                               \
    "KEMBRA_E_BACKING_NOT_REMOVED")                                                                \
  X(kUnknown, 0x8004000D, kivra_error::kUnknown, "KEMBRA_E_UNKNOWN")                               \
  X(kNoEvents, E_NOTIMPL, kivra_error::kUnknown, nullptr)                                          \
  X(kInvalidArgument, E_INVALIDARG, kivra_error::kProgrammer, nullptr)                             \
  X(kNullPointer, E_POINTER, kivra_error::kProgrammer, nullptr)                                    \
  X(kNotOpen, E_FAIL, kivra_error::kUnknown, nullptr)

namespace kembra_result {

// The results by name (kembra_result::kWaiting, ...).
#define ORV_KEMBRA_RESULT_CONSTANT(name, value, engineError, text) \
  inline constexpr HRESULT name = static_cast<HRESULT>(value);
ORV_KEMBRA_RESULTS(ORV_KEMBRA_RESULT_CONSTANT)
#undef ORV_KEMBRA_RESULT_CONSTANT

}  // namespace kembra_result
