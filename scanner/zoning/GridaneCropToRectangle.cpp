// The cropper: the photos on a flatbed prescan as possibly skewed
// rectangles, best first, by the background map, by the dark regions of a
// single dominant item, or by edges (the single-rectangle test, or
// rectangle candidates from skew estimates and projection profiles).

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneSkewBins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// A threshold at or above this is the white fallback: the gray maps are
// then not widened by the edges.
constexpr std::uint8_t kWhiteThreshold = 208;
// Polygons under these shares of a square inch are dropped (all routes,
// then the single-region route).
constexpr double kSmallestCropPolygon = 0.0009;
// At 75 pixels per inch this comes to 18 pixels (5625 * 0.0032), against 5 for the share above.
constexpr double kSmallestSingleRegionPolygon = 0.0032;
// The single-region route needs a mean size of the largest and smallest of
// at least this many pixels.
constexpr double kLeastSingleRegionMean = 16.6359375;
// Over this many non-solid polygons their centroids estimate the skew.
constexpr std::int32_t kMostNonsolidsWithoutEstimate = 259;
// Length of both arrays handed to the solid skew estimate; CropEdgeRoute reads back entry 0 of the
// skews alone.
constexpr std::int32_t kSkewCandidates = 12;
// Equal starting cost for the rectangles added in this file. WeighCandidatesByBorderEdges
// multiplies a cost up when edges support the border, so a higher cost is the better one.
constexpr double kCandidateCost = 1000.0;
// Border-edge fractions are scaled up to at least this largest one.
constexpr double kLeastLargestBorderFraction = 0.666667;
// Keeps 1 - q at 0.1 or more in WeighCandidatesByBorderEdges, so the factor 1 / (1 - q)^2 stops at
// 100 instead of growing without limit for a border that lies fully on edges.
constexpr double kMostBorderFraction = 0.9;
// Under this many candidates on a background-mode-1 bed the peak map
// prunes them; more go through the organiser.
constexpr std::int32_t kFewCandidates = 50;
// Handed to the debug map writer as it stands, whatever m_resolution is.
constexpr std::int32_t kDebugMapResolution = 75;

// Widens before multiplying, so the product of two large 32-bit sides does not overflow.
std::int64_t Pixels(std::int32_t width, std::int32_t height) {
  return std::int64_t(width) * height;
}

}  // namespace

// Replaces the polygon list with `count` polygons traced from the map, one per call of
// TraceNextRegion. `count` has to come from a count over the same map. The tracer gets the map
// writable, which is why CropPolygonsOfRegionMap copies it first and puts it back afterwards. With
// a count of zero or less the old list and m_error stay as they are.
std::int32_t GridaneAnalysis::GridaneBuildRegionsFromMap(std::uint8_t* map, std::int32_t count) {
  if (count <= 0) return 0;
  m_polygon_regions.reset();
  // Zeroed before the allocation, so that a failure there leaves an empty list and not a count
  // without an array.
  m_number_of_polygon_regions = 0;
  m_polygon_regions = GridaneAllocate<std::unique_ptr<RegionPolygon>>(count);
  if (!m_polygon_regions) return m_error = -1;
  // The count is set before the slots are filled. After a -1 from the loop the later slots are
  // still null, so the caller must stop and not walk the list.
  m_number_of_polygon_regions = count;
  std::int32_t row = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    m_polygon_regions[i] = NewPolygonRegion();
    if (!m_polygon_regions[i]) return m_error = -1;
    m_error = TraceNextRegion(map, m_width, m_height, row, *m_polygon_regions[i]);
    if (m_error == -1) return -1;
  }
  return m_error = 0;
}

