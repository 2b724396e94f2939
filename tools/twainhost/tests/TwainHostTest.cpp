// orv-twainhost: its options, and sessions of each mechanism as a process
// loading the real bundle, against the fake scanning application of
// tests/twain-host started as the launch table's 'ovSc'.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/launch/Processes.h"
#include "platform/twain/TwainCapability.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TwainOneValue.h"
#include "tests/twain-host/LaunchTablePlist.h"
#include "tests/twain-host/PeerScript.h"
#include "tools/twainhost/TwainHost.h"

// Run passes this array to posix_spawn as the child's environment, so values set through
// fEnvironment reach the host only if they are set before Run is called.
extern char** environ;

namespace {

namespace tw = orv::twain;
using orv::twainhost::HostOptions;
using orv_test::FlatOneValue;
using orv_test::PeerStep;

TEST(TwainHostOptions, Table) {
  // The mechanism and out columns count only in rows whose error is empty. The name of 256 letters
  // is one byte over the limit of 255 and so tests the boundary itself.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
    TW_UINT16 mechanism;
    std::string out;
  } rows[] = {
      {{"--source", "ds"}, "", TWSX_NATIVE, ""},
      {{"--source", "ds", "--mech", "memory", "--out", "a.raw"}, "", TWSX_MEMORY, "a.raw"},
      {{"--mech", "file", "--out", "a.tif", "--source", "ds"}, "", TWSX_FILE, "a.tif"},
      {{"--mech", "native", "--source", "ds"}, "", TWSX_NATIVE, ""},
      {{}, "--source PATH is needed", TWSX_NATIVE, ""},
      {{"--source"}, "--source needs a value", TWSX_NATIVE, ""},
      {{"--source", "ds", "--mech", "buffer"}, "--mech is native, memory or file", TWSX_NATIVE, ""},
      {{"--source", "ds", "--mech", "file"}, "--mech file needs --out FILE", TWSX_FILE, ""},
      {{"--source", "ds", "--out", std::string(256, 'a')},
       "--out: a name of at most 255 bytes",
       TWSX_NATIVE,
       std::string(256, 'a')},
      {{"--source", "ds", "-v"}, "unknown option -v", TWSX_NATIVE, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    HostOptions options;
    EXPECT_EQ(row.error, orv::twainhost::ParseHostOptions(row.arguments, options));
    // After an expected error only the message is compared; what the parser left in options is not
    // checked.
    if (!row.error.empty()) continue;
    EXPECT_EQ("ds", options.source);
    EXPECT_EQ(row.mechanism, options.mechanism);
    EXPECT_EQ(row.out, options.out);
  }
}

// The image of the fake application's transfers: 12 bytes a row, 130 rows.
constexpr TW_INT32 kWidth = 12;
// 130 is not a multiple of 64, so the memory transfer needs strips of 64, 64 and 2 rows and the
// short last strip is covered too.
constexpr TW_INT32 kRows = 130;

class TwainHostSession : public ::testing::Test {
 protected:
  TwainHostSession() {
    // The long waits keep a slow machine from failing a session. A test that needs a wait to run
    // out sets a shorter one itself before Run.
    fEnvironment.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("TMPDIR", fFolder.Path())
        .Set("ORV_TWAINHOST_WAIT_MS", "20000")
        .Set("ORV_TWAIN_PEER_WAIT_MS", "20000");
    std::filesystem::create_directories(fFolder.PathOf("programs"));
    fProgram = fFolder.PathOf("programs/scanwise");
    // The copy has a path of its own inside this fixture's folder, so the destructor can find the
    // processes to kill by that path without touching those of another test.
    std::filesystem::copy_file(ORV_TWAIN_FAKE_PEER, fProgram);
    // The i / 13 term keeps the pattern from repeating every 256 bytes. A strip is 768 bytes,
    // three times 256, so with i * 7 alone the strips would start alike and swapped ones would
    // pass. With it, byte 0 is 0 and byte 768 is 59.
    for (int i = 0; i < kWidth * kRows; ++i) fImage.push_back(std::uint8_t(i * 7 + i / 13));
  }
  // The fake application is started through the launch table, so the waitpid in Run, which covers
  // the host alone, does not end it. The killing happens here because the body runs before fFolder
  // and the other members are destroyed.
  ~TwainHostSession() override {
    for (pid_t pid : orv::launch::ProcessesRunning(fProgram)) ::kill(pid, SIGKILL);
  }

