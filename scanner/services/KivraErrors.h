#pragma once
// The engine's errors: what a stage, the source stage's driver map and the
// engine put on the board (kIMerrorCode) and report through the event sinks,
// 16-bit in the stages and 32-bit at the engine. 0 is no error. The list
// gives each one's name, number and the text a tool prints for it; a
// number it does not list has no meaning of its own.

#include <cstdint>

// X(name, number, text)
#define ORV_KIVRA_ERRORS(X)                                                  \
  X(kCancelled, 1, "cancelled")                                              \
  X(kOutOfMemory, 2, "out of memory")                                        \
  X(kScannerNotFound, 3, "scanner not found")                                \
  X(kScannerHomeFailed, 4, "scanner home failed")                            \
  X(kFlatbedLampFailed, 5, "flatbed lamp failed")                            \
  X(kAdapterCalibrationFailed, 6, "transparency adapter calibration failed") \
  X(kCommunicationFailed, 7, "scanner communication failed")                 \
  X(kScannerInUse, 9, "scanner in use")                                      \
  X(kAdapterFailed, 10, "transparency adapter error")                        \
  X(kNoCacheSlot, 11, "no memory for the preview cache")                     \
  X(kFeederJammed, 12, "feeder jammed")                                      \
  X(kFileNotCreated, 15, "file not created")                                 \
  X(kFileError, 17, "file error")                                            \
  X(kWriteFailed, 21, "file write error")                                    \
  X(kProgrammer, 22, "programming error")                                    \
  X(kInvalidToolkit, 24, "invalid scanner toolkit")                          \
  X(kUnknown, 25, "unknown scanner error")                                   \
  X(kFeederHatchOpen, 26, "feeder hatch open")                               \
  X(kFeederEmpty, 27, "feeder empty")                                        \
  X(kPhotoFeederJammed, 28, "photo feeder jammed")                           \
  X(kPhotoFeederError, 29, "photo feeder error")                             \
  X(kNeedsPaper, 30, "paper needed")                                         \
  X(kNetworkScannerInUse, 33, "network scanner in use")                      \
  X(kDuplexPageTooLong, 34, "duplex page too long")                          \
  X(kFeederPickFailed, 35, "feeder pick failed")                             \
  X(kJammedInputTray, 36, "feeder jammed at the input tray")                 \
  X(kJammedOutputTray, 37, "feeder jammed at the output tray")               \
  X(kJammedCleanout, 38, "feeder jammed at the clean-out")                   \
  X(kAdapterAlignFailed, 39, "transparency adapter alignment failed")        \
  X(kBackingNotRemoved, 40, "backing not removed")

namespace kivra_error {

enum Code : std::int16_t {
  kNone = 0,
#define ORV_KIVRA_ERROR_ENUM(name, number, text) name = number,
  ORV_KIVRA_ERRORS(ORV_KIVRA_ERROR_ENUM)
#undef ORV_KIVRA_ERROR_ENUM
};

// The text of `code`, or null for a number the list does not give.
constexpr const char* Text(std::int32_t code) {
  switch (code) {
#define ORV_KIVRA_ERROR_TEXT(name, number, text) \
  case number:                                   \
    return text;
    ORV_KIVRA_ERRORS(ORV_KIVRA_ERROR_TEXT)
#undef ORV_KIVRA_ERROR_TEXT
    default:
      return nullptr;
  }
}

}  // namespace kivra_error
