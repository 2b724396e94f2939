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
  char const* papStatus;
  char const* key;
  long value;
};
// A device code and its value.
struct StatusCodeRow {
  char const* code;
  long value;
};
// A number and its value.
struct StatusNumberRow {
  long number;
  long value;
};

extern char const* const kPrinterStateAttr;                // "printer-state"
extern char const* const kPenLidStateAttr;                 // "pen-lid-state"
extern char const* const khrDeviceStatusKey;               // "pml-device-status"
extern char const* const khrPrinterStatusKey;              // "pml-printer-status"
extern char const* const khrPrinterErrorKey;               // "pml-printer-error"
extern char const* const khrDeviceStatusOID;               // "3.3.2.1.5.1"
extern char const* const khrPrinterStatusOID;              // "3.3.5.1.1.1"
extern char const* const khrPrinterDetectedErrorStateOID;  // "3.3.5.1.2.1"

inline constexpr std::size_t kNumPAPStatusStateStrings = 25;
inline constexpr std::size_t kNumPAPStatusLidStrings = 25;
inline constexpr std::size_t kNumPAPStatusPMLDeviceStatusStrings = 14;
inline constexpr std::size_t kNumPAPStatusPMLPrinterStatusStrings = 14;
inline constexpr std::size_t kNumPAPStatusPMLPrinterErrorStrings = 14;
extern PAPStatusRow const kPAPStatusStateMap[kNumPAPStatusStateStrings];
extern PAPStatusRow const kPAPStatusLidMap[kNumPAPStatusLidStrings];
extern PAPStatusRow const kPAPStatusPMLDeviceStatusMap[kNumPAPStatusPMLDeviceStatusStrings];
extern PAPStatusRow const kPAPStatusPMLPrinterStatusMap[kNumPAPStatusPMLPrinterStatusStrings];
extern PAPStatusRow const kPAPStatusPMLPrinterErrorMap[kNumPAPStatusPMLPrinterErrorStrings];
extern StatusCodeRow const kPrinterStateMap[23];
extern StatusCodeRow const kPhotoTrayMap[2];
extern StatusCodeRow const kDuplexMap[2];
extern StatusCodeRow const kColorInkLevelMap[4];
extern StatusCodeRow const kBlackInkLevelMap[4];
extern StatusCodeRow const kBannerLeverMap[2];
extern StatusCodeRow const kPenAccessDoorMap[2];
extern StatusCodeRow const kFormFeedMap[2];
extern StatusCodeRow const kPenTypeMap[8];
extern StatusCodeRow const kPenIDMap[9];
extern StatusNumberRow const kRev2ExtendedPrinterStateMap[63];
extern StatusNumberRow const kColorMap[64];
extern StatusNumberRow const kCarrierColorMap[7];
extern StatusNumberRow const kAIOStateMap[11];
extern StatusNumberRow const kALidStateMap[3];