  // The answers up to the transfer: four capabilities, the enabling (then
  // MSG_XFERREADY, when `ready`) and the image's information.
  std::vector<PeerStep> Opening(TW_UINT16 mechanism, bool ready = true) {
    // The size and resolution must agree with the strips built from kWidth and kRows and with the
    // line the memory test looks for, "image 12 x 130, 8 bits per pixel, 100 dpi".
    TW_IMAGEINFO info{};
    info.XResolution.Whole = 100;
    info.YResolution.Whole = 100;
    info.ImageWidth = kWidth;
    info.ImageLength = kRows;
    info.SamplesPerPixel = 1;
    info.BitsPerSample[0] = 8;
    info.BitsPerPixel = 8;
    info.PixelType = TWPT_GRAY;
    const auto cap = [](TW_UINT16 c, TW_UINT16 type, TW_UINT32 v) {
      const tw::Bytes flat = FlatOneValue(c, type, v);
      return orv_test::Answer(TWRC_SUCCESS, long(flat.size()), flat);
    };
    PeerStep enable = orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_USERINTERFACE{}));
    // The event travels with the answer to the enabling. Without it the host gets no callback and
    // waits until ORV_TWAINHOST_WAIT_MS has passed.
    if (ready) enable.port = tw::kPortTransferReady;
    // The order is that of the session's requests. The image information has to stay last, since
    // NoTransferWithoutTransferReady removes it with pop_back.
    return {cap(ICAP_XFERMECH, TWTY_UINT16, mechanism),
            cap(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY),
            cap(ICAP_XRESOLUTION, TWTY_FIX32, 100),
            cap(ICAP_YRESOLUTION, TWTY_FIX32, 100),
            enable,
            orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(info))};
  }
  // The answers after the transfer: the end, then MSG_CLOSEDSREQ, and the
  // disabling.
  static std::vector<PeerStep> Closing() {
    // A count of 0 says that no further image waits, so the session goes on to the disabling
    // without a reset. The close request rides on this same answer.
    PeerStep end = orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_PENDINGXFERS{0, {0}}));
    end.port = tw::kPortCloseRequest;
    return {end, orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_USERINTERFACE{}))};
  }

  // Runs orv-twainhost with `arguments` against `steps`; its exit status.
  int Run(const std::vector<PeerStep>& steps, const std::vector<std::string>& arguments) {
    // The script is written first because the launch table hands its path, and that of the log, to
    // the fake application as arguments.
    const std::string script = fFolder.Write("script.plist", orv_test::PeerScript(steps));
    fFolder.Write("prefs/User/com.orv.launchservices.plist",
                  orv_test::LaunchTablePlist(fProgram, {script, fFolder.PathOf("peer.log")}));
    std::vector<std::string> all = {ORV_TWAINHOST, "--source", ORV_TWAIN_SOURCE_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not grow or change from here until the
    // spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to the file; standard error stays that of the test. O_TRUNC drops
    // the output of an earlier Run in the same folder.
    posix_spawn_file_actions_addopen(&actions, 1, fFolder.PathOf("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number and not -1 with errno. Run's own -1 cannot be mistaken
    // for an exit status, which lies in 0 to 255.
    if (spawned != 0) return -1;
    int status = 0;
    // A host ended by a signal also gives -1, and fOutput then keeps its former value. The output
    // is read only after the wait, when the host has finished writing.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    fOutput = orv_test::ReadFile(fFolder.PathOf("out"));
    return WEXITSTATUS(status);
  }

  orv_test::TempFolder fFolder{"orv-twainhost"};
  // Declared after fFolder, so it is destroyed first and the variables no longer name the folder
  // when that goes.
  orv_test::EnvironmentScope fEnvironment;
  std::string fProgram;
  tw::Bytes fImage;
  std::string fOutput;
};

std::string Text(const tw::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(TwainHostSession, MemoryTransferInStripsOf64Rows) {
  std::vector<PeerStep> steps = Opening(TWSX_MEMORY);
  // Three rounds: from 0 and from 64 with 64 rows and 768 bytes, then from 128 with min(64, 130 -
  // 128) = 2 rows and 24 bytes.
  for (TW_UINT32 from = 0; from < TW_UINT32(kRows); from += 64) {
    TW_IMAGEMEMXFER strip{};
    strip.BytesPerRow = kWidth;
    strip.Columns = kWidth;
    strip.Rows = std::min<TW_UINT32>(64, kRows - from);
    strip.YOffset = from;
    strip.BytesWritten = strip.Rows * kWidth;
    strip.Memory.Length = strip.BytesWritten;
    const auto begin = fImage.begin() + std::ptrdiff_t(from * kWidth);
    // Only the strip that reaches row 130 answers TWRC_XFERDONE, here 128 + 2; the earlier ones
    // answer TWRC_SUCCESS, which keeps the host asking for more.
    const bool last = from + strip.Rows == TW_UINT32(kRows);
    steps.push_back(orv_test::Answer(last ? TWRC_XFERDONE : TWRC_SUCCESS, long(strip.BytesWritten),
                                     tw::Encode(strip),
                                     tw::Bytes(begin, begin + std::ptrdiff_t(strip.BytesWritten))));
  }
  for (const PeerStep& step : Closing()) steps.push_back(step);
  const std::string image = fFolder.PathOf("image.raw");
  ASSERT_EQ(0, Run(steps, {"--mech", "memory", "--out", image})) << fOutput;
  EXPECT_EQ(Text(fImage), orv_test::ReadFile(image));
  // The entries are searched for one by one, so their order in the output is not checked. Only the
  // last entry, a single string of several lines, also fixes the sequence from the pending count
  // to the closing.
  for (const char* line : {"DG_CONTROL DAT_IDENTITY MSG_OPENDS: TWRC_SUCCESS\n",
                           "DSM_Entry DG_CONTROL DAT_CALLBACK MSG_INVOKE_CALLBACK: MSG_XFERREADY\n",
                           "  image 12 x 130, 8 bits per pixel, 100 dpi\n",
                           "  strip rows 64 from 0, 768 bytes of 12 a row\n",
                           "  strip rows 64 from 64, 768 bytes of 12 a row\n",
                           "DG_IMAGE DAT_IMAGEMEMXFER MSG_GET: TWRC_XFERDONE\n",
                           "  strip rows 2 from 128, 24 bytes of 12 a row\n",
                           "  pending 0\n"
                           "DSM_Entry DG_CONTROL DAT_CALLBACK MSG_INVOKE_CALLBACK: MSG_CLOSEDSREQ\n"
                           "DG_CONTROL DAT_USERINTERFACE MSG_DISABLEDS: TWRC_SUCCESS\n"
                           "DG_CONTROL DAT_IDENTITY MSG_CLOSEDS: TWRC_SUCCESS\n"}) {
    EXPECT_NE(std::string::npos, fOutput.find(line)) << line << fOutput;
  }
}

TEST_F(TwainHostSession, NativeTransfer) {
  std::vector<PeerStep> steps = Opening(TWSX_NATIVE);
  steps.push_back(orv_test::Answer(TWRC_XFERDONE, long(fImage.size()), {}, fImage));
  for (const PeerStep& step : Closing()) steps.push_back(step);
  const std::string picture = fFolder.PathOf("image.pict");
  // No --mech is given, so this session also relies on native being the default. The expected 1560
  // bytes are 12 x 130.
  ASSERT_EQ(0, Run(steps, {"--out", picture})) << fOutput;
  EXPECT_EQ(Text(fImage), orv_test::ReadFile(picture));
  EXPECT_NE(std::string::npos, fOutput.find("  picture of 1560 bytes\n")) << fOutput;
}

// The source writes the file, named as the host set it up.
TEST_F(TwainHostSession, FileTransfer) {
  const std::string file = fFolder.PathOf("image.tif");
  TW_SETUPFILEXFER setup{};
  // FileName is a Pascal string: its first byte holds the length and the characters follow from
  // index 1, without a terminator.
  setup.FileName[0] = char(file.size());
  file.copy(setup.FileName + 1, file.size());
  std::vector<PeerStep> steps = Opening(TWSX_FILE);
  steps.push_back(orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(setup)));
  // Done, as Scanwise answers it.
  steps.push_back(orv_test::Answer(TWRC_SUCCESS, 0, {}));
  for (const PeerStep& step : Closing()) steps.push_back(step);
  ASSERT_EQ(0, Run(steps, {"--mech", "file", "--out", file})) << fOutput;
  // The two lines are one string, so the transfer must follow directly on the setup. The test
  // looks at the calls and the log, not at the contents of the file.
  EXPECT_NE(std::string::npos, fOutput.find("DG_CONTROL DAT_SETUPFILEXFER MSG_SET: TWRC_SUCCESS\n"
                                            "DG_IMAGE DAT_IMAGEFILEXFER MSG_GET: TWRC_SUCCESS\n"))
      << fOutput;
  // The name and format the source forwarded.
  const std::string log = orv_test::ReadFile(fFolder.PathOf("peer.log"));
  EXPECT_NE(std::string::npos, log.find("1 7 6 1000 260\n")) << log << fOutput;
}

// A second image pending is dropped: one image a session.
TEST_F(TwainHostSession, AnotherPendingImageIsReset) {
  std::vector<PeerStep> steps = Opening(TWSX_NATIVE);
  steps.push_back(orv_test::Answer(TWRC_XFERDONE, long(fImage.size()), {}, fImage));
  // Closing is not used here: the count is 1, so one more answer, to the reset, has to stand
  // before the disabling, and no close request is sent.
  steps.push_back(orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_PENDINGXFERS{1, {0}})));
  steps.push_back(orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_PENDINGXFERS{0, {0}})));
  steps.push_back(orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_USERINTERFACE{})));
  ASSERT_EQ(0, Run(steps, {})) << fOutput;
  EXPECT_NE(std::string::npos,
            fOutput.find("  pending 1\nDG_CONTROL DAT_PENDINGXFERS MSG_RESET: TWRC_SUCCESS\n"
                         "DG_CONTROL DAT_USERINTERFACE MSG_DISABLEDS: TWRC_SUCCESS\n"))
      << fOutput;
}

