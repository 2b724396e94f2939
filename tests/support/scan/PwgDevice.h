#pragma once
// Printing through a private scheduler. RunUnderScheduler starts
// tests/cupsd/run-job.sh with raster queues (their devices FIFOs the caller
// made in `out`) and runs this executable again under it with a gtest
// filter; ExpectPassedUnderScheduler is the outer case that does so and
// checks the inner cases passed; PrintJob is a validated print record for one of its queues and
// PwgDevice reads back the PWG raster pages a queue's device receives.

#include "platform/printmgr/PrintManager.h"
#include "scanner/pipeline/stages/Tprinter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace orv_test {

// Makes the folder `out` with the first queue's device, a FIFO, in it and
// runs run-job.sh --no-job --out `out` `queues`... --run this executable
// `filter`, with `variable` set to `out`; true when the script ended well
// (the inner run's own status is in out/run-status).
inline bool RunUnderScheduler(const std::string& out, const std::vector<std::string>& queues,
                              const std::string& filter, const std::string& variable) {
  if (::mkdir(out.c_str(), 0755) != 0 || ::mkfifo((out + "/orvraster1.pwg").c_str(), 0600) != 0) {
    return false;
  }
  std::array<char, 4096> self{};
  if (::readlink("/proc/self/exe", self.data(), self.size() - 1) <= 0) return false;
  std::vector<std::string> args = {"/bin/bash", ORV_SOURCE_DIR "/tests/cupsd/run-job.sh",
                                   "--no-job", "--out", out};
  args.insert(args.end(), queues.begin(), queues.end());
  args.insert(args.end(), {"--run", self.data(), "--gtest_filter=" + filter});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string setting = variable + "=" + out;
  const pid_t child = ::fork();
  if (child == 0) {
    // cupsd hands inherited descriptors on to its filters.
    ::close_range(3, ~0U, 0);
    ::putenv(const_cast<char*>(setting.c_str()));
    ::execv("/bin/bash", argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The outer case of a test's cases that print through a private
// scheduler: skipped without root (cupsd runs filters as lp) or cupsd, and
// inside the scheduler's own run (`variable` set); else runs the cases of
// `filter` under a scheduler with `queues` in a temporary folder named from
// `prefix` and expects its run to end well with `passed` cases passed.
inline void ExpectPassedUnderScheduler(const std::string& prefix,
                                       const std::vector<std::string>& queues,
                                       const std::string& filter, const char* variable,
                                       int passed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
  if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "no cupsd installed";
  if (std::getenv(variable) != nullptr) GTEST_SKIP() << "already under the scheduler";
  TempFolder temp(prefix, TempFolder::Access::kReadableByAll);
  const std::string out = temp.Path() + "/out";
  ASSERT_TRUE(RunUnderScheduler(out, queues, filter, variable)) << ReadFile(out + "/error_log");
  const std::string output = ReadFile(out + "/run-output");
  EXPECT_EQ(ReadFile(out + "/run-status"), "0\n") << output;
  EXPECT_NE(output.find("[  PASSED  ] " + std::to_string(passed) + " tests."), std::string::npos)
      << output;
}

// A session, print settings naming the queue and a page format, validated.
class PrintJob {
 public:
  explicit PrintJob(const char* queue) {
    if (PMCreateSession(&record.session) != kPMNoError) return;
    PMCreatePrintSettings(&record.printSettings);
    PMCreatePageFormat(&record.pageFormat);
    PMPrintSettingsSetPrinterName(record.printSettings, queue);
    valid = PMSessionValidatePrintSettings(record.session, record.printSettings, nullptr) ==
                kPMNoError &&
            PMSessionValidatePageFormat(record.session, record.pageFormat, nullptr) == kPMNoError;
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  ~PrintJob() {
    if (record.pageFormat != nullptr) PMRelease(record.pageFormat);
    if (record.printSettings != nullptr) PMRelease(record.printSettings);
    if (record.session != nullptr) PMRelease(record.session);
  }

  TprintRecord record;
  bool valid = false;
};

// The pages a queue's device receives, read from the FIFO at its path: the
// reader is open before the job starts, so the scheduler's open never
// waits, and the pages end when every writer has closed.
class PwgDevice {
 public:
  explicit PwgDevice(const std::string& path) {
    fFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  PwgDevice(const PwgDevice&) = delete;
  PwgDevice& operator=(const PwgDevice&) = delete;
  // Once a job may print, reads to its end first: the scheduler's open of
  // the FIFO would wait for a reader.
  ~PwgDevice() {
    if (fRaster != nullptr) cupsRasterClose(fRaster);
    std::array<unsigned char, 65536> rest;
    while (fJobSent && Read(this, rest.data(), rest.size()) > 0) {
    }
    if (fFd >= 0) ::close(fFd);
  }
  bool Open() const { return fFd >= 0; }
  void JobSent() { fJobSent = true; }

  // The next page's header and rows, or none at the end.
  std::optional<cups_page_header2_t> NextPage(std::vector<std::vector<std::uint8_t>>* rows) {
    if (fRaster == nullptr) fRaster = cupsRasterOpenIO(&PwgDevice::Read, this, CUPS_RASTER_READ);
    cups_page_header2_t header;
    if (fRaster == nullptr || !cupsRasterReadHeader2(fRaster, &header)) return std::nullopt;
    rows->assign(header.cupsHeight, std::vector<std::uint8_t>(header.cupsBytesPerLine));
    for (auto& row : *rows) {
      if (cupsRasterReadPixels(fRaster, row.data(), header.cupsBytesPerLine) !=
          header.cupsBytesPerLine) {
        return std::nullopt;
      }
    }
    return header;
  }

 private:
  // Waits for bytes or the last writer's close; a minute at most, should
  // the scheduler never start the job.
  static ssize_t Read(void* context, unsigned char* buffer, size_t length) {
    const int fd = static_cast<PwgDevice*>(context)->fFd;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return -1;
      const ssize_t n = ::read(fd, buffer, length);
      if (n >= 0) return n;
      if (errno != EAGAIN && errno != EINTR) return -1;
    }
  }

  int fFd = -1;
  bool fJobSent = false;
  cups_raster_t* fRaster = nullptr;
};

}  // namespace orv_test
