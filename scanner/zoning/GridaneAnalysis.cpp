/*
 * Takes an image into the engine as separate grey and colour planes, runs the document stages or a
 * film finder over them, and presents the resulting regions to the caller. The intake must come
 * first, because it resets the engine and fills the planes. Stages pass their work on through
 * members such as m_full_regions; RebuildView then copies that list into m_view, which the region
 * accessors read. Both lists keep the same order, so one index names the same region in each.
 * Static initialisation registers MakeEngine as the maker.
 */
#include "scanner/zoning/GridaneAnalysis.h"

#include "scanner/zoning/GridaneAlloc.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace orv::zoning::engine {

GridaneAnalysis::~GridaneAnalysis() { RemoveOwnXml(); }

// Leaves m_xml_written alone, so the name of a file already written outlives a second intake and
// the destructor can still act on it.
void GridaneAnalysis::Reset() {
  m_error = 0;
  m_height = m_width = m_bytes_per_row = m_bits_per_pixel = m_samples_per_pixel = 0;
  m_xresolution = m_yresolution = m_resolution = 0;
  m_scanner_data = nullptr;
  m_number_of_pixels = 0;
  m_gray.reset();
  m_is_color = false;
  m_red.reset();
  m_green.reset();
  m_blue.reset();
  m_histogram.reset();
  m_edge_histogram.reset();
  m_threshold = 0;
  m_threshold_map.reset();
  m_region_map.reset();
  m_polygon_regions.reset();
  m_number_of_polygon_regions = 0;
  m_full_regions.reset();
  m_number_of_full_regions = 0;
  m_full_region_capacity = 0;
  m_horizontal_smear = m_vertical_smear = 0;
  m_Skew = 0.0;
  m_orientation = 0;
  m_number_of_skews_used = 1;
  m_background_map.reset();
  m_user_background_low = m_user_background_high = 0;
  m_view.clear();
}

std::int32_t GridaneAnalysis::GridaneInternalizeScannerData(std::int32_t bits_per_pixel,
                                                            std::int32_t width, std::int32_t height,
                                                            std::int32_t xresolution,
                                                            std::int32_t yresolution,
                                                            const std::uint8_t* buffer) {
  if (buffer == nullptr) return -1;
  Reset();
  if (bits_per_pixel != 8 && bits_per_pixel != 24) return 0;
  if (width <= 0 || height <= 0) return -1;
  // The product is taken in 64 bits because 50000 x 50000 already overflows 32. The limit below
  // keeps three bytes per pixel within an int32, and with it 3 * width.
  const std::int64_t pixels = std::int64_t(width) * height;
  if (pixels > INT32_MAX / 3) return -1;
  const bool colour = bits_per_pixel == 24;
  m_height = height;
  m_width = width;
  m_bytes_per_row = colour ? 3 * width : width;
  m_bits_per_pixel = bits_per_pixel;
  m_samples_per_pixel = colour ? 3 : 1;
  m_xresolution = xresolution;
  m_yresolution = yresolution;
  m_scanner_data = buffer;
  m_number_of_pixels = std::int32_t(pixels);
  m_gray = GridaneAllocate<std::uint8_t>(pixels);
  if (!m_gray) {
    m_scanner_data = nullptr;
    return -1;
  }
  m_is_color = colour;
  if (colour) {
    m_red = GridaneAllocate<std::uint8_t>(pixels);
    if (m_red) m_green = GridaneAllocate<std::uint8_t>(pixels);
    if (m_green) m_blue = GridaneAllocate<std::uint8_t>(pixels);
    // One test covers all three planes: Reset left them null and each is asked for only if the one
    // before succeeded, so a failure anywhere leaves m_blue null.
    if (!m_blue) {
      m_scanner_data = nullptr;
      return -1;
    }
  }
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are read as tightly packed, without padding: a colour row of 100 pixels takes exactly
    // 300 bytes.
    const std::uint8_t* row = m_scanner_data + std::int64_t(y) * m_bytes_per_row;
    const std::int64_t at = std::int64_t(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      if (!colour) {
        m_gray[at + x] = row[x];
        continue;
      }
      const std::uint8_t r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
      m_red[at + x] = r;
      m_green[at + x] = g;
      m_blue[at + x] = b;
      // Adding 1 rounds the mean to the nearest whole: a sum of 61 gives 20, a sum of 62 gives 21.
      // White gives 766 / 3 = 255, so the result fits a byte.
      m_gray[at + x] = std::uint8_t((r + g + b + 1) / 3);
    }
  }
  // The planes now hold everything, so no pointer into the caller's buffer is kept.
  m_scanner_data = nullptr;
  return 0;
}

