/*
 * Runs filters along sampled rows and down sampled columns of the image and sums their counts and
 * totals. init sizes the filters, processLine expects each image line once and in order because it
 * finds its row by counting calls, and the call for the last line adds up the results and frees
 * the filters.
 */
#include "scanner/enhance/sharpMeasure.h"

#include "scanner/enhance/EnhanceSupport.h"

#include <algorithm>

std::int16_t sharpMeasure::init(const TransformMap& map) {
  fHeight = map.fHeight;
  fWidth = map.fWidth;
  fSamplesPerPixel = map.fSamplesPerPixel;
  fRowStep = 10;
  const std::int32_t height = fHeight - 2 * (fHeight / fMarginDivisor);
  const std::int32_t width = fWidth - 2 * (fWidth / fMarginDivisor);
  // Smaller images are sampled more densely: 3000 by 2400 has a central area of 2000 by 1600, so
  // the step is 1600 / 256 + 1 = 7.
  if (width / 10 < 256 || height / 10 <= 255) fRowStep = std::min(height, width) / 256 + 1;
  term();
  fRowFilter = IIRfilt();
  fLineCounter = -1;
  fColumnSampleCounter = -1;
  fCountAbove = 0;
  fCountAll = 0;
  fTotal = 0;
  // Too narrow for a column filter; the row filter still measures, and this counts as success.
  if (width / fRowStep < 2) return 0;
  const std::int32_t filters = width / fRowStep - 1;
  fColumns = orv::enhance::NewSamples<IIRfilt>(std::size_t(filters));
  fStartSamples = orv::enhance::NewSamples<std::uint16_t>(std::size_t(filters) * fDepth);
  if (!fColumns || !fStartSamples) {
    term();
    return 2;
  }
  fColumnFilters = filters;
  return 0;
}

void sharpMeasure::term() {
  fColumns.reset();
  fStartSamples.reset();
  fColumnFilters = 0;
}

std::uint16_t sharpMeasure::Sample(const std::uint16_t* line, std::int32_t x) const {
  if (fSamplesPerPixel != 3) return line[x];
  const std::uint16_t* p = line + std::size_t(x) * 3;
  // The weights add up to 256, so white stays 65535.
  return static_cast<std::uint16_t>(
      (77 * std::uint32_t(p[0]) + 150 * std::uint32_t(p[1]) + 29 * std::uint32_t(p[2])) >> 8);
}

void sharpMeasure::processLine(const std::uint16_t* line) {
  // Counts before any test, so skipped and null lines still advance the row.
  const std::int32_t e = ++fLineCounter;
  const std::int32_t mV = fHeight / fMarginDivisor;
  const std::int32_t mH = fWidth / fMarginDivisor;
  const std::int32_t s = fSpacing;
  if (e == fHeight - 1) {
    fCountAbove += fRowFilter.countAbove;
    fCountAll += fRowFilter.countAll;
    fTotal += fRowFilter.total;
    for (std::int32_t i = 0; i < fColumnFilters; ++i) {
      fCountAbove += fColumns[i].countAbove;
      fCountAll += fColumns[i].countAll;
      fTotal += fColumns[i].total;
    }
    term();
    return;
  }
  if (e < mV || fHeight - e < mV || line == nullptr) return;
  // A row too short for the seven priming samples is not filtered.
  if ((e - mH) % fRowStep == 0 && mH + 6 * s < fWidth) {
    fRowFilter.init(Sample(line, mH), Sample(line, mH + s), Sample(line, mH + 2 * s),
                    Sample(line, mH + 3 * s), Sample(line, mH + 4 * s), Sample(line, mH + 5 * s),
                    Sample(line, mH + 6 * s));
    for (std::int32_t x = mH + 7 * s; x < fWidth - mH; x += s) {
      fRowFilter.accumulate(Sample(line, x));
    }
  }
  if ((e - mV) % s != 0 || fColumnFilters == 0) return;
  // The columns share one counter. Samples 0 to 5 are stored, sample 6 starts the filters together
  // with them, and later ones are accumulated.
  const std::int32_t k = ++fColumnSampleCounter;
  for (std::int32_t i = 0; i < fColumnFilters; ++i) {
    const std::uint16_t v = Sample(line, mH + i * fRowStep);
    std::uint16_t* start = fStartSamples.get() + std::size_t(i) * fDepth;
    if (k < fDepth) {
      start[k] = v;
    } else if (k == fDepth) {
      fColumns[i].init(start[0], start[1], start[2], start[3], start[4], start[5], v);
    } else {
      fColumns[i].accumulate(v);
    }
  }
}
