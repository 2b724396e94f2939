// orv-scan --twain as a process on the simulated scanner, played by the
// data source's harness (tests/twain-sim): sessions of memory transfers in
// one strip and in several, and file transfers as TIFF, whose rows are the
// simulator's coded pixels; the program ends with each session and leaves
// no shared memory segment.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/launch/LaunchTable.h"
#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SharedMemorySegments.h"
#include "tests/support/TwainOneValue.h"
#include "tests/twain-sim/TwainSim.h"
#include "tools/scan/tests/ScanToolRun.h"

namespace {

namespace tw = orv::twain;
using orv::twainsim::Outcome;
using orv::twainsim::Step;
namespace ct = converter_test;
using orv_test::FlatOneValue;
using orv_test::UserSegments;
using scantool_test::ScanTool;

// The simulator's coordinate code (8 bits) of pixel (x, y) of the scan.
std::uint8_t Code(std::int64_t x, std::int64_t y, int channel) {
  if (channel == 0) return std::uint8_t(x % 256);
  if (channel == 1) return std::uint8_t(y % 256);
  return std::uint8_t(16 * (x / 256 % 16) + y / 256 % 16);
}

Step Triplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, tw::Bytes data, TW_UINT16 result) {
  Step step;
  step.dg = dg;
  step.dat = dat;
  step.msg = msg;
  step.data = std::move(data);
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_SET) {
    step.dataSize = TW_UINT32(step.data.size());
  }
  step.expect.result = result;
  return step;
}

TEST(ScanToolTwain, TheLaunchTableStartsTheWindowForTheBridge) {
  orv_test::TempFolder folder("orv-scantool-table");
  orv_test::EnvironmentScope env("ORV_ROOT", ORV_SIM_ROOT);
  env.Unset("ORV_PREFS_ROOT").Set("XDG_CONFIG_HOME", folder.Path());
  const auto row = orv::launch::ApplicationForCreator(tw::kApplicationSignature);
  ASSERT_TRUE(row.has_value());
  // The window beside orv-scan in the application bundle; the bridge's
  // tests name orv-scan --twain in tables of their own.
  EXPECT_EQ(row->program,
            std::filesystem::path(ORV_SCAN_TOOL).replace_filename("Scanwise").string());
  EXPECT_EQ(row->arguments, std::vector<std::string>{"--twain"});
  EXPECT_FALSE(row->command);  // an application, found running
}

// orv-scan --twain started on the simulated scanner's coordinate image,
// its standard output a pipe the test reads: the bridge is served once the
// program says so (or the program has ended).
class TwainTool {
 public:
  TwainTool() : fEnv("TMPDIR", tool.folder.PathOf("tmp")) {
    // The harness finds the program's socket in the same private folder.
    fEnv.Set("HOME", tool.folder.Path());
    tool.Script(ScanTool::Connected(
        {0x0401},
        "<key>apply-gamma</key><false/>"
        "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>"));
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    // The neutral road: the output gamma 1.0, no noise reduction, the fixed
    // sharpening at level 0 (the product's strengths are 0).
    fPid = tool.Start({"--twain", "--gamma", "1", "--noise-reduction", "0", "--sharpen", "0",
                       "--auto-exposure", "0", "--auto-color", "0", "--highlight", "0", "--shadow",
                       "0", "--midtone", "0", "--hue", "0,0"},
                      {}, pipeFds[1]);
    ::close(pipeFds[1]);
    fOut = pipeFds[0];
    char c = 0;
    while (said.find("serving the TWAIN bridge\n") == std::string::npos &&
           ::read(fOut, &c, 1) == 1) {
      said += c;
    }
  }
  // A program left serving by a test that stopped early is ended.
  ~TwainTool() {
    if (fPid > 0) {
      ::kill(fPid, SIGKILL);
      ::waitpid(fPid, nullptr, 0);
    }
    if (fOut >= 0) ::close(fOut);
  }

  bool Serving() const { return fPid > 0 && said.find("serving") != std::string::npos; }

  // Plays `steps`; every one must go through and meet its expectations.
  std::vector<Outcome> Play(std::vector<Step> steps) {
    orv::twainsim::Script script;
    script.steps = std::move(steps);
    std::vector<Outcome> outcomes = orv::twainsim::Play(script);
    EXPECT_EQ(outcomes.size(), script.steps.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      EXPECT_EQ(outcomes[i].sent, 0) << i;
      for (const std::string& failure : outcomes[i].failures) ADD_FAILURE() << i << ": " << failure;
    }
    return outcomes;
  }

