/*
 * Estimates the noise at each pixel of a line from second differences between pixels a fixed lag
 * apart, averaged over a window. Lines go in one at a time: the first 2 * lag only fill the
 * history, and each later one yields a row of spreads for the line lag lines before it. These rows
 * pass through a ring whose first fVWindow rows are kept summed per column, and reading the noise
 * averages those sums horizontally. Initialisation must succeed first; until then input is ignored
 * and the result is null.
 */
#include "scanner/enhance/NoiseEst.h"

#include "scanner/enhance/EnhanceSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

std::uint16_t gSqrtTable[NoiseEst::kSqrtEntries];
std::once_flag gSqrtOnce;

// The spread of three values about their truncated mean, shifted into a
// table index.
std::int64_t SpreadIndex(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t mean = (a + b + c) / 3;
  // Second differences reach 131070 in size, so their squares need 64 bits. The values 0, 300 and
  // 600 have mean 300 and spread 180000, which gives index 10.
  const std::int64_t spread =
      (a - mean) * (a - mean) + (b - mean) * (b - mean) + (c - mean) * (c - mean);
  return spread >> 14;
}

std::uint16_t Lookup(std::int64_t index) {
  return gSqrtTable[std::min<std::int64_t>(index, NoiseEst::kSqrtEntries - 1)];
}

}  // namespace

void NoiseEst::SqrtTableInitialize() {
  std::call_once(gSqrtOnce, [] {
    for (std::int32_t i = 0; i < kSqrtEntries; ++i) {
      // Undoes the shift by 14 and divides by the three values before the root, so an entry is a
      // standard deviation: index 10 gives 233.
      gSqrtTable[i] = static_cast<std::uint16_t>(std::sqrt(double(i) * 16384.0 / 3.0));
    }
  });
}

const std::uint16_t* NoiseEst::SqrtTable() {
  SqrtTableInitialize();
  return gSqrtTable;
}

std::int16_t NoiseEst::init(int width, int height, int channels, int hWindow, int vWindow,
                            int delay, int lag) {
  term();
  SqrtTableInitialize();
  const int half = vWindow / 2;
  // A short delay shrinks the window so that it still fits around its centre line: lag 2, delay 4
  // and vWindow 9 give 5 rows.
  const int window = delay < lag + half ? 2 * (delay - lag) + 1 : vWindow;
  const int h = window / 2;
  // The rows beyond the window hold spreads that are measured but not yet due. With lag 2, delay
  // 10 and window 9 the ring has 13 rows, and the window is centred 10 lines behind the newest
  // input.
  const int ring = window + delay - h - lag;
  if (width < 0 || lag < 1 || window < 1 || ring < window) return 2;
  const auto samples = std::size_t(width) * std::size_t(std::max(channels, 1));
  auto noise = orv::enhance::NewSamples<std::uint16_t>(std::size_t(width));
  auto history = orv::enhance::NewSamples<std::unique_ptr<std::uint16_t[]>>(2 * std::size_t(lag));
  auto rings = orv::enhance::NewSamples<std::unique_ptr<std::uint16_t[]>>(std::size_t(ring));
  auto sums = orv::enhance::NewSamples<std::int32_t>(std::size_t(width));
  if (!noise || !history || !rings || !sums) return 2;
  for (int i = 0; i < 2 * lag; ++i) {
    history[i] = orv::enhance::NewSamples<std::uint16_t>(samples);
    if (!history[i]) return 2;
  }
  for (int i = 0; i < ring; ++i) {
    rings[i] = orv::enhance::NewSamples<std::uint16_t>(std::size_t(width));
    if (!rings[i]) return 2;
  }
  fLineCounter = 0;
  fChannels = static_cast<std::uint32_t>(std::max(channels, 1));
  fWidth = width;
  fHeight = height;
  fHWindow = hWindow;
  fVWindow = window;
  fRingLength = ring;
  fLag = lag;
  // The members are taken over only once every allocation has succeeded; an earlier return leaves
  // the object empty, as term() made it.
  fNoise = std::move(noise);
  fHistory = std::move(history);
  fRing = std::move(rings);
  fColumnSums = std::move(sums);
  return 0;
}

void NoiseEst::term() {
  fNoise.reset();
  fHistory.reset();
  fRing.reset();
  fColumnSums.reset();
  fLineCounter = 0;
  fChannels = 0;
  fWidth = 0;
  fHeight = 0;
  fHWindow = 0;
  fVWindow = 0;
  fRingLength = 0;
  fLag = 0;
}

void NoiseEst::ScrollNoiseLines() {
  const std::uint16_t* oldest = fRing[0].get();
  // The oldest row must leave the sums before the rotation, which turns its buffer into the one
  // for the newest row. Only pointers move.
  for (std::int32_t x = 0; x < fWidth; ++x) fColumnSums[x] -= oldest[x];
  std::rotate(fRing.get(), fRing.get() + 1, fRing.get() + fRingLength);
}

