// The option fuzz target's entry over its seeds, their cuts and damaged
// copies, in the ordinary (and sanitizer) test trees.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
int OptionsFuzzerAdopted();
int OptionsFuzzerCustomSizes();

TEST(OptionsFuzzSeeds, SeedsAndTheirCutsRunThrough) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           ORV_SOURCE_DIR "/driver/raster/filter/tests/fuzz-corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    ++seeds;
    for (std::size_t cut = 0; cut <= bytes.size(); cut += 7) {
      LLVMFuzzerTestOneInput(bytes.data(), cut);
    }
    for (std::size_t at = 0; at < bytes.size(); at += 5) {
      std::vector<std::uint8_t> damaged = bytes;
      damaged[at] = static_cast<std::uint8_t>("=\" '\\\xff"[at % 6]);
      LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
  }
  EXPECT_GE(seeds, 4);
  // Most inputs get through to both sub-filters.
  EXPECT_GT(OptionsFuzzerAdopted(), seeds * 4);
  // The custom-size seed reaches the model's margins.
  EXPECT_GT(OptionsFuzzerCustomSizes(), 0);
}