// Drops polygons below a size given in square inches, turned into pixels by the square of
// m_resolution: at 300 per inch 0.0009 gives 81 pixels, so 80 goes and 81 stays. m_resolution must
// be set before.
std::int32_t GridaneAnalysis::RemoveSmallPolygons(double square_inches) {
  const std::int32_t smallest =
      GridaneRoundedValue(double(m_resolution) * m_resolution * square_inches);
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    if (m_polygon_regions[i]->Sizeinpixels < smallest) {
      // `i` stays put after a removal, so the polygon that now holds this slot is tested too; the
      // loop ends because the removal lowers the count.
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
  return 0;
}

// Removes every polygon whose box lies inside the box of a larger one:
// islands of one item (threshold specks of a print's gradient), not
// items of their own.
void GridaneAnalysis::RemoveNestedPolygons() {
  // The size must be strictly smaller, so two polygons of equal size with the same box do not
  // remove each other. Size is counted in pixels of the region, not as the area of the box.
  auto inside = [](const RegionPolygon& a, const RegionPolygon& b) {
    return a.Sizeinpixels < b.Sizeinpixels && a.Xmin >= b.Xmin && a.Xmax <= b.Xmax &&
           a.Ymin >= b.Ymin && a.Ymax <= b.Ymax;
  };
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    bool nested = false;
    for (std::int32_t j = 0; j < m_number_of_polygon_regions && !nested; ++j) {
      nested = j != i && inside(*m_polygon_regions[i], *m_polygon_regions[j]);
    }
    if (nested) {
      // Removing at once is fine for chains: if A lies in B and B in C, then A also lies in C, so
      // A is still found nested after B has gone.
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
}

// Gives each polygon its own skew and turns it into a rectangle at that skew: the polygon is drawn
// alone on the scratch map, hollowed to its outline, and the skew is estimated from that. The
// scratch map needs one byte per pixel and must come in zeroed. On return m_Skew holds the skew of
// the last polygon.
std::int32_t GridaneAnalysis::SkewAndShapePolygons(std::uint8_t* scratch) {
  const std::int64_t pixels = Pixels(m_width, m_height);
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    RegionPolygon& r = *m_polygon_regions[i];
    m_error = GridaneWriteToScratchpadFromScanLineSegments(
        scratch, r.Pyrange.get(), r.Xcoordinates.get(), m_width, m_height, 0, 0, m_black);
    if (m_error < 0) return m_error;
    m_error =
        GridaneHollowOutScratchpad(scratch, m_width, m_height, r.Xmin, r.Xmax, r.Ymin, r.Ymax);
    if (m_error < 0) return m_error;
    double skew = 0.0, confidence = 0.0;
    m_error = GridaneFindSolidSkewEstimate(skew, scratch, m_width, m_height, confidence);
    if (m_error < 0) return m_error;
    // The rectangle step takes no skew argument, so the estimate is handed over in m_Skew first.
    m_Skew = skew;
    m_error = GridaneRectangularizeRegion(m_polygon_regions.get(), i);
    if (m_error < 0) return m_error;
    // Fetched again by index and not through `r`, which would hold only if the step above kept the
    // same object in this slot. AddPolygonsAsPhotos later reads this skew.
    m_polygon_regions[i]->SetCropSkew(m_Skew);
    // Without this the outline of one polygon would still be on the map when the next one is
    // estimated.
    std::memset(scratch, 0, std::size_t(pixels));
  }
  return m_error = 0;
}

// Appends each polygon to the full regions with its own vertices and skew at the same starting
// cost. The polygons must already be shaped and carry their skew, as SkewAndShapePolygons leaves
// them. An empty list adds nothing and returns 0.
std::int32_t GridaneAnalysis::AddPolygonsAsPhotos() {
  for (std::int32_t j = 0; j < m_number_of_polygon_regions; ++j) {
    const RegionPolygon& p = *m_polygon_regions[j];
    // Taken before the add, so FinishFullRegions is told how long the list was without the new
    // entry.
    const std::int32_t before = m_number_of_full_regions;
    m_error = GridaneAddRectangularFullRegionToList(
        p.Nvertices, p.Xvertices.get(), p.Yvertices.get(), kCandidateCost, p.CropSkew());
    if (m_error < 0) return m_error;
    if (FinishFullRegions(before) == -1) return -1;
  }
  return m_error = 0;
}

// `skew_confidence` is written on the standard route alone; on the other routes and on an early
// return it keeps the caller's value.
std::int32_t GridaneAnalysis::GridaneCropToRectangle(double& skew_confidence,
                                                     std::int32_t background_low,
                                                     std::int32_t background_high) {
  const std::int32_t result = CropToRectangle(skew_confidence, background_low, background_high);
  // The finders read what the call left, failed or not.
  RebuildView();
  return result;
}

// Runs the shared preparation, then picks the route by the mode the background search reports: 2
// takes the polygons as photos at once, 1 tries the single-region route first, and whatever is not
// settled by then goes through the standard route.
std::int32_t GridaneAnalysis::CropToRectangle(double& skew_confidence, std::int32_t background_low,
                                              std::int32_t background_high) {
  // The limits count only as a pair: (0, 40) clears both, just as (0, 0) does.
  if (background_low != 0 && background_high != 0) {
    m_user_background_low = background_low;
    m_user_background_high = background_high;
  } else {
    m_user_background_low = m_user_background_high = 0;
  }
  if (m_width <= 0 || m_height <= 0 || m_number_of_pixels != m_width * m_height ||
      (m_bits_per_pixel != 8 && m_bits_per_pixel != 24)) {
    // An empty image, a pixel count that does not match the sides, or a depth other than 8 or 24
    // bits is no error: the call returns 0 and adds no photo.
    return m_error = 0;
  }
  // Mean of both axes with a half rounded up: 75 and 76 give 76. Two zeros give 0, which the next
  // line turns into -3, since the size limits in square inches need a positive resolution.
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution < 1) return m_error = -3;
  CropWork work;
  m_error = CropPrepare(work);
  if (m_error != 0) return m_error;
  if (work.mode == 2) return AddPolygonsAsPhotos();
  m_error = CropPolygonsOfRegionMap(work);
  if (m_error != 0) return m_error;
  if (work.mode == 1) {
    bool taken = false;
    // Even when it declines, this call has already dropped small and nested polygons, and the
    // standard route works on the shortened list.
    m_error = CropSingleRegionRoute(taken);
    if (m_error != 0 || taken) return m_error;
  }
  return CropStandardRoute(work, skew_confidence);
}

