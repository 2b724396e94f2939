#pragma once
// The zoning engine's working region: a closed outline through pixel
// corners (the last vertex repeats the first) and the scan-line segments
// of its inside (GridaneScanLines.h), with the measures and the five type
// probabilities the stages fill in. It owns its arrays and is moved, never
// copied; a moved-from record holds no arrays.

#include <cstdint>
#include <memory>

namespace orv::zoning::engine {

struct RegionPolygon {
  RegionPolygon() = default;
  RegionPolygon(RegionPolygon&&) = default;
  RegionPolygon& operator=(RegionPolygon&&) = default;
  RegionPolygon(const RegionPolygon&) = delete;
  RegionPolygon& operator=(const RegionPolygon&) = delete;
  virtual ~RegionPolygon() = default;

  // Scales the five probabilities to a sum of 1 (those below 1e-6 become
  // 0 first); all five become 0.2 when nothing is left. 0.
  std::int32_t EnsureUnityPValueAssigned();

  // Removes entry `index` of a list of `count` records, keeping the order
  // of the others; the last slot becomes null and count drops by one. 0.
  static std::int32_t Remove(std::unique_ptr<RegionPolygon>* list, std::int32_t index,
                             std::int32_t& count);

  // Bounding box of the vertices; the maxima are exclusive for pixels.
  std::int32_t Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
  std::unique_ptr<std::int32_t[]> Xvertices, Yvertices;
  std::int32_t Nvertices = 0;
  // One running end per image row into Xcoordinates.
  std::unique_ptr<std::int32_t[]> Pyrange;
  std::unique_ptr<std::int32_t[]> Xcoordinates;
  std::int32_t Nxcoordinates = 0;
  bool Solidflag = false;
  std::int32_t Sizeinpixels = 0;
  std::int32_t Regionmodality = 0;
  std::int32_t Nportraitlines = 0, Meanportraitline = 0;
  std::int32_t Nlandscapelines = 0, Meanlandscapeline = 0;
  double Junkprobability = 0.0, Textprobability = 0.0, Photoprobability = 0.0,
         Drawingprobability = 0.0, Tableprobability = 0.0;

  // The cropper keeps a polygon's own skew (radians) in Junkprobability,
  // which it does not otherwise use.
  double CropSkew() const { return Junkprobability; }
  void SetCropSkew(double skew) { Junkprobability = skew; }
};

// Removes entry `index` from a list of owned records of any kind, as
// RegionPolygon::Remove describes.
template <class Record>
std::int32_t RemoveRecord(std::unique_ptr<Record>* list, std::int32_t index, std::int32_t& count) {
  if (list == nullptr || count <= 0 || index < 0 || index >= count) return 0;
  for (std::int32_t i = index; i + 1 < count; ++i) list[i] = std::move(list[i + 1]);
  list[count - 1].reset();
  --count;
  return 0;
}

}  // namespace orv::zoning::engine
