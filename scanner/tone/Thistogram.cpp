/*
 * Provides level counts with percentile, mean and remapping queries, and fixed-capacity sorted
 * lists of extreme RGB samples. The queries walk the bins afresh on each call and store nothing,
 * so they follow direct writes through data(). In the lists, measure compares a sample with
 * fThreshold and passes promising ones to add, which finds the place, lets insertAt shift the rest
 * and updates the threshold. The brightest list ranks by smallest channel, the darkest by channel
 * sum.
 */
#include "scanner/tone/Thistogram.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

Thistogram::Thistogram(std::int32_t bins) {
  if (bins <= 0 || !orv::carbon::MayAllocate(std::int64_t(bins) * 4)) return;
  fData.reset(new (std::nothrow) std::int32_t[std::size_t(bins)]);
  if (fData == nullptr) return;
  // Set only once the memory exists: fBins at 0 is what keeps the other methods from touching a
  // null fData.
  fBins = bins;
  init();
}

void Thistogram::init() {
  if (fBins > 0) std::fill_n(fData.get(), fBins, 0);
}

std::int32_t Thistogram::doCount() const {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < fBins; ++i) total += fData[i];
  return total;
}

std::int32_t Thistogram::count(std::int32_t level) const {
  return level >= 0 && level < fBins ? fData[level] : 0;
}

double Thistogram::average() const {
  const std::int32_t total = doCount();
  if (total == 0) return 0.0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < fBins; ++i) sum += double(i) * double(fData[i]);
  return sum / double(total);
}

double Thistogram::average(std::int32_t scale) const {
  if (fBins == 0) return 0.0;
  return average() * double(scale) / double(fBins);
}

// With counts 10, 20, 70 and 25 percent the target is 25; the running sum goes 10, 30 and the
// answer is level 1. The test for the last bin ends the walk when the target is never reached, as
// with a percentage above 100.
std::int32_t Thistogram::minLevel(double percent) const {
  if (fBins == 0) return 0;
  const double target = percent / 100.0 * double(doCount());
  double sum = 0.0;
  std::int32_t level = 0;
  for (;; ++level) {
    sum += double(fData[level]);
    if (sum >= target || level == fBins - 1) break;
  }
  return level;
}

std::int32_t Thistogram::maxLevel(double percent) const {
  if (fBins == 0) return 0;
  const double target = percent / 100.0 * double(doCount());
  double sum = 0.0;
  std::int32_t level = fBins - 1;
  for (;; --level) {
    sum += double(fData[level]);
    if (sum >= target || level == 0) break;
  }
  return level;
}

std::int32_t Thistogram::minLevel(double percent, std::int32_t scale) const {
  if (fBins == 0) return 0;
  // Adding 0.5 before the cast rounds to nearest: level 1000 of 4096 bins on a scale of 256 is
  // 62.5 and gives 63.
  return std::int32_t(double(minLevel(percent)) * double(scale) / double(fBins) + 0.5);
}

std::int32_t Thistogram::maxLevel(double percent, std::int32_t scale) const {
  if (fBins == 0) return 0;
  return std::int32_t(double(maxLevel(percent)) * double(scale) / double(fBins) + 0.5);
}

double Thistogram::integralPercent(std::int32_t level) const {
  if (fBins == 0) return 0.0;
  const std::int32_t total = doCount();
  if (total == 0) return 0.0;
  level = std::clamp(level, 0, fBins - 1);
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i <= level; ++i) sum += fData[i];
  return double(sum) * 100.0 / double(total);
}

double Thistogram::integralPercent(std::int32_t level, std::int32_t scale) const {
  if (fBins == 0 || scale == 0) return 0.0;
  // Level 128 on a scale of 256 becomes bin 2048 of 4096. Level 256 becomes 4096, which the other
  // overload clamps to 4095.
  return integralPercent(std::int32_t(double(level) / double(scale) * double(fBins) + 0.5));
}

void Thistogram::tonemap(const Ttonemap& map, const Thistogram& source) {
  // With unequal bin counts this histogram keeps its old contents.
  if (fBins == 0 || source.fBins != fBins) return;
  const std::int32_t ratio = map.size() / fBins;
  // A map of 65536 entries over 4096 bins gives ratio 16 and shift 4. Bin 1000 then reads map
  // entry 16000, and an output of 24000 there moves its count to bin 1500.
  const auto shift = ratio > 0 ? std::int32_t(std::log2(double(ratio)) + 0.5) : 0;
  // Clears this object before source is read, so source must be a different histogram.
  init();
  for (std::int32_t i = 0; i < fBins; ++i) {
    const std::int64_t at = std::int64_t(i) << shift;
    if (at >= map.size()) break;
    const std::int32_t level = map[std::int32_t(at)] >> shift;
    if (level < fBins) fData[level] += source.fData[i];
  }
}

