// The driver as a real CUPS filter: a private cupsd on loopback runs a job
// on a queue whose PPD names the driver (tests/cupsd/run-job.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CupsdFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
    fOut = fTemp.emplace("orv-cupsd-result", orv_test::TempFolder::Access::kReadableByAll).Path();
  }
  void TearDown() override { fTemp.reset(); }

  // Runs the harness on the driver bundle with only descriptors 0 to 2
  // open (cupsd hands every inherited descriptor on to its filters).
  int Harness(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {ORV_SOURCE_DIR "/tests/cupsd/run-job.sh", "--bundle",
                                     ORV_DRIVER_BUNDLE_DIR, "--out", fOut};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv = {"/bin/bash"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close_range(3, ~0U, 0);
      ::execv("/bin/bash", const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  std::string Result(const char* name) const { return ReadFile(fOut + "/" + name); }

  std::optional<orv_test::TempFolder> fTemp;  // the scheduler's user reads it
  std::string fOut;
};

TEST_F(CupsdFilter, JobEndsWithTheDriversErrorLine) {
  ASSERT_EQ(0, Harness({"--option", "PageSize=A4"})) << Result("error_log");
  const std::string log = Result("job-log");
  // The script's own PPD names no model of the driver: the job fails, and
  // says why.
  EXPECT_NE("completed\n", Result("job-state"));
  EXPECT_NE(std::string::npos, log.find("] Initialize failed: Attribute not found in ppd\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("/Tessel1) stopped with status 1.")) << log;
}

// The queue's PPD, fetched from the scheduler once per environment; the
// temporary copy CUPS hands out is deleted at once.
TEST_F(CupsdFilter, CompiledPPDComesFromTheScheduler) {
  ASSERT_EQ(0, Harness({"--no-job", "--run", ORV_PPD_PROBE}));
  EXPECT_EQ("0\n", Result("run-status"));
  EXPECT_EQ("opened: yes\nonce: yes\ncopy has its own: yes\nfiles left: 0\nmodel: Orv Test\n",
            Result("run-output"));
}

// A job cancels itself through the scheduler's socket (CUPS_SERVER is a
// socket path under cupsd, LANG a locale name such as "en.UTF-8").
TEST_F(CupsdFilter, JobCancelsItselfByIPP) {
  ASSERT_EQ(0, Harness({"--run", ORV_CANCEL_PROBE}));
  EXPECT_EQ("state: canceled\n", Result("run-output"));
}

}  // namespace
