// Lid bitmaps from any bytes: a bitmap is accepted only when every row its
// header announces lies within the bytes, and then holds them.
#include "scanner/finding/CLidRemoval.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<orv::finding::LidBitmap> lid = orv::finding::LidBitmap::FromBytes(data, size);
  if (!lid) return 0;
  if (lid->width <= 0 || lid->height <= 0 || lid->stride < std::size_t(lid->width) * 3)
    std::abort();
  if (lid->pixels.size() != lid->stride * std::size_t(lid->height)) std::abort();
  if (lid->pixels.size() > size) std::abort();
  std::uint32_t offset = 0;
  std::memcpy(&offset, data + 10, 4);
  if (std::memcmp(lid->pixels.data(), data + offset, lid->pixels.size()) != 0) std::abort();
  return 0;
}