std::int32_t GridaneAnalysis::GridanePerformAnalysis() {
  // The mean of both resolutions, a half rounded up: 300 and 301 give 301.
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution <= 0) return -3;
  // The stages built so far, in pipeline order; only -1 stops it.
  std::int32_t (GridaneAnalysis::*const stages[])() = {
      &GridaneAnalysis::GridaneThreshold,
      &GridaneAnalysis::GridaneFindSolids,
      &GridaneAnalysis::GridaneSkewDetect,
      &GridaneAnalysis::GridaneFindNonsolids,
      &GridaneAnalysis::GridanePerformClustering,
      &GridaneAnalysis::GridaneFindText,
      &GridaneAnalysis::GridaneFindPhoto,
      &GridaneAnalysis::GridaneFindDrawing,
      &GridaneAnalysis::GridaneFindJunk,
      &GridaneAnalysis::GridaneFindTable,
      &GridaneAnalysis::GridanePerformRegionalization};
  for (auto stage : stages) {
    m_error = (this->*stage)();
    // Returns before RebuildView, so m_view stays as it was, empty after a fresh intake. Other
    // negative results remain in m_error only until the next stage overwrites it.
    if (m_error == -1) return -1;
  }
  // The zoning XML file; one that cannot be made leaves the regions as
  // they are.
  CreateGridaneAnalysisXMLZoningInterchangeStandards();
  RebuildView();
  return 0;
}

// The film finders: the finders read what a call left, failed or not.
std::int32_t GridaneAnalysis::GridaneFindSlides() {
  const std::int32_t result = FindSlides();
  RebuildView();
  return result;
}

std::int32_t GridaneAnalysis::GridaneFindNegatives() {
  const std::int32_t result = FindNegatives();
  RebuildView();
  return result;
}

std::int32_t GridaneAnalysis::GridaneAnalyzePositiveStrips() {
  const std::int32_t result = AnalyzePositiveStrips();
  RebuildView();
  return result;
}

void GridaneAnalysis::RebuildView() {
  m_view.clear();
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    const RegionFull& r = *m_full_regions[i];
    orv::zoning::RegionFull v;
    // The finders' box is inclusive; the engine's maxima are exclusive.
    v.Xmin = std::uint32_t(std::max(r.Xmin, 0));
    // An engine range of 10 to 20 becomes 10 to 19. Clamping at 0 comes before the cast, since a
    // negative value would wrap to a huge unsigned one.
    v.Xmax = std::uint32_t(std::max(r.Xmax - 1, 0));
    v.Ymin = std::uint32_t(std::max(r.Ymin, 0));
    v.Ymax = std::uint32_t(std::max(r.Ymax - 1, 0));
    v.Hiddenflag = r.Hiddenflag;
    v.Aroundcontent = r.Aroundcontent;
    v.Regiontype = r.Regiontype;
    v.Skew = r.Skew;
    if (r.Xvertices && r.Yvertices) {
      v.Xvertices.assign(r.Xvertices.get(), r.Xvertices.get() + r.Nvertices);
      v.Yvertices.assign(r.Yvertices.get(), r.Yvertices.get() + r.Nvertices);
    }
    m_view.push_back(std::move(v));
  }
}

std::int32_t GridaneAnalysis::NumberOfFullRegions() const { return std::int32_t(m_view.size()); }

// Edits through the reference change m_view alone, and the next RebuildView discards them.
// Removing a region or rebuilding can invalidate the reference. A bad index, negative ones
// included, makes at() throw.
orv::zoning::RegionFull& GridaneAnalysis::FullRegion(std::int32_t index) {
  return m_view.at(std::size_t(index));
}

// Erases from both lists, which keeps their indices matched; an index out of range changes
// nothing.
void GridaneAnalysis::RemoveFullRegion(std::int32_t index) {
  if (index < 0 || index >= std::int32_t(m_view.size())) return;
  m_view.erase(m_view.begin() + index);
  RegionFull::Remove(m_full_regions.get(), index, m_number_of_full_regions);
}

namespace {

std::unique_ptr<orv::zoning::GridaneAnalysis> MakeEngine() {
  if (!orv::carbon::MayAllocate(std::int64_t(sizeof(GridaneAnalysis)))) return nullptr;
  return std::unique_ptr<orv::zoning::GridaneAnalysis>(new (std::nothrow) GridaneAnalysis());
}

// The comma expression exists for its call, made during static initialisation. The slot is a
// function-local static, so it is ready whichever source file initialises first.
[[maybe_unused]] const bool kRegistered = (orv::zoning::SetGridaneMaker(&MakeEngine), true);

}  // namespace

}  // namespace orv::zoning::engine
