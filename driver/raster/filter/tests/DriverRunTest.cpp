// The built Tessel1 run on the sample as cupsd runs it (the document on its
// standard input, the variables cupsd sets, a queue PPD from its own PPD
// mode): a rasteriser that fails, or writes no raster, fails the job; a
// cancel while the output is a pipe nobody reads (a device that never takes
// the bytes) is ended by the cancel's alarm with exit status 0, the
// sub-filters ended (a child that ignores SIGTERM killed) and reaped and the
// spool copy of the job removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/raster/filter/tests/TestPrograms.h"

namespace {

using orv_filter_test::FilterEnvironment;
using orv_filter_test::ReadFile;

constexpr char kDriver[] =
    ORV_BUILD_ROOT "/Library/Printers/orv/cups/Tessel1.driver/Contents/MacOS/Tessel1";

// Starts the driver with `args`, the file `in` on its standard input, `out`
// as its standard output and `err` for its log.
pid_t StartDriver(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const char* in, int out, const std::string& err) {
  std::vector<std::string> command{kDriver};
  command.insert(command.end(), args.begin(), args.end());
  orv_filter_test::ProgramIO io;
  io.in = in;
  io.outFd = out;
  io.err = err;
  io.env = &env;
  return orv_filter_test::StartProgram(command, io);
}

// The processes of process group `group` that have not ended (zombies
// count as ended).
std::vector<int> GroupMembers(int group) {
  std::vector<int> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string const name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (command) state ppid pgrp ...": the command may hold blanks.
    std::string const stat = ReadFile("/proc/" + name + "/stat");
    std::size_t const close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    int parent = 0, pgrp = 0;
    fields >> state >> parent >> pgrp;
    if (pgrp == group && state != 'Z') members.push_back(std::stoi(name));
  }
  return members;
}

