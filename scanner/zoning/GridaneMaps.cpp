// Map and polygon primitives: smearing, border strips, outline tracing,
// blob counting, pixel counts over scan-line segments, winding numbers.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// Fills the gaps after black runs along one line of `n` pixels, `step`
// apart. `within`: a gap that reaches the line's end is left and ends the
// line.
void SmearLine(std::uint8_t* first, std::int32_t n, std::int64_t step, std::int32_t gap,
               std::uint8_t fill, bool within, std::uint8_t black) {
  // White before the first black pixel is skipped and stays as it is. With black at 2 and 5 in a
  // line of 10 and `gap` 3, pixels 3 and 4 are filled; 6 to 9 are four long and stay.
  std::int32_t i = 0;
  while (i < n && first[i * step] != black) ++i;
  while (i < n) {
    while (i < n && first[i * step] == black) ++i;
    const std::int32_t start = i;
    while (i < n && first[i * step] != black) ++i;
    // start == n means the line ended in black, so no gap is left to judge. When `within` is
    // false, a short gap at the end of the line goes on to be filled.
    if (i == n && (within || start == n)) return;
    // A gap found here is at least one pixel long, so a `gap` of 0 turns smearing off in that
    // direction.
    if (i - start <= gap) {
      for (std::int32_t k = start; k < i; ++k) first[k * step] = fill;
    }
  }
}

// Rows first, then columns on the rows' result.
void SmearBothWays(std::uint8_t* map, std::int32_t width, std::int32_t height,
                   std::int32_t horizontal_gap, std::int32_t vertical_gap, std::uint8_t fill,
                   bool within, std::uint8_t black) {
  if (map == nullptr || width <= 0 || height <= 0) return;
  for (std::int32_t y = 0; y < height; ++y) {
    SmearLine(map + std::int64_t(y) * width, width, 1, horizontal_gap, fill, within, black);
  }
  // Pixels filled by the row pass count as black here when `fill` equals `black`; with another
  // fill value they are still part of a gap.
  for (std::int32_t x = 0; x < width; ++x) {
    SmearLine(map + x, height, width, vertical_gap, fill, within, black);
  }
}

// Direction of travel with y growing downward, listed clockwise.
enum Heading { kEast, kSouth, kWest, kNorth };

