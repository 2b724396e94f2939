/*
 * Builds turned quadrilaterals, keeps a bed's ground truth as a tree of values, stores that tree
 * as an XML property list and scores findings against it. Writing turns the tree into plist nodes
 * recursively, and reading walks the nodes back into a tree of its own, so the nodes can be freed
 * before the result is used. The overlap score clips one polygon by the other and compares areas,
 * whichever way round the corners are listed.
 */
#include "tests/support/scan/ScanTruth.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace orv_scan_images {

Quad TurnedRect(Point centre, double w, double h, double angle) {
  const double a = angle * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // Counter-clockwise as displayed with y down: (dx, dy) → (dx c + dy s, −dx s + dy c).
  auto at = [&](double dx, double dy) {
    // With 90 degrees and a 4 × 2 rectangle, the top-left offset (-2, -1) becomes (-1, 2), the
    // lower left on screen, as a counter-clockwise turn should give.
    return Point{centre.x + dx * c + dy * s, centre.y - dx * s + dy * c};
  };
  return {at(-w / 2, -h / 2), at(w / 2, -h / 2), at(w / 2, h / 2), at(-w / 2, h / 2)};
}

std::pair<Point, Point> Bounds(const Quad& q) {
  Point least = q[0], greatest = q[0];
  for (const Point& p : q) {
    least = {std::min(least.x, p.x), std::min(least.y, p.y)};
    greatest = {std::max(greatest.x, p.x), std::max(greatest.y, p.y)};
  }
  return {least, greatest};
}

// Moves each corner by inset along the unit vectors of its two edges. At a right angle this puts
// both sides exactly inset further in: corner (0, 0) of an upright rectangle with inset 10 goes to
// (10, 10). The edges must have a length above zero, since it divides by them.
Quad Inset(const Quad& q, double inset) {
  Quad r;
  for (int i = 0; i < 4; ++i) {
    const Point& p = q[i];
    const Point& prev = q[(i + 3) % 4];
    const Point& next = q[(i + 1) % 4];
    // Move along both edges meeting at the corner, towards the others.
    double ax = next.x - p.x, ay = next.y - p.y;
    double bx = prev.x - p.x, by = prev.y - p.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    r[i] = {p.x + inset * (ax / la + bx / lb), p.y + inset * (ay / la + by / lb)};
  }
  return r;
}

// The cross product's sign tells on which side of an edge p lies. Inside a convex shape the signs
// agree for either winding, so only a mix of both means outside. The 1e-9 band keeps rounding from
// rejecting points on an edge.
bool Contains(const Quad& q, Point p) {
  bool neg = false, pos = false;
  for (int i = 0; i < 4; ++i) {
    const Point& a = q[i];
    const Point& b = q[(i + 1) % 4];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross < -1e-9) neg = true;
    if (cross > 1e-9) pos = true;
  }
  return !(neg && pos);
}

Truth Truth::Number(double v) {
  Truth t;
  t.fKind = Kind::kNumber;
  t.fNumber = v;
  return t;
}

Truth Truth::Text(std::string v) {
  Truth t;
  t.fKind = Kind::kText;
  t.fText = std::move(v);
  return t;
}

Truth Truth::Flag(bool v) {
  Truth t;
  t.fKind = Kind::kFlag;
  // Stored in the number field, where flag() reads it back.
  t.fNumber = v ? 1.0 : 0.0;
  return t;
}

Truth Truth::Array() {
  Truth t;
  t.fKind = Kind::kArray;
  return t;
}

Truth Truth::Pair(double a, double b) {
  Truth t = Array();
  t.Add(Number(a));
  t.Add(Number(b));
  return t;
}

Truth Truth::Triple(double a, double b, double c) {
  Truth t = Pair(a, b);
  t.Add(Number(c));
  return t;
}

Truth Truth::Corners(const Quad& q) {
  Truth t = Array();
  for (const Point& p : q) t.Add(Pair(p.x, p.y));
  return t;
}

// Reads the first four items as [x, y] pairs; at() throws std::out_of_range when an item or
// coordinate is absent.
Quad Truth::corners() const {
  Quad q;
  for (std::size_t i = 0; i < 4; ++i) q[i] = {at(i).at(0).number(), at(i).at(1).number()};
  return q;
}

// A replaced entry keeps its place in the order, which matters because the defaulted comparison of
// two truths compares fields in order. A new entry may reallocate the vector and so invalidate
// references handed out earlier.
Truth& Truth::Set(const std::string& key, Truth value) {
  for (auto& [k, v] : fFields) {
    if (k == key) {
      v = std::move(value);
      return v;
    }
  }
  fFields.emplace_back(key, std::move(value));
  return fFields.back().second;
}

bool Truth::Has(const std::string& key) const {
  return std::any_of(fFields.begin(), fFields.end(), [&](const auto& f) { return f.first == key; });
}

const Truth& Truth::operator[](const std::string& key) const {
  for (const auto& [k, v] : fFields) {
    if (k == key) return v;
  }
  throw std::out_of_range("truth has no key \"" + key + "\"");
}

Truth& Truth::Add(Truth value) {
  fItems.push_back(std::move(value));
  return fItems.back();
}

