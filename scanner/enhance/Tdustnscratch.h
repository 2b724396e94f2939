#pragma once
// Software dust and scratch removal in the final pipe. On the first pull
// the whole image is read; defects are pixels whose luminance (the green
// sample, or the single one, through a 2.2 curve) departs from its k x k
// median (darker on a transparency, brighter on a print) by more than a
// threshold that the local structure raises; dense clusters of detections
// are dropped, and with larger kernels the defects' surroundings are
// classified again against the clean pixels. Every defect is then rebuilt
// along the local edge direction from its clean neighbours, in raster
// order, so later defects use earlier rebuilt pixels.
//
// 20648 (enabled) and 20650 (level 1 ... 3, a put clamped into it) are its
// own, kept per photo. The kernel size, volume and grey difference
// thresholds come from the scanner's records (20651, 20652) by effective
// resolution. The stage bypasses itself while the infrared stage does the
// work: 20649 = 0 (infrared removal on) with 20344 and 20340, without
// Kodachrome (20147).
//
// A failed step returns its error and delivers no line; term ends the
// upstream stages exactly once, also when no line was pulled.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/Ttonemap.h"
#include "scanner/tone/RegionTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _DUSTNSCRATCH_COEFFS;

struct DustnscratchRegion {
  std::uint8_t enabled = 0;
  std::int32_t level = 2;
};

class Tdustnscratch : public TransformSW {
 public:
  enum : std::uint8_t { kClean = 0, kDefect = 17, kRebuilt = 20, kUndecided = 50 };

