// A queue of a private CUPS scheduler (tests/cupsd/run-job.sh) whose device
// is the simulated AppSocket printer: the queue's filter, a stand-in driver
// that writes through the driver's I/O road, reaches the printer through
// CUPS's socket back end, and the printer records exactly the job's bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/PrinterSimulator.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using orv_test::ReadFile;
using orv_test::Simulator;

class CupsdQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
    fDir = fTemp.emplace("io-cupsd", orv_test::TempFolder::Access::kReadableByAll).Path();
    // The stand-in driver in a bundle of its own beside the driver's
    // Info.plist (its connection types); the scheduler's filter user must
    // reach it.
    fs::path contents = fs::path(fDir) / "Tessel1.driver" / "Contents";
    fs::create_directories(contents / "MacOS");
    fs::copy_file(ORV_DRIVER_BUNDLE_DIR "/Contents/Info.plist", contents / "Info.plist");
    fs::copy_file(IO_CUPSD_QUEUE_PROBE, contents / "MacOS" / "Tessel1");
    for (const fs::path& p : {fs::path(fDir) / "Tessel1.driver", contents, contents / "MacOS"}) {
      ::chmod(p.c_str(), 0755);
    }
  }
  void TearDown() override { fTemp.reset(); }

  // Runs one job of `document` on a queue whose device is `uri`, with only
  // descriptors 0 to 2 open (cupsd hands inherited ones on to its filters).
  int RunJob(const std::string& document, const std::string& uri) {
    std::string path = fDir + "/document.pdf";
    std::ofstream(path, std::ios::binary) << document;
    std::vector<std::string> args = {"/bin/bash",  ORV_SOURCE_DIR "/tests/cupsd/run-job.sh",
                                     "--bundle",   fDir + "/Tessel1.driver",
                                     "--out",      fDir + "/out",
                                     "--document", path,
                                     "--device",   uri};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      ::close_range(3, ~0U, 0);
      ::execv("/bin/bash", argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  std::string Result(const char* name) const { return ReadFile(fDir + "/out/" + name); }

  std::optional<orv_test::TempFolder> fTemp;
  std::string fDir;
};

// A document the scheduler takes for PDF (its first bytes) whose body is
// every byte value, pseudo-random.
std::string Document(std::size_t size) {
  std::mt19937 random(5);
  std::string bytes = "%PDF-1.4\n";
  while (bytes.size() < size) bytes += static_cast<char>(random());
  return bytes;
}

TEST_F(CupsdQueueTest, TheSocketQueueDeliversTheJobUnchanged) {
  struct Case {
    const char* name;
    const char* steps;
  };
  for (Case c : {Case{"a printer that reads at once", ""},
                 Case{"a printer that pauses and reads slowly",
                      "<dict><key>after-bytes</key><integer>65536</integer>"
                      "<key>stop-reading</key><integer>300</integer>"
                      "<key>delay-ms</key><integer>1</integer></dict>"}}) {
    SCOPED_TRACE(c.name);
    Simulator printer(c.steps);
    int port = printer.Port();
    std::string document = Document(1536 * 1024 + 123);
    ASSERT_EQ(RunJob(document, "socket://127.0.0.1:" + std::to_string(port) + "/?snmp=false"), 0)
        << Result("error_log");
    EXPECT_EQ(Result("job-state"), "completed\n") << Result("job-log");
    EXPECT_NE(Result("job-log").find("connection Generic"), std::string::npos) << Result("job-log");
    ASSERT_TRUE(printer.WaitForRecord(document.size()));
    EXPECT_EQ(printer.Record().size(), document.size());
    EXPECT_TRUE(printer.Record() == document);
  }
}

}  // namespace
