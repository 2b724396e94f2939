// orv-twainhost through the real bundle and the real application: the
// source starts the simulator's launch table's 'ovSc', orv-scan --twain on
// the simulated scanner, and each mechanism brings the scan back. No
// System V segment comes or goes with a session. orv-scan --twain, in the
// user's place, posts MSG_XFERREADY once the source is enabled and
// MSG_CLOSEDSREQ once the last image is taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/launch/Processes.h"
#include "tests/support/SharedMemorySegments.h"
#include "tests/twain-host/SimulatedScanwise.h"

extern char** environ;

namespace {

using orv_test::UserSegments;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The simulator's coordinate code (8 bits) of bed pixel (x, y).
int Code(long x, long y, int channel) {
  if (channel == 0) return int(x % 256);
  if (channel == 1) return int(y % 256);
  return int(16 * (x / 256 % 16) + y / 256 % 16);
}

// Grey of the simulator's colour at a bed point as the pipeline makes it
// (tests/scan-e2e): the luminance (0.3, 0.59, 0.11) of the 16-bit
// samples, rounded, its high byte.
std::uint8_t Grey(long x, long y) {
  const float r = float(Code(x, y, 0) << 8), g = float(Code(x, y, 1) << 8),
              b = float(Code(x, y, 2) << 8);
  const double sum = double(0.3f * r) + double(0.59f * g) + double(0.11f * b) + 0.5;
  return std::uint8_t(std::uint16_t(sum) >> 8);
}

class TwainHostEndToEnd : public ::testing::Test {
 protected:
  TwainHostEndToEnd() {
    fSegments = UserSegments();
    // A session that goes wrong ends within the wait.
    fEnv.Set("ORV_TWAINHOST_WAIT_MS", "30000");
  }
  ~TwainHostEndToEnd() override {
    // An application a failed session left running.
    for (pid_t pid : orv::launch::ProcessesRunning(ORV_SCAN_TOOL)) ::kill(pid, SIGKILL);
    // Nothing of the session's is left.
    for (const std::string& id : UserSegments()) EXPECT_EQ(1u, fSegments.count(id)) << id;
  }

  // Runs orv-twainhost with `arguments`; while it waits for the transfer,
  // the segments are those there were before. Its exit status.
  int Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {ORV_TWAINHOST, "--source", ORV_TWAIN_SOURCE_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, fScanwise.PathOf("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    fOutput.clear();
    // The output until the program ends (orv-scan, which the source
    // started, holds the pipe open as long as it runs).
    const int ended = spawned == 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    bool during = false;
    for (bool done = ended < 0; !done;) {
      pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {ended, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) break;
      char chunk[4096];
      const ssize_t n =
          (fds[0].revents & (POLLIN | POLLHUP)) != 0 ? ::read(pipeFds[0], chunk, sizeof chunk) : 0;
      if (n > 0) fOutput.append(chunk, std::size_t(n));
      if (!during && fOutput.find(": MSG_XFERREADY\n") != std::string::npos) {
        during = true;
        EXPECT_EQ(fSegments, UserSegments());
      }
      // Once it has ended, what it wrote is all there.
      done = n <= 0 && (fds[1].revents & POLLIN) != 0;
    }
    if (ended >= 0) ::close(ended);
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    EXPECT_TRUE(during) << fOutput;
    return WEXITSTATUS(status);
  }

  // The session ended as it should: the source asked to be closed. The
  // lines orv-twainhost wrote, without those of orv-scan, which writes to
  // the same pipe whenever it likes (its session's end may come between
  // the close request and the host's answer to it).
  void ExpectClosing() {
    std::string host;
    std::istringstream lines(fOutput);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("orv-scan: ", 0) != 0) host += line + "\n";
    EXPECT_NE(std::string::npos,
              host.find("  pending 0\nDSM_Entry DG_CONTROL DAT_CALLBACK "
                        "MSG_INVOKE_CALLBACK: MSG_CLOSEDSREQ\nDG_CONTROL DAT_USERINTERFACE "
                        "MSG_DISABLEDS: TWRC_SUCCESS\nDG_CONTROL DAT_IDENTITY MSG_CLOSEDS: "
                        "TWRC_SUCCESS\n"))
        << fOutput;
  }

