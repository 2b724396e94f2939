#pragma once
// A device error (a TERR_ code) as one of the driver's results; the table
// is docs/scanner-errors.md. Three errors depend on the device and the
// scan: calibration (7) on whether the scan uses the adapter, a jam (100)
// on where the feeder-detail interface says the paper stuck, an empty
// feeder (101) on whether the scanner is scroll-fed.

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/KembraResults.h"

#include <cstdint>

// The device errors, one list: the code, the text the driver log prints
// for it (null: none) and the driver result it gives (the three above: the
// result on a flatbed scan without the feeder-detail interface). It stands
// in the driver log's lookup order. A code it lacks gives KEMBRA_E_UNKNOWN.
//
// X(code, text, result)
#define ORV_ZORLA_ERRORS(X)                                                                        \
  X(TERR_NONE, "none", kembra_result::kOk)                                                         \
  X(TERR_INVALID_SESSION, "TERR_INVALID_SESSION", kembra_result::kProgrammer)                      \
  X(TERR_INVALID_PARAMETER, "TERR_INVALID_PARAMETER", kembra_result::kProgrammer)                  \
  X(TERR_SCANNER_NOT_FOUND, "TERR_SCANNER_NOT_FOUND", kembra_result::kScannerNotFound)             \
  X(TERR_SCANNER_NOT_LOCKED, "TERR_SCANNER_NOT_LOCKED", kembra_result::kProgrammer)                \
  X(TERR_SCANNER_LOCK_FAILED, "TERR_SCANNER_LOCK_FAILED", kembra_result::kScannerInUse)            \
  X(TERR_SCANNER_LAMP_OFF, "TERR_SCANNER_LAMP_OFF", kembra_result::kProgrammer)                    \
  X(TERR_CALIBRATION_FAILED, "TERR_CALIBRATION_FAILED", kembra_result::kFlatbedLampFailed)         \
  X(TERR_OUT_OF_MEMORY, "TERR_OUT_OF_MEMORY", kembra_result::kOutOfMemory)                         \
  X(TERR_UNKNOWN, "TERR_UNKNOWN", kembra_result::kUnknown)                                         \
  X(TERR_NOT_IMPLEMENTED, "TERR_NOT_IMPLEMENTED", kembra_result::kNotImplemented)                  \
  X(TERR_SCANNER_HOME_FAILED, "TERR_SCANNER_HOME_FAILED", kembra_result::kHomeFailed)              \
  X(TERR_SCANNER_COMMUNICATION_FAILED, "TERR_SCANNER_COMMUNICATION_FAILED",                        \
    kembra_result::kCommunicationFailed)                                                           \
  X(TERR_INVALID_TOOLKIT, "TERR_INVALID_TOOLKIT", kembra_result::kInvalidToolkit)                  \
  X(TERR_INVALID_PROPERTY, "TERR_INVALID_PROPERTY", kembra_result::kProgrammer)                    \
  X(TERR_SCANNER_END_OF_PAGE, "TERR_SCANNER_END_OF_PAGE", kembra_result::kUnknown)                 \
  X(TERR_CANCEL_PRESSED, "TERR_CANCEL_PRESSED", kembra_result::kCancelPressed)                     \
  X(TERR_SCANNER_LAMP_FAILED, "TERR_SCANNER_LAMP_FAILED", kembra_result::kFlatbedLampFailed)       \
  X(TERR_ADF_JAMMED, "TERR_ADF_JAMMED", kembra_result::kADFJammed)                                 \
  X(TERR_ADF_EMPTY, "TERR_ADF_EMPTY", kembra_result::kADFEmpty)                                    \
  X(TERR_ADF_END_OF_PAGE, "TERR_ADF_END_OF_PAGE", kembra_result::kUnknown)                         \
  X(TERR_ADF_HATCH_OPEN, "TERR_ADF_HATCH_OPEN", kembra_result::kHatchOpen)                         \
  X(TERR_APF_JAMMED, "TERR_APF_JAMMED", kembra_result::kAPFJammed)                                 \
  X(TERR_APF_GENERAL_ERROR, "TERR_APF_GENERAL_ERROR", kembra_result::kAPFGeneralError)             \
  X(DTERR_ADF_DUPLEX_PAGE_TOO_SHORT, "DTERR_ADF_DUPLEX_PAGE_TOO_SHORT", kembra_result::kUnknown)   \
  X(DTERR_ADF_DUPLEX_PAGE_TOO_LONG, "DTERR_ADF_DUPLEX_PAGE_TOO_LONG",                              \
    kembra_result::kDuplexPageTooLong)                                                             \
  X(TERR_ADF_PICK_FAILED, "TERR_ADF_PICK_FAILED", kembra_result::kPickFailed)                      \
  X(TERR_ADF_DPD, "TERR_ADF_DPD", kembra_result::kUnknown)                                         \
  X(TERR_JAM_INPUT_TRAY, "TERR_JAM_INPUT_TRAY", kembra_result::kUnknown)                           \
  X(TERR_JAM_OUTPUT_TRAY, "TERR_JAM_OUTPUT_TRAY", kembra_result::kUnknown)                         \
  X(TERR_JAM_CLEANOUT, "TERR_JAM_CLEANOUT", kembra_result::kUnknown)                               \
  X(TERR_DIAG_NO_ADF, "TERR_DIAG_NO_ADF", kembra_result::kUnknown)                                 \
  X(TERR_DIAG_MOVE_FAILED, "TERR_DIAG_MOVE_FAILED", kembra_result::kUnknown)                       \
  X(TERR_STRINGTABLE_NO_RESDLL, "TERR_STRINGTABLE_NO_RESDLL", kembra_result::kUnknown)             \
  X(TERR_STRINGTABLE_NO_STRINGS, "TERR_STRINGTABLE_NO_STRINGS", kembra_result::kUnknown)           \
  X(TERR_XPA_LAMP_FAILED, "TERR_XPA_LAMP_FAILED", kembra_result::kAdapterCalibrationFailed)        \
  X(TERR_BACKING_NOT_REMOVED, "TERR_BACKING_NOT_REMOVED (TMA)", kembra_result::kBackingNotRemoved) \
  X(TERR_TEMPLATE, "TERR_TEMPLATE (TMA)", kembra_result::kUnknown)                                 \
  X(TERR_UNPLUGGED, "TERR_UNPLUGGED (TMA)", kembra_result::kUnknown)                               \
  X(TERR_BUSY, "TERR_BUSY (TMA)", kembra_result::kUnknown)                                         \
  X(TERR_XPA_ALIGN_FAILED, "TERR_XPA_ALIGN_FAILED", kembra_result::kAdapterAlignFailed)            \
  X(TERR_RESERVE_BUSY, "TERR_RESERVE_BUSY", kembra_result::kNetworkScannerInUse)                   \
  X(TERR_RESERVE_FAILED, "TERR_RESERVE_FAILED", kembra_result::kCommunicationFailed)               \
  X(TERR_SPF_NOT_SUPPORTED, "TERR_SPF_NOT_SUPPORTED", kembra_result::kUnknown)                     \
  X(TERR_NO_DESTINATIONS, "TERR_NO_DESTINATIONS", kembra_result::kUnknown)                         \
  X(TERR_IMPRINTER_NO_PAPER, "TERR_IMPRINTER_NO_PAPER", kembra_result::kUnknown)                   \
  X(TERR_IMPRINTER_NO_CARTRIDGE, "TERR_IMPRINTER_NO_CARTRIDGE", kembra_result::kUnknown)           \
  /* 18 has no name of its own: a network scanner in use, as 400 */                                \
  X(18, nullptr, kembra_result::kNetworkScannerInUse)

namespace orv::scandevice {

struct ZorlaErrorContext {
  bool scanUsesAdapter = false;
  bool scrollFed = false;
  const IFeederDetail* feederDetail = nullptr;  // null: absent
  std::uint32_t session = 0;
};

std::int32_t MapZorlaError(std::uint32_t deviceError, const ZorlaErrorContext& context);

}  // namespace orv::scandevice
