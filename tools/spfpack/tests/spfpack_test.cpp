// orv-spfpack: texts come back whole through pack and unpack, the packed
// file is the same every time, a text past the limit is refused, and
// unpack's status is the decoder's code.
#include <gtest/gtest.h>

#include "scanner/device/profile/Huff.h"
#include "tests/support/TempFolder.h"
#include "tools/spfpack/SpfEncoder.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orv::scandevice::kMaxProfileText;

// Runs `command` through the shell; its exit status.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ProfileLike(std::size_t size) {
  std::string text;
  for (int section = 0; text.size() < size; ++section) {
    text += "SECTION_" + std::to_string(section % 97) + "\r\n";
    for (int v = 0; v < 9; ++v) text += std::to_string((section * 37 + v * 11) % 1000 / 7.0) + " ";
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

TEST(SpfpackTest, TextsComeBackWholeThroughTheTool) {
  orv_test::TempFolder folder("spfpack");
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  struct Row {
    const char* what;
    std::string text;
  };
  const Row rows[] = {
      {"empty", ""},
      {"one distinct byte", "aaaaaaa"},
      {"one zero byte", std::string(1, '\0')},
      {"all 256 byte values", all + all + "a"},
      {"CR-only lines", "VERSION\r1\rFB\r1 0 0\r"},
      {"1 MiB", ProfileLike(kMaxProfileText)},
  };
  const std::string tool = ORV_SPFPACK;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string text = folder.Path() + "/in.txt";
    const std::string spf = folder.Path() + "/out.spf";
    const std::string back = folder.Path() + "/back.txt";
    std::ofstream(text, std::ios::binary) << row.text;
    ASSERT_EQ(Shell("'" + tool + "' pack '" + text + "' '" + spf + "'"), 0);
    EXPECT_EQ(Shell("'" + tool + "' unpack '" + spf + "' > '" + back + "'"), 0);
    EXPECT_EQ(Read(back), row.text);
    // The packer's output is the same every time.
    const auto again = orv::spfpack::EncodeProfile(row.text);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(Read(spf), std::string(again->begin(), again->end()));
  }
  const std::string big = folder.Path() + "/big.txt";
  std::ofstream(big, std::ios::binary) << ProfileLike(kMaxProfileText + 1);
  EXPECT_NE(Shell("'" + tool + "' pack '" + big + "' '" + folder.Path() + "/big.spf' 2>/dev/null"),
            0);
  // unpack's status is the decoder's code: a size past what the stream
  // holds ends early.
  auto packed = orv::spfpack::EncodeProfile("abcabc");
  ASSERT_TRUE(packed.has_value());
  (*packed)[14] = 100;
  const std::vector<std::uint8_t>& early = *packed;
  const std::string bad = folder.Path() + "/early.spf";
  std::ofstream(bad, std::ios::binary)
      .write(reinterpret_cast<const char*>(early.data()), std::streamsize(early.size()));
  EXPECT_EQ(Shell("'" + tool + "' unpack '" + bad + "' > /dev/null"), 3);
}

}  // namespace