void NoiseEst::ScrollImgLines(const std::uint16_t* line) {
  const std::int32_t lines = 2 * fLag;
  std::rotate(fHistory.get(), fHistory.get() + 1, fHistory.get() + lines);
  std::memcpy(fHistory[lines - 1].get(), line, std::size_t(fWidth) * fChannels * 2);
}

void NoiseEst::PutImageLine(const std::uint16_t* line) {
  if (fNoise == nullptr || line == nullptr) return;
  const std::int32_t d = fLag;
  const std::size_t bytes = std::size_t(fWidth) * fChannels * 2;
  if (fLineCounter < 2 * d) {
    std::memcpy(fHistory[fLineCounter].get(), line, bytes);
  } else {
    ScrollNoiseLines();
    std::uint16_t* newest = fRing[fRingLength - 1].get();
    // The lag pixels at either end have no neighbour on one side and stay zero; the reused buffer
    // still holds an old row until this fill.
    std::fill(newest, newest + fWidth, std::uint16_t(0));
    const std::uint16_t* top = fHistory[0].get();
    const std::uint16_t* middle = fHistory[d].get();
    const int n = static_cast<int>(fChannels);
    const bool gray = fChannels < 3;
    for (std::int32_t x = d; x < fWidth - d; ++x) {
      const std::size_t at = std::size_t(x) * fChannels;
      newest[x] = gray ? graydist(top + at, middle + at, line + at, n, d)
                       : ccadist(top + at, middle + at, line + at, n, d);
    }
    // Row fVWindow - 1 has just moved into the window. When the ring is no longer than the window
    // this is the newest row itself, so the addition has to follow the measurement.
    const std::uint16_t* entering = fRing[fVWindow - 1].get();
    for (std::int32_t x = 0; x < fWidth; ++x) fColumnSums[x] += entering[x];
    // Comes last because it overwrites the oldest history line, which was the top line of the
    // measurement.
    ScrollImgLines(line);
  }
  ++fLineCounter;
}

const std::uint16_t* NoiseEst::GetNoise() {
  if (fNoise == nullptr) return nullptr;
  const std::int32_t hh = fHWindow / 2;
  std::int64_t sum = 0;
  // The running sum holds the columns max(0, x - hh) ... min(width - 1, x + hh).
  for (std::int32_t x = 0; x < std::min(hh, fWidth); ++x) sum += fColumnSums[x];
  for (std::int32_t x = 0; x < fWidth; ++x) {
    if (x + hh < fWidth) sum += fColumnSums[x + hh];
    if (x - hh - 1 >= 0) sum -= fColumnSums[x - hh - 1];
    // Near the ends fewer columns are summed: with hh = 2 and a wide line, x = 0 averages 3
    // columns and the middle averages 5. Rows not yet measured count as zeros.
    const std::int64_t columns = std::min(fWidth - 1, x + hh) - std::max(0, x - hh) + 1;
    fNoise[x] = static_cast<std::uint16_t>(sum / (columns * fVWindow));
  }
  // The buffer stays owned by this object: the next call overwrites it, and term() or init() frees
  // it.
  return fNoise.get();
}

std::uint16_t NoiseEst::graydist(const std::uint16_t* t, const std::uint16_t* m,
                                 const std::uint16_t* b, int channels, int lag) {
  const int s = channels * lag;
  auto v = [&](int c) { return std::int64_t(t[c]) + b[c] - 2 * std::int64_t(m[c]); };
  auto h = [&](const std::uint16_t* r) {
    return std::int64_t(r[-s]) + r[s] - 2 * std::int64_t(r[0]);
  };
  // A straight edge leaves the second differences along it near zero, so the smaller of the two
  // spreads keeps edges from passing as noise. Only the first sample of each pixel is read.
  const std::int64_t vertical = SpreadIndex(v(-s), v(0), v(s));
  const std::int64_t horizontal = SpreadIndex(h(t), h(m), h(b));
  return Lookup(std::min(vertical, horizontal));
}

std::uint16_t NoiseEst::ccadist(const std::uint16_t* t, const std::uint16_t* m,
                                const std::uint16_t* b, int channels, int lag) {
  const int s = channels * lag;
  auto direction = [&](const std::uint16_t* first, const std::uint16_t* second) {
    std::int64_t d[3];
    // The spread is taken across the first three channels in one direction. A change equal in all
    // three, such as 300, 300, 300, gives 0; only differences between the channels count.
    for (int k = 0; k < 3; ++k) d[k] = std::int64_t(first[k]) + second[k] - 2 * std::int64_t(m[k]);
    return SpreadIndex(d[0], d[1], d[2]);
  };
  // Tries the horizontal, both diagonals and the vertical through the middle pixel and keeps the
  // quietest.
  const std::int64_t index = std::min(
      {direction(m - s, m + s), direction(t - s, b + s), direction(t, b), direction(t + s, b - s)});
  return Lookup(index);
}
