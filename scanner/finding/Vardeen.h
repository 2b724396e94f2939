#pragma once
// The image-finding engine as the page analysis stage uses it: a run is
// set up through numbered parameters, fed 16-bit lines, analysed, and its
// regions (photos found on the page, with their skew) and, for film strips,
// the gaps between frames read back.
//
// The finding subsystem implements the engine and sets its maker at static
// initialisation (SetVardeenMaker); without one MakeVardeen logs once that
// it is not available and gives none, so a page analysis finds no region.

#include "platform/win32compat/Win32Misc.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace orv::finding {

struct RegionTypedef {
  std::int32_t left = 0;  // input pixels
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  double skew = 0.0;  // degrees
  std::int32_t regionType = 0;
  std::int32_t uiImageType = 0;  // 2 grey, 3 colour
};

struct InterframeGap {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
};

class Vardeen {
 public:
  // Parameter numbers the page analysis uses.
  enum : std::int32_t {
    kWidth = 2,
    kHeight = 3,
    kBitsPerPixel = 4,  // 8 grey, 24 colour
    kResolution = 5,
    kRegionCount = 9,
    kClientMode = 22,
    kTemplateFormat = 64,
    kGaps = 78,  // a pointer to five gap records, or none
  };

  virtual ~Vardeen() = default;

  // Stores a numbered value. Text values are pointers the engine keeps: the
  // caller's text lives until the run's next set-up.
  virtual void SetParameter(std::int32_t number, std::intptr_t value) = 0;
  virtual std::intptr_t GetParameter(std::int32_t number) = 0;
  // Starts a run from the parameters set before.
  virtual void Init() = 0;
  // Feeds the next lines; before Init it does nothing and answers `lines`.
  virtual std::int32_t ImageStrip16(const std::uint16_t* samples, std::int32_t lines) = 0;
  virtual void DoAnalysis() = 0;
  // Fills `region` with the region at `index`; unchanged before Init.
  virtual void GetRegion(std::int32_t index, RegionTypedef* region) = 0;
  // Releases the run's results.
  virtual void Term() = 0;
};

using VardeenMaker = std::unique_ptr<Vardeen> (*)();

inline std::atomic<VardeenMaker>& VardeenMakerSlot() {
  static std::atomic<VardeenMaker> slot{nullptr};
  return slot;
}

// Sets the maker; returns the one it replaces.
inline VardeenMaker SetVardeenMaker(VardeenMaker maker) {
  return VardeenMakerSlot().exchange(maker);
}

// A new engine with its defaults, or none without a maker (logged once).
inline std::unique_ptr<Vardeen> MakeVardeen() {
  const VardeenMaker maker = VardeenMakerSlot().load();
  if (maker != nullptr) return maker();
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) OutputDebugString("Vardeen is not available: no regions found\n");
  return nullptr;
}

}  // namespace orv::finding
