// The result list: one full region per polygon region, typed, normalised,
// with its histograms; regions that fill their skew-aligned rectangle take
// it. And the finder's merge: a full region rebuilt as a given box.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

std::unique_ptr<RegionFull> NewFullRegion() { return GridaneNew<RegionFull>(); }

}  // namespace

// The count of full regions goes up only after a slot has been filled, so a return of -1 part way
// leaves a list whose counted entries are all complete. With no polygon regions the old list is
// still dropped and the finishing step runs over nothing.
std::int32_t GridaneAnalysis::GridanePerformRegionalization() {
  m_full_regions.reset();
  m_number_of_full_regions = 0;
  if (m_number_of_polygon_regions > 0) {
    m_full_regions = GridaneAllocate<std::unique_ptr<RegionFull>>(m_number_of_polygon_regions);
    if (!m_full_regions) return -1;
    m_full_region_capacity = m_number_of_polygon_regions;
    for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
      const RegionPolygon& p = *m_polygon_regions[i];
      std::unique_ptr<RegionFull> f = NewFullRegion();
      if (!f) return -1;
      f->Xmin = p.Xmin;
      f->Xmax = p.Xmax;
      f->Ymin = p.Ymin;
      f->Ymax = p.Ymax;
      f->Solidflag = p.Solidflag;
      f->Sizeinpixels = p.Sizeinpixels;
      f->Nportraitlines = p.Nportraitlines;
      f->Meanportraitline = p.Meanportraitline;
      f->Nlandscapelines = p.Nlandscapelines;
      f->Meanlandscapeline = p.Meanlandscapeline;
      f->Regionmodality = p.Regionmodality;
      f->Junkprobability = p.Junkprobability;
      f->Textprobability = p.Textprobability;
      f->Photoprobability = p.Photoprobability;
      f->Drawingprobability = p.Drawingprobability;
      f->Tableprobability = p.Tableprobability;
      // Type and normalisation are worked out after the modality and the five probabilities have
      // been copied, so that they rest on this region's values and not on those of a fresh record.
      f->setRegiontype();
      f->EnsureUnityPValueAssigned();
      f->Cost = 0.0;
      f->Skew = m_Skew;
      // A polygon without vertices or row ends still becomes a full region, with its box and
      // probabilities but without a copied outline.
      if (p.Xvertices && p.Pyrange &&
          CopyOutline(*f, p.Pyrange.get(), m_height, p.Xcoordinates.get(), p.Nxcoordinates,
                      p.Xvertices.get(), p.Yvertices.get(), p.Nvertices) == -1) {
        return -1;
      }
      m_full_regions[i] = std::move(f);
      m_number_of_full_regions = i + 1;
    }
  }
  return FinishHandedOverRegions();
}

// The ordinary path begins by resetting the full-region list, so taking it without polygons would
// throw away the very regions that are to be finished here.
std::int32_t GridaneAnalysis::GridaneSlidesNegativesPerformRegionalization() {
  // Without polygons the full-region list is finished as it stands.
  if (m_number_of_polygon_regions > 0) return GridanePerformRegionalization();
  return FinishHandedOverRegions();
}

// Junk is hidden first because the rectangle pass ignores hidden neighbours, and a junk region
// must not stop another one from taking its rectangle. Histograms come before that pass, which
// takes them again for the regions it reshapes.
std::int32_t GridaneAnalysis::FinishHandedOverRegions() {
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    if (m_full_regions[i]->Regiontype == JUNK) m_full_regions[i]->Hiddenflag = true;
  }
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    m_error =
        m_full_regions[i]->GenerateHistograms(m_gray.get(), m_red.get(), m_green.get(),
                                              m_blue.get(), m_width, m_height, m_bits_per_pixel);
    if (m_error == -1) return -1;
  }
  m_error = GridaneRectangularizeAppropriateRegions();
  return m_error == -1 ? -1 : 0;
}

