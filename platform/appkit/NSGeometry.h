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
