// orv-spfpack: texts come back whole through pack and unpack, the packed
// file is the same every time, a text past the limit is refused, and
// unpack's status is the decoder's code.
#include <gtest/gtest.h>

#include "scanner/device/profile/Huff.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tools/spfpack/SpfEncoder.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
    EXPECT_EQ(orv_test::ReadFile(back), row.text);
    // The packer's output is the same every time.
    const auto again = orv::spfpack::EncodeProfile(row.text);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(orv_test::ReadFile(spf), std::string(again->begin(), again->end()));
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

TEST(SpfpackTest, CheckNamesEachSectionsSourceAndDumpsIt) {
  orv_test::TempFolder folder("spfpack-check");
  const std::string tool = ORV_SPFPACK;
  const std::string text = folder.Path() + "/profile.txt";
  const std::string spf = folder.Path() + "/profile.spf";
  std::ofstream(text, std::ios::binary)
      << "FB\n2 0 0 0 2 0 0 0 2\nDEFAULTS\n150 300 1 0 2 1100 900 0 1 240 9999\n"
         "FB_DESTREAK\n1\n1 2 3 4 5\n";
  ASSERT_EQ(Shell("'" + tool + "' pack '" + text + "' '" + spf + "'"), 0);
  // The text and its packed file give the same report.
  for (const std::string& file : {text, spf}) {
    SCOPED_TRACE(file);
    const std::string out = folder.Path() + "/out.txt";
    ASSERT_EQ(Shell("'" + tool + "' check '" + file + "' > '" + out + "'"), 0);
    const std::string report = orv_test::ReadFile(out);
    for (const char* expected :
         {"FB: profile\n2.0000, 0.0000, 0.0000, \n", "SLIDE: defaults\n1.0000, ",
          "DEFAULTS: defaults\n <<< DEFAULTS >>> min val = 0, max val = 2000\n"
          "initialized = TRUE\ndefaultPhotoResolution = 200\n",
          "FB_DESTREAK: profile\n DESTREAK_COEFFS 0: minResolution = 1, ",
          "SLIDE_DESTREAK: defaults\nNEG_DESTREAK: defaults\n", "RCF: defaults\n"}) {
      EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    }
  }
  const std::string bad = folder.Path() + "/bad.spf";
  std::ofstream(bad, std::ios::binary) << "!@#$%";
  EXPECT_EQ(Shell("'" + tool + "' check '" + bad + "' > /dev/null 2>&1"), 1);
}

// What is not a regular file is refused before it is read, the file named:
// a FIFO without a writer (which would block a plain open), a device that
// never ends, a folder; so is a file past the limit. Each command alike.
TEST(SpfpackTest, EveryCommandRefusesWhatIsNoRegularFile) {
  orv_test::TempFolder folder("spfpack-refused");
  const std::string tool = ORV_SPFPACK;
  const std::string fifo = folder.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = folder.Path() + "/large";
  {
    std::ofstream out(large, std::ios::binary);
    out.seekp(std::streamoff(orv::scandevice::kMaxProfileFile));
    out.put('x');
  }
  struct Row {
    std::string path;
    const char* why;
  };
  const Row rows[] = {
      {fifo, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {folder.Path(), "is not a regular file"},
      {large, "is larger than 16777216 bytes"},
      {folder.Path() + "/missing", "cannot be opened"},
  };
  const std::string err = folder.Path() + "/err";
  for (const Row& row : rows) {
    for (const std::string command : {"pack", "unpack", "check"}) {
      SCOPED_TRACE(command + " " + row.path);
      const std::string out = command == "pack" ? " '" + folder.Path() + "/out.spf'" : "";
      EXPECT_EQ(Shell("'" + tool + "' " + command + " '" + row.path + "'" + out +
                      " >/dev/null 2>'" + err + "'"),
                66);
      EXPECT_EQ(orv_test::ReadFile(err),
                "orv-spfpack: Profile file " + row.path + " " + row.why + "\n");
      EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/out.spf"));
    }
  }
}