// Walks the outline of the first blob at or after `start_row`, handing each
// vertex to `put` (which answers false to stop). Answers the row of the
// first vertex, or -1 when no black pixel remains.
template <class Put>
std::int32_t Walk(std::int32_t start_row, const std::uint8_t* map, std::int32_t width,
                  std::int32_t height, std::uint8_t black_value, Put put) {
  std::int32_t x0 = -1, y0 = -1;
  // Scanning row by row makes (x0, y0) the topmost black pixel and the leftmost in its row, so its
  // upper left corner lies on the outer outline. The walk stays on that outline and does not trace
  // holes.
  for (std::int32_t y = std::max(start_row, 0); y < height && x0 < 0; ++y) {
    const std::uint8_t* row = map + std::int64_t(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      if (row[x] == black_value) {
        x0 = x;
        y0 = y;
        break;
      }
    }
  }
  if (x0 < 0) return -1;
  // Positions outside the map, and rows above y0, count as white, so the walk cannot climb above
  // the row it started in.
  auto black = [&](std::int32_t x, std::int32_t y) {
    return x >= 0 && x < width && y >= y0 && y < height &&
           map[std::int64_t(y) * width + x] == black_value;
  };
  std::int32_t xe = x0;
  while (black(xe + 1, y0)) ++xe;
  bool closed = false;
  // The closing vertex is handed on before the walk stops, so a finished outline ends by repeating
  // its first point.
  auto vertex = [&](std::int32_t x, std::int32_t y) {
    if (closed) return;
    if (!put(x, y)) closed = true;
    if (x == x0 && y == y0) closed = true;
  };
  // Goes to `put` directly, because vertex() would take the starting point for the end of the
  // outline.
  put(x0, y0);
  std::int32_t x = xe, y = y0;
  Heading heading;
  // Vertices are pixel corners, not centres: pixel (x, y) covers x to x + 1 and y to y + 1. The
  // first run ends at corner xe + 1; from there the walk turns down if there is black below, and
  // otherwise goes round the pixel's end and back west. A lone pixel gives 5 vertices, the first
  // one repeated.
  if (black(xe, y0 + 1)) {
    vertex(xe + 1, y0);
    y = y0 + 1;
    heading = kSouth;
  } else {
    vertex(xe + 1, y0);
    vertex(xe + 1, y0 + 1);
    heading = kWest;
  }
  // Each pixel edge is walked at most once: a bound against a map that
  // changes under the walk.
  const std::int64_t limit = 4 * (std::int64_t(width) + 1) * (std::int64_t(height) + 1) + 8;
  for (std::int64_t step = 0; !closed && step < limit; ++step) {
    // The blob lies to the right of the direction of travel. Each heading tries the left turn
    // first, then straight on, then the right turn, and otherwise reverses round the pixel's end
    // with two vertices. Steps go to side neighbours, so pixels that touch at a corner alone
    // belong to separate blobs. Going straight adds no vertex, which keeps long edges down to
    // their end points.
    switch (heading) {
      case kEast:
        if (black(x, y - 1)) {
          vertex(x, y);
          y -= 1;
          heading = kNorth;
        } else if (black(x + 1, y)) {
          x += 1;
        } else if (black(x, y + 1)) {
          vertex(x + 1, y);
          y += 1;
          heading = kSouth;
        } else {
          vertex(x + 1, y);
          vertex(x + 1, y + 1);
          heading = kWest;
        }
        break;
      case kSouth:
        if (black(x + 1, y)) {
          vertex(x + 1, y);
          x += 1;
          heading = kEast;
        } else if (black(x, y + 1)) {
          y += 1;
        } else if (black(x - 1, y)) {
          vertex(x + 1, y + 1);
          x -= 1;
          heading = kWest;
        } else {
          vertex(x + 1, y + 1);
          vertex(x, y + 1);
          heading = kNorth;
        }
        break;
      case kWest:
        if (black(x, y + 1)) {
          vertex(x + 1, y + 1);
          y += 1;
          heading = kSouth;
        } else if (black(x - 1, y)) {
          x -= 1;
        } else if (black(x, y - 1)) {
          vertex(x, y + 1);
          y -= 1;
          heading = kNorth;
        } else {
          vertex(x, y + 1);
          vertex(x, y);
          heading = kEast;
        }
        break;
      case kNorth:
        if (black(x - 1, y)) {
          vertex(x, y + 1);
          x -= 1;
          heading = kWest;
        } else if (black(x, y - 1)) {
          y -= 1;
        } else if (black(x + 1, y)) {
          vertex(x, y);
          x += 1;
          heading = kEast;
        } else {
          vertex(x, y);
          vertex(x + 1, y);
          heading = kSouth;
        }
        break;
    }
  }
  return y0;
}

}  // namespace

// A short white gap that runs to the end of a row or column is filled too, so a blob near the
// right or bottom side can be extended to the edge. A null or empty map is left alone and still
// answers 0.
std::int32_t GridaneAnalysis::GridaneSmearMap(std::uint8_t* map, std::int32_t width,
                                              std::int32_t height, std::int32_t horizontal_gap,
                                              std::int32_t vertical_gap, std::uint8_t fill) const {
  SmearBothWays(map, width, height, horizontal_gap, vertical_gap, fill, false, m_black);
  return 0;
}

// Differs from GridaneSmearMap in filling only gaps with black on both sides, so black does not
// spread to the map's edge.
std::int32_t GridaneAnalysis::GridaneSmearWithinMap(std::uint8_t* map, std::int32_t width,
                                                    std::int32_t height,
                                                    std::int32_t horizontal_gap,
                                                    std::int32_t vertical_gap,
                                                    std::uint8_t fill) const {
  SmearBothWays(map, width, height, horizontal_gap, vertical_gap, fill, true, m_black);
  return 0;
}

