#pragma once
// How well a page's zones match its ground truth: per truth zone the best
// intersection over union with a visible zone of its type, whether that
// zone's type is right, and how much of it visible zones of another type
// cover. Zones are polygons in image pixels (the engine's full regions, or
// another layout analysis's blocks); areas are counted over pixel centres.

#include "tests/support/scan/ScanTruth.h"

#include <string>
#include <vector>

namespace orv::gridane {

// Zone types: those of the zoning engine (0 junk … 4 table); -1 for a
// truth kind no type stands for (a rule).
int TypeOfTruthKind(const std::string& kind);
const char* TypeName(int type);

struct Zone {
  int type = 0;
  bool hidden = false;
  std::vector<orv_scan_images::Point> outline;  // closed or not
};

struct TruthZone {
  std::string kind;
  std::vector<orv_scan_images::Point> outline;  // image pixels
};

struct ZoneScore {
  std::string kind;
  int best = -1;            // the visible zone of the kind's type with the best IoU; -1: none
  double iou = 0.0;         // its IoU
  int overlapping = -1;     // the visible zone of any type with the best IoU
  double any_iou = 0.0;     // its IoU
  bool type_right = false;  // that zone's type is the kind's
  double other = 0.0;       // the largest share of the truth zone one visible zone of another
                            // type covers
  bool hidden = true;       // no visible zone covers any of it
  int hidden_best = -1;     // the hidden zone with the best IoU; -1: none overlaps it
  double hidden_iou = 0.0;  // its IoU
};

// The truth's zones at `resolution` dpi (its corners are in 1/300 inch).
std::vector<TruthZone> TruthZones(const orv_scan_images::Truth& truth, double resolution);
// Pixels whose centres lie inside both (even-odd rule), and inside either.
double Intersection(const std::vector<orv_scan_images::Point>& a,
                    const std::vector<orv_scan_images::Point>& b);
double PixelIoU(const std::vector<orv_scan_images::Point>& a,
                const std::vector<orv_scan_images::Point>& b);
std::vector<ZoneScore> Score(const std::vector<Zone>& zones, const std::vector<TruthZone>& truth);

// A photo finder's region: its box in image pixels (inclusive) and its
// skew in degrees, the truth's sign.
struct FoundPhoto {
  double left = 0, top = 0, right = 0, bottom = 0, skew = 0;
};
// Per photo of a bed's truth: the found region whose box has the best IoU
// with the truth's bounding box (at `resolution` dpi), that IoU and the
// angle error of the region's skew against the truth's angle (degrees);
// region -1 when none overlaps.
struct PhotoScore {
  int region = -1;
  double iou = 0.0;
  double angle_error = 0.0;
};
std::vector<PhotoScore> ScorePhotos(const std::vector<FoundPhoto>& found,
                                    const orv_scan_images::Truth& truth, double resolution);

}  // namespace orv::gridane