// Builds what the routes share: threshold, region map, the record of trimmed edge strips, the
// smeared region map and the background peak map with its mode. The order matters, since each step
// reads the result of the one before it.
std::int32_t GridaneAnalysis::CropPrepare(CropWork& work) {
  const std::int64_t pixels = Pixels(m_width, m_height);
  m_error = GridaneThreshold();
  if (m_error == -1) return -1;
  m_error = GridaneTweakThresholdIfNecessary(m_histogram.get(), 256, m_threshold);
  if (m_error < 0) return m_error;
  m_error = GridaneGenerateThresholdAndRegionMap();
  if (m_error == -1 || !m_region_map) return m_error = -1;
  std::uint8_t* region = m_region_map.get();

  work.removed_edges = GridaneAllocate<std::uint8_t>(pixels);
  if (!work.removed_edges) return m_error = -1;
  // Copied before the trimming, since the difference between the two maps is what is wanted.
  std::memcpy(work.removed_edges.get(), region, std::size_t(pixels));
  m_error = GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(region, m_width, m_height);
  if (m_error == -1) return -1;
  // A pixel still black after the trimming turns white in the copy, so black remains there just
  // where the trimming took something away. CropSingleRectangleTest uses this to leave such strips
  // out of its profiles.
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (region[k] == m_black) work.removed_edges[k] = m_white;
  }

  // Measured after the trimming, so the removed strips do not count as runs. CropEnding uses the
  // same two values again.
  m_error = GridaneDetermineCropToRectangleSmearValuesBasedOnGapsAndRuns(region, m_width, m_height,
                                                                         work.sx, work.sy);
  if (m_error < 0) return m_error;
  if (work.sx > 0 || work.sy > 0) {
    m_error = GridaneSmearMap(region, m_width, m_height, work.sx, work.sy, m_black);
    if (m_error == -1) return -1;
  }

  work.peak = GridaneAllocate<std::uint8_t>(pixels);
  if (!work.peak) return m_error = -1;
  // Starts all white, so pixels the background search leaves alone count as white; in mode 1 those
  // are erased from the region map.
  std::memset(work.peak.get(), m_white, std::size_t(pixels));
  work.mode = 0;
  m_error = GridaneFindBackgroundMap(work.peak.get(), m_histogram.get(), 256, m_width, m_height,
                                     m_resolution, work.mode);
  if (m_error < 0) return m_error;
  WriteCropDebugMap("_BkgndMap.bmp", work.peak.get());
  return m_error = 0;
}

