#pragma once
// The two geometry records that print tickets and the print manager share.

extern "C" {

// Resolution in dots per inch.
struct PMResolution {
  double hRes;
  double vRes;
};

// A rectangle in points or dots.
struct PMRect {
  double top;
  double left;
  double bottom;
  double right;
};
}
