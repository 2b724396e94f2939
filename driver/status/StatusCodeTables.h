#pragma once
// Tables that translate the status words of older status channels into the
// status vocabulary: AppleTalk PAP status texts to printer states, lid
// states and Host Resources MIB values (RFC 2790), and short device state
// codes to printer states and pen, tray and ink codes.  No code of the
// driver reads them; the driver exports them.  They are constant data,
// initialised without code at program start.

#include <cstddef>

// A PAP status text with the status key and value it stands for.
struct PAPStatusRow {
  const char* papStatus;
  const char* key;
  long value;
};
// A device code and its value.
struct StatusCodeRow {
  const char* code;
  long value;
};
// A number and its value.
struct StatusNumberRow {
  long number;
  long value;
};

extern const char* const kPrinterStateAttr;                // "printer-state"
extern const char* const kPenLidStateAttr;                 // "pen-lid-state"
extern const char* const khrDeviceStatusKey;               // "pml-device-status"
extern const char* const khrPrinterStatusKey;              // "pml-printer-status"
extern const char* const khrPrinterErrorKey;               // "pml-printer-error"
extern const char* const khrDeviceStatusOID;               // "3.3.2.1.5.1"
extern const char* const khrPrinterStatusOID;              // "3.3.5.1.1.1"
extern const char* const khrPrinterDetectedErrorStateOID;  // "3.3.5.1.2.1"

inline constexpr std::size_t kNumPAPStatusStateStrings = 25;
inline constexpr std::size_t kNumPAPStatusLidStrings = 25;
inline constexpr std::size_t kNumPAPStatusPMLDeviceStatusStrings = 14;
inline constexpr std::size_t kNumPAPStatusPMLPrinterStatusStrings = 14;
inline constexpr std::size_t kNumPAPStatusPMLPrinterErrorStrings = 14;
extern const PAPStatusRow kPAPStatusStateMap[kNumPAPStatusStateStrings];
extern const PAPStatusRow kPAPStatusLidMap[kNumPAPStatusLidStrings];
extern const PAPStatusRow kPAPStatusPMLDeviceStatusMap[kNumPAPStatusPMLDeviceStatusStrings];
extern const PAPStatusRow kPAPStatusPMLPrinterStatusMap[kNumPAPStatusPMLPrinterStatusStrings];
extern const PAPStatusRow kPAPStatusPMLPrinterErrorMap[kNumPAPStatusPMLPrinterErrorStrings];
extern const StatusCodeRow kPrinterStateMap[23];
extern const StatusCodeRow kPhotoTrayMap[2];
extern const StatusCodeRow kDuplexMap[2];
extern const StatusCodeRow kColorInkLevelMap[4];
extern const StatusCodeRow kBlackInkLevelMap[4];
extern const StatusCodeRow kBannerLeverMap[2];
extern const StatusCodeRow kPenAccessDoorMap[2];
extern const StatusCodeRow kFormFeedMap[2];
extern const StatusCodeRow kPenTypeMap[8];
extern const StatusCodeRow kPenIDMap[9];
extern const StatusNumberRow kRev2ExtendedPrinterStateMap[63];
extern const StatusNumberRow kColorMap[64];
extern const StatusNumberRow kCarrierColorMap[7];
extern const StatusNumberRow kAIOStateMap[11];
extern const StatusNumberRow kALidStateMap[3];