// Measures how deep the black reaches inward at each position along the four borders, decides from
// the pattern along the border which strips to drop, and then whitens them. Black that reaches the
// full depth is taken as part of something larger and kept. Answers -1 if memory runs out, before
// the map is touched.
std::int32_t GridaneAnalysis::GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(std::uint8_t* map,
                                                                              std::int32_t width,
                                                                              std::int32_t height) {
  if (m_resolution <= 0 || width <= 0 || height <= 0 || map == nullptr) return 0;
  std::int32_t depth = GridaneRoundedValue(0.2 * m_resolution);
  if (depth <= 0) return 0;
  const std::int32_t least = GridaneRoundedValue(0.066667 * m_resolution);
  // The depth is capped at 5% of both sides so that small maps do not lose real content. At
  // resolution 150 on a 1000 by 400 map, the candidates are 30, 50 and 20, giving a depth of 20,
  // while `least` is 10.
  depth = std::min({depth, GridaneRoundedValue(0.05 * width), GridaneRoundedValue(0.05 * height)});
  if (depth <= 0) return 0;

  // One border: `n` positions; pixel k steps inward from position i is
  // at(i, k).
  struct Border {
    // `along` is the step from one border position to the next, `inward` the step away from the
    // edge. Negative inward steps let the right and bottom borders share the code for the left and
    // top.
    std::int32_t n;
    std::int64_t origin, along, inward;
  };
  const std::int64_t w = width;
  const Border borders[4] = {
      {height, 0, w, 1},                               // left
      {height, w - 1, w, -1},                          // right
      {width, 0, 1, w},                                // top
      {width, (std::int64_t(height) - 1) * w, 1, -w},  // bottom
  };
  const std::int32_t inner = std::min(width, height);
  const std::int32_t most = std::max(width, height);
  // Both buffers are sized for the longer side so that they fit any of the four borders. `removed`
  // has one stretch of `most` entries per border, and entries not marked below are read later
  // without having been written, which requires the allocation to start out as zero.
  std::unique_ptr<std::uint8_t[]> profile = GridaneAllocate<std::uint8_t>(most);
  std::unique_ptr<std::uint8_t[]> removed =
      profile ? GridaneAllocate<std::uint8_t>(4 * std::int64_t(most)) : nullptr;
  if (!removed) return -1;
  for (int b = 0; b < 4; ++b) {
    const Border& border = borders[b];
    for (std::int32_t i = 0; i < border.n; ++i) {
      std::int32_t l = 0;
      while (l < depth && l < inner &&
             map[border.origin + i * border.along + l * border.inward] == m_black) {
        ++l;
      }
      // Three classes: 0 is too thin to matter, 1 is a strip, 2 reaches the full depth. With depth
      // 20 and least 10, a count of 9 gives 0, 10 to 19 give 1, and 20 gives 2.
      profile[i] = l < least ? 0 : (l < depth ? 1 : 2);
    }
    std::uint8_t* const gone = removed.get() + std::int64_t(b) * most;
    for (std::int32_t i = 0; i < border.n;) {
      if (profile[i] == 0) {
        gone[i] = 1;
        ++i;
        continue;
      }
      std::int32_t end = i;
      while (end < border.n && profile[end] != 0) ++end;
      // A stretch of nonzero classes is examined further if it reaches a corner of the map. One
      // that lies wholly within the border is kept.
      const bool touches = i == 0 || end == border.n;
      if (touches) {
        for (std::int32_t k = i; k < end;) {
          if (profile[k] == 2) {
            ++k;
            continue;
          }
          std::int32_t run_end = k;
          while (run_end < end && profile[run_end] == 1) ++run_end;
          const std::int32_t len = run_end - k;
          // Inside a nonzero stretch, the neighbours of a run of 1s can only be 2s, so this means
          // the strip sits between two deep parts.
          const bool both_sides = k > i && run_end < end;
          // With depth 20, a strip shorter than 20 or longer than 100 is dropped, as is one
          // between two deep parts. Lengths from 20 to 100 remain otherwise.
          if (both_sides || len > 5 * depth || len < depth) {
            for (std::int32_t m = k; m < run_end; ++m) gone[m] = 1;
          }
          k = run_end;
        }
      }
      i = end;
    }
  }
  // Clearing waits until all four borders are classified, because they share corner pixels:
  // whitening the left border first would change the depths measured along the top. The depth is
  // counted again here, since an earlier border may have cleared some of these pixels already.
  for (int b = 0; b < 4; ++b) {
    const Border& border = borders[b];
    for (std::int32_t i = 0; i < border.n; ++i) {
      if (!removed[std::int64_t(b) * most + i]) continue;
      std::int32_t l = 0;
      while (l < depth && l < inner &&
             map[border.origin + i * border.along + l * border.inward] == m_black) {
        ++l;
      }
      if (l >= depth) continue;
      for (std::int32_t k = 0; k < l; ++k) {
        map[border.origin + i * border.along + k * border.inward] = m_white;
      }
    }
  }
  return 0;
}

