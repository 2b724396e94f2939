#pragma once
// The sharpness statistics of one image at one sample spacing (1 or 8): a
// row filter over sampled rows and a column filter per sampled column of
// the image's central two thirds, each an `IIRfilt`; colour samples are
// the pixels' luminance. The last line closes the statistics.

#include "scanner/enhance/IIRfilt.h"
#include "scanner/pipeline/TransformMap.h"

#include <cstdint>
#include <memory>

class sharpMeasure {
 public:
  explicit sharpMeasure(int spacing) : fSpacing(spacing) {}

  // Sizes the filters for the map's image; 2 without memory (then nothing
  // is measured).
  std::int16_t init(const TransformMap& map);
  void processLine(const std::uint16_t* line);
  // Releases the filters; the results stay.
  void term();

  std::int32_t fHeight = 0;
  std::int32_t fWidth = 0;
  std::int32_t fSamplesPerPixel = 0;
  std::int32_t fRowStep = 10;  // between sampled rows and between sampled columns
  std::int32_t fSpacing;       // between the samples one filter sees
  std::int32_t fLineCounter = -1;
  std::int32_t fColumnSampleCounter = -1;
  std::int32_t fColumnFilters = 0;
  std::unique_ptr<std::uint16_t[]> fStartSamples;  // kDepth per column filter
  IIRfilt fRowFilter;
  std::unique_ptr<IIRfilt[]> fColumns;
  std::int32_t fMarginDivisor = 6;
  std::int32_t fDepth = 6;
  std::int32_t fCountAbove = 0;
  std::int32_t fCountAll = 0;
  float fTotal = 0;

 private:
  std::uint16_t Sample(const std::uint16_t* line, std::int32_t x) const;
};
