#pragma once
// What the two resampling stages share: their step tables and their answer
// to the scanner's geometry control along one axis.

#include <cstdint>
#include <vector>

// One entry per output pixel (or line): the fraction of the way to the
// next input sample (16 bits of fraction) and how many input samples to
// move on after it.
struct ScaleSteps {
  std::vector<std::uint32_t> fraction;
  std::vector<std::uint32_t> advance;
  // The input sample of the first entry.
  std::int64_t start = 0;
  // The last output pixel copies its input pixel (the tables of Build).
  bool copyLast = true;

  // Steps of (spanIn * 65536) / spanOut, formed in 64 bits; the running
  // value carries over 65535 at a time. False (and no tables) when the
  // memory cannot be had or the spans are not positive.
  bool Build(std::int64_t spanIn, std::int64_t spanOut, std::int32_t entries);
  // Centred tables, one entry per output pixel: output pixel i takes the
  // input at the place of its centre, (i + 1/2) x pitch - 1/2 in input
  // pixels (input pixel k centred at k), kept within the first and the
  // last input pixel; the pitch, input pixels an output pixel, is
  // `inPitch` / `outPitch` (the resolutions), or in / out when either is
  // not positive. So no pixel moves by more than the interpolation between
  // its two nearest inputs, and equal counts copy every pixel. False as
  // Build.
  bool BuildCentred(std::int64_t in, std::int64_t out, std::int64_t inPitch = 0,
                    std::int64_t outPitch = 0);
  void Clear();
  // Tables of `entries` (false, and none, when the memory cannot be had).
  bool Allocate(std::int32_t entries);

  // One line of `inWidth` pixels of `samples` 16-bit samples resampled to
  // `outWidth` pixels (at most one per entry): each output pixel between
  // the current input pixel and the next by its fraction, the last a copy.
  void ResampleLine(const std::uint16_t* in, std::uint16_t* out, std::int32_t inWidth,
                    std::int32_t outWidth, std::int32_t samples) const;
};

// `n` samples between a line and the one below it by a 16-bit fraction.
void InterpolateLines(std::uint16_t* out, const std::uint16_t* line, const std::uint16_t* below,
                      std::int64_t n, std::int64_t fraction);

// One axis of the geometry control as a resampling stage sees it.
struct AxisNegotiation {
  // In:
  std::int32_t resolution = 0;   // the stage's resolution
  double percentScale = 0;       // the output scale in per cent
  std::int32_t extent300 = 0;    // the area along the axis in 300-dpi units
  bool hasPreview = false;       // a preview exists
  bool finalPass = false;        // pass mode 2 or 64
  bool previewAtOutput = false;  // the preview is scanned at an output resolution
  double bedInches = 0;          // the bed along the axis
  std::int32_t minResolution = 0;
  std::int32_t maxResolution = 0;
  const std::int32_t* resolutions = nullptr;  // ascending
  std::int32_t resolutionCount = 0;
  bool limitToOptical = false;  // the optical limit applies (type and resolution checked)
  std::int32_t optical = 0;
  // The requested pixel count along the axis (in and out).
  std::int32_t requested = 0;
  // Out: the control's resolution and pixel count along the axis.
  std::int32_t controlResolution = 0;
  std::int32_t controlPixels = 0;
  // The scanner cannot deliver the size: the stage resamples.
  bool resample = false;
};

class cCollaborator;

// The axis with the board's values filled in: the output scale, whether a
// preview exists, the pass, the preview mode, the bed's extent along the
// axis (`bed`, in inches) and the optical resolution.
AxisNegotiation BoardAxis(cCollaborator& stage, std::int32_t bed);

// Whether a pass's lines, scanned at `scanned` dpi, are resampled to the
// output resolution `output` unscaled (the output scale 100 %): their
// pixels then lie scanned / output input pixels apart, whatever the counts.
bool AtResolution(cCollaborator& stage, std::int32_t scanned, std::int32_t output);

class Transform;

// The resolution the lines were scanned at, across (`x`) or down: what the
// geometry stage upstream of `upstream` takes in, before it states the
// output resolution for the stages after it; 0 without one (a preview
// pipe scales before its geometry stage).
std::int32_t ScannedResolution(Transform* upstream, bool x);

// Fills the control's resolution and pixels; the needed resolution checked
// against the preview, the control's limits and list and the optical
// limit. Always answers 2 (the control passes on).
std::int16_t NegotiateAxis(AxisNegotiation& axis);
