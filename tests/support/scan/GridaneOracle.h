#pragma once
// A zoning engine that knows the answer: the photos of a generated bed's
// truth (ScanTruth.h), given at the analysis scale of its intake (the
// resolution it is handed). Cropping answers each photo as a photo region
// (its corners' bounding box, its skew in radians with the zoning engine's
// sign), in the truth's order; the other entry points answer nothing.
// While a GridaneOracleScope lives, the zoning hook makes these. Tests
// using it link orv_scan_images.

#include "scanner/zoning/Gridane.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScanTruth.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace orv_test {

// The truth's photos at `resolution` dpi as photo regions.
inline std::vector<orv::zoning::RegionFull> TruthPhotoRegions(const orv_scan_images::Truth& truth,
                                                              double resolution) {
  std::vector<orv::zoning::RegionFull> regions;
  if (!truth.Has("photos")) return regions;
  const orv_scan_images::Truth& photos = truth["photos"];
  const double f = resolution / 300.0;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const auto [least, greatest] = orv_scan_images::Bounds(photos.at(i)["corners"].corners());
    const double x0 = least.x, y0 = least.y, x1 = greatest.x, y1 = greatest.y;
    orv::zoning::RegionFull r;
    r.Xmin = std::uint32_t(std::max(0.0, std::floor(x0 * f)));
    r.Ymin = std::uint32_t(std::max(0.0, std::floor(y0 * f)));
    r.Xmax = std::uint32_t(std::max(0.0, std::floor(x1 * f)));
    r.Ymax = std::uint32_t(std::max(0.0, std::floor(y1 * f)));
    r.Regiontype = orv::zoning::kPhoto;
    r.Skew = -photos.at(i)["angle"].number() * 3.14159265359 / 180.0;
    regions.push_back(r);
  }
  return regions;
}

// The first strip's frames of an `xpa` strip-template bed's truth as the
// zoning engine of a strip window would answer them at 75 dpi: in the
// window widened by 7 pixels (every window and strip lies alike, so one
// answer serves each window).
inline std::vector<orv::zoning::RegionFull> TruthStripWindowFrames(
    const orv_scan_images::Truth& truth) {
  const auto& w = orv_scan_images::TransparencyGeometry().stripWindows.front();
  const auto left = std::int32_t(float(w.left) * 75.0f) - 7;
  const auto top = std::int32_t(float(w.top) * 75.0f) - 7;
  std::vector<orv::zoning::RegionFull> frames;
  const orv_scan_images::Truth& first = truth["strips"].at(0)["frames"];
  for (std::size_t i = 0; i < first.size(); ++i) {
    const orv_scan_images::Quad q = first.at(i)["corners"].corners();
    orv::zoning::RegionFull r;
    r.Xmin = std::uint32_t(q[0].x / 4 - left);
    r.Ymin = std::uint32_t(q[0].y / 4 - top);
    r.Xmax = std::uint32_t(q[2].x / 4 - left - 1);
    r.Ymax = std::uint32_t(q[2].y / 4 - top - 1);
    r.Regiontype = orv::zoning::kPhoto;
    frames.push_back(r);
  }
  return frames;
}

class GridaneOracle : public orv::zoning::GridaneAnalysis {
 public:
  explicit GridaneOracle(orv_scan_images::Truth truth) : fTruth(std::move(truth)) {}

  std::int32_t GridaneInternalizeScannerData(std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t xResolution, std::int32_t,
                                             const std::uint8_t* buffer) override {
    fResolution = xResolution;
    return buffer != nullptr ? 0 : -1;
  }
  std::int32_t GridanePerformAnalysis() override { return 0; }
  std::int32_t GridaneCropToRectangle(double& skew, std::int32_t, std::int32_t) override {
    skew = 0.0;
    fRegions = TruthPhotoRegions(fTruth, fResolution);
    return 0;
  }
  std::int32_t GridaneFindSlides() override { return 0; }
  std::int32_t GridaneFindNegatives() override { return 0; }
  std::int32_t GridaneAnalyzePositiveStrips() override { return 0; }
  std::int32_t NumberOfFullRegions() const override { return std::int32_t(fRegions.size()); }
  orv::zoning::RegionFull& FullRegion(std::int32_t index) override {
    return fRegions.at(std::size_t(index));
  }
  double Skew() const override { return 0.0; }
  void RemoveFullRegion(std::int32_t index) override { fRegions.erase(fRegions.begin() + index); }
  std::int32_t GridaneRectangularizePolygonRegionFromBBox(std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, std::int32_t) override {
    return 0;
  }

 private:
  orv_scan_images::Truth fTruth;
  std::int32_t fResolution = 75;
  std::vector<orv::zoning::RegionFull> fRegions;
};

class GridaneOracleScope {
 public:
  explicit GridaneOracleScope(orv_scan_images::Truth truth) {
    TruthSlot() = std::move(truth);
    fPrevious = orv::zoning::SetGridaneMaker(&Make);
  }
  GridaneOracleScope(const GridaneOracleScope&) = delete;
  GridaneOracleScope& operator=(const GridaneOracleScope&) = delete;
  ~GridaneOracleScope() { orv::zoning::SetGridaneMaker(fPrevious); }

 private:
  static std::unique_ptr<orv::zoning::GridaneAnalysis> Make() {
    return std::make_unique<GridaneOracle>(TruthSlot());
  }
  static orv_scan_images::Truth& TruthSlot() {
    static orv_scan_images::Truth truth;
    return truth;
  }
  orv::zoning::GridaneMaker fPrevious = nullptr;
};

}  // namespace orv_test
