/*
 * Builds the look-ups that carry a scan's samples through its tone tables, and rewrites scan data
 * with them. Two process-wide tables are made on first use: the base curve, and from it, by way of
 * Interpolate, its inverse. The LineMapper constructor chains that inverse with the caller's
 * tables, so Apply does one array access per sample.
 */
#include "scanner/bundles/sane/SaneGamma.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "scanner/pipeline/Ttonemap.h"

namespace orv_sane {

namespace {

constexpr int kSamples = 65536;
constexpr int kEntries = 4096;

}  // namespace

// `linear` must lie in 0 to 65535 and `table` hold 4096 entries. With neighbours 100 and 90 and f
// = 8, step is -72 and delta -5, giving 95; plain division would truncate to -4.
int Interpolate(const std::vector<std::uint16_t>& table, int linear) {
  const int i = linear / 16, f = linear % 16;
  const int here = table[static_cast<std::size_t>(i)];
  const int next = i + 1 < kEntries ? table[static_cast<std::size_t>(i) + 1]
                                    : std::clamp(2 * here - int{table[kEntries - 2]}, 0, 65535);
  const int step = (next - here) * f + 8;
  // Floor division, for falling tables too.
  const int delta = step >= 0 ? step / 16 : -((-step + 15) / 16);
  return std::clamp(here + delta, 0, 65535);
}

const std::vector<std::uint16_t>& BaseTable() {
  static std::vector<std::uint16_t> table;
  static std::once_flag once;
  std::call_once(once, [] {
    Ttonemap curve(kSamples, kGammaFormulaPlain);
    curve.sRGBgamma();
    table.resize(kEntries);
    for (int k = 0; k < kEntries; ++k) table[static_cast<std::size_t>(k)] = curve[16 * k];
  });
  return table;
}

const std::vector<std::uint16_t>& LinearOfSample() {
  static std::vector<std::uint16_t> linear;
  static std::once_flag once;
  // BaseTable is called inside this once-block; it has a flag of its own, so the nesting cannot
  // deadlock.
  std::call_once(once, [] {
    std::vector<int> curve(kSamples);
    for (int x = 0; x < kSamples; ++x)
      curve[static_cast<std::size_t>(x)] = Interpolate(BaseTable(), x);
    // B rises: the least entry at or above each sample moves only forward;
    // the nearest is that entry or the first of the run just below it.
    std::vector<int> runStart(kSamples, 0);
    for (int x = 1; x < kSamples; ++x) {
      const auto at = static_cast<std::size_t>(x);
      runStart[at] = curve[at] == curve[at - 1] ? runStart[at - 1] : x;
    }
    linear.assign(kSamples, 0);
    std::size_t above = 0;
    for (int s = 0; s < kSamples; ++s) {
      while (above + 1 < kSamples && curve[above] < s) ++above;
      int x = static_cast<int>(above);
      if (curve[above] < s) {
        // A flat run shares one curve value, so its first index is taken to keep the answer the
        // least one.
        x = runStart[above];  // above the curve's top
      } else if (curve[above] > s && above > 0 && s - curve[above - 1] <= curve[above] - s) {
        // Ties go to the lower value: with curve 0, 0, 3, 3, 7 and s = 5, both neighbours are 2
        // away and x becomes 2, the start of the run of 3s.
        x = runStart[above - 1];
      }
      linear[static_cast<std::size_t>(s)] = static_cast<std::uint16_t>(x);
    }
  });
  return linear;
}

std::uint8_t LineMapper::Map8(const std::vector<std::uint16_t>& table, std::uint8_t sample) {
  const int linear = LinearOfSample()[std::size_t{sample} * 257];
  // Rounds to the nearest entry; from linear 65528 on that would be 4096, one past the end, hence
  // the min.
  const int i = std::min(kEntries - 1, (linear + 8) / 16);
  return static_cast<std::uint8_t>(table[static_cast<std::size_t>(i)] >> 8);
}

std::uint16_t LineMapper::Map16(const std::vector<std::uint16_t>& table, std::uint16_t sample) {
  return static_cast<std::uint16_t>(Interpolate(table, LinearOfSample()[sample]));
}

LineMapper::LineMapper(const std::vector<std::uint16_t> (&tables)[3], int channels, int depth)
    : fChannels(channels), fDepth(depth) {
  for (int c = 0; c < fChannels; ++c) {
    // Grey reads the green table but its look-up is stored at index 0, where Apply expects it.
    const std::vector<std::uint16_t>& table = tables[fChannels == 1 ? 1 : c];
    if (fDepth == 8) {
      fLut8[c].resize(256);
      for (int s = 0; s < 256; ++s)
        fLut8[c][static_cast<std::size_t>(s)] = Map8(table, static_cast<std::uint8_t>(s));
    } else {
      fLut16[c].resize(kSamples);
      for (int s = 0; s < kSamples; ++s)
        fLut16[c][static_cast<std::size_t>(s)] = Map16(table, static_cast<std::uint16_t>(s));
    }
  }
}

void LineMapper::Apply(std::uint8_t* data, std::size_t bytes) const {
  if (fDepth == 8) {
    if (fChannels == 1) {
      const std::uint8_t* lut = fLut8[0].data();
      for (std::size_t i = 0; i < bytes; ++i) data[i] = lut[data[i]];
      return;
    }
    const std::uint8_t *r = fLut8[0].data(), *g = fLut8[1].data(), *b = fLut8[2].data();
    for (std::size_t i = 0; i + 2 < bytes; i += 3) {
      data[i] = r[data[i]];
      data[i + 1] = g[data[i + 1]];
      data[i + 2] = b[data[i + 2]];
    }
    return;
  }
  const std::size_t samples = bytes / 2;
  for (std::size_t k = 0; k < samples; ++k) {
    // The channel comes from k alone, so a call starting mid-pixel would swap colours.
    const std::uint16_t* lut = fLut16[fChannels == 1 ? 0 : k % 3].data();
    std::uint8_t* p = data + 2 * k;
    const std::uint16_t v = lut[p[0] | p[1] << 8];
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
}

}  // namespace orv_sane