// Without MSG_XFERREADY nothing is transferred: the host disables and
// closes the source once the wait is over, and fails.
TEST_F(TwainHostSession, NoTransferWithoutTransferReady) {
  // Replaces the 20000 of the constructor, so that the wait for a callback that never comes ends
  // after 300 milliseconds.
  fEnvironment.Set("ORV_TWAINHOST_WAIT_MS", "300");
  std::vector<PeerStep> steps = Opening(TWSX_MEMORY, false);
  steps.pop_back();  // no image information is asked
  PeerStep disable = orv_test::Answer(TWRC_SUCCESS, 1000, tw::Encode(TW_USERINTERFACE{}));
  steps.push_back(disable);
  // The status must be exactly 1, the host's own failure; a crash or a failed spawn would give -1.
  EXPECT_EQ(1, Run(steps, {"--mech", "memory"}));
  EXPECT_NE(std::string::npos,
            fOutput.find("DG_CONTROL DAT_USERINTERFACE MSG_ENABLEDS: TWRC_SUCCESS\n"
                         "DSM_Entry: no callback\n"
                         "DG_CONTROL DAT_USERINTERFACE MSG_DISABLEDS: TWRC_SUCCESS\n"))
      << fOutput;
  // The prefix covers DAT_IMAGEINFO as well as the transfers by memory and by file, so none of
  // these may appear in the output.
  EXPECT_EQ(std::string::npos, fOutput.find("DAT_IMAGE")) << fOutput;
  EXPECT_NE(std::string::npos, fOutput.find("DG_CONTROL DAT_IDENTITY MSG_CLOSEDS: TWRC_SUCCESS\n"));
}

}  // namespace