// Turns the region map into polygons and drops the tiny ones. In mode 1 the map is first cut down
// to what the peak map does not show as white.
std::int32_t GridaneAnalysis::CropPolygonsOfRegionMap(CropWork& work) {
  const std::int64_t pixels = Pixels(m_width, m_height);
  std::uint8_t* region = m_region_map.get();
  if (work.mode == 1) {
    for (std::int64_t k = 0; k < pixels; ++k) {
      if (work.peak[k] == m_white) region[k] = m_white;
    }
  }
  std::int32_t count = 0;
  m_error = GridaneCountMapRegions(region, m_width, m_height, count);
  if (m_error == -1) return -1;
  // Serves twice: it restores the region map after the tracing, and CropEdgeRoute later works on
  // it as its own copy.
  work.saved_region = GridaneAllocate<std::uint8_t>(pixels);
  if (!work.saved_region) return m_error = -1;
  std::memcpy(work.saved_region.get(), region, std::size_t(pixels));
  if (count > 0 && GridaneBuildRegionsFromMap(region, count) == -1) return m_error = -1;
  std::memcpy(region, work.saved_region.get(), std::size_t(pixels));
  RemoveSmallPolygons(kSmallestCropPolygon);
  return m_error = 0;
}

// Takes the polygons as the photos when they are much alike in size. `taken` false with a result
// of 0 means the caller should go on with the standard route.
std::int32_t GridaneAnalysis::CropSingleRegionRoute(bool& taken) {
  taken = false;
  RemoveSmallPolygons(kSmallestSingleRegionPolygon);
  RemoveNestedPolygons();
  if (m_number_of_polygon_regions < 1) return m_error = 0;
  std::int32_t largest = 0, smallest = 0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const std::int32_t size = m_polygon_regions[i]->Sizeinpixels;
    largest = i == 0 ? size : std::max(largest, size);
    smallest = i == 0 ? size : std::min(smallest, size);
  }
  // Items of similar size only.
  if (smallest < largest / 2 || (largest + smallest + 1) / 2 < kLeastSingleRegionMean) {
    // Both tests use whole numbers. With a largest size of 101 the smallest may be 50 but not 49.
    // The rounded mean passes from 17 on: sizes 17 and 16 give 17, while 16 and 16 give 16 and are
    // declined.
    return m_error = 0;
  }
  taken = true;
  std::unique_ptr<std::uint8_t[]> scratch =
      GridaneAllocate<std::uint8_t>(Pixels(m_width, m_height));
  if (!scratch) return m_error = -1;
  m_error = SkewAndShapePolygons(scratch.get());
  if (m_error < 0) return m_error;
  return AddPolygonsAsPhotos();
}

// Splits the polygons into solid and non-solid ones. If none is solid, the content gets one box;
// otherwise the edge route looks for rectangles, with that box to fall back on. CropEnding then
// builds the background map, unless the edge route reports that it is done.
std::int32_t GridaneAnalysis::CropStandardRoute(CropWork& work, double& skew_confidence) {
  skew_confidence = 0.0;
  // Cleared because CropAroundAllContent tilts its box by m_Skew, which could still hold the skew
  // of an earlier polygon or call.
  m_Skew = 0.0;
  m_error = GridaneTagRegionsForNonSolidSkewDetection(m_polygon_regions.get(),
                                                      m_number_of_polygon_regions);
  if (m_error < 0) return m_error;
  std::int32_t nonsolid = 0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    nonsolid += m_polygon_regions[i]->Solidflag ? 0 : 1;
  }
  SkewChoice choice;
  // From 260 non-solid polygons on. With fewer, `choice.nonsolid` keeps its default and the solid
  // estimate decides alone.
  if (nonsolid > kMostNonsolidsWithoutEstimate) {
    double skew = 0.0, confidence = 0.0;
    m_error = GridaneNonsolidSkewEstimate(m_polygon_regions.get(), m_number_of_polygon_regions,
                                          skew, confidence);
    if (m_error < 0) return m_error;
    skew_confidence = confidence;
    m_Skew = skew;
    choice.nonsolid = true;
    choice.n = skew;
    choice.cn = confidence;
  }
  // Also true with no polygons at all (0 == 0); then no box is made and only the ending runs.
  if (nonsolid == m_number_of_polygon_regions) {
    if (m_number_of_polygon_regions > 0) {
      m_error = CropAroundAllContent(false);
      if (m_error != 0) return m_error;
    }
  } else {
    bool done = false;
    // The list may already hold regions, so a comparison with this count, not with zero, tells
    // whether the edge route added some.
    const std::int32_t before = m_number_of_full_regions;
    m_error = CropEdgeRoute(work, choice, skew_confidence, done);
    if (m_error != 0 || done) return m_error;
    // No candidate reached the least cost (a page of text, its lines
    // smeared into blocks wider than half an inch): the content's one
    // rectangle rather than none, unless that is the whole image.
    if (m_number_of_full_regions == before && m_number_of_polygon_regions > 0) {
      m_error = CropAroundAllContent(true);
      if (m_error != 0) return m_error;
    }
  }
  return CropEnding(work);
}

