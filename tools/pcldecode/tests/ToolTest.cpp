// The orv-pcldecode tool on small streams: rows decode in order with each
// row the seed of the next, and bad streams and bad arguments give their
// exit status.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pcldecode/tests/CompressionTestSupport.h"

namespace {

using compression_test::Bytes;

class ToolTest : public testing::Test {
 protected:
  ToolTest() {
    char pattern[] = "/tmp/orv-pcldecode-test-XXXXXX";
    fDir = mkdtemp(pattern);
  }
  ~ToolTest() override { std::system(("rm -rf '" + fDir + "'").c_str()); }

  // Writes `rows` as a stream, runs the tool with `arguments`, and returns
  // its exit status; its output is in `output`.
  int Run(std::vector<Bytes> const& rows, std::string const& arguments, Bytes& output) {
    std::string const in = fDir + "/in";
    std::string const out = fDir + "/out";
    {
      std::ofstream file(in, std::ios::binary);
      for (Bytes const& row : rows) {
        char const length[4] = {char(row.size() >> 24), char(row.size() >> 16),
                                char(row.size() >> 8), char(row.size())};
        file.write(length, 4);
        file.write(reinterpret_cast<char const*>(row.data()), std::streamsize(row.size()));
      }
    }
    std::string const command = std::string(ORV_BINARY_DIR "/tools/pcldecode/orv-pcldecode ") +
                                arguments + " '" + in + "' > '" + out + "' 2>/dev/null";
    int const status = std::system(command.c_str());
    std::ifstream result(out, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string fDir;
};

TEST_F(ToolTest, DecodesTheRowsOfAStream) {
  Bytes const first = {1, 2, 3, 3, 3, 0, 0, 9};
  Bytes const second = {1, 2, 7, 3, 3, 0, 0, 9};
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

  Bytes const pixels = {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFE};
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

}  // namespace
