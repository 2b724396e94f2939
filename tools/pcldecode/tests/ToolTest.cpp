// The orv-pcldecode tool on small streams: rows decode in order with each
// row the seed of the next, and bad streams and bad arguments give their
// exit status; the listing modes take their widths, a FILE or standard
// input, and nothing else.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLStreamListing.h"
#include "tools/pcldecode/tests/CompressionTestSupport.h"
#include "tools/pcldecode/tests/ToolRun.h"

namespace {

using compression_test::Bytes;

class ToolTest : public pcldecode_test::ToolRun {
 protected:
  // Writes `rows` as a stream, runs the tool with `arguments`, and returns
  // its exit status; its output is in `output`.
  int Run(const std::vector<Bytes>& rows, const std::string& arguments, Bytes& output) {
    std::string stream;
    for (const Bytes& row : rows) {
      const char length[4] = {char(row.size() >> 24), char(row.size() >> 16), char(row.size() >> 8),
                              char(row.size())};
      stream.append(length, 4);
      stream.append(row.begin(), row.end());
    }
    std::string text;
    const int status = ToolRun::Run(stream, arguments, text);
    output.assign(text.begin(), text.end());
    return status;
  }
};

TEST_F(ToolTest, DecodesTheRowsOfAStream) {
  const Bytes first = {1, 2, 3, 3, 3, 0, 0, 9};
  const Bytes second = {1, 2, 7, 3, 3, 0, 0, 9};
  Bytes output;
  ASSERT_EQ(
      Run({compression_test::Mode9(first, Bytes(8, 0)), compression_test::Mode9(second, first)},
          "--method 9 --width 8", output),
      0);
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(output, expected);

  ASSERT_EQ(Run({compression_test::Mode2(first), {}}, "--method 2 --width 8", output), 0);
  expected = first;
  expected.resize(16, 0);
  EXPECT_EQ(output, expected);

  const Bytes pixels = {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFE};
  ASSERT_EQ(Run({compression_test::Tamsel(pixels, Bytes(6, 0xFF))},
                "--method tamsel --width 6 --white-seed", output),
            0);
  EXPECT_EQ(output, pixels);
}

TEST_F(ToolTest, ReportsBadStreamsAndArguments) {
  Bytes output;
  EXPECT_EQ(Run({{0x82, 1}}, "--method 9 --width 3", output), 1);
  EXPECT_EQ(Run({{0x00}}, "--method 2 --width 3", output), 1);
  EXPECT_EQ(Run({}, "--method 7 --width 3", output), 2);
  EXPECT_EQ(Run({}, "--method tamsel --width 4", output), 2);
  EXPECT_EQ(Run({}, "--method 9", output), 2);
}

using ListToolTest = pcldecode_test::ToolRun;

TEST_F(ListToolTest, TheListingModesTakeTheirWidthsAndOneInput) {
  // A raster of one band: a K row by method 9 and an RGB row by Tamsel,
  // listed as planes only when their widths are given.
  const Bytes k = compression_test::Mode9({0x80, 0x01}, Bytes(2, 0));
  const Bytes rgb = compression_test::Tamsel({10, 20, 30, 40, 50, 60}, Bytes(6, 0xFF));
  std::string const stream = "\x1b*r1A\x1b*b" + std::to_string(k.size()) + "v" +
                             std::string(k.begin(), k.end()) + std::to_string(rgb.size()) + "w" +
                             std::string(rgb.begin(), rgb.end()) + "\x1b*rC";
  auto list = [&](pcldecode::ListingOptions options) {
    return pcldecode::ListStream(reinterpret_cast<std::uint8_t const*>(stream.data()),
                                 stream.size(), options);
  };
  std::string const plain = list({});
  std::string const planes = list({2, 2});
  ASSERT_NE(plain, planes);

  struct Case {
    const char* arguments;
    int status;
    const std::string* listing;  // null: no output expected
  } const cases[] = {
      {"--list", 0, &plain},
      {"--list --k-width 2 --rgb-width 2", 0, &planes},
      {"--list --rgb-width 2 --k-width 2", 0, &planes},
      {"--list --k-width 0", 2, nullptr},
      {"--list --rgb-width 16777217", 2, nullptr},
      {"--list --k-width 2x", 2, nullptr},
      {"--list --width 2", 2, nullptr},
      {"--list another-file", 2, nullptr},
      {"--encode --k-width 2", 2, nullptr},
      // The value of --k-width is the input file's name.
      {"--list --k-width", 2, nullptr},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(Run(stream, c.arguments, output), c.status) << c.arguments;
    EXPECT_EQ(output, c.listing != nullptr ? *c.listing : "") << c.arguments;
  }

  // Standard input without a FILE; the way back; a FILE that cannot be
  // opened.
  std::string output;
  std::string const in = fFolder.Write("in", stream);
  EXPECT_EQ(RunOn("--list --k-width 2 --rgb-width 2 < '" + in + "'", output), 0);
  EXPECT_EQ(output, planes);
  EXPECT_EQ(Run(plain, "--encode", output), 0);
  EXPECT_EQ(output, stream);
  EXPECT_EQ(RunOn("--list '" + fFolder.PathOf("missing") + "'", output), 1);
}

}  // namespace
