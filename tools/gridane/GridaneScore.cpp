/*
 * Scores found zones and photo regions against ground truth by turning polygons into runs of
 * pixels, row by row, and counting the pixels two outlines share. Truth corners are first scaled
 * to image pixels, so both sides use the same coordinates. Score compares each truth zone with the
 * found zones, while ScorePhotos compares bounding boxes. Nothing is kept between calls, and the
 * indexes in the results are positions in the caller's vectors.
 */
#include "tools/gridane/GridaneScore.h"

#include <algorithm>
#include <cmath>

namespace orv::gridane {

namespace si = orv_scan_images;

int TypeOfTruthKind(const std::string& kind) {
  if (kind == "speck") return 0;
  if (kind == "text") return 1;
  if (kind == "photo") return 2;
  if (kind == "drawing" || kind == "rule") return 3;  // a rule is a DRAWING zone
  if (kind == "table") return 4;
  return -1;
}

const char* TypeName(int type) {
  static const char* const names[] = {"JUNK", "TEXT", "PHOTO", "DRAWING", "TABLE"};
  return type >= 0 && type < 5 ? names[type] : "OTHER";
}

std::vector<TruthZone> TruthZones(const si::Truth& truth, double resolution) {
  std::vector<TruthZone> zones;
  if (!truth.Has("zones")) return zones;
  const si::Truth& list = truth["zones"];
  // At 75 dpi the factor is 0.25, so a truth corner at 1200 lands on pixel 300.
  const double f = resolution / 300.0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TruthZone z;
    z.kind = list.at(i)["kind"].text();
    for (const si::Point& p : list.at(i)["corners"].corners())
      z.outline.push_back({p.x * f, p.y * f});
    zones.push_back(std::move(z));
  }
  return zones;
}

namespace {

struct Box {
  int x0, y0, x1, y1;  // pixels x0 <= x < x1
};

Box BoxOf(const std::vector<si::Point>& polygon) {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (const si::Point& p : polygon) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // This has to come before the casts: with no points the limits are still plus and minus 1e18,
  // which no int can hold.
  if (polygon.empty()) return {0, 0, 0, 0};
  return {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
}

// The pixels of row y whose centres lie inside (even-odd), as runs [a, b).
void RowRuns(const std::vector<si::Point>& polygon, int y, std::vector<std::pair<int, int>>& runs) {
  runs.clear();
  const double cy = y + 0.5;
  std::vector<double> xs;
  const std::size_t n = polygon.size();
  for (std::size_t k = 0; k < n; ++k) {
    const si::Point& a = polygon[k];
    // The modulo joins the last point to the first, so an open outline is closed here. If the
    // first point is repeated at the end, the extra edge has no height and is skipped below.
    const si::Point& b = polygon[(k + 1) % n];
    // The half-open test counts a vertex lying exactly on the scan line once, not twice. It also
    // drops horizontal edges, so the division in the next step never has a zero divisor.
    if ((a.y <= cy) == (b.y <= cy)) continue;
    xs.push_back(a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x));
  }
  std::sort(xs.begin(), xs.end());
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    // Centres x + 0.5 in [xs[i], xs[i+1]).
    const int from = int(std::ceil(xs[i] - 0.5)), to = int(std::ceil(xs[i + 1] - 0.5));
    // Crossings at 2.3 and 5.5 give from 2 and to 5: the centres 2.5, 3.5 and 4.5 are inside,
    // while 5.5 belongs to the next span. A span that holds no centre gives no run.
    if (to > from) runs.emplace_back(from, to);
  }
}

long Count(const std::vector<std::pair<int, int>>& runs) {
  long n = 0;
  for (const auto& r : runs) n += r.second - r.first;
  return n;
}

// Runs of one row and one polygon do not overlap, because they come from sorted pairs of
// crossings, so summing over all pairs counts no pixel twice.
long Common(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
  long n = 0;
  for (const auto& p : a) {
    for (const auto& q : b)
      n += std::max(0, std::min(p.second, q.second) - std::max(p.first, q.first));
  }
  return n;
}

long PixelArea(const std::vector<si::Point>& polygon) {
  const Box box = BoxOf(polygon);
  std::vector<std::pair<int, int>> runs;
  long n = 0;
  for (int y = box.y0; y < box.y1; ++y) {
    RowRuns(polygon, y, runs);
    n += Count(runs);
  }
  return n;
}

}  // namespace

