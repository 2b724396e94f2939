// orv-scan --twain as a process on the simulated scanner, played by the
// data source's harness (tests/twain-sim): a session opened, one memory
// transfer whose rows are the simulator's coded pixels, closed; the
// program ends with the session and leaves no shared memory segment.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/launch/LaunchTable.h"
#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/twain-sim/TwainSim.h"
#include "tools/scan/tests/ScanToolRun.h"

namespace {

namespace tw = orv::twain;
using orv::twainsim::Step;
using scantool_test::ScanTool;

// The simulator's coordinate code (8 bits) of pixel (x, y) of the scan.
std::uint8_t Code(std::int64_t x, std::int64_t y, int channel) {
  if (channel == 0) return std::uint8_t(x % 256);
  if (channel == 1) return std::uint8_t(y % 256);
  return std::uint8_t(16 * (x / 256 % 16) + y / 256 % 16);
}

tw::Bytes OneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  TW_CAPABILITY c{cap, TWON_ONEVALUE, nullptr};
  tw::SetupOneValue(&c, type, value);
  tw::Bytes flat(tw::kMaxFlattenedCapability);
  flat.resize(tw::FlattenCapabilities(c, flat.data()));
  tw::FreeContainer(&c);
  return flat;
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

// The shared memory segments of this user (their ids), as ipcs lists them.
std::set<std::string> UserSegments() {
  std::set<std::string> ids;
  const passwd* user = ::getpwuid(::getuid());
  std::FILE* list = ::popen("ipcs -m", "r");
  if (list == nullptr || user == nullptr) return {"ipcs failed"};
  char line[512];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::istringstream fields(line);
    std::string key, id, owner;
    if (fields >> key >> id >> owner && owner == user->pw_name) ids.insert(id);
  }
  ::pclose(list);
  return ids;
}

TEST(ScanToolTwain, TheLaunchTableStartsTheApplicationForTheBridge) {
  orv_test::TempFolder folder("orv-scantool-table");
  orv_test::EnvironmentScope env("ORV_ROOT", ORV_SIM_ROOT);
  env.Unset("ORV_PREFS_ROOT").Set("XDG_CONFIG_HOME", folder.Path());
  const auto row = orv::launch::ApplicationForCreator(tw::kApplicationSignature);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->program, ORV_SCAN_TOOL);
  EXPECT_EQ(row->arguments, std::vector<std::string>{"--twain"});
  EXPECT_FALSE(row->command);  // an application, found running
}

TEST(ScanToolTwain, ASessionOnTheSimulatedScanner) {
  const std::set<std::string> segments = UserSegments();
  ScanTool tool;
  tool.Script(ScanTool::Connected(
      {0x0401},
      "<key>apply-gamma</key><false/>"
      "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>"));
  // The harness finds the program's socket in the same private folder.
  orv_test::EnvironmentScope env("TMPDIR", tool.folder.PathOf("tmp"));
  env.Set("HOME", tool.folder.Path());
  // Its standard output a pipe the test reads: the bridge is served once
  // the program says so (or the program has ended).
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t pid = tool.Start({"--twain"}, {}, pipeFds[1]);
  ::close(pipeFds[1]);
  ASSERT_GT(pid, 0);
  const int out = pipeFds[0];
  std::string said;
  char c = 0;
  while (said.find("serving the TWAIN bridge\n") == std::string::npos && ::read(out, &c, 1) == 1) {
    said += c;
  }

  constexpr TW_UINT32 kDpi = 100;  // one of the scanner's own
  TW_USERINTERFACE ui{};
  TW_IMAGEMEMXFER memory{};
  memory.Memory.Length = 16u << 20;
  orv::twainsim::Script script;
  script.steps = {
      Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET, OneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB),
              TWRC_SUCCESS),
      Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET, OneValue(ICAP_XRESOLUTION, TWTY_FIX32, kDpi),
              TWRC_SUCCESS),
      Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, tw::Encode(ui), TWRC_SUCCESS),
      Triplet(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, tw::Encode(TW_IMAGEINFO{}), TWRC_SUCCESS),
      Triplet(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(memory), TWRC_XFERDONE),
      Triplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, tw::Encode(TW_PENDINGXFERS{}),
              TWRC_SUCCESS),
      Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, tw::Encode(ui), TWRC_SUCCESS),
  };
  const std::vector<orv::twainsim::Outcome> outcomes = orv::twainsim::Play(script);

  // The program ends with the session.
  int status = -1;
  while (::read(out, &c, 1) == 1) said += c;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << status << "\n"
      << said << scantool_test::ReadText(tool.folder.PathOf("err"));
  EXPECT_NE(said.find("orv-scan: the TWAIN session ended\n"), std::string::npos) << said;

  ASSERT_EQ(outcomes.size(), script.steps.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].sent, 0) << i;
    for (const std::string& failure : outcomes[i].failures) ADD_FAILURE() << i << ": " << failure;
  }
  TW_IMAGEINFO info{};
  ASSERT_TRUE(tw::Decode(outcomes[3].answer.data(), outcomes[3].answer.size(), info));
  EXPECT_EQ(info.XResolution.Whole, TW_INT16(kDpi));
  TW_IMAGEMEMXFER strip{};
  ASSERT_TRUE(tw::Decode(outcomes[4].answer.data(), outcomes[4].answer.size(), strip));
  EXPECT_EQ(strip.YOffset, 0u);
  EXPECT_EQ(strip.Rows, TW_UINT32(info.ImageLength));
  const tw::Bytes& image = outcomes[4].image;
  EXPECT_EQ(strip.BytesWritten, strip.BytesPerRow * strip.Rows);
  ASSERT_GE(image.size(), std::size_t(strip.BytesWritten));
  ASSERT_GE(info.ImageWidth, 400);
  int wrong = 0;
  for (std::int32_t r = 0; r < info.ImageLength; ++r) {
    for (std::int32_t x = 0; x < info.ImageWidth; ++x) {
      for (int k = 0; k < 3; ++k) {
        const std::uint8_t got = image[std::size_t(r) * strip.BytesPerRow + std::size_t(x) * 3 + k];
        if (got != Code(x, r, k) && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << r << " channel " << k << ": " << int(got);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // No shared memory segment of the user came with the session.
  for (const std::string& id : UserSegments()) EXPECT_EQ(segments.count(id), 1u) << id;
}

}  // namespace