  // Ends the session (the transfer ended, disabled); the program ends
  // with it, successfully. A session that did not end is no reason to wait:
  // the program is stopped.
  void End() {
    const std::vector<Outcome> ended =
        Play({Triplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, tw::Encode(TW_PENDINGXFERS{}),
                      TWRC_SUCCESS),
              Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, tw::Encode(TW_USERINTERFACE{}),
                      TWRC_SUCCESS)});
    if (ended.size() != 2 || !ended.back().failures.empty()) ::kill(fPid, SIGKILL);
    char c = 0;
    while (::read(fOut, &c, 1) == 1) said += c;
    int status = -1;
    ASSERT_EQ(::waitpid(fPid, &status, 0), fPid);
    fPid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << "\n"
        << said << orv_test::ReadFile(tool.folder.PathOf("err"));
    EXPECT_NE(said.find("orv-scan: the TWAIN session ended\n"), std::string::npos) << said;
  }

  ScanTool tool;
  std::string said;

 private:
  orv_test::EnvironmentScope fEnv;
  pid_t fPid = 0;
  int fOut = -1;
};

constexpr TW_UINT32 kDpi = 100;  // one of the scanner's own

// The session's start: the pixel type and resolution set, enabled without
// the interface, DAT_IMAGEINFO (the scan) answered.
std::vector<Step> Begin(TW_UINT16 pixelType, std::vector<Step> more = {}) {
  TW_USERINTERFACE ui{};
  std::vector<Step> steps = {
      Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET,
              FlatOneValue(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), TWRC_SUCCESS),
      Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET, FlatOneValue(ICAP_XRESOLUTION, TWTY_FIX32, kDpi),
              TWRC_SUCCESS),
  };
  steps.insert(steps.end(), more.begin(), more.end());
  steps.push_back(
      Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, tw::Encode(ui), TWRC_SUCCESS));
  steps.push_back(
      Triplet(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, tw::Encode(TW_IMAGEINFO{}), TWRC_SUCCESS));
  return steps;
}

