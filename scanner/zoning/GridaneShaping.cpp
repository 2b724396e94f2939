// Region shaping shared by the cropper and the transparency finders.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>

namespace orv::zoning::engine {

std::int32_t GridaneAnalysis::GridaneRectangularizeRegion(std::unique_ptr<RegionPolygon>* regions,
                                                          std::int32_t index) {
  if (index < 0 || m_width <= 0 || m_height <= 0 || !regions[index]) return m_error = 0;
  RegionPolygon& r = *regions[index];
  if (r.Nvertices == 5 || r.Nvertices < 1) return m_error = 0;
  std::int32_t xs[5], ys[5];
  if (!SkewAlignedCorners(r, xs, ys)) return m_error = 0;
  ScanLines lines;
  if (BuildScanLines(xs, ys, 5, m_height, lines) != 0) return m_error = -1;
  r.Xvertices.reset();
  r.Yvertices.reset();
  if (CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates,
                  xs, ys, 5) != 0) {
    return m_error = -1;
  }
  GridaneCalculateSizeInPixels(r.Pyrange.get(), m_width, m_height, r.Xcoordinates.get(),
                               r.Sizeinpixels);
  GridaneCalculateBBoxFromVertices(xs, ys, 5, r.Xmin, r.Xmax, r.Ymin, r.Ymax);
  return m_error = 0;
}

}  // namespace orv::zoning::engine
