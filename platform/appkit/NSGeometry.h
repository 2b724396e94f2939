#pragma once
// Points, sizes and rectangles in AppKit's coordinates: y grows upward in a
// window and in a view that is not flipped, downward in a flipped view.

struct NSPoint {
  double x = 0;
  double y = 0;
};
struct NSSize {
  double width = 0;
  double height = 0;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
};

inline NSRect NSMakeRect(double x, double y, double w, double h) { return NSRect{{x, y}, {w, h}}; }
inline bool NSEqualRects(const NSRect& a, const NSRect& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}
inline NSPoint NSMakePoint(double x, double y) { return NSPoint{x, y}; }
inline NSRect NSInsetRect(const NSRect& r, double dx, double dy) {
  return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx,
                    r.size.height - 2 * dy);
}
inline bool NSIsEmptyRect(const NSRect& r) { return !(r.size.width > 0 && r.size.height > 0); }
// The point lies in the rectangle: its minimum edges included, its
// maximum ones not.
inline bool NSPointInRect(const NSPoint& p, const NSRect& r) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}