// Checks `pixels` (rows of `rowBytes`, `channels` samples a pixel) against
// the simulator's code of the scan; grey is the engine's own mix of the
// colour the scanner gives.
void ExpectCoded(const TW_IMAGEINFO& info, const std::uint8_t* pixels, std::size_t rowBytes,
                 int channels) {
  int wrong = 0;
  for (std::int32_t r = 0; r < info.ImageLength; ++r) {
    for (std::int32_t x = 0; x < info.ImageWidth; ++x) {
      for (int k = 0; k < channels; ++k) {
        const std::uint8_t want =
            channels == 3
                ? Code(x, r, k)
                : std::uint8_t((30 * Code(x, r, 0) + 59 * Code(x, r, 1) + 11 * Code(x, r, 2)) /
                               100);
        const std::uint8_t got = pixels[std::size_t(r) * rowBytes + std::size_t(x) * channels + k];
        // Grey comes from the colour-matrix stage's gray row in 14-bit fixed
        // point, which truncates: one below the rounded luminance at most.
        const bool near = channels == 1 && (got == want || got + 1 == want);
        if (got != want && !near && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << r << " channel " << k << ": " << int(got)
                        << ", not " << int(want);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Memory transfers: one strip of the whole image, or strips of a number of
// rows; all strips' rows in order are the coded pixels.
TEST(ScanToolTwain, MemoryTransfersOnTheSimulatedScanner) {
  struct Row {
    const char* name;
    TW_UINT16 pixelType;
    int channels;
    bool padded;              // rows as the scan file holds them: padded to 4 bytes
    std::uint32_t stripRows;  // 0: a buffer of 16 MiB
  } const rows[] = {
      {"colour, one strip", TWPT_RGB, 3, false, 0},
      {"colour, strips of 100 rows", TWPT_RGB, 3, false, 100},
      {"grey, strips of 64 rows", TWPT_GRAY, 1, true, 64},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::set<std::string> segments = UserSegments();
    TwainTool twain;
    ASSERT_TRUE(twain.Serving()) << twain.said;
    const std::vector<Outcome> begun = twain.Play(Begin(row.pixelType));
    ASSERT_EQ(begun.size(), 4u);
    TW_IMAGEINFO info{};
    ASSERT_TRUE(tw::Decode(begun[3].answer.data(), begun[3].answer.size(), info));
    EXPECT_EQ(info.XResolution.Whole, TW_INT16(kDpi));
    EXPECT_EQ(info.PixelType, row.pixelType);
    EXPECT_EQ(info.SamplesPerPixel, row.channels);
    ASSERT_GE(info.ImageWidth, 400);
    const std::uint32_t samples = std::uint32_t(info.ImageWidth) * row.channels;
    const std::uint32_t rowBytes = row.padded ? (samples + 3) / 4 * 4 : samples;
    const std::uint32_t length = info.ImageLength;
    const std::uint32_t perStrip = row.stripRows == 0 ? length : row.stripRows;
    const std::uint32_t strips = (length + perStrip - 1) / perStrip;
    TW_IMAGEMEMXFER memory{};
    memory.Memory.Length = row.stripRows == 0 ? 16u << 20 : row.stripRows * rowBytes;
    std::vector<Step> transfers;
    for (std::uint32_t i = 0; i < strips; ++i) {
      transfers.push_back(Triplet(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(memory),
                                  i + 1 < strips ? TWRC_SUCCESS : TWRC_XFERDONE));
    }
    const std::vector<Outcome> sent = twain.Play(transfers);
    twain.End();

    ASSERT_EQ(sent.size(), strips);
    EXPECT_GT(strips, row.stripRows == 0 ? 0u : 2u);
    std::vector<std::uint8_t> image;
    for (std::uint32_t i = 0; i < strips; ++i) {
      TW_IMAGEMEMXFER strip{};
      ASSERT_TRUE(tw::Decode(sent[i].answer.data(), sent[i].answer.size(), strip)) << i;
      EXPECT_EQ(strip.BytesPerRow, rowBytes);
      EXPECT_EQ(strip.Columns, TW_UINT32(info.ImageWidth));
      EXPECT_EQ(strip.YOffset, i * perStrip) << i;
      EXPECT_EQ(strip.Rows, std::min(perStrip, length - i * perStrip)) << i;
      EXPECT_EQ(strip.BytesWritten, strip.BytesPerRow * strip.Rows);
      ASSERT_GE(sent[i].image.size(), std::size_t(strip.BytesWritten));
      image.insert(image.end(), sent[i].image.begin(), sent[i].image.begin() + strip.BytesWritten);
    }
    ASSERT_EQ(image.size(), std::size_t(rowBytes) * length);
    ExpectCoded(info, image.data(), rowBytes, row.channels);
    // No shared memory segment of the user came with the session.
    for (const std::string& id : UserSegments()) EXPECT_EQ(segments.count(id), 1u) << id;
  }
}

// A file transfer as TIFF: onto a file that exists (replaced) and into a
// missing one, named by its absolute path or in the scan folder.
TEST(ScanToolTwain, FileTransfersOnTheSimulatedScanner) {
  struct Row {
    const char* name;
    bool absolute;
    bool existing;
  } const rows[] = {
      {"absolute, missing", true, false},
      {"absolute, existing", true, true},
      {"in the scan folder, missing", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TwainTool twain;
    ASSERT_TRUE(twain.Serving()) << twain.said;
    const std::string name = row.absolute ? twain.tool.folder.PathOf("out.tif") : "out.tif";
    // The application's scan folder, in the user's documents.
    const std::string target =
        row.absolute ? name : twain.tool.folder.PathOf("Documents/ScannerOutput/out.tif");
    if (row.existing) ct::WriteFile(target, "an older file");
    TW_SETUPFILEXFER2 setup{};
    setup.Format = TWFF_TIFF;
    const std::vector<Outcome> begun = twain.Play(Begin(
        TWPT_RGB,
        {Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET,
                 FlatOneValue(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS),
         Triplet(DG_CONTROL, DAT_SETUPFILEXFER2, MSG_SET, tw::Encode(setup, name), TWRC_SUCCESS)}));
    ASSERT_EQ(begun.size(), 6u);
    TW_IMAGEINFO info{};
    ASSERT_TRUE(tw::Decode(begun[5].answer.data(), begun[5].answer.size(), info));
    twain.Play({Triplet(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, {}, TWRC_XFERDONE)});
    twain.End();

    const ct::Decoded got = ct::ReadTiff(target);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.width, std::uint32_t(info.ImageWidth));
    ASSERT_EQ(got.height, std::uint32_t(info.ImageLength));
    ASSERT_EQ(got.channels, 3u);
    ASSERT_EQ(got.bits, 8u);
    const std::vector<std::uint8_t> samples(got.samples.begin(), got.samples.end());
    ExpectCoded(info, samples.data(), std::size_t(3) * got.width, 3);
  }
}

}  // namespace