namespace {

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

// The caller owns the returned node. Children pass to the array or dictionary they are put in, so
// freeing the root frees the whole tree.
plist_t ToPlist(const Truth& t) {
  switch (t.kind()) {
    case Truth::Kind::kNumber:
      return plist_new_real(t.number());
    case Truth::Kind::kText:
      return plist_new_string(t.text().c_str());
    case Truth::Kind::kFlag:
      return plist_new_bool(t.flag() ? 1 : 0);
    case Truth::Kind::kArray: {
      plist_t a = plist_new_array();
      for (std::size_t i = 0; i < t.size(); ++i) plist_array_append_item(a, ToPlist(t.at(i)));
      return a;
    }
    case Truth::Kind::kDict: {
      plist_t d = plist_new_dict();
      for (const auto& [k, v] : t.fields()) plist_dict_set_item(d, k.c_str(), ToPlist(v));
      return d;
    }
  }
  return nullptr;
}

// Copies a node and its children without taking ownership of them. A node of a kind that Truth
// cannot hold, such as a date or data, makes the whole conversion return nothing.
std::optional<Truth> FromPlist(plist_t p) {
  switch (plist_get_node_type(p)) {
    case PLIST_REAL: {
      double v = 0.0;
      plist_get_real_val(p, &v);
      return Truth::Number(v);
    }
    case PLIST_UINT: {
      std::uint64_t v = 0;
      plist_get_uint_val(p, &v);
      // Negative integers arrive as their two's complement bits, so the signed cast turns 2^64 - 1
      // back into -1.
      return Truth::Number(static_cast<double>(static_cast<std::int64_t>(v)));
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(p, &s);
      Truth t = Truth::Text(s != nullptr ? s : "");
      // The library hands out a copy of the string, which must be freed here; free accepts null.
      std::free(s);
      return t;
    }
    case PLIST_BOOLEAN: {
      std::uint8_t v = 0;
      plist_get_bool_val(p, &v);
      return Truth::Flag(v != 0);
    }
    case PLIST_ARRAY: {
      Truth t = Truth::Array();
      for (std::uint32_t i = 0; i < plist_array_get_size(p); ++i) {
        auto item = FromPlist(plist_array_get_item(p, i));
        if (!item) return std::nullopt;
        t.Add(std::move(*item));
      }
      return t;
    }
    case PLIST_DICT: {
      Truth t;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(p, &it);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(p, it, &key, &value);
        // A null key marks the end of the dictionary. The iterator is freed by hand on both ways
        // out of this loop.
        if (key == nullptr) break;
        std::string k = key;
        std::free(key);
        auto item = FromPlist(value);
        if (!item) {
          std::free(it);
          return std::nullopt;
        }
        t.Set(k, std::move(*item));
      }
      std::free(it);
      return t;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

bool WriteTruth(const std::string& path, const Truth& truth) {
  PlistHolder root(ToPlist(truth));
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (xml == nullptr) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(xml, length);
  std::free(xml);
  // Flushing first brings out errors from buffered data. A file that failed to open also ends up
  // false here, as the stream keeps its failed state.
  return static_cast<bool>(out.flush());
}

std::optional<Truth> ReadTruth(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &root);
  if (root == nullptr) return std::nullopt;
  PlistHolder holder(root);
  // The holder already owns the tree, so this early return and the conversion below both release
  // it.
  if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  return FromPlist(root);
}

namespace {

// Twice the signed area: positive for corners listed counter-clockwise in x
// right, y up terms.
double TwiceSignedArea(const std::vector<Point>& p) {
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    // The modulo joins the last corner to the first; an empty list never enters the loop and
    // yields 0.
    const Point& b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice;
}

}  // namespace

double Area(const std::vector<Point>& polygon) { return std::abs(TwiceSignedArea(polygon)) / 2.0; }

namespace {

// Sutherland–Hodgman: `subject` clipped by the convex polygon `clip`.
std::vector<Point> Clip(std::vector<Point> subject, const std::vector<Point>& clip) {
  // The sign of the clip polygon's winding is folded into side(), so that inside is zero or more
  // for either order of corners.
  const double o = TwiceSignedArea(clip) >= 0.0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
    const Point a = clip[i];
    const Point b = clip[(i + 1) % clip.size()];
    auto side = [&](Point p) {
      return o * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x));
    };
    std::vector<Point> out;
    // Keeps the corners on the inner side of the line through a and b, and adds a point wherever
    // an edge of the subject crosses it. The result is the subject for the next clip edge.
    for (std::size_t j = 0; j < subject.size(); ++j) {
      const Point p = subject[j];
      const Point q = subject[(j + 1) % subject.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        // The signs differ here, so the divisor is not zero. With sp = 3 and sq = -1, t is 0.75,
        // three quarters of the way from p to q. A corner exactly on the line may be added twice,
        // which adds no area.
        const double t = sp / (sp - sq);
        out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    subject = std::move(out);
  }
  return subject;
}

}  // namespace

double IoU(const std::vector<Point>& a, const std::vector<Point>& b) {
  const double areaA = Area(a), areaB = Area(b);
  if (areaA <= 0.0 || areaB <= 0.0) return 0.0;
  const double inter = Area(Clip(a, b));
  // The overlap is counted in both areas, so it is taken off once. Two 2 × 2 squares shifted by 1
  // give 2 / (4 + 4 - 2) = 1/3.
  return inter / (areaA + areaB - inter);
}

double IoU(const Quad& a, const Quad& b) {
  return IoU(std::vector<Point>(a.begin(), a.end()), std::vector<Point>(b.begin(), b.end()));
}

double AngleDifference(double a, double b) {
  // Whole turns drop out first, then the shorter way round is taken: 350 and 10 differ by 340,
  // which gives 20.
  double d = std::fmod(std::abs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

}  // namespace orv_scan_images
