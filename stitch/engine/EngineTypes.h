#pragma once
// The value types and status codes every object of the mosaic engine
// shares (docs/mosaic-engine.md): boxes, transforms, gain records, the sort
// records of the seam stages, the data format codes and the rounding rule.

#include <cmath>
#include <cstdint>

namespace orv::stitch {

// Status codes. 0 or above is success.
enum : int {
  kStitchOK = 0,
  kStitchRefused = -1,  // engine already made, no reader, frame not held
  kStitchCancelled = -10,
  kStitchNotSupported = -11,
  kStitchNoMemory = -12,
  kStitchBadFormat = -100,
  kStitchNotInitialised = -102,
  kStitchRefineOff = -103,
  kStitchNoOrder = -104,
  kStitchNoNewPart = -105,
  kStitchBadChannels = -106,
  kStitchNoDirection = -108,
  kStitchBadOverlap = -1000,
  kStitchFirstFrameUnreadable = -1004,
  kStitchOverlapTooSmall = -1005,
  kStitchGridEngineExists = -1007,
  kStitchBadFrameIndex = -1008,
  kStitchSingularTransform = -1009,  // |det| of a transform's linear part < 1e-9
};

// Direction codes of a row of frames, as displayed.
enum : int {
  kDirectionUnknown = 0,
  kDirectionRight = 1,
  kDirectionLeft = 2,
  kDirectionBelow = 3,
  kDirectionAbove = 4,
};

// Box: {left, right, top, bottom}, inclusive; -1 in all four is "none".
enum : int { kBoxLeft = 0, kBoxRight = 1, kBoxTop = 2, kBoxBottom = 3 };

// Transform: x' = c0 + c1 x + c2 y, y' = c3 + c4 x + c5 y.
inline constexpr double kIdentityTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
// Gain block: three channel gains, then three channel offsets.
inline constexpr double kIdentityGain[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};

// One channel's gain of one frame.
struct GAIN {
  double gain = 1.0;
  double offset = 0.0;
};

// Sort records of the seam stages: a pixel index carried along and a key.
struct SRTUCHAR {
  long index;
  unsigned char value;
};
struct SRTUSHORT {
  long index;
  unsigned short value;
};

// The engine's rounding: floor(v + 0.5) as an int.
inline int RoundEngine(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Below this |determinant| a transform's linear part has no inverse.
inline constexpr double kSingularDeterminant = 1e-9;

// Largest sample value of a bits-per-sample setting (16 selects 16-bit).
inline int SampleMaximum(int bitsPerSample) { return bitsPerSample == 16 ? 65535 : 255; }

template <typename T>
inline constexpr int kSampleMax = sizeof(T) == 2 ? 65535 : 255;

// Data format codes.
inline int PlanesOfFormat(int format) {
  switch (format) {
    case 1:
    case 2:
    case 11:
      return 1;
    case 3:
    case 4:
    case 7:
    case 13:
      return 3;
    default:
      return 0;
  }
}
// Samples per pixel as the stages read a code: unknown codes are colour.
inline int SamplesOfFormat(int format) { return PlanesOfFormat(format) == 1 ? 1 : 3; }
inline bool FormatPadsRows(int format) {
  return format == 1 || format == 3 || format == 11 || format == 13;
}
inline bool FormatBottomUp(int format) { return format == 1 || format == 3; }
// Samples of one stored row: padded rows round up to a multiple of 4 samples.
inline long RowSamplesOfFormat(int format, int width, int samplesPerPixel) {
  const long row = static_cast<long>(width) * samplesPerPixel;
  return FormatPadsRows(format) ? (row + 3) / 4 * 4 : row;
}

}  // namespace orv::stitch
