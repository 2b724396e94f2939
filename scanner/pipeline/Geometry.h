#pragma once
// Rectangles, points and pixel probes as stages and the board use them.
// Rectangles are top, left, bottom, right (bottom and right exclusive),
// signed 32-bit; bed positions are in 300-dpi units.

#include "platform/carbon/MacTypes.h"

#include <cstdint>

struct TrectBase {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;

  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }

  // Moves the sides inwards; a side never passes the opposite one.
  void InsetRect(std::int32_t dx, std::int32_t dy);
  void OffsetRect(std::int32_t dx, std::int32_t dy);
  bool EqualRect(const TrectBase& other) const;
  // The overlap (possibly empty or inverted, not tested).
  void IntersectRect(const TrectBase& other);
  // Mirrors left and right about the bound's right side when the rectangle
  // lies inside the bound; `flag` is not used.
  void MirrorRect(bool flag, const TrectBase& bound);
  // The largest rectangle of this one's aspect ratio that starts at
  // other's top-left corner and fits inside it.
  void FitRect(const TrectBase& other);
  // Width and height times `factor`, each taken as a signed 16-bit value;
  // top and left stay.
  void ScaleRect(double factor);
  // Rectangle b, given in frame a, mapped into frame c.
  void MatchRelationship(const TrectBase& a, const TrectBase& b, const TrectBase& c);
  // Moves the rectangle's centre onto other's.
  void CenterRect(const TrectBase& other);
  // The bounding box of the rectangle turned by `angle` degrees (brought
  // into -45 ... 45) about the bound's centre, clipped to the bound; only
  // when the rectangle lies inside the bound.
  void RotateRect(double angle, const TrectBase& bound);

  bool Inside(const TrectBase& bound) const;
};

// The same record as it passes on the board.
struct Trect : TrectBase {
  Trect() = default;
  Trect(std::int32_t t, std::int32_t l, std::int32_t b, std::int32_t r) {
    top = t;
    left = l;
    bottom = b;
    right = r;
  }
};

// A point, and the same point as a QuickDraw point.
struct Tpoint {
  Tpoint() = default;
  Tpoint(std::int32_t px, std::int32_t py)
      : x(px), y(py), qd{static_cast<SInt16>(py), static_cast<SInt16>(px)} {}

  std::int32_t x = 0;
  std::int32_t y = 0;
  Point qd{0, 0};
};

// One group of a pixel probe: an alpha-or-flag value, then red, green, blue.
struct TpixelValue {
  std::uint16_t alpha = 0;
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
};

// A pixel probe: the stage that holds the image fills `stored` with the
// sample (gray repeated in all three) and copies it into `value`; stages on
// the way back change `value`.
struct Tpixel {
  std::int32_t x = 0;
  std::int32_t y = 0;
  TpixelValue stored;
  TpixelValue value;
};
