// The driver as a real CUPS filter: a private cupsd on loopback runs a job
// on a queue whose PPD names the driver (tests/cupsd/run-job.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the harness with only descriptors 0 to 2 open (cupsd hands every
// inherited descriptor on to its filters).
int RunHarness(const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"/bin/bash"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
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

TEST(CupsdFilter, JobEndsWithTheDriversErrorLine)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
    char folder[] = "/tmp/orv-cupsd-result.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string out = folder;
    const int result = RunHarness({ORV_SOURCE_DIR "/tests/cupsd/run-job.sh", "--bundle",
                                   ORV_DRIVER_BUNDLE_DIR, "--out", out, "--option",
                                   "PageSize=A4"});
    ASSERT_EQ(0, result) << ReadFile(out + "/error_log");
    const std::string state = ReadFile(out + "/job-state");
    const std::string log = ReadFile(out + "/job-log");
    // Until the CUPS filter object is part of the driver, the job fails, and
    // says why.
    EXPECT_NE("completed\n", state);
    EXPECT_NE(std::string::npos,
              log.find("] ARasterFilter - the CUPS filter object is not available yet\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("/Tessel1) stopped with status 1.")) << log;
    std::system(("rm -rf " + out).c_str());
}

// The queue's PPD, fetched from the scheduler once per environment; the
// temporary copy CUPS hands out is deleted at once.
TEST(CupsdFilter, CompiledPPDComesFromTheScheduler)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a private cupsd needs root";
    char folder[] = "/tmp/orv-cupsd-result.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string out = folder;
    ASSERT_EQ(0, RunHarness({ORV_SOURCE_DIR "/tests/cupsd/run-job.sh", "--bundle",
                             ORV_DRIVER_BUNDLE_DIR, "--out", out, "--no-job", "--run",
                             ORV_PPD_PROBE}));
    EXPECT_EQ("0\n", ReadFile(out + "/run-status"));
    EXPECT_EQ("opened: yes\nonce: yes\ncopy has its own: yes\nfiles left: 0\nmodel: Orv Test\n",
              ReadFile(out + "/run-output"));
    std::system(("rm -rf " + out).c_str());
}

// A job cancels itself through the scheduler's socket (CUPS_SERVER is a
// socket path under cupsd).
TEST(CupsdFilter, JobCancelsItselfByIPP)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a private cupsd needs root";
    char folder[] = "/tmp/orv-cupsd-result.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string out = folder;
    ASSERT_EQ(0, RunHarness({ORV_SOURCE_DIR "/tests/cupsd/run-job.sh", "--bundle",
                             ORV_DRIVER_BUNDLE_DIR, "--out", out, "--run", ORV_CANCEL_PROBE}));
    EXPECT_EQ("state: canceled\n", ReadFile(out + "/run-output"));
    std::system(("rm -rf " + out).c_str());
}

}  // namespace