  orv_test::SimulatedScanwise fScanwise{ORV_SIM_ROOT};
  orv_test::EnvironmentScope fEnv;
  std::set<std::string> fSegments;
  std::string fOutput;
};

TEST_F(TwainHostEndToEnd, GreyMemoryStripsAreTheSimulatorsPixels) {
  const std::string image = fScanwise.PathOf("image.raw");
  ASSERT_EQ(0, Run({"--mech", "memory", "--out", image})) << fOutput;
  ExpectClosing();
  int width = 0, length = 0, bits = 0, dpi = 0;
  const auto at = fOutput.find("  image ");
  ASSERT_NE(std::string::npos, at) << fOutput;
  ASSERT_EQ(4, std::sscanf(fOutput.c_str() + at, "  image %d x %d, %d bits per pixel, %d dpi",
                           &width, &length, &bits, &dpi));
  EXPECT_EQ(8, bits);
  EXPECT_EQ(100, dpi);
  // Strips of 64 rows of 4-byte aligned rows, the last of what is left.
  const int rowBytes = (width + 3) / 4 * 4;
  for (int from = 0; from < length; from += 64) {
    const int rows = std::min(64, length - from);
    const std::string line = "  strip rows " + std::to_string(rows) + " from " +
                             std::to_string(from) + ", " + std::to_string(rows * rowBytes) +
                             " bytes of " + std::to_string(rowBytes) + " a row\n";
    EXPECT_NE(std::string::npos, fOutput.find(line)) << line << fOutput;
  }
  const std::string bytes = ReadFile(image);
  ASSERT_EQ(std::size_t(rowBytes) * std::size_t(length), bytes.size());
  int wrong = 0;
  for (int y = 0; y < length; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto got = std::uint8_t(bytes[std::size_t(y) * std::size_t(rowBytes) + std::size_t(x)]);
      if (got != Grey(x, y) && wrong++ < 5) ADD_FAILURE() << x << "," << y << ": " << int(got);
    }
  }
  EXPECT_EQ(0, wrong);
}

// The picture's bytes, as many as the reply named, a picture.
TEST_F(TwainHostEndToEnd, NativeIsAPictureOfTheRepliedSize) {
  const std::string picture = fScanwise.PathOf("image.pict");
  ASSERT_EQ(0, Run({"--mech", "native", "--out", picture})) << fOutput;
  ExpectClosing();
  EXPECT_NE(std::string::npos,
            fOutput.find("DG_IMAGE DAT_IMAGENATIVEXFER MSG_GET: TWRC_XFERDONE\n"))
      << fOutput;
  std::size_t size = 0;
  const auto at = fOutput.find("  picture of ");
  ASSERT_NE(std::string::npos, at) << fOutput;
  ASSERT_EQ(1, std::sscanf(fOutput.c_str() + at, "  picture of %zu bytes", &size));
  const std::string bytes = ReadFile(picture);
  EXPECT_EQ(size, bytes.size());
  // A version-2 picture: its size and frame, then the version opcode.
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(0, bytes.compare(10, 4, std::string("\x00\x11\x02\xff", 4)));
}

TEST_F(TwainHostEndToEnd, FileTransferWritesATiff) {
  const std::string file = fScanwise.PathOf("image.tif");
  ASSERT_EQ(0, Run({"--mech", "file", "--out", file})) << fOutput;
  ExpectClosing();
  EXPECT_NE(std::string::npos, fOutput.find("DG_IMAGE DAT_IMAGEFILEXFER MSG_GET: TWRC_XFERDONE\n"))
      << fOutput;
  const std::string bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_TRUE(bytes.compare(0, 4, std::string("II*\0", 4)) == 0 ||
              bytes.compare(0, 4, std::string("MM\0*", 4)) == 0);
}

}  // namespace
