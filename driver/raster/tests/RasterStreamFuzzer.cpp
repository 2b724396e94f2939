// Arbitrary bytes read as a raster stream by the raster library and by the
// page reader's own stream: both give the same headers and pixels.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/raster/tests/RasterStreamCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte is the page reader fuzzer's flags: its seeds serve here.
  if (size < 1) return 0;
  const std::string difference = orv_test::CompareWithLibrary(data + 1, size - 1);
  if (!difference.empty()) {
    std::fprintf(stderr, "raster stream: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
