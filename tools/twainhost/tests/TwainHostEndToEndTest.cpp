// orv-twainhost through the real bundle and the real application: the
// source starts the simulator's launch table's 'ovSc', orv-scan --twain on
// the simulated scanner, and each mechanism brings the scan back. No
// System V segment comes or goes with a session. orv-scan --twain, in the
// user's place, posts MSG_XFERREADY once the source is enabled and
// MSG_CLOSEDSREQ once the last image is taken; it ends with the session,
// or when the host goes away inside it, and leaves nothing of it behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/launch/Processes.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SharedMemorySegments.h"
#include "tests/twain-host/SimulatedScanwise.h"

extern char** environ;

namespace {

using orv_test::UserSegments;

// The simulator's coordinate code (8 bits) of bed pixel (x, y).
int Code(long x, long y, int channel) {
  if (channel == 0) return int(x % 256);
  if (channel == 1) return int(y % 256);
  return int(16 * (x / 256 % 16) + y / 256 % 16);
}

// Grey of the simulator's colour at a bed point as the pipeline makes it
// (tests/scan-e2e): the luminance (0.3, 0.59, 0.11) of the 16-bit
// samples, rounded, less `below` (16 bits), then through the sRGB curve
// (linear up to 0.00304 with slope 12.92, then the 1/2.4 power), its high
// byte.
int EncodedGrey(long x, long y, int below = 0) {
  const float r = float(Code(x, y, 0) << 8), g = float(Code(x, y, 1) << 8),
              b = float(Code(x, y, 2) << 8);
  const int grey = std::uint16_t(double(0.3f * r) + double(0.59f * g) + double(0.11f * b) + 0.5);
  const double linear = std::max(0, grey - below) / 65535.0;
  const double encoded =
      linear <= 0.00304 ? linear * 12.92 : std::min(1.0, 1.055 * std::pow(linear, 1 / 2.4) - 0.055);
  return int(std::uint16_t(encoded * 65535 + 0.5) >> 8);
}

// A signal for orv-twainhost once its output holds `after` (none: 0).
struct Signal {
  int number = 0;
  std::string after;
};

class TwainHostEndToEnd : public ::testing::Test {
 protected:
  TwainHostEndToEnd() {
    fSegments = UserSegments();
    // A session that goes wrong ends within the wait.
    fEnv.Set("ORV_TWAINHOST_WAIT_MS", "30000");
    NeutralLaunchTable();
  }
  // The user's launch table names orv-scan --twain as 'ovSc' (the
  // installation's names Scanwise), on the neutral road: noise reduction
  // off and the fixed sharpening at level 0 (the product's strengths are
  // 0), so that finals carry the simulator's pixels.
  void NeutralLaunchTable() {
    fScanwise.NameApplication(
        ORV_SCAN_TOOL, {"--twain", "--noise-reduction", "0", "--sharpen", "0", "--auto-exposure",
                        "0", "--auto-color", "0", "--highlight", "0", "--shadow", "0", "--midtone",
                        "0", "--hue", "0,0"});
  }
  ~TwainHostEndToEnd() override {
    // An application a failed session left running.
    for (pid_t pid : orv::launch::ProcessesRunning(ORV_SCAN_TOOL)) ::kill(pid, SIGKILL);
    // Nothing of the session's is left.
    for (const std::string& id : UserSegments()) EXPECT_EQ(1u, fSegments.count(id)) << id;
  }

