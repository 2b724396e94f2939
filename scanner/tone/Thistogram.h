#pragma once
// The measurements the automatic analyses take of a preview: a histogram of
// pixel counts by level, and the short sorted lists of the brightest or
// darkest RGB samples seen in a pass. Both belong to the stage or analysis
// that made them; neither touches the board. Main thread only.
//
// Thistogram's bins are allocated through the memory gate without
// throwing; refused memory leaves 0 bins, and then every query answers 0.
//
// The lists: init at the start of a pass, measure for every sampled pixel
// (one comparison against the stored threshold; only samples that enter
// are inserted), then count and average. An empty list's average is 0/0,
// "not a number", which compares false with every number: callers test
// count() first.

#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>
#include <memory>

class Thistogram {
 public:
  // `bins` counts, all 0 (none when memory is refused).
  explicit Thistogram(std::int32_t bins);
  Thistogram(const Thistogram&) = delete;
  Thistogram& operator=(const Thistogram&) = delete;

  void init();
  std::int32_t doCount() const;
  // The count of `level`; 0 outside the bins.
  std::int32_t count(std::int32_t level) const;
  // The mean level; 0.0 when empty.
  double average() const;
  // The mean level x scale / bins, not rounded.
  double average(std::int32_t scale) const;
  // The dark (light) percentile: the first level, walking up from 0 (down
  // from the top) and counting the current level, at which the running sum
  // is no longer below percent / 100 of the total.
  std::int32_t minLevel(double percent) const;
  std::int32_t maxLevel(double percent) const;
  // The same on a scale of `scale` steps, rounded.
  std::int32_t minLevel(double percent, std::int32_t scale) const;
  std::int32_t maxLevel(double percent, std::int32_t scale) const;
  // Percentage of all counts at levels 0 ... level (clamped into the bins).
  double integralPercent(std::int32_t level) const;
  // `level` given on a scale of `scale` steps.
  double integralPercent(std::int32_t level, std::int32_t scale) const;
  // This histogram becomes `source` (same bins) pushed through `map`, whose
  // entries are bins x 2^s values below its size.
  void tonemap(const Ttonemap& map, const Thistogram& source);

  std::int32_t bins() const { return fBins; }
  std::int32_t* data() { return fData.get(); }
  const std::int32_t* data() const { return fData.get(); }
  std::int32_t& operator[](std::int32_t level) { return fData[level]; }

 private:
  std::int32_t fBins = 0;
  std::unique_ptr<std::int32_t[]> fData;
};

// One sample of a list: the first word is kept 0.
struct TrgbEntry {
  std::uint16_t pad = 0;
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
};

class TrgbList {
 public:
  explicit TrgbList(std::int32_t capacity);
  virtual ~TrgbList() = default;
  TrgbList(const TrgbList&) = delete;
  TrgbList& operator=(const TrgbList&) = delete;

  // The mean of each channel over the entries in use (0/0 when empty).
  virtual void average(double* r, double* g, double* b) const;
  virtual void init();
  virtual std::int32_t count() const { return fCount; }
  // Stores the sample at its sorted place; the new threshold.
  virtual std::int32_t add(std::uint16_t r, std::uint16_t g, std::uint16_t b) = 0;
  virtual std::uint16_t minValue(std::uint16_t r, std::uint16_t g, std::uint16_t b) const;

  std::int32_t capacity() const { return fCapacity; }
  std::int32_t threshold() const { return fThreshold; }
  const TrgbEntry& entry(std::int32_t i) const { return fEntries[i]; }

 protected:
  // Shifts entries from `at` one place towards the end (the last slot
  // drops off), writes the sample at `at` and grows the count.
  void insertAt(std::int32_t at, std::uint16_t r, std::uint16_t g, std::uint16_t b);

  std::unique_ptr<TrgbEntry[]> fEntries;
  std::int32_t fCapacity;
  std::int32_t fCount = 0;
  std::int32_t fThreshold = 0;
};

// The samples whose smallest channel is largest, in descending order of it.
class TrgbMaxList : public TrgbList {
 public:
  explicit TrgbMaxList(std::int32_t capacity) : TrgbList(capacity) {}
  std::int32_t add(std::uint16_t r, std::uint16_t g, std::uint16_t b) override;
  // Stores the sample when its smallest channel is above the threshold.
  void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b);
};

// The samples with the smallest channel sum, in ascending order of it.
class TrgbMinList : public TrgbList {
 public:
  TrgbMinList(std::int32_t capacity, std::int32_t limit);
  void init() override;
  std::int32_t add(std::uint16_t r, std::uint16_t g, std::uint16_t b) override;
  // Stores the sample when its channel sum is below the threshold.
  virtual void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b);

 private:
  std::int32_t fLimit;
};

// A TrgbMaxList that never takes a sample with a channel above the clip.
class TrgbMaxNoclipList : public TrgbMaxList {
 public:
  TrgbMaxNoclipList(std::int32_t capacity, std::uint16_t clip)
      : TrgbMaxList(capacity), fClip(clip) {}
  void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b);

 private:
  std::uint16_t fClip;
};
