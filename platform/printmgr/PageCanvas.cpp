/*
 * Scales pixel maps into one page of RGB rows and streams the rows out in order. Draw first writes
 * the rows above its band, then extends fHeld with white rows to the band's bottom and paints into
 * them; Finish writes what is left. Between calls the front of fHeld is row fNext. A written row
 * cannot be painted again, so bands must come top-down.
 */
#include "platform/printmgr/PageCanvas.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <new>

namespace orv::printmgr {

namespace {

// Reads one pixel of a row as red, green and blue.
class PixelReader {
 public:
  explicit PixelReader(const PixMap& pm) : fPm(pm) {}

  bool Valid(std::int32_t width) const {
    if (fPm.baseAddr == nullptr) return false;
    const std::int64_t rowBytes = fPm.rowBytes & kRowBytesMask;
    if (Direct()) return rowBytes >= std::int64_t(width) * 4;
    const int bits = fPm.pixelSize;
    if (fPm.pixelType != 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8)) return false;
    // The table is a handle: both pointers must be set before Read follows them.
    if (fPm.pmTable == nullptr || *fPm.pmTable == nullptr) return false;
    return rowBytes * 8 >= std::int64_t(width) * bits;
  }

  void Read(const std::uint8_t* row, std::int32_t x, std::uint8_t* rgb) const {
    if (Direct()) {
      // Four bytes a pixel, of which the first is not a colour and is skipped.
      const std::uint8_t* p = row + std::int64_t(x) * 4;
      rgb[0] = p[1];
      rgb[1] = p[2];
      rgb[2] = p[3];
      return;
    }
    const int bits = fPm.pixelSize;
    const std::int64_t bit = std::int64_t(x) * bits;
    // The leftmost pixel sits in the high bits. With 2 bits a pixel, x = 5 starts at bit 10: byte
    // 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
    const int index = (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
    const ColorTable& table = **fPm.pmTable;
    // ctSize is the last valid index, not the count; a pixel beyond it turns black.
    if (index > table.ctSize) {
      rgb[0] = rgb[1] = rgb[2] = 0;
      return;
    }
    const RGBColor& c = table.ctTable[index].rgb;
    rgb[0] = std::uint8_t(c.red >> 8);
    rgb[1] = std::uint8_t(c.green >> 8);
    rgb[2] = std::uint8_t(c.blue >> 8);
  }

 private:
  bool Direct() const { return fPm.pixelType == RGBDirect && fPm.pixelSize == 32; }
  const PixMap& fPm;
};

}  // namespace

PageCanvas::PageCanvas(std::int32_t width, std::int32_t height, RowWriter writer)
    : fWidth(std::max(0, width)), fHeight(std::max(0, height)), fWriter(std::move(writer)) {}

PageCanvas::Result PageCanvas::WriteUpTo(std::int32_t row) {
  row = std::min(row, fHeight);
  while (fNext < row) {
    if (fHeld.empty()) {
      if (fWhite.empty()) fWhite.assign(std::size_t(fWidth) * 3, 0xFF);
      // A failed write leaves fNext and fHeld as they were, so the two still agree.
      if (!fWriter(fWhite.data())) return Result::kWriteFailed;
    } else {
      if (!fWriter(fHeld.front().data())) return Result::kWriteFailed;
      fHeld.pop_front();
    }
    ++fNext;
  }
  return Result::kDone;
}

PageCanvas::Result PageCanvas::Draw(const PixMap& pm, const Rect& dst) {
  const std::int32_t srcWidth = pm.bounds.right - pm.bounds.left;
  const std::int32_t srcHeight = pm.bounds.bottom - pm.bounds.top;
  const PixelReader reader(pm);
  if (srcWidth <= 0 || srcHeight <= 0 || !reader.Valid(srcWidth)) return Result::kBadPixMap;
  const std::int32_t dstWidth = dst.right - dst.left;
  const std::int32_t dstHeight = dst.bottom - dst.top;
  if (dstWidth <= 0 || dstHeight <= 0) return Result::kDone;
  if (Result r = WriteUpTo(dst.top); r != Result::kDone) return r;
  // Rows already written are cut off the band, as are parts outside the canvas.
  const std::int32_t top = std::max<std::int32_t>(dst.top, fNext);
  const std::int32_t bottom = std::min<std::int32_t>(dst.bottom, fHeight);
  const std::int32_t left = std::max<std::int32_t>(dst.left, 0);
  const std::int32_t right = std::min<std::int32_t>(dst.right, fWidth);
  if (top >= bottom || left >= right) return Result::kDone;
  try {
    while (std::int32_t(fHeld.size()) < bottom - fNext) {
      // After a refusal the rows added so far stay, white, and fHeld still starts at fNext.
      if (!orv::carbon::MayAllocate(std::int64_t(fWidth) * 3)) return Result::kNoMemory;
      fHeld.emplace_back(std::size_t(fWidth) * 3, std::uint8_t(0xFF));
    }
  } catch (const std::bad_alloc&) {
    return Result::kNoMemory;
  }
  std::vector<std::int32_t> columns(std::size_t(right - left));
  for (std::int32_t x = left; x < right; ++x) {
    // Counts from the unclipped edge, so clipping does not shift the picture: 100 source columns
    // over 300 from dst.left = -3 give column 3 * 100 / 300 = 1 at x = 0. The product can pass 32
    // bits, hence the wider type.
    columns[std::size_t(x - left)] =
        static_cast<std::int32_t>(std::int64_t(x - dst.left) * srcWidth / dstWidth);
  }
  const std::int64_t rowBytes = pm.rowBytes & kRowBytesMask;
  const auto* base = reinterpret_cast<const std::uint8_t*>(pm.baseAddr);
  for (std::int32_t y = top; y < bottom; ++y) {
    const auto sy = static_cast<std::int32_t>(std::int64_t(y - dst.top) * srcHeight / dstHeight);
    const std::uint8_t* line = base + sy * rowBytes;
    std::uint8_t* out = fHeld[std::size_t(y - fNext)].data() + std::int64_t(left) * 3;
    for (std::int32_t sx : columns) {
      reader.Read(line, sx, out);
      out += 3;
    }
  }
  return Result::kDone;
}

PageCanvas::Result PageCanvas::Finish() { return WriteUpTo(fHeight); }

}  // namespace orv::printmgr
