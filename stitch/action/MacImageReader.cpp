/*
 * Converts between image files and one held 24-bit block whose rows run bottom to top in BGR
 * order. Reading decodes the file, then reverses the rows and swaps red and blue into a fresh
 * block; writing undoes both through FlipData and hands the result to a BMP destination. Both
 * paths replace the block through Dispose, and data_, owned_ and dataSize_ have to change
 * together.
 */
#include "stitch/action/MacImageReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/imageio/ImageIO.h"

namespace orv::stitch {

MacImageReader::~MacImageReader() { Dispose(); }

int MacImageReader::readImage() {
  auto source = orv::imageio::ImageSource::CreateWithFile(fileName_);
  orv::imageio::RGBImage image;
  if (source == nullptr || !source->CreateImage(image)) return kReadFailed;
  const std::size_t stride = BytesPerRow(image.width);
  const std::size_t size = stride * static_cast<std::size_t>(image.height);
  // dataSize_ has 32 bits, so a larger size would be cut off when stored.
  if (size > std::numeric_limits<std::uint32_t>::max()) return kNoMemory;
  // Zeroed, so bytes of a row beyond its width x 3 colour bytes stay 0.
  auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (block == nullptr) return kNoMemory;
  const std::size_t w = static_cast<std::size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.pixels.data() + w * 3 * static_cast<std::size_t>(y);
    // With a height of 3, source row 0 lands in row 2 and row 2 in row 0.
    std::uint8_t* dst = block + stride * static_cast<std::size_t>(image.height - 1 - y);
    for (std::size_t x = 0; x < w; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  // The old image goes only once the new block is complete, so a failed read leaves it held.
  Dispose();
  owned_ = block;
  data_ = block;
  dataSize_ = static_cast<std::uint32_t>(size);
  width_ = image.width;
  height_ = image.height;
  bitsPerPixel_ = 24;
  colorPlanes_ = 3;
  dataFormat_ = 3;
  return 0;
}

int MacImageReader::writeImage() {
  if (data_ == nullptr || width_ <= 0 || height_ <= 0 ||
      dataSize_ < BytesPerRow(width_) * static_cast<std::size_t>(height_))
    return kWriteFailed;
  // The held rows as the destination takes them: top row first, RGB.
  FlipData(BytesPerRow(width_), height_);
  // Built after the flip, which replaces data_. The view only points at that block, so Dispose has
  // to wait until Finalize is done.
  orv::imageio::RGBView view{static_cast<const std::uint8_t*>(data_), width_, height_,
                             BytesPerRow(width_)};
  auto d = orv::imageio::ImageDestination::CreateWithFile(fileName_, orv::imageio::kTypeBMP);
  if (!d) return kWriteFailed;
  d->AddImage(view);
  const bool ok = d->Finalize();
  Dispose();
  data_ = nullptr;
  dataSize_ = 0;
  return ok ? 0 : kWriteFailed;
}

void MacImageReader::FlipData(std::size_t rowBytes, int rows) {
  if (data_ == nullptr || rows <= 0) return;
  const std::size_t size = rowBytes * static_cast<std::size_t>(rows);
  // malloc(0) may return null, which would look like a failure, so one byte is requested instead.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (copy == nullptr) return;
  const auto* src = static_cast<const std::uint8_t*>(data_);
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* dst = copy + rowBytes * static_cast<std::size_t>(r);
    std::memcpy(dst, src + rowBytes * static_cast<std::size_t>(rows - 1 - r), rowBytes);
    // The bound stays inside the row: with 8 bytes, the pixels at 0 and 3 are swapped and the last
    // two bytes are left as they are.
    for (std::size_t i = 0; i + 2 < rowBytes; i += 3) std::swap(dst[i], dst[i + 2]);
  }
  // Comes after the copying because src may point into the block being given up.
  Dispose();
  owned_ = copy;
  data_ = copy;
  dataSize_ = static_cast<std::uint32_t>(size);
}

}  // namespace orv::stitch
