#pragma once
// The zoning engine as the image finders call it: one engine serves one
// image (intake once, one entry point, the full-region list read and
// edited), then it is destroyed.
//
// The zoning subsystem implements it and sets its maker at static
// initialisation (SetGridaneMaker). Without one, MakeGridane logs once that
// zoning is not available and gives none; the finders then take the
// zoning as failed and answer the whole bed.
//
// Single-threaded: an engine is used by the thread that made it.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace orv::zoning {

// Region types of the zoning engine.
enum : std::int32_t { kJunk = 0, kText = 1, kPhoto = 2, kDrawing = 3, kTable = 4 };

// A full region as the finders read it: its box (analysis pixels,
// inclusive), whether it is hidden, whether it is the rectangle around
// all content (a box holding every content pixel, not a photo's edges),
// its type, its skew (radians) and its outline.
struct RegionFull {
  std::uint32_t Xmin = 0;
  std::uint32_t Xmax = 0;
  std::uint32_t Ymin = 0;
  std::uint32_t Ymax = 0;
  bool Hiddenflag = false;
  bool Aroundcontent = false;
  std::int32_t Regiontype = kJunk;
  double Skew = 0.0;
  std::vector<std::int32_t> Xvertices;
  std::vector<std::int32_t> Yvertices;

  std::int32_t Nvertices() const { return static_cast<std::int32_t>(Xvertices.size()); }
};

class GridaneAnalysis {
 public:
  virtual ~GridaneAnalysis() = default;

  // Takes a copy of the image: `bitsPerPixel` 8 or 24, rows of width
  // pixels top to bottom (red, green, blue). 0, or -1 when the buffer is
  // null or memory is short.
  virtual std::int32_t GridaneInternalizeScannerData(std::int32_t bitsPerPixel, std::int32_t width,
                                                     std::int32_t height, std::int32_t xResolution,
                                                     std::int32_t yResolution,
                                                     const std::uint8_t* buffer) = 0;
  // The five analyses. 0 when they ran; -1 when memory is short; other
  // negative values for the failures each names.
  virtual std::int32_t GridanePerformAnalysis() = 0;
  // Photos on a flatbed, the background grey range given (0, 0: computed).
  virtual std::int32_t GridaneCropToRectangle(double& skewConfidence, std::int32_t backgroundLow,
                                              std::int32_t backgroundHigh) = 0;
  virtual std::int32_t GridaneFindSlides() = 0;
  virtual std::int32_t GridaneFindNegatives() = 0;
  virtual std::int32_t GridaneAnalyzePositiveStrips() = 0;

  // The full-region list of the last analysis (m_full_regions,
  // m_number_of_full_regions) and the page skew (m_Skew, radians).
  virtual std::int32_t NumberOfFullRegions() const = 0;
  // Region `index` (0 … count - 1), open to the finder's edits of its box
  // and skew.
  virtual RegionFull& FullRegion(std::int32_t index) = 0;
  virtual double Skew() const = 0;

  // The finder's edits: removes region `index` from the list
  // (RegionFull::Remove); rebuilds region `index` as the rectangle of the
  // box given (0, or a negative result when it cannot).
  virtual void RemoveFullRegion(std::int32_t index) = 0;
  virtual std::int32_t GridaneRectangularizePolygonRegionFromBBox(std::int32_t index,
                                                                  std::int32_t xmin,
                                                                  std::int32_t xmax,
                                                                  std::int32_t ymin,
                                                                  std::int32_t ymax) = 0;
};

using GridaneMaker = std::unique_ptr<GridaneAnalysis> (*)();

inline std::atomic<GridaneMaker>& GridaneMakerSlot() {
  static std::atomic<GridaneMaker> slot{nullptr};
  return slot;
}

// Sets the maker; returns the one it replaces.
inline GridaneMaker SetGridaneMaker(GridaneMaker maker) {
  return GridaneMakerSlot().exchange(maker);
}

// Where the cropper's debug maps go ("_BkgndMap.bmp", "_EdgeMap.bmp": a
// name, a map of width x height bytes, its resolution); the image finder
// sets it to its debug map writer. None: no maps are written.
using GridaneDebugMapWriter = void (*)(const char* name, const std::uint8_t* map,
                                       std::int32_t width, std::int32_t height,
                                       std::int32_t resolution);

inline std::atomic<GridaneDebugMapWriter>& GridaneDebugMapWriterSlot() {
  static std::atomic<GridaneDebugMapWriter> slot{nullptr};
  return slot;
}

// Sets the writer; returns the one it replaces.
inline GridaneDebugMapWriter SetGridaneDebugMapWriter(GridaneDebugMapWriter writer) {
  return GridaneDebugMapWriterSlot().exchange(writer);
}

// A new engine, or none without a maker (logged once on stderr).
inline std::unique_ptr<GridaneAnalysis> MakeGridane() {
  const GridaneMaker maker = GridaneMakerSlot().load();
  if (maker != nullptr) return maker();
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) std::fputs("Gridane is not available: zoning fails\n", stderr);
  return nullptr;
}

}  // namespace orv::zoning
