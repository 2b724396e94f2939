#pragma once
// iImageBuffer: the one source of the mosaic engine's memory. The host
// gives one to every engine object, which never owns it; it must outlive
// them. The default bodies use the C heap.
//
// GetBuffer/FreeBuffer serve mosaic images, mosaic_new/mosaic_delete masks
// and temporaries. A null block is an allocation failure (-12) for every
// caller. get_initvalue answers the blank colour of a key (one pixel's
// samples) or null for none; the default answers null.

#include <cstddef>
#include <cstdlib>

namespace orv::stitch {

class iImageBuffer {
 public:
  virtual ~iImageBuffer() = default;

  // width x height x bytes per pixel bytes (in size_t), or null when the
  // product is 0, overflows or cannot be had.
  virtual void* GetBuffer(int width, int height, int bytesPerPixel) {
    const std::size_t bytes = BlockBytes(width, height, bytesPerPixel);
    return bytes == 0 ? nullptr : std::malloc(bytes);
  }
  virtual void FreeBuffer(void* block) { std::free(block); }
  virtual void* mosaic_new(unsigned long bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
  virtual void mosaic_delete(void* block) { std::free(block); }
  virtual void* get_initvalue(int /*key*/, int /*bitsPerSample*/) { return nullptr; }

  // The byte count GetBuffer takes: 0 for a non-positive factor or a
  // product that does not fit size_t.
  static std::size_t BlockBytes(int width, int height, int bytesPerPixel) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return 0;
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                               &bytes) ||
        __builtin_mul_overflow(bytes, static_cast<std::size_t>(bytesPerPixel), &bytes))
      return 0;
    return bytes;
  }
};

}  // namespace orv::stitch