// Joins the boxes of all polygons into one, widens it by a pixel and adds it as a single region at
// m_Skew. Callers make sure there is at least one polygon; without one the box would shrink to the
// top left corner.
std::int32_t GridaneAnalysis::CropAroundAllContent(bool unless_whole_image) {
  std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    xmin = i == 0 ? r.Xmin : std::min(xmin, r.Xmin);
    ymin = i == 0 ? r.Ymin : std::min(ymin, r.Ymin);
    xmax = i == 0 ? r.Xmax : std::max(xmax, r.Xmax);
    ymax = i == 0 ? r.Ymax : std::max(ymax, r.Ymax);
  }
  if (unless_whole_image && xmin <= 1 && ymin <= 1 && xmax >= m_width - 1 && ymax >= m_height - 1) {
    // All four sides have to be within a pixel of the border. In an image 100 wide, 1 to 99 still
    // counts as the full width.
    return m_error = 0;
  }
  // One analysis pixel more on each side: a line of content thinner than
  // an analysis pixel, averaged with the paper beside it, may have fallen
  // out of the map.
  xmin = std::max(xmin - 1, 0);
  ymin = std::max(ymin - 1, 0);
  xmax = std::min(xmax + 1, m_width);
  ymax = std::min(ymax + 1, m_height);
  std::unique_ptr<std::unique_ptr<RegionPolygon>[]> one =
      GridaneAllocate<std::unique_ptr<RegionPolygon>>(1);
  if (!one) return m_error = -1;
  m_error = GridaneCreateSingleSkewedPolygonRegion(one.get(), 0, xmin, xmax, ymin, ymax, m_Skew);
  if (m_error < 0) return m_error;
  m_error = GridaneFormCroppedRegionFromBackgroundRegion(one.get(), 0);
  // A positive result is not a failure and is turned into 0, since CropStandardRoute stops at
  // anything but 0.
  return m_error < 0 ? m_error : (m_error = 0);
}