  // Runs orv-twainhost with `arguments` until it and the orv-scan its
  // source started have both ended (orv-scan writes to the host's output,
  // whose pipe closes once the last of them has gone); while it waits for
  // the transfer, the segments are those there were before. With a
  // signal, the host gets it once its output holds `after`. The host's
  // exit status, or minus the signal that ended it.
  int Run(const std::vector<std::string>& arguments, const Signal& signal = Signal()) {
    std::vector<std::string> all = {ORV_TWAINHOST, "--source", ORV_TWAIN_SOURCE_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1000;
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
    if (spawned != 0) {
      ::close(pipeFds[0]);
      return -1000;
    }
    const int host = int(::syscall(SYS_pidfd_open, pid, 0));
    bool during = false, signalled = false, reaped = false;
    int status = 0;
    // A program that never ends fails the case rather than the whole run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            limit - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) {
        ADD_FAILURE() << "orv-twainhost or orv-scan still runs\n" << fOutput;
        break;
      }
      pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {reaped ? -1 : host, POLLIN, 0}};
      if (::poll(fds, 2, int(left)) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if ((fds[1].revents & POLLIN) != 0) reaped = ::waitpid(pid, &status, 0) == pid;
      if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
        char chunk[4096];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) break;  // every writer has gone
        fOutput.append(chunk, std::size_t(n));
      }
      if (!during && fOutput.find(": MSG_XFERREADY\n") != std::string::npos) {
        during = true;
        EXPECT_EQ(fSegments, UserSegments());
      }
      if (signal.number != 0 && !signalled && fOutput.find(signal.after) != std::string::npos) {
        signalled = ::kill(pid, signal.number) == 0;
      }
    }
    if (!reaped) {
      // Its output closed, it is ending; or past the limit, it is ended.
      if (std::chrono::steady_clock::now() >= limit) ::kill(pid, SIGKILL);
      reaped = ::waitpid(pid, &status, 0) == pid;
    }
    if (host >= 0) ::close(host);
    ::close(pipeFds[0]);
    EXPECT_TRUE(during) << fOutput;
    if (signal.number != 0) {
      EXPECT_TRUE(signalled) << fOutput;
    }
    if (!reaped) return -1000;
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }

  // Nothing of the session's is left once orv-scan has ended: neither the
  // scan nor the image file in the private folder, nothing in the scan
  // folder but what the transfer was asked to write.
  void ExpectNothingLeft() {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(fScanwise.Temporary(), error)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name != "RawFile.raw" && name != ".TwainImage") << entry.path();
    }
    const std::string scans = fScanwise.PathOf("Documents/ScannerOutput");
    for (const auto& entry : std::filesystem::directory_iterator(scans, error)) {
      ADD_FAILURE() << entry.path();
    }
  }

  // What orv-scan wrote on its standard error (the host's).
  std::string Errors() const { return orv_test::ReadFile(fScanwise.PathOf("err")); }

  // The lines orv-twainhost wrote, without those of orv-scan, which writes
  // to the same pipe whenever it likes (its session's end may come between
  // the close request and the host's answer to it).
  std::string HostLines() const {
    std::string host;
    std::istringstream lines(fOutput);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("orv-scan: ", 0) != 0) host += line + "\n";
    return host;
  }

  // The session ended as it should: the source asked to be closed, and
  // orv-scan ended with the session.
  void ExpectClosing() {
    EXPECT_NE(std::string::npos,
              HostLines().find("  pending 0\nDSM_Entry DG_CONTROL DAT_CALLBACK "
                               "MSG_INVOKE_CALLBACK: MSG_CLOSEDSREQ\nDG_CONTROL DAT_USERINTERFACE "
                               "MSG_DISABLEDS: TWRC_SUCCESS\nDG_CONTROL DAT_IDENTITY MSG_CLOSEDS: "
                               "TWRC_SUCCESS\n"))
        << fOutput;
    EXPECT_NE(std::string::npos, fOutput.find("orv-scan: the TWAIN session ended\n")) << fOutput;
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
  ExpectNothingLeft();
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
  const std::string bytes = orv_test::ReadFile(image);
  ASSERT_EQ(std::size_t(rowBytes) * std::size_t(length), bytes.size());
  int wrong = 0;
  for (int y = 0; y < length; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto got = std::uint8_t(bytes[std::size_t(y) * std::size_t(rowBytes) + std::size_t(x)]);
      // The bridge's program runs on the default tone road: the output
      // curve is sRGB, sampled as a table, after the colour-matrix stage's
      // 14-bit gray row: within one. The scanner sends 8 bits under that
      // curve, its start straightened to a slope of 4, which the
      // decompression stage takes back to the least linear value of each
      // code: up to a code's step below, 64 in 16 bits in the darks (where
      // the output curve rises up to 12.92 times as fast), some 100 above.
      const int want = EncodedGrey(x, y);
      const int least = EncodedGrey(x, y, 128);
      if ((int(got) > want + 1 || int(got) < least - 1) && wrong++ < 5) {
        ADD_FAILURE() << x << "," << y << ": " << int(got) << ", not " << want;
      }
    }
  }
  EXPECT_EQ(0, wrong);
}

// The picture's bytes, as many as the reply named, a picture.
TEST_F(TwainHostEndToEnd, NativeIsAPictureOfTheRepliedSize) {
  const std::string picture = fScanwise.PathOf("image.pict");
  ASSERT_EQ(0, Run({"--mech", "native", "--out", picture})) << fOutput;
  ExpectClosing();
  ExpectNothingLeft();
  EXPECT_NE(std::string::npos,
            fOutput.find("DG_IMAGE DAT_IMAGENATIVEXFER MSG_GET: TWRC_XFERDONE\n"))
      << fOutput;
  std::size_t size = 0;
  const auto at = fOutput.find("  picture of ");
  ASSERT_NE(std::string::npos, at) << fOutput;
  ASSERT_EQ(1, std::sscanf(fOutput.c_str() + at, "  picture of %zu bytes", &size));
  const std::string bytes = orv_test::ReadFile(picture);
  EXPECT_EQ(size, bytes.size());
  // A version-2 picture: its size and frame, then the version opcode.
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(0, bytes.compare(10, 4, std::string("\x00\x11\x02\xff", 4)));
}

TEST_F(TwainHostEndToEnd, FileTransferWritesATiff) {
  const std::string file = fScanwise.PathOf("image.tif");
  ASSERT_EQ(0, Run({"--mech", "file", "--out", file})) << fOutput;
  ExpectClosing();
  ExpectNothingLeft();
  EXPECT_NE(std::string::npos, fOutput.find("DG_IMAGE DAT_IMAGEFILEXFER MSG_GET: TWRC_XFERDONE\n"))
      << fOutput;
  const std::string bytes = orv_test::ReadFile(file);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_TRUE(bytes.compare(0, 4, std::string("II*\0", 4)) == 0 ||
              bytes.compare(0, 4, std::string("MM\0*", 4)) == 0);
}

