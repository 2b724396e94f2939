#pragma once
// MacImageReader: the mosaic engine's reader of image files. readImage
// decodes the file named by the file name (any type platform/imageio
// reads, by content; no temporary file) into the layout the engine takes:
// 24 bits per pixel, 3 colour planes, BGR, bottom row first, rows padded to
// 4 bytes ((width x 3 + 3) / 4 x 4), data format 3. It answers 0, or a
// negative code with the held data, size and fields unchanged. writeImage
// writes the held pixels (that layout) as a 24-bit BMP that readImage
// gives back byte for byte, then frees them. The bitmap flag is recorded
// and changes nothing. One thread uses an object.

#include <cstddef>

#include "stitch/engine/ImageIO.h"

namespace orv::stitch {

class MacImageReader : public iImageIO {
 public:
  static constexpr int kReadFailed = -1;  // not an image, or a broken one
  static constexpr int kNoMemory = -108;  // the pixels do not fit the held size
  static constexpr int kWriteFailed = -1;

  MacImageReader() = default;
  ~MacImageReader() override;

  iImageIO* CreateImageIO() override { return new MacImageReader(); }
  int readImage() override;
  int writeImage() override;
  void setBitmap() { bitmap_ = true; }
  bool isBitmap() const { return bitmap_; }
  // Row r of the copy is row (rows - 1 - r) of the held data, bytes 0 and 2
  // of every pixel exchanged; the copy replaces the held data.
  void FlipData(std::size_t rowBytes, int rows);

  static std::size_t BytesPerRow(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  }

 private:
  bool bitmap_ = false;
};

}  // namespace orv::stitch