// Builds the edge map, tries the single-rectangle test on it, and otherwise collects and ranks
// rectangle candidates. `done` true means the test has left the final result and the caller must
// skip its ending.
std::int32_t GridaneAnalysis::CropEdgeRoute(CropWork& work, const SkewChoice& choice,
                                            double& skew_confidence, bool& done) {
  done = false;
  const std::int64_t pixels = Pixels(m_width, m_height);
  std::unique_ptr<double[]> skews = GridaneAllocate<double>(kSkewCandidates);
  std::unique_ptr<double[]> weights = skews ? GridaneAllocate<double>(kSkewCandidates) : nullptr;
  std::unique_ptr<std::uint8_t[]> edge = weights ? GridaneAllocate<std::uint8_t>(pixels) : nullptr;
  std::unique_ptr<std::uint8_t[]> raw = edge ? GridaneAllocate<std::uint8_t>(pixels) : nullptr;
  // Each allocation is tried only if the one before it worked, so this one test covers all four.
  if (!raw) return m_error = -1;
  m_error = GridaneFillEntropyMap(edge.get());
  if (m_error < 0) return m_error;
  // The next step thresholds `edge` in place; the backfill still needs the values from before.
  std::memcpy(raw.get(), edge.get(), std::size_t(pixels));
  std::uint8_t entropy_threshold = 0;
  m_error = GridaneThresholdEntropyMap(edge.get(), entropy_threshold);
  if (m_error < 0) return m_error;
  std::uint8_t* saved = work.saved_region.get();
  if (m_threshold < kWhiteThreshold) {
    m_error = GridaneBackfillEdgeMapWithLowThreshold(raw.get(), entropy_threshold);
    if (m_error < 0) return m_error;
    for (std::int64_t k = 0; k < pixels; ++k) {
      // Edges found with the lower threshold are added to both maps, so that outline and region
      // agree.
      if (raw[k] == m_black) edge[k] = saved[k] = m_black;
    }
    // Copied before the non-solid polygons are scrubbed from `saved`: CropEnding builds the
    // background from the region map, which therefore still has them.
    std::memcpy(m_region_map.get(), saved, std::size_t(pixels));
  }
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    if (r.Solidflag) continue;
    // Leaves the solid regions in `saved`, so text and the like do not sway the solid skew
    // estimate below.
    m_error =
        GridaneScrubRegionFromMap(saved, m_width, m_height, r.Pyrange.get(), r.Xcoordinates.get());
    if (m_error == -1) return -1;
  }
  if (m_number_of_polygon_regions > 0 && work.mode == 0) {
    m_error = CropSingleRectangleTest(work, edge.get(), done);
    if (m_error != 0 || done) return m_error;
  }

  WriteCropDebugMap("_EdgeMap.bmp", edge.get());
  double solid_confidence = 0.0;
  m_error = GridaneDetermineSolidSkewCandidatesAndWeighting(saved, edge.get(), m_width, m_height,
                                                            skews.get(), weights.get(),
                                                            kSkewCandidates, solid_confidence);
  if (m_error < 0) return m_error;
  ChooseCropSkew(choice, skews[0], solid_confidence, skew_confidence);

  if (m_number_of_full_regions > 0) {
    m_error = WeighCandidatesByBorderEdges(edge.get());
    if (m_error < 0) return m_error;
    // With 49 candidates in mode 1 the peak map decides, with 50 the organiser; in mode 0 it is
    // the organiser for any number.
    if (work.mode == 1 && m_number_of_full_regions < kFewCandidates) {
      m_error = GridaneDeleteRegionsThatSignificantlyOverlapBackground(work.peak.get());
    } else {
      m_error = GridaneOrganizeCropToRectangleRegions(0, m_number_of_full_regions);
    }
    if (m_error < 0) return m_error;
  }
  return m_error = 0;
}

// Settles m_Skew and its confidence from the solid estimate `s` with confidence `c` and, if there
// was one, the non-solid estimate in `choice`. On equal confidence the non-solid one wins.
void GridaneAnalysis::ChooseCropSkew(const SkewChoice& choice, double s, double c,
                                     double& skew_confidence) {
  if (!choice.nonsolid) {
    m_Skew = s;
    skew_confidence = c;
  } else if (std::fabs(choice.n - s) >= kSixTenthsDegree) {
    // Two different skews: the surer one.
    const bool nonsolid = choice.cn >= c;
    m_Skew = nonsolid ? choice.n : s;
    skew_confidence = nonsolid ? choice.cn : c;
  } else {
    // Two estimates of one skew confirm each other.
    m_Skew = choice.cn >= c ? choice.n : s;
    // Confidences of 0.8 and 0.5 give 1 - 0.2 * 0.5 = 0.9, more than either alone.
    skew_confidence = 1 - (1 - choice.cn) * (1 - c);
  }
}