  explicit Tdustnscratch(cCollabMap* board);
  ~Tdustnscratch() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  // A new pass: nothing read, the upstream not yet ended (also when the
  // upstream's init then fails).
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  // The log's line, when the registry's DNSDebug is not 0: appended to
  // <private temporary folder>DNSDebug/Tdustnscratch.txt (the folder 0700,
  // the log 0600, a link in the log's place never followed). The same
  // folder takes the whole-image dumps DNSDebug's bits choose, each
  // dns_<what>NNN.tif created exclusively (000 ... 499; with all taken, 000
  // is made again).
  void DebugPrint(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  void SaveState(std::uint32_t page, std::uint32_t photo);
  // The stored record, or off at level 2; 20648 and 20650 are posted.
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  // The level's change of kernel size and volume threshold (level 2 none).
  static void AdjustForLevel(std::int32_t level, std::int32_t& kernel, double& volume);
  // The k x k median of a w x h image (mirrored borders, edge pixel
  // repeated); 22 for an even k or one above 15, 1 when `cancelled` says so
  // before a row.
  template <class StopAsked>
  static std::int16_t Median(const std::uint16_t* in, std::int32_t w, std::int32_t h,
                             std::int32_t k, std::uint16_t* out, StopAsked cancelled);

  std::uint8_t fEnabled = 0;
  std::int32_t fLevel = 2;
  std::uint8_t fTransparency = 0;
  std::int32_t fCoefficientCount = 0;
  const _DUSTNSCRATCH_COEFFS* fCoefficients = nullptr;
  std::int32_t fKernel = 3;
  double fVolume = 4.0;
  double fGrayDifference = 2560.0;
  double fGrayStep = 256.0;
  double fDetectionFactor = 0.5;
  std::uint8_t fImageRead = 0;
  std::int16_t fEarlyTermResult = 0;
  std::int16_t fPullError = 0;
  std::int16_t fFailed = 0;
  bool fUpstreamEnded = false;
  std::int32_t fLineCount = 0;
  std::int32_t fRebuiltCount = 0;  // pixels rebuilt this pass
  std::vector<std::uint8_t> fDefects;
  std::string fLogPath;     // empty: no log
  std::string fDumpFolder;  // empty: no dumps
  std::uint32_t fDumpMask = 0;
  orv::tone::RegionTable<DustnscratchRegion> fRegions;

 private:
  bool Cancelled();
  void OpenDebugFolder();
  // The whole-image dumps, each by its bit of the registry's DNSDebug.
  enum : std::uint32_t {
    kDumpSource = 0x2,
    kDumpDelivered = 0x4,
    kDumpLuminance = 0x8,
    kDumpMedian = 0x10,
    kDumpMarked = 0x20,
    kDumpReconstruction = 0x40,
  };
  void Dump(std::uint32_t bit, const char* prefix, const std::uint8_t* rows,
            std::int64_t bytesPerRow, std::int32_t samples);
  void DumpPlane(std::uint32_t bit, const char* prefix, const std::vector<std::uint16_t>& plane);
  void DumpMarked();
  std::int16_t ReadWholeImage(std::int32_t n);
  std::int16_t Detect();
  std::int16_t Reconstruct();
  void Release();
  std::uint16_t* Row(std::int32_t y) const;

  TransformMap fLumMap;
  std::unique_ptr<Ttonemap> fLumCurve;
  Tbuffer fWhole{&fInputMap};
  Tbuffer fInput{&fInputMap};
  std::vector<std::uint16_t> fLum;
  std::vector<std::uint16_t> fMedian;
};

#include <algorithm>
#include <array>

namespace dust {

// The 5 x 5 medians of one row of `width` (16 or more) pixels: rows[r]
// points at the mirrored row r - 2 of the window, two mirrored columns
// before the row's first pixel and two after its last.
void Median5Row(const std::uint16_t* const* rows, std::int32_t width, std::uint16_t* out);

}  // namespace dust

template <class StopAsked>
std::int16_t Tdustnscratch::Median(const std::uint16_t* in, std::int32_t w, std::int32_t h,
                                   std::int32_t k, std::uint16_t* out, StopAsked cancelled) {
  if (k % 2 == 0 || k > 15 || k < 1) return 22;
  const std::int32_t r = k / 2;
  auto mirror = [](std::int32_t i, std::int32_t n) {
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
  };
  // The window's values counted by value and by their high byte; the
  // median is tracked as it slides: `below` values lie under `median`, and
  // the rank wanted (the middle one of k x k, as a sorted window has it)
  // lies at `median` itself.
  std::vector<std::uint8_t> fine(65536, 0);
  std::array<std::int32_t, 256> coarse{};
  std::vector<std::int32_t> columns(std::size_t(w) + 2 * std::size_t(r) + 1);
  for (std::int32_t x = -r; x <= w + r; ++x) columns[std::size_t(x + r)] = mirror(x, w);
  std::vector<const std::uint16_t*> rows(static_cast<std::size_t>(k));
  const std::int32_t rank = (k * k - 1) / 2;
  std::int32_t median = 0;
  std::int32_t below = 0;
  auto add = [&](std::uint16_t v) {
    ++fine[v];
    ++coarse[v >> 8];
    below += v < median ? 1 : 0;
  };
  auto remove = [&](std::uint16_t v) {
    --fine[v];
    --coarse[v >> 8];
    below -= v < median ? 1 : 0;
  };
  auto column = [&](std::int32_t x, auto apply) {
    for (std::int32_t i = 0; i < k; ++i) apply(rows[std::size_t(i)][x]);
  };
  auto settle = [&] {
    while (below > rank) {
      // Down: a whole bin below at once when the rank is not in it.
      const std::int32_t bin = (median - 1) >> 8;
      if ((median & 255) == 0 && below - coarse[std::size_t(bin)] > rank) {
        below -= coarse[std::size_t(bin)];
        median -= 256;
      } else {
        --median;
        below -= fine[std::size_t(median)];
      }
    }
    while (below + fine[std::size_t(median)] <= rank) {
      const std::int32_t bin = median >> 8;
      if ((median & 255) == 0 && below + coarse[std::size_t(bin)] <= rank) {
        below += coarse[std::size_t(bin)];
        median += 256;
      } else {
        below += fine[std::size_t(median)];
        ++median;
      }
    }
  };
  if (k == 5 && w >= 16) {
    // Each row mirrored into a padded copy once; a ring of five.
    std::vector<std::uint16_t> padded(std::size_t(w + 4) * 5);
    auto pad = [&](std::int32_t slot, std::int32_t y) {
      std::uint16_t* to = padded.data() + std::size_t(slot) * std::size_t(w + 4);
      const std::uint16_t* from = in + std::int64_t(mirror(y, h)) * w;
      for (std::int32_t x = -2; x < w + 2; ++x) to[x + 2] = from[columns[std::size_t(x + r)]];
    };
    std::array<const std::uint16_t*, 5> window{};
    for (std::int32_t y = 0; y < h; ++y) {
      if (cancelled()) return 1;
      for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t row = y - 2 + i;
        if (y == 0 || i == 4) pad((row + 10) % 5, row);
        window[std::size_t(i)] = padded.data() + std::size_t((row + 10) % 5) * std::size_t(w + 4);
      }
      dust::Median5Row(window.data(), w, out + std::int64_t(y) * w);
    }
    return 0;
  }
  for (std::int32_t y = 0; y < h; ++y) {
    if (cancelled()) return 1;
    for (std::int32_t i = 0; i < k; ++i) {
      rows[std::size_t(i)] = in + std::int64_t(mirror(y - r + i, h)) * w;
    }
    for (std::int32_t dx = -r; dx <= r; ++dx) column(columns[std::size_t(dx + r)], add);
    for (std::int32_t x = 0; x < w; ++x) {
      settle();
      out[std::int64_t(y) * w + x] = static_cast<std::uint16_t>(median);
      column(columns[std::size_t(x)], remove);           // x - r, mirrored
      column(columns[std::size_t(x + 2 * r + 1)], add);  // x + r + 1, mirrored
    }
    for (std::int32_t dx = -r; dx <= r; ++dx) column(columns[std::size_t(w + dx + r)], remove);
  }
  return 0;
}
