#pragma once
// A raster stream of the page reader's own over bytes it keeps, or over
// bytes of the caller's that outlive it; null when they hold no raster.

#include <memory>
#include <utility>
#include <vector>

#include "driver/raster/ARasterStream.h"
#include "tests/support/RasterFixtures.h"

namespace orv_test {

class MemoryStream {
 public:
  explicit MemoryStream(std::vector<unsigned char> bytes)
      : fBytes(std::move(bytes)), fStream(Open(fBytes)) {}
  MemoryStream(const unsigned char* bytes, std::size_t size)
      : fBytes(bytes, size), fStream(Open(fBytes)) {}
  CUPS::ARasterStream* get() const { return fStream.get(); }

 private:
  static std::unique_ptr<CUPS::ARasterStream> Open(MemoryBytes& bytes) {
    return CUPS::ARasterStream::Open(&MemoryBytes::Read, &bytes);
  }
  MemoryBytes fBytes;
  std::unique_ptr<CUPS::ARasterStream> fStream;
};

}  // namespace orv_test
