/*
 * Changes rectangles in place with integer sides: most methods overwrite their own sides from a
 * second rectangle, while EqualRect and Inside only answer. Mirroring and rotating first ask
 * Inside and do nothing when the rectangle reaches outside the bound. Rotation finishes through
 * IntersectRect, centring through OffsetRect. Fitting and scaling compute in doubles and add 0.5
 * before the cut; mapping divides 64-bit products and drops the remainder.
 */
#include "scanner/pipeline/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

std::int32_t RoundAway(double v) { return static_cast<std::int32_t>(std::round(v)); }

}  // namespace

// The near side moves first and the far side is held at it, so 0 ... 10 inset by 8 collapses to 8
// ... 8, not to the middle.
void TrectBase::InsetRect(std::int32_t dx, std::int32_t dy) {
  top += dy;
  bottom = std::max(bottom - dy, top);
  left += dx;
  right = std::max(right - dx, left);
}

void TrectBase::OffsetRect(std::int32_t dx, std::int32_t dy) {
  top += dy;
  bottom += dy;
  left += dx;
  right += dx;
}

bool TrectBase::EqualRect(const TrectBase& other) const {
  return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
}

void TrectBase::IntersectRect(const TrectBase& other) {
  top = std::max(top, other.top);
  left = std::max(left, other.left);
  bottom = std::min(bottom, other.bottom);
  right = std::min(right, other.right);
}

bool TrectBase::Inside(const TrectBase& bound) const {
  return top >= bound.top && bottom <= bound.bottom && left >= bound.left && right <= bound.right;
}

void TrectBase::MirrorRect(bool, const TrectBase& bound) {
  if (!Inside(bound)) return;
  // The new right side needs the old left, which the next line overwrites: with a bound of 0 ...
  // 100, 10 ... 30 becomes 70 ... 90.
  const std::int32_t oldLeft = left;
  left = bound.right - right;
  right = bound.right - oldLeft;
}

void TrectBase::FitRect(const TrectBase& other) {
  const double w = Width();
  const double h = Height();
  const double ow = other.Width();
  const double oh = other.Height();
  if (w == 0 || h == 0 || ow == 0 || oh == 0) {
    top = bottom = other.top;
    left = right = other.left;
    return;
  }
  // The height at other's full width decides which side limits: 200 x 100 into 100 x 100 gives 50,
  // which fits; 100 x 200 gives 200, so the height limits and the width becomes 50.
  const auto m = static_cast<std::int32_t>(ow * h / w + 0.5);
  if (oh >= m) {
    top = other.top;
    left = other.left;
    right = other.right;
    bottom = other.top + m;
  } else {
    top = other.top;
    bottom = other.bottom;
    left = other.left;
    right = other.left + static_cast<std::int32_t>(w * oh / h + 0.5);
  }
}

void TrectBase::ScaleRect(double factor) {
  // Past 32767 the 16-bit step wraps: a width of 20000 doubled gives -25536.
  const auto width = static_cast<std::int16_t>(static_cast<std::int32_t>(Width() * factor + 0.5));
  const auto height = static_cast<std::int16_t>(static_cast<std::int32_t>(Height() * factor + 0.5));
  right = left + width;
  bottom = top + height;
}

// Rectangles b and c must not be this one, since top is stored before their heights are read for
// bottom. A frame a of zero height or width leaves that pair of sides unchanged. With a 0 ... 100,
// b 20 ... 60 and c 10 ... 210, the result is 50 ... 130.
void TrectBase::MatchRelationship(const TrectBase& a, const TrectBase& b, const TrectBase& c) {
  const std::int64_t aHeight = a.Height();
  if (aHeight != 0) {
    top = static_cast<std::int32_t>(c.top + std::int64_t(b.top - a.top) * c.Height() / aHeight);
    bottom = top + static_cast<std::int16_t>(std::int64_t(c.Height()) * b.Height() / aHeight);
  }
  const std::int64_t aWidth = a.Width();
  if (aWidth != 0) {
    left = static_cast<std::int32_t>(c.left + std::int64_t(b.left - a.left) * c.Width() / aWidth);
    right = left + static_cast<std::int16_t>(std::int64_t(c.Width()) * b.Width() / aWidth);
  }
}

void TrectBase::CenterRect(const TrectBase& other) {
  // Halving the difference of the side sums avoids rounding each centre separately.
  const std::int32_t dy = (other.top + other.bottom - top - bottom) / 2;
  const std::int32_t dx = (other.left + other.right - left - right) / 2;
  OffsetRect(dx, dy);
}

void TrectBase::RotateRect(double angle, const TrectBase& bound) {
  if (!Inside(bound)) return;
  // The corner choices below rely on ordered sides and on an angle within 45 degrees: only then is
  // the highest corner one of the top two, and likewise for the other sides. An angle of 100 is
  // treated as 10.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  while (angle > 45) angle -= 90;
  while (angle < -45) angle += 90;
  const double a = angle * 3.14159265359 / 180;
  const double cosA = std::cos(a);
  const double sinA = std::sin(a);
  const std::int32_t cx = bound.left + (bound.right - bound.left) / 2;
  const std::int32_t cy = bound.top + (bound.bottom - bound.top) / 2;
  // The corner (x, y) turned, with y measured upwards from the centre.
  auto turnX = [&](std::int32_t x, std::int32_t y) {
    return cx + RoundAway(cosA * (x - cx) - sinA * (cy - y));
  };
  auto turnY = [&](std::int32_t x, std::int32_t y) {
    // A positive angle turns counterclockwise as seen: about (50, 50), the point (80, 50) turned
    // by 30 degrees lands on (76, 35).
    return cy - RoundAway(sinA * (x - cx) + cosA * (cy - y));
  };
  const std::int32_t newTop = std::min(turnY(left, top), turnY(right, top));
  const std::int32_t newLeft = std::min(turnX(left, top), turnX(left, bottom));
  const std::int32_t newBottom = std::max(turnY(left, bottom), turnY(right, bottom));
  const std::int32_t newRight = std::max(turnX(right, top), turnX(right, bottom));
  top = newTop;
  left = newLeft;
  bottom = newBottom;
  right = newRight;
  IntersectRect(bound);
}
