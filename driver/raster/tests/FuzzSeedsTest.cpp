// The fuzz target's entry over its seeds and every cut of them, in the
// ordinary (and sanitizer) test trees.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(RasterFuzzSeeds, SeedsAndTheirCutsRunThrough) {
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(ORV_SOURCE_DIR "/driver/raster/tests/fuzz-corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    ++seeds;
    for (std::uint8_t first = 0; first < 16; ++first) {
      bytes[0] = first;
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    for (std::size_t cut = 1; cut < bytes.size(); cut += 61)
      LLVMFuzzerTestOneInput(bytes.data(), cut);
    // A flipped byte in every stretch of the stream.
    for (std::size_t at = 1; at < bytes.size(); at += 53) {
      std::vector<std::uint8_t> damaged = bytes;
      damaged[at] ^= 0xA5;
      LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
  }
  EXPECT_GE(seeds, 7);
}