// However the TWAIN application ends, orv-scan ends with its session and
// nothing of the session stays. The host writes the image into a FIFO
// that nobody reads, so it stops inside the transfer and never gets to
// end it; it is ended there by a signal.
TEST_F(TwainHostEndToEnd, AnApplicationEndedInsideATransferEndsTheSession) {
  const struct {
    const char* name;
    int signal;
    const char* mechanism;
    const char* after;  // the host's output before the signal
  } rows[] = {
      {"SIGKILL, memory", SIGKILL, "memory", "  strip rows 64 from 0,"},
      {"SIGTERM, memory", SIGTERM, "memory", "  strip rows 64 from 0,"},
      {"SIGKILL, native", SIGKILL, "native", "DAT_IMAGENATIVEXFER MSG_GET: TWRC_XFERDONE\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string fifo = fScanwise.PathOf("image.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(-row.signal, Run({"--mech", row.mechanism, "--out", fifo}, {row.signal, row.after}))
        << fOutput;
    ::close(reader);
    EXPECT_NE(std::string::npos,
              Errors().find("orv-scan: the TWAIN application went away before its session "
                            "ended\n"))
        << Errors() << fOutput;
    ExpectNothingLeft();
  }
  // No program is left to refuse the next session.
  ASSERT_EQ(0, Run({"--mech", "memory"})) << fOutput;
  ExpectClosing();
  ExpectNothingLeft();
}

// A destination that is a link or a folder is refused, and the session
// goes on from state 6: the transfer ends, the source asks to be closed,
// is disabled and closed, and orv-scan ends with the session.
TEST_F(TwainHostEndToEnd, ARefusedFileTransferEndsLikeAnyOther) {
  for (const std::string kind : {"link", "folder"}) {
    SCOPED_TRACE(kind);
    const std::string target = fScanwise.PathOf("out-" + kind + ".tif");
    const std::string aside = fScanwise.PathOf("aside.txt");
    std::ofstream(aside, std::ios::binary | std::ios::trunc) << "not mine";
    if (kind == "link") {
      ASSERT_EQ(0, ::symlink(aside.c_str(), target.c_str()));
    } else {
      ASSERT_EQ(0, ::mkdir(target.c_str(), 0700));
    }
    EXPECT_EQ(1, Run({"--mech", "file", "--out", target})) << fOutput;
    EXPECT_NE(std::string::npos,
              HostLines().find("DG_IMAGE DAT_IMAGEFILEXFER MSG_GET: TWRC_FAILURE (condition code "
                               "10)\nDG_CONTROL DAT_PENDINGXFERS MSG_ENDXFER: TWRC_SUCCESS\n"))
        << fOutput;
    ExpectClosing();
    EXPECT_EQ("not mine", orv_test::ReadFile(aside));
    struct stat info {};
    ASSERT_EQ(0, ::lstat(target.c_str(), &info));
    EXPECT_EQ(kind == "link", S_ISLNK(info.st_mode));
    EXPECT_EQ(kind == "folder", S_ISDIR(info.st_mode));
    ExpectNothingLeft();
  }
}

// An orv-scan that does not serve TWAIN (a scan from the command line,
// with folders of its own) runs beside the session: the source opens and
// the session goes as without it.
TEST_F(TwainHostEndToEnd, APlainScanBesideASessionChangesNothing) {
  const std::string other = fScanwise.PathOf("plain");
  std::filesystem::create_directories(other + "/tmp");
  // Its output is a full pipe nobody reads: it stays until it is ended.
  int out[2];
  ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
  ASSERT_EQ(0, ::fcntl(out[1], F_SETFL, O_NONBLOCK));
  const char fill[4096] = {};
  for (std::size_t chunk = sizeof fill; chunk > 0; chunk /= 2) {
    while (::write(out[1], fill, chunk) > 0) {
    }
  }
  ASSERT_EQ(0, ::fcntl(out[1], F_SETFL, 0));
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("HOME=", 0) != 0)
      environment.push_back(entry);
  }
  environment.push_back("TMPDIR=" + other + "/tmp");
  environment.push_back("HOME=" + other);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = {ORV_SCAN_TOOL, "--save", other + "/scan.png"};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, (other + "/err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t scan = 0;
  const int spawned = ::posix_spawn(&scan, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ASSERT_EQ(0, spawned);

  EXPECT_EQ(0, Run({"--mech", "memory"})) << fOutput;
  EXPECT_NE(std::string::npos, fOutput.find("DG_CONTROL DAT_IDENTITY MSG_OPENDS: TWRC_SUCCESS\n"))
      << fOutput;
  ExpectClosing();
  ExpectNothingLeft();
  // It ran all along.
  int status = 0;
  EXPECT_EQ(0, ::waitpid(scan, &status, WNOHANG)) << orv_test::ReadFile(other + "/err");
  ::kill(scan, SIGKILL);
  ::waitpid(scan, nullptr, 0);
  ::close(out[0]);
}

}  // namespace