// Waits up to a minute for `child` to end, then kills it (a hang, which the
// caller fails on); `child` when it ended in time, else 0.
pid_t WaitOrKill(pid_t child, int& status) {
  pid_t ended = 0;
  for (int waited = 0; (ended = ::waitpid(child, &status, WNOHANG)) == 0 && waited < 600; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  return ended;
}

bool WaitFor(const std::string& path, const std::string& text, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class DriverRun : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/lib/cups/filter/gstoraster", X_OK) != 0)
      GTEST_SKIP() << "no rasteriser (cups-filters)";
    char folder[] = "/tmp/orv-driver-run.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    dir = folder;
    ppd = dir + "/queue.ppd";
    log = dir + "/log";
    env = FilterEnvironment(ORV_BUILD_ROOT, ppd, "socket://127.0.0.1:9/", dir);
    // The queue's PPD, from the driver's PPD mode.
    const int ppdOut = ::open(ppd.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(ppdOut, 0);
    const pid_t generator = StartDriver({"", ORV_SOURCE_DIR "/resources/ppd/base/Tessel_C620.ppd"},
                                        env, "/dev/null", ppdOut, dir + "/ppd-log");
    ::close(ppdOut);
    int status = 0;
    ::waitpid(generator, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir + "/ppd-log");
  }
  void TearDown() override {
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  pid_t Start(int out) {
    return StartDriver({"1", "alice", "title", "1", ""}, env,
                       ORV_SOURCE_DIR "/resources/samples/sample.pdf", out, log);
  }
  // Every child the driver started has ended, with every process of its
  // process group, and its copy of the job is gone.
  void ExpectNothingLeft(const std::string& text) {
    std::istringstream lines(text);
    std::string line, spool;
    while (std::getline(lines, line)) {
      std::size_t const started = line.find("Started filter: ");
      std::size_t const pid = line.find(" PID ", started);
      if (started != std::string::npos && pid != std::string::npos) {
        std::string const number = std::to_string(std::stol(line.substr(pid + 5)));
        EXPECT_EQ(std::string::npos, ReadFile("/proc/" + number + "/cmdline").find("raster"))
            << "child " << number << " left";
        for (const int process : GroupMembers(std::stoi(number))) {
          ADD_FAILURE() << "process " << process << " of child " << number << "'s group left: "
                        << ReadFile("/proc/" + std::to_string(process) + "/cmdline");
        }
      }
      std::size_t const temp = line.find("temp print file \"");
      if (temp != std::string::npos && spool.empty()) {
        std::size_t const from = temp + 17, to = line.find('"', from);
        if (to != std::string::npos) spool = line.substr(from, to - from);
      }
    }
    ASSERT_FALSE(spool.empty()) << text;
    EXPECT_NE(0, ::access(spool.c_str(), F_OK)) << spool << " left";
  }

  std::string dir, ppd, log;
  std::vector<std::string> env;
};

// Rasteriser stand-ins that fail the job: one that writes the whole raster
// and then reports a failure, and one that writes endless bytes that are no
// raster (the driver ends it and fails, instead of waiting for it).
TEST_F(DriverRun, AFailingRasteriserFailsTheJob) {
  struct Case {
    const char* name;
    const char* script;
    const char* error;
  } const cases[] = {
      {"FailsAfterTheRaster", "/usr/lib/cups/filter/gstoraster \"$@\"\nexit 3\n",
       "ERROR: The sub-filters failed\n"},
      {"EndlessNonRaster", "exec yes no-raster\n",
       "ERROR: Connect failed: Unable to open CUPS raster for reading\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const rasterizer = dir + "/" + c.name;
    std::ofstream(rasterizer) << "#!/bin/sh\n" << c.script;
    ::chmod(rasterizer.c_str(), 0755);
    env.push_back("ORV_RASTERIZER=" + rasterizer);
    const int out = ::open("/dev/null", O_WRONLY);
    const pid_t driver = Start(out);
    ::close(out);
    env.pop_back();
    int status = 0;
    const pid_t ended = WaitOrKill(driver, status);
    std::string const text = ReadFile(log);
    EXPECT_NE(0, ended) << "the driver hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n"
                                                               << text;
    EXPECT_NE(std::string::npos, text.find(c.error)) << text;
    ExpectNothingLeft(text);
  }
}

TEST_F(DriverRun, TheCancelAlarmEndsADriverWhoseOutputIsNeverTaken) {
  // The rasteriser leaves a child of its own running, which ignores SIGTERM:
  // it ends with the rasteriser's group, killed after the bound.
  std::string const rasterizer = dir + "/with-child";
  std::string const grandchild = dir + "/grandchild";
  std::ofstream(rasterizer) << "#!/bin/sh\n(trap '' TERM; exec sleep 300) &\necho $! > "
                            << grandchild << "\nexec /usr/lib/cups/filter/gstoraster \"$@\"\n";
  ::chmod(rasterizer.c_str(), 0755);
  env.push_back("ORV_RASTERIZER=" + rasterizer);
  // The alarm at one second instead of ten: what follows it is the same.
  env.push_back("ORV_CANCEL_ALARM_SECONDS=1");
  int status = 0;
  int device[2];
  ASSERT_EQ(0, ::pipe(device));
  const pid_t driver = Start(device[1]);
  ::close(device[1]);
  // The photo page fills the pipe at once: the driver waits in a write that
  // never returns when CUPS cancels it, or comes to one after the cancel.
  const bool printing = WaitFor(log, "PAGE: 2 1", 60);
  ::kill(driver, SIGTERM);
  const pid_t ended = WaitOrKill(driver, status);
  ::close(device[0]);
  std::string const text = ReadFile(log);
  EXPECT_TRUE(printing) << text;
  EXPECT_NE(0, ended) << "the driver hung after the cancel";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
  EXPECT_NE(std::string::npos, text.find("INFO: Canceling job")) << text;
  EXPECT_NE(std::string::npos, text.find("did not end within its time; ending the driver")) << text;

  ExpectNothingLeft(text);
  ASSERT_FALSE(ReadFile(grandchild).empty());
  const int sleeper = std::stoi(ReadFile(grandchild));
  std::string const stat = ReadFile("/proc/" + std::to_string(sleeper) + "/stat");
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
}

}  // namespace
