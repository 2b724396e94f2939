// The ground truth of a generated bed, the file it is written to and the
// scores that compare a finding with it.
//
// A truth is a tree of numbers, texts, flags, arrays and dictionaries (the
// keys in the order they were set), written beside the picture as an XML
// property list (OUT.png.truth.plist). Lengths and corners are in 1/300 inch
// from the picture's origin (its top-left corner, x to the right, y down);
// angles in degrees, positive turned counter-clockwise as displayed (the top
// edge rising to the right), the sign of the finder's region skew.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv_scan_images {

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

// A quadrilateral: top-left, top-right, bottom-right, bottom-left of the
// shape before it was turned.
using Quad = std::array<Point, 4>;

// The corners of a w × h rectangle centred on `centre`, turned by `angle`
// degrees (counter-clockwise as displayed).
Quad TurnedRect(Point centre, double w, double h, double angle);
// `q` shrunk by `inset` on every side (a rectangle's inner edge).
Quad Inset(const Quad& q, double inset);
// The upright box around q: its least and greatest corner.
std::pair<Point, Point> Bounds(const Quad& q);
// Whether p lies inside the convex quadrilateral q (on an edge counts).
bool Contains(const Quad& q, Point p);

class Truth {
 public:
  enum class Kind { kNumber, kText, kFlag, kArray, kDict };

  Truth() : fKind(Kind::kDict) {}
  static Truth Number(double v);
  static Truth Text(std::string v);
  static Truth Flag(bool v);
  static Truth Array();
  static Truth Dict() { return Truth(); }
  static Truth Corners(const Quad& q);  // an array of four [x, y]
  static Truth Pair(double a, double b);
  static Truth Triple(double a, double b, double c);

  Kind kind() const { return fKind; }
  double number() const { return fNumber; }
  const std::string& text() const { return fText; }
  bool flag() const { return fNumber != 0.0; }
  Quad corners() const;

  // A dictionary's entry (set replaces an entry of the same key). The
  // reference lasts until the next Set or Add on this truth.
  Truth& Set(const std::string& key, Truth value);
  bool Has(const std::string& key) const;
  // Throws std::out_of_range for a missing key or index.
  const Truth& operator[](const std::string& key) const;
  const Truth& at(std::size_t i) const { return fItems.at(i); }
  // An array's item.
  Truth& Add(Truth value);
  std::size_t size() const { return fKind == Kind::kDict ? fFields.size() : fItems.size(); }
  const std::vector<std::pair<std::string, Truth>>& fields() const { return fFields; }

  bool operator==(const Truth&) const = default;

 private:
  Kind fKind;
  double fNumber = 0.0;
  std::string fText;
  std::vector<Truth> fItems;
  std::vector<std::pair<std::string, Truth>> fFields;
};

// Writes the truth as an XML property list; false when the file cannot be
// written.
bool WriteTruth(const std::string& path, const Truth& truth);
// Reads a truth file back; nothing when it cannot be read or parsed.
std::optional<Truth> ReadTruth(const std::string& path);

// Scores.
// The area of a simple polygon.
double Area(const std::vector<Point>& polygon);
// Intersection over union of two convex polygons (turned rectangles
// included), 0 when either has no area.
double IoU(const std::vector<Point>& a, const std::vector<Point>& b);
double IoU(const Quad& a, const Quad& b);
// The difference of two angles in degrees, folded into 0 … 180.
double AngleDifference(double a, double b);

}  // namespace orv_scan_images