double Intersection(const std::vector<si::Point>& a, const std::vector<si::Point>& b) {
  const Box p = BoxOf(a), q = BoxOf(b);
  std::vector<std::pair<int, int>> ra, rb;
  long n = 0;
  // Only rows in both boxes can share pixels; boxes that do not meet leave the loop empty and the
  // result 0.
  for (int y = std::max(p.y0, q.y0); y < std::min(p.y1, q.y1); ++y) {
    RowRuns(a, y, ra);
    RowRuns(b, y, rb);
    n += Common(ra, rb);
  }
  return double(n);
}

double PixelIoU(const std::vector<si::Point>& a, const std::vector<si::Point>& b) {
  const double common = Intersection(a, b);
  // Shared pixels are in both areas, so they are taken off once: areas of 100 and 50 with 30 in
  // common give 120, and an IoU of 0.25.
  const double either = double(PixelArea(a) + PixelArea(b)) - common;
  return either > 0 ? common / either : 0.0;
}

std::vector<ZoneScore> Score(const std::vector<Zone>& zones, const std::vector<TruthZone>& truth) {
  std::vector<ZoneScore> scores;
  for (const TruthZone& t : truth) {
    ZoneScore s;
    s.kind = t.kind;
    const int type = TypeOfTruthKind(t.kind);
    const double area = double(PixelArea(t.outline));
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const Zone& z = zones[i];
      const double common = Intersection(z.outline, t.outline);
      // A zone that merely touches the truth zone shares no pixel centre, and must not clear the
      // hidden flag.
      if (common <= 0) continue;
      if (z.hidden) {
        const double iou = PixelIoU(z.outline, t.outline);
        if (iou > s.hidden_iou) {
          s.hidden_iou = iou;
          s.hidden_best = int(i);
        }
        continue;
      }
      s.hidden = false;
      const double iou = PixelIoU(z.outline, t.outline);
      // The strict comparison keeps the earlier zone on a tie. type_right has to change together
      // with overlapping, since it describes that zone.
      if (iou > s.any_iou) {
        s.any_iou = iou;
        s.overlapping = int(i);
        s.type_right = z.type == type;
      }
      if (z.type == type && iou > s.iou) {
        s.iou = iou;
        s.best = int(i);
      }
      // This is a share of the truth zone, not an IoU: 50 covered pixels of 200 give 0.25, however
      // large the other zone is. Shares of several zones are not added up.
      if (z.type != type && area > 0) s.other = std::max(s.other, common / area);
    }
    scores.push_back(s);
  }
  return scores;
}

std::vector<PhotoScore> ScorePhotos(const std::vector<FoundPhoto>& found, const si::Truth& truth,
                                    double resolution) {
  std::vector<PhotoScore> scores;
  if (!truth.Has("photos")) return scores;
  const si::Truth& photos = truth["photos"];
  const double f = resolution / 300.0;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const auto [least, greatest] = si::Bounds(photos.at(i)["corners"].corners());
    const double x0 = least.x, y0 = least.y, x1 = greatest.x, y1 = greatest.y;
    // The truth's box in pixel edges, the found ones' inclusive boxes too.
    const si::Quad box = {si::Point{x0 * f, y0 * f}, si::Point{x1 * f, y0 * f},
                          si::Point{x1 * f, y1 * f}, si::Point{x0 * f, y1 * f}};
    const double angle = photos.at(i).Has("angle") ? photos.at(i)["angle"].number() : 0.0;
    PhotoScore best;
    for (std::size_t k = 0; k < found.size(); ++k) {
      const FoundPhoto& r = found[k];
      // The found box names its last pixel, so one is added to reach the edge: left 10 and right
      // 19 make a box 10 wide.
      const si::Quad b = {si::Point{r.left, r.top}, si::Point{r.right + 1, r.top},
                          si::Point{r.right + 1, r.bottom + 1}, si::Point{r.left, r.bottom + 1}};
      const double iou = si::IoU(box, b);
      if (iou > best.iou) {
        best.region = int(k);
        best.iou = iou;
        best.angle_error = si::AngleDifference(r.skew, angle);
      }
    }
    scores.push_back(best);
  }
  return scores;
}

}  // namespace orv::gridane