// Multiplies the cost of each candidate by 1 / (1 - q)^2 and by the fourth root of its share of
// the largest fraction. It works on the stored cost, so a second call would weigh twice. With
// fractions 0.3 and 0.15 the scaling gives 0.667 and 0.333, and the factors are 9 and about 1.89.
std::int32_t GridaneAnalysis::WeighCandidatesByBorderEdges(const std::uint8_t* edge) {
  const std::int32_t n = m_number_of_full_regions;
  std::unique_ptr<double[]> p = GridaneAllocate<double>(n);
  if (!p) return m_error = -1;
  double largest = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    m_error = m_full_regions[i]->getPercentBorderEdges(p[i], edge, m_black, m_width, m_height,
                                                       m_width, m_height);
    if (m_error < 0) return m_error;
    largest = std::max(largest, p[i]);
  }
  if (largest > 1) {
    largest = 1;
  } else if (largest > 1e-6 && largest < kLeastLargestBorderFraction) {
    // One common factor, so the proportions between candidates stay as measured.
    for (std::int32_t i = 0; i < n; ++i) p[i] *= kLeastLargestBorderFraction / largest;
    largest = kLeastLargestBorderFraction;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const double q = std::min(p[i], kMostBorderFraction);
    double f = (1 - q) * (1 - q);
    if (f > 1e-6) f = 1 / f;
    // A candidate with no border edges drops to cost 0 here, but if none has border edges the step
    // is skipped and the costs stay.
    if (largest > 1e-6) f *= std::sqrt(std::sqrt(p[i] / largest));
    m_full_regions[i]->Cost *= f;
  }
  return m_error = 0;
}

// Projects the edge pixels onto rows and columns, finds the extent of the content in both, and if
// IsOneRectangle agrees adds that extent as one unskewed region. Otherwise it returns 0 with
// `done` false and changes no member but m_error.
std::int32_t GridaneAnalysis::CropSingleRectangleTest(CropWork& work, const std::uint8_t* edge,
                                                      bool& done) {
  done = false;
  const std::int32_t w = m_width, h = m_height;
  const std::int64_t pixels = Pixels(w, h);
  std::unique_ptr<std::uint8_t[]> test = GridaneAllocate<std::uint8_t>(pixels);
  std::unique_ptr<std::int32_t[]> rows = test ? GridaneAllocate<std::int32_t>(h) : nullptr;
  std::unique_ptr<std::int32_t[]> columns = rows ? GridaneAllocate<std::int32_t>(w) : nullptr;
  if (!columns) return m_error = -1;
  for (std::int64_t k = 0; k < pixels; ++k) {
    test[k] = work.removed_edges[k] == m_black ? m_white : edge[k];
  }
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      if (test[std::int64_t(y) * w + x] != m_black) continue;
      // The counting starts from what GridaneAllocate returned, so it relies on zeroed memory.
      ++rows[y];
      ++columns[x];
    }
  }
  std::int32_t top = 0, bottom = 0, left = 0, right = 0, low = 0;
  m_error = GridaneFindLowThresholdAndExtentOfRawProjProfile(rows.get(), h, w, top, bottom, low);
  if (m_error < 0) return m_error;
  m_error = GridaneFindLowThresholdAndExtentOfRawProjProfile(columns.get(), w, h, left, right, low);
  if (m_error < 0) return m_error;
  if (!IsOneRectangle(rows.get(), columns.get(), top, bottom, left, right)) return m_error = 0;

  // Pulls each side that is not on the image border in by one pixel: 10 to 90 becomes 11 to 89,
  // while a left side of 0 stays. The test keeps at least one pixel: 10 to 13 becomes 11 to 12.
  if (left + 2 < right) {
    if (left > 0) ++left;
    if (right < w) --right;
  }
  if (top + 2 < bottom) {
    if (top > 0) ++top;
    if (bottom < h) --bottom;
  }
  m_error =
      GridaneAddNonskewedRectangularFullRegionToList(left, right, top, bottom, kCandidateCost);
  if (m_error < 0) return m_error;
  if (FinishFullRegions(0) == -1) return -1;
  std::unique_ptr<std::uint8_t[]> background = GridaneAllocate<std::uint8_t>(pixels);
  if (!background) return m_error = -1;
  // The fresh map replaces the old one and the polygons go, which is why the caller must not run
  // CropEnding after this.
  m_background_map = std::move(background);
  m_polygon_regions.reset();
  m_number_of_polygon_regions = 0;
  done = true;
  return m_error = 0;
}

