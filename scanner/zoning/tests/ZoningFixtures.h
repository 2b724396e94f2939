#pragma once
// Small pages and hand-made regions for the zoning stages' tests.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace zoning_test {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::RegionPolygon;

// A white 8-bit page of width x height pixels.
struct Page {
  std::int32_t width, height;
  std::vector<std::uint8_t> gray;
  Page(std::int32_t w, std::int32_t h) : width(w), height(h), gray(std::size_t(w) * h, 255) {}
  void Dot(std::int32_t x, std::int32_t y, std::uint8_t v = 0) {
    if (x >= 0 && y >= 0 && x < width && y < height) gray[std::size_t(y) * width + x] = v;
  }
  // The outline of a 5 x 5 square (16 of its 25 pixels): ink too thin to be
  // a solid.
  void Ring(std::int32_t x, std::int32_t y) {
    for (std::int32_t k = 0; k < 5; ++k) {
      Dot(x + k, y);
      Dot(x + k, y + 4);
      Dot(x, y + k);
      Dot(x + 4, y + k);
    }
  }
  void Box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) Dot(x, y);
    }
  }
  // The intake, and the working resolution an entry point would set.
  void Take(GridaneAnalysis& engine, std::int32_t dpi = 75) const {
    ASSERT_EQ(engine.GridaneInternalizeScannerData(8, width, height, dpi, dpi, gray.data()), 0);
    engine.m_resolution = dpi;
  }
};

// A region with the closed outline given (corner coordinates), its scan
// lines over `rows` rows, size and box.
inline std::unique_ptr<RegionPolygon> Outline(const std::vector<std::int32_t>& xs,
                                              const std::vector<std::int32_t>& ys,
                                              std::int32_t width, std::int32_t rows) {
  auto r = std::make_unique<RegionPolygon>();
  const std::int32_t n = std::int32_t(xs.size());
  r->Xvertices = std::make_unique<std::int32_t[]>(std::size_t(n));
  r->Yvertices = std::make_unique<std::int32_t[]>(std::size_t(n));
  for (std::int32_t k = 0; k < n; ++k) {
    r->Xvertices[k] = xs[std::size_t(k)];
    r->Yvertices[k] = ys[std::size_t(k)];
  }
  r->Nvertices = n;
  orv::zoning::engine::ScanLines lines;
  EXPECT_EQ(orv::zoning::engine::BuildScanLines(xs.data(), ys.data(), n, rows, lines), 0);
  r->Pyrange = std::move(lines.pyrange);
  r->Xcoordinates = std::move(lines.xcoordinates);
  r->Nxcoordinates = lines.nxcoordinates;
  GridaneAnalysis::GridaneCalculateSizeInPixels(r->Pyrange.get(), width, rows,
                                                r->Xcoordinates.get(), r->Sizeinpixels);
  GridaneAnalysis::GridaneCalculateBBoxFromVertices(r->Xvertices.get(), r->Yvertices.get(), n,
                                                    r->Xmin, r->Xmax, r->Ymin, r->Ymax);
  return r;
}

inline std::unique_ptr<RegionPolygon> Rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                std::int32_t y1, std::int32_t width,
                                                std::int32_t rows) {
  return Outline({x0, x1, x1, x0, x0}, {y0, y0, y1, y1, y0}, width, rows);
}

// A profile of Blackfraction values, every line counting 100 pixels.
inline std::vector<orv::zoning::engine::GRIDANE_PROJ> Profile(
    const std::vector<double>& fractions) {
  std::vector<orv::zoning::engine::GRIDANE_PROJ> p(fractions.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i].Npixels = 100;
    p[i].Nblack = int(fractions[i] * 100);
    p[i].Blackfraction = fractions[i];
  }
  return p;
}

// Sets the engine's resolutions to 75 dpi, as an intake there would.
inline void At75(GridaneAnalysis& engine) {
  engine.m_xresolution = engine.m_yresolution = engine.m_resolution = 75;
}

// Hands the regions to the engine as its polygon list.
inline void SetPolygons(GridaneAnalysis& engine,
                        std::vector<std::unique_ptr<RegionPolygon>> regions) {
  engine.m_polygon_regions = std::make_unique<std::unique_ptr<RegionPolygon>[]>(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    engine.m_polygon_regions[i] = std::move(regions[i]);
  }
  engine.m_number_of_polygon_regions = std::int32_t(regions.size());
}

}  // namespace zoning_test