// Tries the skew-aligned rectangle on one region at a time and takes it when two tests pass: the
// region fills enough of the rectangle, or is text, and the rectangle swallows little of its
// neighbours. A region hidden by an earlier rectangle no longer counts as a neighbour later in the
// loop.
std::int32_t GridaneAnalysis::GridaneRectangularizeAppropriateRegions() {
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    RegionFull& r = *m_full_regions[i];
    // Five vertices are four corners plus the repeated first one, which is the form this pass
    // would produce, so there is nothing to gain.
    if (r.Nvertices == 5 || r.Regiontype == JUNK || r.Regiontype == TABLE || r.Nvertices < 1) {
      continue;
    }
    std::int32_t xs[5], ys[5];
    SkewAlignedRectangle(r, xs, ys);
    ScanLines lines;
    if (BuildScanLines(xs, ys, 5, m_height, lines) != 0) return -1;
    std::int32_t c = 0;
    GridaneCalculateSizeInPixels(lines.pyrange.get(), m_width, m_height, lines.xcoordinates.get(),
                                 c);
    const bool text = r.Regiontype == TEXT;
    // Here c is the rectangle's pixel count. For c = 1000 a photo of 950 pixels goes on and one of
    // 850 keeps its outline, while text goes on whatever its share. The test c > 0 also guards the
    // division.
    if (!(text || (c > 0 && double(r.Sizeinpixels) / c >= 0.9))) continue;
    std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    GridaneCalculateBBoxFromVertices(xs, ys, 5, xmin, xmax, ymin, ymax);
    std::unique_ptr<bool[]> marked = GridaneAllocate<bool>(m_number_of_full_regions);
    if (!marked) return -1;
    bool keep = false;
    std::int64_t inner = 0;
    // Swallowed neighbours are first marked and hidden after the loop, so a rectangle given up
    // half way has hidden nobody. The box test comes first because it spares the row-by-row
    // comparison for regions that are far apart.
    for (std::int32_t k = 0; k < m_number_of_full_regions && !keep; ++k) {
      const RegionFull& other = *m_full_regions[k];
      if (k == i || other.Hiddenflag || !other.Pyrange) continue;
      if (!GridaneCanRegionsOverlap(xmin, xmax, ymin, ymax, other.Xmin, other.Xmax, other.Ymin,
                                    other.Ymax)) {
        continue;
      }
      bool overlap = false;
      std::int32_t common = 0;
      m_error = GridaneDoScanLineSegmentedRegionsOverlap(
          lines.pyrange.get(), lines.xcoordinates.get(), xmin, xmax, ymin, ymax,
          other.Pyrange.get(), other.Xcoordinates.get(), other.Xmin, other.Xmax, other.Ymin,
          other.Ymax, overlap, common);
      if (m_error == -1) return -1;
      if (!overlap) continue;
      // Text keeps its outline beside anything; another region only takes
      // the rectangle over regions wholly inside it.
      if (text || common < other.Sizeinpixels) {
        keep = true;
        continue;
      }
      // At this point the common pixels cover the whole of the other region, so its full size can
      // be added to the swallowed total.
      marked[k] = true;
      inner += other.Sizeinpixels;
    }
    // The swallowed regions may make up at most a twentieth of the rectangle: with c = 1000, 40
    // pixels pass and 60 do not. For text the total is 0 here, since any overlap has already set
    // keep.
    if (keep || double(inner) > 0.05 * c) continue;
    for (std::int32_t k = 0; k < m_number_of_full_regions; ++k) {
      if (marked[k]) m_full_regions[k]->Hiddenflag = true;
    }
    m_error = GridaneReplacePolygonRegionVerticesAndScanLines(
        lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates, xs, ys, 5, i);
    if (m_error == -1) return -1;
    // The earlier measures and histograms belong to the old outline, so both are taken again once
    // the rectangle is in place.
    MeasureOutline(r);
    m_error = r.GenerateHistograms(m_gray.get(), m_red.get(), m_green.get(), m_blue.get(), m_width,
                                   m_height, m_bits_per_pixel);
    if (m_error == -1) return -1;
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneReplacePolygonRegionVerticesAndScanLines(
    const std::int32_t* pyrange, std::int32_t rows, const std::int32_t* xcoordinates,
    std::int32_t nxcoordinates, const std::int32_t* xvertices, const std::int32_t* yvertices,
    std::int32_t nvertices, std::int32_t index) {
  // An index outside the list is answered with 0 and changes nothing, whereas the box variant
  // below answers -1.
  if (index < 0 || index >= m_number_of_full_regions) return 0;
  return CopyOutline(*m_full_regions[index], pyrange, rows, xcoordinates, nxcoordinates, xvertices,
                     yvertices, nvertices);
}

std::int32_t GridaneAnalysis::GridaneRectangularizePolygonRegionFromBBox(std::int32_t index,
                                                                         std::int32_t xmin,
                                                                         std::int32_t xmax,
                                                                         std::int32_t ymin,
                                                                         std::int32_t ymax) {
  if (m_height <= 0 || m_width <= 0) return 0;
  if (index < 0 || index >= m_number_of_full_regions) return -1;
  // The finder's box is inclusive; the outline runs around its pixels.
  const std::int32_t right = xmax + 1, bottom = ymax + 1;
  // A box from 10 to 19 gives edges at x = 10 and 20, so a row's run 10 <= x < 20 holds ten
  // pixels. The first corner is repeated to close the outline.
  const std::int32_t xs[5] = {xmin, right, right, xmin, xmin};
  const std::int32_t ys[5] = {ymin, ymin, bottom, bottom, ymin};
  ScanLines lines;
  m_error = BuildScanLines(xs, ys, 5, m_height, lines);
  if (m_error == -1) return -1;
  RegionFull& r = *m_full_regions[index];
  m_error = CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(),
                        lines.nxcoordinates, xs, ys, 5);
  if (m_error == -1) return -1;
  GridaneCalculateSizeInPixels(r.Pyrange.get(), m_width, m_height, r.Xcoordinates.get(),
                               r.Sizeinpixels);
  // The view holds its own copy of the vertices and has to follow the region's new shape. It may
  // be shorter than the region list, in which case there is no entry to update.
  if (index < std::int32_t(m_view.size())) {
    m_view[std::size_t(index)].Xvertices.assign(xs, xs + 5);
    m_view[std::size_t(index)].Yvertices.assign(ys, ys + 5);
  }
  return 0;
}

}  // namespace orv::zoning::engine