// Moves start_row to the row where the blob was found, so that GridaneMakeVerticesFromMap can
// begin from the same place. The count includes the repeated closing vertex. If there is no black
// left, vertices is 0 and start_row keeps its value.
std::int32_t GridaneAnalysis::GridaneCountVerticesInMap(std::int32_t& start_row,
                                                        const std::uint8_t* map, std::int32_t width,
                                                        std::int32_t height,
                                                        std::int32_t& vertices) const {
  vertices = 0;
  if (map == nullptr) return 0;
  const std::int32_t row =
      Walk(start_row, map, width, height, m_black, [&](std::int32_t, std::int32_t) {
        ++vertices;
        return true;
      });
  if (row >= 0) start_row = row;
  return 0;
}

// Meant to follow GridaneCountVerticesInMap on an unchanged map: `expected` is that count, and xs
// and ys need room for as many entries. A longer or shorter outline answers -1.
std::int32_t GridaneAnalysis::GridaneMakeVerticesFromMap(std::int32_t start_row,
                                                         const std::uint8_t* map,
                                                         std::int32_t width, std::int32_t height,
                                                         std::int32_t expected, std::int32_t* xs,
                                                         std::int32_t* ys) const {
  if (map == nullptr) return -1;
  std::int32_t written = 0;
  const std::int32_t row =
      Walk(start_row, map, width, height, m_black, [&](std::int32_t x, std::int32_t y) {
        // Stops before writing past the arrays. The extra increment makes the count differ from
        // `expected`, so the overrun is reported as -1.
        if (written >= expected) {
          ++written;
          return false;
        }
        xs[written] = x;
        ys[written] = y;
        ++written;
        return true;
      });
  return row >= 0 && written == expected ? 0 : -1;
}

// Whitens the spans row by row. pyrange[r] is the end of row r's entries in xcoordinates, which
// come in pairs: the first x of a span and the x just past it. Spans are clipped to the width, and
// pyrange must cover `height` rows.
std::int32_t GridaneAnalysis::GridaneScrubRegionFromMap(std::uint8_t* map, std::int32_t width,
                                                        std::int32_t height,
                                                        const std::int32_t* pyrange,
                                                        const std::int32_t* xcoordinates) const {
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t i = RowStart(pyrange, r); i + 1 < pyrange[r]; i += 2) {
      const std::int32_t end = std::min(xcoordinates[i + 1], width);
      for (std::int32_t x = std::max(xcoordinates[i], 0); x < end; ++x) {
        map[std::int64_t(r) * width + x] = m_white;
      }
    }
  }
  return 0;
}

