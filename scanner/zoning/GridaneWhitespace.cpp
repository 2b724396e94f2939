// Whitespace areas inside a region: the white inside its outline, smeared,
// as blobs; those over a square inch and wholly inside the region are
// counted, and their ink is made into regions of its own.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>

namespace orv::zoning::engine {

// Builds a map of the region's box in which the paper inside the outline is marked m_black, the
// reverse of the page. The smear and the blob count can then treat white areas as if they were
// ink. Coordinates in the map are relative to the region's Xmin and Ymin. An unusable region
// returns 0 with a freshly reset box.
std::int32_t GridaneAnalysis::WhitespaceMap(std::int32_t index, WhitespaceBox& box) {
  box = WhitespaceBox{};
  if (!m_threshold_map || index < 0 || index >= m_number_of_polygon_regions) return 0;
  const RegionPolygon& r = *m_polygon_regions[index];
  if (!r.Pyrange || !r.Xcoordinates || !r.Xvertices) return 0;
  // The loops below index the page map straight from the region's bounds, so a region reaching off
  // the page is left alone.
  if (r.Xmin < 0 || r.Ymin < 0 || r.Xmax > m_width || r.Ymax > m_height) return 0;
  const std::int32_t w = r.Xmax - r.Xmin, h = r.Ymax - r.Ymin;
  if (w <= 0 || h <= 0) return 0;
  box.map = GridaneAllocate<std::uint8_t>(std::int64_t(w) * h);
  if (!box.map) return -1;
  for (std::int32_t y = r.Ymin; y < r.Ymax; ++y) {
    for (std::int32_t i = RowStart(r.Pyrange.get(), y); i + 1 < r.Pyrange[y]; i += 2) {
      const std::int32_t end = std::min(r.Xcoordinates[i + 1], r.Xmax);
      for (std::int32_t x = std::max(r.Xcoordinates[i], r.Xmin); x < end; ++x) {
        if (m_threshold_map[std::int64_t(y) * m_width + x] != m_black) {
          box.map[std::int64_t(y - r.Ymin) * w + (x - r.Xmin)] = m_black;
        }
      }
    }
  }
  m_error =
      GridaneSmearWithinMap(box.map.get(), w, h, m_horizontal_smear, m_vertical_smear, m_black);
  if (m_error == -1) return -1;
  // Counted after the smear, which can join blobs; callers trace exactly this many from the
  // smeared map.
  m_error = GridaneCountMapRegions(box.map.get(), w, h, box.blobs);
  if (m_error == -1) return -1;
  box.width = w;
  box.height = h;
  return 0;
}

// The next whitespace blob of the box; `inside`: over a square inch and
// wholly inside the region's outline.
std::int32_t GridaneAnalysis::NextWhitespaceBlob(std::int32_t index, WhitespaceBox& box,
                                                 std::int32_t& row, RegionPolygon& blob,
                                                 bool& inside) const {
  inside = false;
  // row is kept by the caller between calls and starts at 0 for a new box, so the blobs must be
  // taken in turn from one unchanged map.
  const std::int32_t traced = TraceNextRegion(box.map.get(), box.width, box.height, row, blob);
  if (traced == -1) return -1;
  const RegionPolygon& r = *m_polygon_regions[index];
  // At a resolution of 300 a blob needs more than 90000 pixels. Without a resolution, inside stays
  // false.
  if (m_resolution > 0 && blob.Sizeinpixels / (double(m_resolution) * m_resolution) > 1) {
    // The blob's vertices are relative to the box, so the region's Xmin and Ymin are passed as the
    // offset to its page outline.
    inside = GridaneOffsetPolygonIsInsidePolygon(blob.Xvertices.get(), blob.Yvertices.get(),
                                                 blob.Nvertices, r.Xvertices.get(),
                                                 r.Yvertices.get(), r.Nvertices, r.Xmin, r.Ymin);
  }
  return 0;
}

// Counts first and creates regions only if some whitespace qualifies. The second step builds its
// map again, because the first keeps its box to itself.
std::int32_t GridaneAnalysis::CutAlongWhitespace(std::int32_t index) {
  std::int32_t found = 0;
  m_error = GridaneFindWhitespaceRegionsWithinRegion(index, found);
  if (m_error == -1 || found <= 0) return m_error == -1 ? -1 : 0;
  return GridaneCreateWhitespaceRegionsWithinRegion(index);
}

std::int32_t GridaneAnalysis::GridaneFindWhitespaceRegionsWithinRegion(std::int32_t index,
                                                                       std::int32_t& count) {
  count = 0;
  WhitespaceBox box;
  if (WhitespaceMap(index, box) == -1) return -1;
  std::int32_t row = 0;
  for (std::int32_t b = 0; b < box.blobs; ++b) {
    RegionPolygon blob;
    bool inside = false;
    if (NextWhitespaceBlob(index, box, row, blob, inside) == -1) return -1;
    if (inside) ++count;
  }
  return 0;
}

// For each whitespace blob that qualifies, the ink within its outline is copied out, smeared and
// traced into regions, which are moved to page coordinates and added to the list. The outer region
// gets modality 3 once a blob yields regions. A failure returns -1 and leaves regions added for
// earlier blobs in place.
std::int32_t GridaneAnalysis::GridaneCreateWhitespaceRegionsWithinRegion(std::int32_t index) {
  WhitespaceBox box;
  if (WhitespaceMap(index, box) == -1) return -1;
  const std::int32_t res = m_resolution;
  // At a resolution of 300 this is 81 pixels; smaller specks of ink are dropped.
  const std::int32_t smallest = res <= 0 ? 0 : GridaneRoundedValue(0.0009 * res * res);
  std::int32_t row = 0;
  for (std::int32_t b = 0; b < box.blobs; ++b) {
    RegionPolygon blob;
    bool inside = false;
    if (NextWhitespaceBlob(index, box, row, blob, inside) == -1) return -1;
    if (!inside) continue;
    const RegionPolygon& outer = *m_polygon_regions[index];
    const std::int32_t bw = blob.Xmax - blob.Xmin, bh = blob.Ymax - blob.Ymin;
    if (bw <= 0 || bh <= 0) continue;
    std::unique_ptr<std::uint8_t[]> ink = GridaneAllocate<std::uint8_t>(std::int64_t(bw) * bh);
    if (!ink) return -1;
    for (std::int32_t y = blob.Ymin; y < blob.Ymax; ++y) {
      for (std::int32_t i = RowStart(blob.Pyrange.get(), y); i + 1 < blob.Pyrange[y]; i += 2) {
        const std::int32_t end = std::min(blob.Xcoordinates[i + 1], blob.Xmax);
        for (std::int32_t x = std::max(blob.Xcoordinates[i], blob.Xmin); x < end; ++x) {
          // Three coordinate systems meet here. With outer.Xmin 500 and blob.Xmin 40, x = 45 is
          // page column 545 and ink column 5.
          const std::int64_t page = std::int64_t(outer.Ymin + y) * m_width + (outer.Xmin + x);
          if (m_threshold_map[page] == m_black) {
            ink[std::int64_t(y - blob.Ymin) * bw + (x - blob.Xmin)] = m_black;
          }
        }
      }
    }
    m_error = GridaneSmearMap(ink.get(), bw, bh, m_horizontal_smear, m_vertical_smear, m_black);
    if (m_error == -1) return -1;
    std::int32_t n = 0;
    m_error = GridaneCountMapRegions(ink.get(), bw, bh, n);
    if (m_error == -1) return -1;
    if (n <= 0) continue;
    std::unique_ptr<std::unique_ptr<RegionPolygon>[]> found =
        GridaneAllocate<std::unique_ptr<RegionPolygon>>(n);
    if (!found) return -1;
    std::int32_t kept = 0, ink_row = 0;
    std::int64_t total = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      std::unique_ptr<RegionPolygon> region = NewPolygonRegion();
      if (!region) return -1;
      if (TraceNextRegion(ink.get(), bw, bh, ink_row, *region) == -1) return -1;
      // The region is traced before its size is tested, so ink_row moves on past specks as well.
      if (res > 0 && region->Sizeinpixels < smallest) continue;
      total += region->Sizeinpixels;
      found[kept++] = std::move(region);
    }
    const double area_unit = double(res) * res;
    // The kept ink must make up a tenth of the outer region and a full square inch. At 300, a
    // region of 2000000 pixels needs 200000, while one of 500000 needs 90000 rather than 50000.
    if (kept == 0 || outer.Sizeinpixels <= 0 || double(total) / outer.Sizeinpixels < 0.1 ||
        res <= 0 || total / area_unit < 1) {
      continue;
    }
    // The traced vertices are relative to the blob's box, which is itself relative to the region's
    // box, so both offsets are added.
    const std::int32_t dx = outer.Xmin + blob.Xmin, dy = outer.Ymin + blob.Ymin;
    for (std::int32_t k = 0; k < kept; ++k) {
      RegionPolygon& region = *found[k];
      for (std::int32_t v = 0; v < region.Nvertices; ++v) {
        region.Xvertices[v] += dx;
        region.Yvertices[v] += dy;
      }
      ScanLines lines;
      // The scan lines are built again from the moved vertices over the page height, since pyrange
      // is indexed by page row. MeasureOutline follows so that it works on the final outline.
      if (BuildScanLines(region.Xvertices.get(), region.Yvertices.get(), region.Nvertices, m_height,
                         lines) != 0) {
        return -1;
      }
      region.Pyrange = std::move(lines.pyrange);
      region.Xcoordinates = std::move(lines.xcoordinates);
      region.Nxcoordinates = lines.nxcoordinates;
      MeasureOutline(region);
    }
    m_polygon_regions[index]->Regionmodality = 3;
    // The first kept entries of found are the filled ones, as skipped regions leave no gaps.
    m_error = AppendPolygonRegions(found.get(), kept);
    if (m_error == -1) return -1;
  }
  return 0;
}

}  // namespace orv::zoning::engine
