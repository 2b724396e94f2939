/*
 * Converts a region in place from the coordinates of the drawn image to those of the cached scan,
 * using rectangles and a resolution read from the collaborator.
 */
#include "scanner/pipeline/AnalysisRegion.h"

namespace orv::pipeline {

namespace {
// Adding 0.5 before the cut rounds non-negative values to the nearest integer: 10.5 becomes 11.
std::int32_t Scaled(std::int32_t v, double factor) {
  return static_cast<std::int32_t>(double(v) * factor + 0.5);
}
}  // namespace

void DisplayToScan(cCollaborator& who, TrectBase& region, std::int32_t width, std::int32_t height,
                   bool swapSelection) {
  TrectBase selection;
  TrectBase drawn;
  who.CoGetValue(kIMscanRect, &selection);
  who.CoGetValue(kIMdrawRect, &drawn);
  if (swapSelection) {
    const std::int32_t bottom = selection.bottom;
    selection.bottom = selection.right;
    selection.right = bottom;
  }
  // An empty drawn rectangle would make the divisions below fail, so the full extent is used.
  if (drawn.Height() <= 0 || drawn.Width() <= 0) {
    region = {0, 0, height, width};
    return;
  }
  const double fy = double(selection.Height()) / double(drawn.Height());
  const double fx = double(selection.Width()) / double(drawn.Width());
  region.top = Scaled(region.top, fy);
  region.bottom = Scaled(region.bottom, fy);
  region.left = Scaled(region.left, fx);
  region.right = Scaled(region.right, fx);
  // Selection units count as 300 per inch: at 150 the factor is 0.5, so 200 becomes 100.
  const double resolution = double(CollabInt(who.CoGetValue(kIMcacheResolution))) / 300.0;
  region.top = Scaled(region.top, resolution);
  region.left = Scaled(region.left, resolution);
  region.bottom = Scaled(region.bottom, resolution);
  region.right = Scaled(region.right, resolution);
}

}  // namespace orv::pipeline