TrgbList::TrgbList(std::int32_t capacity) : fCapacity(std::max(capacity, 0)) {
  fEntries.reset(new TrgbEntry[std::size_t(fCapacity)]);
  TrgbList::init();
}

void TrgbList::init() {
  // Old entries stay in memory; fCount alone says how many are valid.
  fCount = 0;
  fThreshold = 0;
}

std::uint16_t TrgbList::minValue(std::uint16_t r, std::uint16_t g, std::uint16_t b) const {
  return std::min({r, g, b});
}

void TrgbList::average(double* r, double* g, double* b) const {
  // The 32-bit sums hold up to 32768 entries of full 16-bit values.
  std::int32_t sr = 0, sg = 0, sb = 0;
  for (std::int32_t i = 0; i < fCount; ++i) {
    sr += fEntries[i].r;
    sg += fEntries[i].g;
    sb += fEntries[i].b;
  }
  // 0/0 for an empty list on purpose: the result compares false.
  const double n = double(fCount);
  *r = double(sr) / n;
  *g = double(sg) / n;
  *b = double(sb) / n;
}

void TrgbList::insertAt(std::int32_t at, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  // Runs from the end so that no entry is overwritten before it has moved. `at` must be below
  // fCapacity, which both add methods check first.
  for (std::int32_t i = fCapacity - 1; i > at; --i) fEntries[i] = fEntries[i - 1];
  fEntries[at] = {0, r, g, b};
  if (fCount < fCapacity) ++fCount;
}

std::int32_t TrgbMaxList::add(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  const std::uint16_t key = minValue(r, g, b);
  std::int32_t at = 0;
  while (at < fCount && minValue(fEntries[at].r, fEntries[at].g, fEntries[at].b) >= key) ++at;
  if (at >= fCapacity) return fThreshold;
  insertAt(at, r, g, b);
  const TrgbEntry& last = fEntries[fCapacity - 1];
  // The threshold stays 0 until the list is full. With capacity 3 and keys 90, 70, 50, adding 60
  // leaves 90, 70, 60 and raises the threshold from 50 to 60.
  fThreshold = fCount == fCapacity ? minValue(last.r, last.g, last.b) : 0;
  return fThreshold;
}

void TrgbMaxList::measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  // The strict comparison turns away ties with the last entry of a full list, and also samples
  // with a zero channel even while there is room.
  if (minValue(r, g, b) > fThreshold) add(r, g, b);
}

void TrgbMaxNoclipList::measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  // The base measure is not virtual, so the clip applies only to calls made through this type.
  if (r > fClip || g > fClip || b > fClip) return;
  TrgbMaxList::measure(r, g, b);
}

TrgbMinList::TrgbMinList(std::int32_t capacity, std::int32_t limit)
    : TrgbList(capacity), fLimit(limit) {
  // The base constructor can only run its own init, so the threshold and filler for this list have
  // to be set here.
  TrgbMinList::init();
}

void TrgbMinList::init() {
  fCount = 0;
  // Equals the channel sum of a filler entry. With a limit of 255 it is 768, so even 255, 255, 255
  // (sum 765) may enter an unfilled list.
  fThreshold = 3 * fLimit + 3;
  const auto fill = static_cast<std::uint16_t>(fLimit + 1);
  for (std::int32_t i = 0; i < fCapacity; ++i) fEntries[i] = {0, fill, fill, fill};
}

namespace {
std::int32_t Sum(const TrgbEntry& e) { return std::int32_t(e.r) + e.g + e.b; }
}  // namespace

std::int32_t TrgbMinList::add(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  const std::int32_t key = std::int32_t(r) + g + b;
  std::int32_t at = 0;
  while (at < fCount && Sum(fEntries[at]) <= key) ++at;
  if (at >= fCapacity) return fThreshold;
  insertAt(at, r, g, b);
  // Until the list is full the threshold keeps its start value, so early samples are not shut out.
  if (fCount == fCapacity) fThreshold = Sum(fEntries[fCapacity - 1]);
  return fThreshold;
}

void TrgbMinList::measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  if (std::int32_t(r) + g + b < fThreshold) add(r, g, b);
}