// Counts blobs by removing them one at a time: trace an outline, turn it into scan lines, whiten
// what they cover, and search again. Answers 0 with at least one blob, -2 for none or for an empty
// map, and -1 on a failure, when count holds the blobs removed up to then.
std::int32_t GridaneAnalysis::GridaneCountMapRegions(const std::uint8_t* map, std::int32_t width,
                                                     std::int32_t height, std::int32_t& count) {
  count = 0;
  if (map == nullptr || width <= 0 || height <= 0) return -2;
  const std::int64_t pixels = std::int64_t(width) * height;
  // The removal destroys the map it works on, so it runs on a copy.
  std::unique_ptr<std::uint8_t[]> copy = GridaneAllocate<std::uint8_t>(pixels);
  if (!copy) return -1;
  std::memcpy(copy.get(), map, std::size_t(pixels));
  std::int32_t start = 0;
  for (;;) {
    std::int32_t n = 0;
    GridaneCountVerticesInMap(start, copy.get(), width, height, n);
    // Even a lone pixel yields 5 vertices, so fewer means no black is left.
    if (n < 5) return count == 0 ? -2 : 0;
    std::unique_ptr<std::int32_t[]> xs = GridaneAllocate<std::int32_t>(n);
    std::unique_ptr<std::int32_t[]> ys = xs ? GridaneAllocate<std::int32_t>(n) : nullptr;
    if (!ys) return -1;
    // `start` was just moved to the blob's row by the count, so this traces the same outline and
    // fills exactly n entries.
    if (GridaneMakeVerticesFromMap(start, copy.get(), width, height, n, xs.get(), ys.get()) != 0) {
      return -1;
    }
    ScanLines lines;
    if (BuildScanLines(xs.get(), ys.get(), n, height, lines) != 0) return -1;
    GridaneScrubRegionFromMap(copy.get(), width, height, lines.pyrange.get(),
                              lines.xcoordinates.get());
    // Each pass clears at least the blob's first pixel.
    if (++count > pixels) return -1;
  }
}

// Adds up the lengths of the spans without looking at any pixels. At width 100, a span from 90 to
// 120 adds 10.
std::int32_t GridaneAnalysis::GridaneCalculateSizeInPixels(const std::int32_t* pyrange,
                                                           std::int32_t width, std::int32_t rows,
                                                           const std::int32_t* xcoordinates,
                                                           std::int32_t& size) {
  size = 0;
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t i = RowStart(pyrange, r); i + 1 < pyrange[r]; i += 2) {
      size += std::min(width, xcoordinates[i + 1]) - std::max(0, xcoordinates[i]);
    }
  }
  return 0;
}

// Counts the black pixels inside the same kind of spans GridaneCalculateSizeInPixels measures, so
// the two results can be compared directly. Columns are clipped but rows are not, so `rows` must
// not exceed the map's height.
std::int32_t GridaneAnalysis::GridaneCalculateNBlackPixelsWithinScanLineSegments(
    const std::uint8_t* map, std::int32_t width, std::int32_t rows, const std::int32_t* pyrange,
    const std::int32_t* xcoordinates, std::int32_t& count) const {
  count = 0;
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t i = RowStart(pyrange, r); i + 1 < pyrange[r]; i += 2) {
      const std::int32_t end = std::min(xcoordinates[i + 1], width);
      for (std::int32_t x = std::max(xcoordinates[i], 0); x < end; ++x) {
        if (map[std::int64_t(r) * width + x] == m_black) ++count;
      }
    }
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneCalculateBBoxFromVertices(
    const std::int32_t* xs, const std::int32_t* ys, std::int32_t count, std::int32_t& xmin,
    std::int32_t& xmax, std::int32_t& ymin, std::int32_t& ymax) {
  // Without vertices the four outputs keep whatever the caller had in them, although the answer is
  // 0 as usual.
  if (count <= 0) return 0;
  xmin = xmax = xs[0];
  ymin = ymax = ys[0];
  for (std::int32_t i = 1; i < count; ++i) {
    xmin = std::min(xmin, xs[i]);
    xmax = std::max(xmax, xs[i]);
    ymin = std::min(ymin, ys[i]);
    ymax = std::max(ymax, ys[i]);
  }
  return 0;
}