// Compares the edge density expected from stray marks with the density inside the box. Take a 100
// by 100 image, a 60 by 60 box in the corner, 4 stray pixels below it, 4 to its right and 900 in
// its rows: both outside densities are 0.001, so is the expected one, the inside density is 898 /
// 3600 = 0.249, and the ratio 0.004 is under 0.01.
bool GridaneAnalysis::IsOneRectangle(const std::int32_t* rows, const std::int32_t* columns,
                                     std::int32_t top, std::int32_t bottom, std::int32_t left,
                                     std::int32_t right) const {
  const std::int32_t w = m_width, h = m_height;
  const double H = bottom - top, W = right - left;
  const double a = (H > 0 && W > 0) ? (H / w) * (W / h) : 0.0;
  double outside_rows = 0, inside_rows = 0, outside_columns = 0;
  for (std::int32_t y = 0; y < h; ++y)
    (y >= top && y < bottom ? inside_rows : outside_rows) += rows[y];
  for (std::int32_t x = 0; x < w; ++x) {
    if (x < left || x >= right) outside_columns += columns[x];
  }
  // Zero when the box spans the full height, where there are no outside rows to divide by.
  const double dr = h - H > 0 ? outside_rows / (double(w) * (h - H)) : 0.0;
  const double dc = w - W > 0 ? outside_columns / (double(h) * (w - W)) : 0.0;
  const double O = double(w) * h - H * W;
  const double expected =
      O >= 1 ? (dr * W * (h - H) + dc * H * (w - W) + 0.5 * (dr + dc) * (w - W) * (h - H)) / O
             : 0.0;
  // The row counts run across the full width, so the marks expected beside the box are taken off.
  const double inside = std::max(0.0, inside_rows - GridaneRoundedValue(dc * H * (w - W)));
  const double density = H * W >= 1 ? inside / (H * W) : 0.0;
  const double ratio = H * W >= 1 && density > 1e-6 ? expected / density : 0.0;
  // The content must come within a pixel of an image border.
  if (left > 1 && right < w - 1 && top > 1 && bottom < h - 1) return false;
  // The limit grows with the box's share of the image, from 0.01 at one half to 0.019 at 0.95; a
  // box over 0.95 never passes.
  return (a < 0.5 && ratio < 0.01) || (a >= 0.5 && a <= 0.95 && ratio < 2 * (0.01 * a));
}

// Makes the background map: the region map, widened when the threshold is below the white
// fallback, with the photos cut out. Widening comes first, as smearing afterwards could run black
// back into the cut areas.
std::int32_t GridaneAnalysis::CropEnding(CropWork& work) {
  const std::int64_t pixels = Pixels(m_width, m_height);
  std::unique_ptr<std::uint8_t[]> background = GridaneAllocate<std::uint8_t>(pixels);
  if (!background) return m_error = -1;
  std::memcpy(background.get(), m_region_map.get(), std::size_t(pixels));
  m_background_map = std::move(background);
  if (m_threshold < kWhiteThreshold && m_threshold_map) {
    std::memcpy(m_threshold_map.get(), m_region_map.get(), std::size_t(pixels));
    for (std::uint8_t* map : {m_threshold_map.get(), m_background_map.get()}) {
      // One more than in CropPrepare, so both maps are widened even where the measured values were
      // 0.
      m_error = GridaneSmearMap(map, m_width, m_height, work.sx + 1, work.sy + 1, m_black);
      if (m_error == -1) return -1;
    }
  }
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    const RegionFull& r = *m_full_regions[i];
    // A region without scan line segments has no outline to cut out.
    if (!r.Pyrange) continue;
    m_error = GridaneScrubRegionFromMap(m_background_map.get(), m_width, m_height, r.Pyrange.get(),
                                        r.Xcoordinates.get());
    if (m_error == -1) return -1;
  }
  return m_error = 0;
}

void GridaneAnalysis::WriteCropDebugMap(const char* name, const std::uint8_t* map) const {
  // Loaded once into a local, so the pointer tested is the pointer called even if the slot changes
  // in between.
  const orv::zoning::GridaneDebugMapWriter writer = orv::zoning::GridaneDebugMapWriterSlot().load();
  if (writer != nullptr) writer(name, map, m_width, m_height, kDebugMapResolution);
}

}  // namespace orv::zoning::engine
