#pragma once
// One page being printed: rows of 8-bit RGB, white until drawn, handed to a
// row writer in order as soon as no later band can reach them. Bands come
// top-down; only the rows from the top of the latest band down are held.

#include "platform/carbon/QuickDraw.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace orv::printmgr {

class PageCanvas {
 public:
  enum class Result { kDone, kBadPixMap, kNoMemory, kWriteFailed };
  // Writes one row of width x 3 bytes; false when it could not.
  using RowWriter = std::function<bool(const std::uint8_t* row)>;

  PageCanvas(std::int32_t width, std::int32_t height, RowWriter writer);

  // Draws the pixel map's bounds into the rectangle (canvas pixels) as
  // PMSessionDrawPixMap describes.
  Result Draw(const PixMap& pixMap, const Rect& destination);
  // Writes every row not written yet.
  Result Finish();

  std::int32_t RowsWritten() const { return fNext; }

 private:
  // Writes the rows above `row` (held ones as drawn, the others white).
  Result WriteUpTo(std::int32_t row);

  std::int32_t fWidth;
  std::int32_t fHeight;
  RowWriter fWriter;
  std::int32_t fNext = 0;                       // the first row not written
  std::deque<std::vector<std::uint8_t>> fHeld;  // rows from fNext on
  std::vector<std::uint8_t> fWhite;
};

}  // namespace orv::printmgr
