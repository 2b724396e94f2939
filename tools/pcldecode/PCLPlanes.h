#pragma once
// The pages of a halftoned stream, decoded into their planes.  Each row is a
// run of planes, each a count and `v` (a further plane of the row) or `W`
// (the row's last plane) and then its bytes; the first plane of a band
// follows `*b…M`, a plane after a change of compression follows `ESC *b`,
// every other plane follows its predecessor without an `ESC *b` of its own
// (tools/pcldecode/README.md).  `*b0M` sends planes as they are, `*b2M` by
// method 2; a plane of 0 bytes is all zero.  `*p+…Y` moves down over blank
// rows.  A page ends at a form feed (or the stream's end); raster starts and
// ends (`*r…A`, `*r…C`) frame bands within it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/pcldecode/PCLRowDecoders.h"

namespace pcldecode {

struct PlanePage {
  std::size_t number = 0;                         // 1 for the stream's first page
  std::size_t height = 0;                         // rows
  std::vector<std::size_t> planeBytes;            // bytes of a row of each plane, in row order
  std::vector<std::vector<std::uint8_t>> planes;  // height rows of planeBytes[i] each

  // Whether plane `i` has a dot at pixel x of row y (most significant bit
  // first).
  bool Dot(std::size_t i, std::size_t x, std::size_t y) const {
    return (planes[i][y * planeBytes[i] + x / 8] >> (7 - x % 8)) & 1;
  }
};

// Calls `page` once per page, in order.  `width` is every plane's width in
// pixels; 0 takes, per plane, the longest row that plane has on the page.
// Rows with fewer planes than others leave the missing ones zero.  A bad
// stream (a plane longer than the width, a compression other than 0 or 2,
// bad method 2 data) throws DecodeError.
void ForEachPlanePage(const std::uint8_t* data, std::size_t size, std::size_t width,
                      const std::function<void(const PlanePage&)>& page);

}  // namespace pcldecode
