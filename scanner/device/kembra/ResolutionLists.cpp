/*
 * Searches work on one source's record at a time and keep no state between calls. A continuous
 * range comes first because it gives the requested pair exactly; then the discrete entries are
 * tried in the device's order, and the last one serves as a fallback. PopulateResLists and the
 * IResolution search both step through ladder entries with WalkLadder, whose visitor decides when
 * to stop. With neither record the lists come out empty and GetResInfo answers false.
 */
#include "scanner/device/kembra/ResolutionLists.h"

#include "scanner/device/log/Log.h"

#include <algorithm>
#include <vector>

namespace orv::scandevice {

namespace {

constexpr int kMaxEntries = 30;
constexpr int kMaxLadderSteps = 40;

struct Pair {
  std::int32_t x;
  std::int32_t y;
  bool operator==(const Pair&) const = default;
};

int Capped(std::uint16_t count) { return std::min<int>(count, kMaxEntries); }

// A multiplier of 0 counts as a single pair just as 1 does, so WalkLadder never multiplies by 0.
bool IsLadder(const IResolutionDiscrete& e) { return e.multiplier > 1; }

// The pairs of a ladder entry from its start towards its end; `visit`
// answers whether to go on.
template <typename Visit>
void WalkLadder(const IResolutionDiscrete& e, Visit&& visit) {
  const Pair end{e.xEnd, e.yEnd};
  Pair pair{e.xStart, e.yStart};
  // Each step grows a coordinate below its end at least twofold, so a
  // ladder of 16-bit values has at most 34 steps; the bound holds for any
  // data.
  for (int step = 0; step < kMaxLadderSteps; ++step) {
    // The end pair is visited before the walk stops. From 75 by 150 to 600 by 600 with multiplier
    // 2, the pairs are 75 by 150, 150 by 300, 300 by 600 and 600 by 600: an axis at its end waits
    // for the other.
    if (!visit(pair) || pair == end) return;
    // The product is formed in 64 bits, since 65535 times 65535 does not fit 32 signed bits, and
    // is then cut to the end: 600 doubled with an end of 1000 gives 1000.
    const auto times = [&](std::int32_t value, std::int32_t limit) {
      return static_cast<std::int32_t>(
          std::min<std::int64_t>(limit, std::int64_t{value} * std::int64_t{e.multiplier}));
    };
    const Pair next{times(pair.x, e.xEnd), times(pair.y, e.yEnd)};
    // A pair that no longer changes ends the walk, as when both coordinates start at 0.
    if (next == pair || next.x > end.x || next.y > end.y) return;
    pair = next;
  }
}

bool HasDepth(const std::uint8_t (&depths)[8], std::uint32_t bits) {
  for (std::uint8_t depth : depths) {
    // A 0 closes the list, so entries behind it are not looked at and a depth of 0 never matches.
    if (depth == 0) return false;
    if (depth == bits) return true;
  }
  return false;
}

template <typename Entry>
bool Accepted(const ResolutionSource& source, const Entry& e) {
  // Without the check every entry passes. With it, the entry must share a mode bit with the scan
  // and list its depth.
  return !source.checkModeAndDepth ||
         ((e.modeMask & source.scanMode) != 0 && HasDepth(e.depths, source.bitsPerChannel));
}

template <typename Range>
bool Contains(const Range& r, std::int32_t resX, std::int32_t resY) {
  // Such a range serves equal resolutions only: 300 by 600 is refused even if both values lie
  // within the limits, which are inclusive.
  if (r.xEqualsY != 0 && resX != resY) return false;
  return r.xMin <= resX && resX <= r.xMax && r.yMin <= resY && resY <= r.yMax;
}

const char* ModeName(std::uint32_t mode) {
  switch (mode) {
    case T_COLOR:
      return "T_COLOR";
    case T_GREYSCALE:
      return "T_GREYSCALE";
    case T_BW:
      return "T_BW";
    case T_COLOR_T5R:
      return "T_COLOR_T5R";
    case T_COLOR_T5R_RAW:
      return "T_COLOR_T5R_RAW";
    default:
      return "Unknown";
  }
}

void Take(DISCRETE_RESOLUTION* found, std::int32_t x, std::int32_t y, std::uint8_t filter) {
  found->x = static_cast<std::uint16_t>(x);
  found->y = static_cast<std::uint16_t>(y);
  found->filterKind = filter;
}

bool WalkIResolution(const ResolutionSource& source, std::int32_t resX, std::int32_t resY,
                     DISCRETE_RESOLUTION* found, CLog& log) {
  const IResolutionRecord& r = *source.resolution;
  log.LogString("*** Walking IResolution lists ***");
  if (source.checkModeAndDepth)
    log.LogPrintf("IResolution: validating res %d,%d for mode %s at %d bitdepth", resX, resY,
                  ModeName(source.scanMode), static_cast<int>(source.bitsPerChannel));
  for (int i = 0; i < Capped(r.continuousCount); ++i) {
    const IResolutionContinuous& e = r.continuous[i];
    if (!Contains(e, resX, resY)) continue;
    log.LogPrintf("Cont Res Match list element %d", i);
    // A range that holds the pair but not the mode or depth does not end the search; later ranges
    // and the discrete entries still get their turn.
    if (Accepted(source, e)) {
      log.LogPrintf("Exact Cont Res Match element %d", i);
      Take(found, resX, resY, e.filterKind);
      return true;
    }
  }
  const int count = Capped(r.discreteCount);
  if (count == 0) return false;
  // The step past the last entry looks at the last entry again.
  for (int step = 0; step <= count && step < kMaxEntries; ++step) {
    // With 3 entries the steps run from 0 to 3, and step 3 reads index 2 again, this time as the
    // fallback.
    const bool pastLast = step == count;
    const int i = pastLast ? count - 1 : step;
    const IResolutionDiscrete& e = r.discrete[i];
    if (IsLadder(e)) {
      // A ladder that ends below the request on either axis has no pair large enough, so it is
      // passed over without a walk.
      if (e.xEnd < resX || e.yEnd < resY) continue;
      bool taken = false;
      WalkLadder(e, [&](const Pair& p) {
        log.LogPrintf("Discrete Res multiplier, trying (%d,%d)", p.x, p.y);
        // On the extra step the ladder's end is taken without the mode and depth test.
        if (pastLast && p == Pair{e.xEnd, e.yEnd}) {
          log.LogPrintf("Discrete Res multiplier, end of list, using element %d (%d,%d)", i, p.x,
                        p.y);
          Take(found, p.x, p.y, e.filterKind);
          taken = true;
          return false;
        }
        // Too small on one axis is enough to go on. On a ladder from 75 to 600 doubling each time,
        // a request for 200 by 200 passes 75 and 150 and stops at 300.
        if (p.x < resX || p.y < resY) return true;
        log.LogPrintf("Discrete Res (multiplier) Match list element %d, (%d,%d)", i, p.x, p.y);
        if (Accepted(source, e)) {
          log.LogPrintf("Exact Discrete Res (multiplier) Match list element %d, (%d, %d)", i, p.x,
                        p.y);
          Take(found, p.x, p.y, e.filterKind);
          taken = true;
        }
        // The first pair large enough ends the walk even when refused, since mode and depth belong
        // to the whole entry and a larger pair would fare no better.
        return false;
      });
      if (taken) return true;
      continue;
    }
    // The fallback may lie below the request and skips the mode and depth test.
    if (pastLast) {
      log.LogPrintf("Discrete Res, end of list, using element %d", i);
      Take(found, e.xEnd, e.yEnd, e.filterKind);
      return true;
    }
    // List order decides, not closeness: the first entry that reaches the request on both axes and
    // is accepted wins.
    if (e.xStart >= resX && e.yStart >= resY) {
      log.LogPrintf("Discrete Res Match list element %d", i);
      if (Accepted(source, e)) {
        log.LogPrintf("Exact discrete Res Match list element %d", i);
        Take(found, e.xStart, e.yStart, e.filterKind);
        return true;
      }
    }
  }
  return false;
}

// These entries are matched by resolution alone, so mode and depth play no part. If no discrete
// entry reaches the request, the last one is used: with 300 and 600 listed, a request for 1200
// gets 600.
bool WalkIResCCD(const IResCCDRecord& r, std::int32_t resX, std::int32_t resY,
                 DISCRETE_RESOLUTION* found, CLog& log) {
  log.LogString("*** Walking IResCCD lists ***");
  for (int i = 0; i < Capped(r.continuousCount); ++i) {
    const IResCCDContinuous& e = r.continuous[i];
    if (!Contains(e, resX, resY)) continue;
    log.LogPrintf("Cont Res Match list element %d", i);
    Take(found, resX, resY, e.filterKind);
    return true;
  }
  const int count = Capped(r.discreteCount);
  for (int i = 0; i < count; ++i) {
    const IResCCDDiscrete& e = r.discrete[i];
    if (e.x >= resX && e.y >= resY) {
      log.LogPrintf("Discrete Res Match list element %d", i);
      Take(found, e.x, e.y, static_cast<std::uint8_t>(e.filterKind));
      return true;
    }
  }
  if (count == 0) return false;
  log.LogPrintf("Discrete Res, end of list, using element %d", count - 1);
  const IResCCDDiscrete& last = r.discrete[count - 1];
  Take(found, last.x, last.y, static_cast<std::uint8_t>(last.filterKind));
  return true;
}

}  // namespace

void PopulateResLists(const ResolutionSource& source, _GEOM_CONTROL* geometry) {
  std::vector<Pair> pairs;
  if (source.resolution != nullptr) {
    const IResolutionRecord& r = *source.resolution;
    for (int i = 0; i < Capped(r.discreteCount); ++i) {
      const IResolutionDiscrete& e = r.discrete[i];
      if (!IsLadder(e)) {
        pairs.push_back({e.xStart, e.yStart});
        continue;
      }
      WalkLadder(e, [&](const Pair& p) {
        pairs.push_back(p);
        return true;
      });
    }
    // The sort has to come before std::unique, which drops only neighbouring duplicates; a ladder
    // may repeat a pair that another entry also gives.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  } else if (source.resCCD != nullptr) {
    const IResCCDRecord& r = *source.resCCD;
    for (int i = 0; i < Capped(r.discreteCount); ++i)
      pairs.push_back({r.discrete[i].x, r.discrete[i].y});
  }
  // The cut comes after the sort, so with too many IResolution pairs the smallest stay and the
  // largest are dropped.
  const int size = std::min<int>(static_cast<int>(pairs.size()), _GEOM_CONTROL::kResListPlaces);
  for (int k = 0; k < size; ++k) {
    geometry->xResList[k] = pairs[k].x;
    geometry->yResList[k] = pairs[k].y;
  }
  geometry->xResListSize = size;
  geometry->yResListSize = size;
}

bool GetResInfo(const ResolutionSource& source, std::int32_t resX, std::int32_t resY,
                DISCRETE_RESOLUTION* found, CLog& log) {
  if (source.resolution != nullptr) return WalkIResolution(source, resX, resY, found, log);
  if (source.resCCD != nullptr) return WalkIResCCD(*source.resCCD, resX, resY, found, log);
  return false;
}

}  // namespace orv::scandevice