// Counts the edges crossing a ray from the point toward larger x, +1 where y increases along the
// edge and -1 where it decreases; 0 means outside. The polygon has to repeat its first vertex at
// the end, because no edge is added to close it. For the square (0,0), (10,0), (10,10), (0,10),
// (0,0) and the point (5,5), the edge at x = 10 gives 1 and the one at x = 0 lies behind the ray.
std::int32_t GridaneAnalysis::GridaneWindingNumber(double px, double py, const std::int32_t* xs,
                                                   const std::int32_t* ys, std::int32_t count,
                                                   bool& not_on_boundary) {
  not_on_boundary = true;
  std::int32_t winding = 0;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const double x0 = xs[i], y0 = ys[i], x1 = xs[i + 1], y1 = ys[i + 1];
    // The sign tells which side of the edge the point lies on, and 0 means it is on the edge's
    // line.
    const double l = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
    // An edge includes its smaller y but not its larger one, so a ray through a vertex shared by
    // two edges is not counted twice.
    if (y0 <= py) {
      if (y1 > py) {
        if (l > 0) {
          ++winding;
        } else if (l == 0) {
          // On the boundary the winding returned covers just the edges seen so far, so
          // not_on_boundary has to be read before the number is trusted.
          not_on_boundary = false;
          return winding;
        }
      } else if (y0 == py && y1 == py && px >= std::min(x0, x1) && px <= std::max(x0, x1)) {
        not_on_boundary = false;
        return winding;
      }
    } else if (y1 <= py) {
      if (l < 0) {
        --winding;
      } else if (l == 0) {
        not_on_boundary = false;
        return winding;
      }
    }
  }
  return winding;
}

bool GridaneAnalysis::GridanePolygonIsInsidePolygon(
    const std::int32_t* inner_x, const std::int32_t* inner_y, std::int32_t inner_count,
    const std::int32_t* outer_x, const std::int32_t* outer_y, std::int32_t outer_count) {
  return GridaneOffsetPolygonIsInsidePolygon(inner_x, inner_y, inner_count, outer_x, outer_y,
                                             outer_count, 0, 0);
}

// Tests the inner polygon as if moved by (dx, dy), without building a moved copy. Each of its
// vertices must have a nonzero winding about the outer polygon, and no outer vertex may lie within
// the inner one. The second test catches an outline that dents inward into the inner polygon
// although the inner vertices are all inside.
bool GridaneAnalysis::GridaneOffsetPolygonIsInsidePolygon(
    const std::int32_t* inner_x, const std::int32_t* inner_y, std::int32_t inner_count,
    const std::int32_t* outer_x, const std::int32_t* outer_y, std::int32_t outer_count,
    std::int32_t dx, std::int32_t dy) {
  bool flag = true;
  for (std::int32_t i = 0; i < inner_count; ++i) {
    if (GridaneWindingNumber(double(inner_x[i]) + dx, double(inner_y[i]) + dy, outer_x, outer_y,
                             outer_count, flag) == 0) {
      return false;
    }
  }
  // An outer vertex about the moved inner polygon is the vertex moved back
  // about the inner polygon as it stands.
  for (std::int32_t i = 0; i < outer_count; ++i) {
    if (GridaneWindingNumber(double(outer_x[i]) - dx, double(outer_y[i]) - dy, inner_x, inner_y,
                             inner_count, flag) != 0) {
      return false;
    }
  }
  return true;
}

// Treats an empty or reversed range as 1 wide, and raises shorter ones to 1, so the divisions
// below cannot meet zero. Elongation is the longer side over the shorter, whichever way the box
// lies: 40 by 10 and 10 by 40 both give 4.
std::int32_t GridaneAnalysis::GridaneComputeBackProjectionStatistics(double x0, double x1,
                                                                     double y0, double y1,
                                                                     double& width, double& height,
                                                                     double& elongation) {
  width = std::max(x0 < x1 ? x1 - x0 : 1.0, 1.0);
  height = std::max(y0 < y1 ? y1 - y0 : 1.0, 1.0);
  if (width > height && height >= 1e-6) {
    elongation = width / height;
  } else if (width >= 1e-6) {
    elongation = height / width;
  } else {
    elongation = 1.0;
  }
  elongation = std::max(elongation, 1.0);
  return 0;
}

}  // namespace orv::zoning::engine
