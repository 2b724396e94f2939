// Tessel1 printing under a private cupsd (tests/cupsd/run-job.sh) on a
// Tessel_C620 and a Tessel_H840 queue whose PPD the driver wrote, on a
// file: device and on the simulated printer (socket://): the job's end
// state, the pages the scheduler counted, the pages the device received
// (decoded, with no dot where the page is white), the driver's own end, and
// however the job ended no child left behind and nothing of the driver's
// in the scheduler's temporary folder (no spool copy, no folder, no
// preferences).  The H840 halftones
// only on a two-way link: on the simulated printer, whose status it reads,
// never on a file.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "driver/raster/filter/tests/TestPrograms.h"
#include "tests/support/PrinterSimulator.h"
#include "tests/support/TempFolder.h"

namespace {

using orv_filter_test::ReadFile;
using orv_filter_test::WriteFile;

// Runs `args` with standard output into `output` and standard input from
// `input`; the exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& output = "/dev/null",
               const std::string& input = "/dev/null") {
  orv_filter_test::ProgramIO io;
  io.in = input;
  io.out = output;
  return orv_filter_test::RunProgram(args, io);
}

// Text pages of Letter size, made with ghostscript's ps2pdf.
std::string MakePages(const std::string& folder, int pages) {
  std::string const ps = folder + "/pages" + std::to_string(pages) + ".ps";
  std::string const pdf = folder + "/pages" + std::to_string(pages) + ".pdf";
  WriteFile(ps, "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                    " { /n exch def 72 700 moveto (Page ) show n 3 string cvs show showpage } "
                    "for\n");
  EXPECT_EQ(0, RunProgram({"ps2pdf", "-sPAPERSIZE=letter", ps, pdf}));
  return pdf;
}

enum class Document { kOnePage, kThreePages, kTwoPages, kNoPage, kTruncated, kLong };

struct PrintCase {
  const char* name;
  Document document;
  std::vector<std::string> options;
  int cancelAfterPage;   // 0: no cancel
  const char* jobState;  // the job's end state
  int countedPages;      // the scheduler's page log ("total N"); -1: not checked
  int devicePages;       // pages the device received; -1: not checked
  const char* logLine;   // a line the job log must hold
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

// The device of a row: a file, or the simulated printer over AppSocket.
enum class Device { kFile, kSocket };

void PrintTo(Device device, std::ostream* out) {
  *out << (device == Device::kFile ? "file" : "socket");
}

// The reference of the decoder's white check for every page made here:
// the text sits in the top tenth of the page and its left quarter, so
// everything else must stay without a dot, the rest of the text's own rows
// too.
std::string WriteWhiteReference(const std::string& path) {
  std::string image = "P5\n100 100\n255\n";
  for (int row = 0; row < 100; ++row) {
    for (int column = 0; column < 100; ++column) image += row < 30 && column < 40 ? '\0' : '\xff';
  }
  WriteFile(path, image);
  return path;
}

// What the driver left in the scheduler's temporary folder (its home and
// TMPDIR, shared by every job): the entries of the listing run-job.sh
// wrote, one a line, other than the scheduler's own.  Nothing of the
// driver's may stay there, however the job ended: no copy of the job, no
// folder of its sub-filters, no preferences.
std::string LeftInSpool(const std::string& listing) {
  std::string left;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // cupsd's own: its job-ticket and certificate files.
    if (line.empty() || line.rfind("cups", 0) == 0) continue;
    left += line + "\n";
  }
  return left;
}

class CupsdPrint : public testing::TestWithParam<std::tuple<PrintCase, Device, const char*>> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
    fFolder = fTemp.emplace("orv-cupsd-print", orv_test::TempFolder::Access::kReadableByAll).Path();
  }
  void TearDown() override {
    fPrinter.reset();
    fTemp.reset();
  }

  std::string Document(::Document which) {
    switch (which) {
      case Document::kOnePage:
        return MakePages(fFolder, 1);
      case Document::kTwoPages:
        return MakePages(fFolder, 2);
      case Document::kThreePages:
        return MakePages(fFolder, 3);
      case Document::kLong:
        return MakePages(fFolder, 20);
      case Document::kNoPage: {
        std::string const path = fFolder + "/empty.pdf";
        WriteFile(path,
                  "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                  "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
        return path;
      }
      case Document::kTruncated: {
        std::string const path = fFolder + "/truncated.pdf";
        WriteFile(path, ReadFile(MakePages(fFolder, 3)).substr(0, 1500));
        return path;
      }
    }
    return "";
  }

  // Starts the simulated printer; its device URI.
  std::string StartPrinter() { return fPrinter.emplace("").URI(); }
  std::string Result(const char* name) const { return ReadFile(fFolder + "/out/" + name); }

  // Pages in a device stream, as the decoder's statistics find them
  // (halftoned planes, or a row renderer's K, R, G, B), each with ink and
  // without a dot where the page is white; whether the stream carries the
  // halftoning road's resource packets.
  struct Decoded {
    int pages = 0;
    bool inked = true;
    bool halftoned = false;
  };
  Decoded Decode(const std::string& stream, bool halftoned) {
    std::string const path = fFolder + "/decoded";
    WriteFile(path + ".prn", stream);
    EXPECT_EQ(0, RunProgram({ORV_PCLDECODE, "--list", path + ".prn"}, path + ".txt"));
    Decoded decoded;
    decoded.halftoned = ReadFile(path + ".txt").find("PVSL") != std::string::npos;
    std::vector<std::string> args = {ORV_PCLDECODE, "--stats"};
    // A halftoned row ends at its last dot: the planes' width is the H840's
    // printable Letter width at 600 dpi, so that they line up with the
    // reference.
    if (halftoned) args.insert(args.end(), {"--halftoned", "--width", "4816"});
    args.insert(args.end(), {"--white", WriteWhiteReference(fFolder + "/white.pgm")});
    EXPECT_EQ(0, RunProgram(args, path + ".stats", path + ".prn")) << ReadFile(path + ".stats");
    std::string const stats = ReadFile(path + ".stats");
    // One line per page and plane: the page has ink when any plane has.
    std::map<int, double> ink;
    std::istringstream lines(stats);
    for (std::string line; std::getline(lines, line);) {
      int page = 0, used = 0;
      if (std::sscanf(line.c_str(), "page %d plane %*s size %*s tile %*d tiles %*s density %n",
                      &page, &used) == 1 &&
          used > 0) {
        ink[page] += std::stod(line.substr(static_cast<std::size_t>(used)));
      }
    }
    decoded.pages = static_cast<int>(ink.size());
    for (const auto& [page, density] : ink) decoded.inked = decoded.inked && density > 0;
    return decoded;
  }

  // The scheduler's filters read the job's files: a folder lp can read.
  std::optional<orv_test::TempFolder> fTemp;
  std::string fFolder;
  std::optional<orv_test::Simulator> fPrinter;
};

TEST_P(CupsdPrint, JobEndsAsTheRowSays) {
  const auto& [c, device, model] = GetParam();
  std::string const uri =
      device == Device::kFile ? "file://" + fFolder + "/out/device.prn" : StartPrinter();
  std::vector<std::string> args = {"/bin/bash",  ORV_SOURCE_DIR "/tests/cupsd/run-job.sh",
                                   "--bundle",   ORV_DRIVER_BUNDLE_DIR,
                                   "--out",      fFolder + "/out",
                                   "--model",    model,
                                   "--device",   uri,
                                   "--document", Document(c.document),
                                   "--timeout",  "60"};
  for (const std::string& option : c.options) {
    args.push_back("--option");
    args.push_back(option);
  }
  if (c.cancelAfterPage > 0) {
    args.push_back("--cancel-after-page");
    args.push_back(std::to_string(c.cancelAfterPage));
  }
  ASSERT_EQ(0, RunProgram(args)) << Result("error_log");
  std::string const log = Result("job-log");
  EXPECT_EQ(std::string(c.jobState) + "\n", Result("job-state")) << log;
  EXPECT_NE(std::string::npos, log.find(c.logLine)) << log;
  // The driver ends by itself, neither killed by its alarm nor crashed.
  EXPECT_NE(std::string::npos, log.find("/Tessel1) exited with no errors."))
      << "cancel to end: " << Result("cancel-ms") << " ms\n"
      << log;
  if (c.countedPages >= 0) {
    EXPECT_NE(std::string::npos,
              Result("page_log").find(" total " + std::to_string(c.countedPages) + " "))
        << Result("page_log");
  }
  if (c.devicePages >= 0) {
    if (device == Device::kSocket) fPrinter->Stop();
    std::string const stream =
        device == Device::kFile ? ReadFile(fFolder + "/out/device.prn") : fPrinter->Record();
    // The H840 takes the halftoning road on a two-way link only.
    const bool halftoned = std::string(model) == "Tessel_H840" && device == Device::kSocket;
    const Decoded decoded = Decode(stream, halftoned);
    EXPECT_EQ(c.devicePages, decoded.pages);
    EXPECT_TRUE(decoded.inked);
    EXPECT_EQ(halftoned, decoded.halftoned);
  }
  // Every child the driver started has ended, and its copy of the job is
  // gone.
  std::string spooled;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::size_t const started = line.find("Started filter: ");
    std::size_t const pid = line.find(" PID ", started);
    if (started != std::string::npos && pid != std::string::npos) {
      std::string const number = std::to_string(std::stol(line.substr(pid + 5)));
      std::string const stat = ReadFile("/proc/" + number + "/cmdline");
      EXPECT_EQ(std::string::npos, stat.find("gstoraster")) << "child " << number << " left";
    }
    // cupsd writes the file name between escaped quotes.
    std::string const mark = "temp print file \\\"";
    std::size_t const temp = line.find(mark);
    std::size_t const end = line.find("\\\"", temp + mark.size());
    if (spooled.empty() && temp != std::string::npos && end != std::string::npos) {
      std::string const path = line.substr(temp + mark.size(), end - temp - mark.size());
      spooled = path.substr(path.rfind('/') + 1);
    }
  }
  if (!spooled.empty()) {
    EXPECT_EQ(std::string::npos, Result("spool-tmp").find(spooled)) << spooled << " left";
  } else {
    ADD_FAILURE() << "the driver spooled no copy of the job\n" << log;
  }
  EXPECT_EQ("", LeftInSpool(Result("spool-tmp")));
}

const PrintCase kCases[] = {
    {"OnePage", Document::kOnePage, {}, 0, "completed", 1, 1, "PAGE: 1 1"},
    {"ThreePages", Document::kThreePages, {}, 0, "completed", 3, 3, "PAGE: 3 1"},
    {"NoPage", Document::kNoPage, {}, 0, "completed", 0, 0, "Tessel1"},
    {"TruncatedDocument",
     Document::kTruncated,
     {},
     0,
     "processing-stopped",
     0,
     0,
     "/pdftopdf) stopped with status"},
    // pdftopdf makes the copies: the driver and its rasteriser never
    // repeat them.
    {"TwoCopies", Document::kTwoPages, {"copies=2"}, 0, "completed", 4, 4, "PAGE: 4 1"},
    {"PageRange", Document::kThreePages, {"page-ranges=2"}, 0, "completed", 1, 1, "PAGE: 1 1"},
    {"CancelMidJob", Document::kLong, {}, 2, "canceled", -1, -1, "Canceling job"},
};

std::string RowName(
    const testing::TestParamInfo<std::tuple<PrintCase, Device, const char*>>& info) {
  std::string const model = std::get<2>(info.param);
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Device::kFile ? "OnFile" : "OnSocket") +
         model.substr(model.find('_') + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, CupsdPrint,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Device::kFile, Device::kSocket),
                                          testing::Values("Tessel_C620", "Tessel_H840")),
                         RowName);

// Jobs that go wrong under the scheduler: pages the driver refuses or that
// stop early (the job not completed, the page log without the unsent
// page), a queue whose device URI holds a password (never in the log), a
// printer that stops reading before CUPS cancels the job (the driver ends
// by its own road, not by its alarm), and a printer that reads slowly when
// CUPS cancels the job (every page counted reached it whole).
struct FaultCase {
  const char* name;
  const char* raster;  // the rasteriser's stand-in writes this stream; "" the real one
  bool stopsReading;
  int cancelAfterPage;
  const char* jobState;
  int countedPages;  // -1: not checked
  const char* logLine;
  // The printer reads slowly (a FIFO on a file: device) and gets the
  // sample with its photo page: the pages counted all reached it whole.
  bool readsSlowly = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// A stream of 8-bit RGB pages of 64 × 16: `rows` rows of each page written.
void WriteRaster(const std::string& path, const std::vector<std::pair<int, int>>& pages) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
  for (const auto& [space, rows] : pages) {
    cups_page_header2_t header{};
    header.HWResolution[0] = header.HWResolution[1] = 600;
    header.cupsWidth = 64;
    header.cupsHeight = 16;
    header.cupsBitsPerColor = 8;
    header.cupsBitsPerPixel = space == CUPS_CSPACE_CMYK ? 32 : 24;
    header.cupsBytesPerLine = 64 * header.cupsBitsPerPixel / 8;
    header.cupsColorSpace = static_cast<cups_cspace_t>(space);
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    cupsRasterWriteHeader2(raster, &header);
    std::vector<unsigned char> row(header.cupsBytesPerLine, 0x80);
    for (int r = 0; r < rows; ++r) cupsRasterWritePixels(raster, row.data(), row.size());
  }
  cupsRasterClose(raster);
  ::close(fd);
}

// A printer that reads slowly, on a file: device: the device is a FIFO,
// opened for reading before the job (so the scheduler's open never waits)
// and read 4 KiB at a time with a pause between reads, until the
// scheduler closes it.  Every byte written into it reaches the printer,
// a cancel or not.
class SlowDevice {
 public:
  explicit SlowDevice(const std::string& path) {
    EXPECT_EQ(0, ::mkfifo(path.c_str(), 0600)) << path;
    fFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fFd, 0) << path;
    EXPECT_EQ(0, ::pipe2(fStop, O_CLOEXEC));
    fReader = std::thread([this] { Read(); });
  }
  SlowDevice(const SlowDevice&) = delete;
  SlowDevice& operator=(const SlowDevice&) = delete;
  ~SlowDevice() {
    Stop();
    ::close(fStop[0]);
    ::close(fStop[1]);
    if (fFd >= 0) ::close(fFd);
  }
  // What the printer read, once the scheduler has closed the device (the
  // job has ended; a device never opened ends the reading too).
  std::string Bytes() {
    Stop();
    return fBytes;
  }

 private:
  void Stop() {
    if (!fReader.joinable()) return;
    const char stop = 's';
    EXPECT_EQ(1, ::write(fStop[1], &stop, 1));
    fReader.join();
  }
  void Read() {
    char buffer[4096];
    bool stopping = false;
    while (fFd >= 0) {
      pollfd fds[2] = {{fFd, POLLIN, 0}, {fStop[0], POLLIN, 0}};
      // Once told to stop, what the device still holds is read, without
      // waiting for more: the job has ended.
      if (::poll(fds, 2, stopping ? 0 : -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) stopping = true;
      const ssize_t n = ::read(fFd, buffer, sizeof buffer);
      if (n > 0) {
        fBytes.append(buffer, static_cast<std::size_t>(n));
        // The printer's pace: 1 MB/s at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        continue;
      }
      // Every writer closed (a FIFO never hangs up before its first
      // writer), or told to stop with nothing left.
      if ((n == 0 && (fds[0].revents & POLLHUP) != 0) || stopping) return;
    }
  }

  int fFd = -1;
  int fStop[2] = {-1, -1};
  std::string fBytes;
  std::thread fReader;
};

// The pages of a row renderer's stream `path` that hold every row: as tall
// as the tallest (a page the cancel cut short still ends, shorter, with its
// raster end and form feed).
int WholePages(const std::string& path) {
  std::string const listing = path + ".pages";
  EXPECT_EQ(0, RunProgram({ORV_PCLDECODE, "--png", path + ".png", path}, listing));
  std::vector<int> heights;
  std::istringstream lines(ReadFile(listing));
  for (std::string line; std::getline(lines, line);) {
    int width = 0, height = 0;
    std::size_t const at = line.find(": ");
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, ": %dx%d pixels", &width, &height) == 2) {
      heights.push_back(height);
    }
  }
  int whole = 0;
  for (const int height : heights)
    whole += height == *std::max_element(heights.begin(), heights.end());
  return whole;
}

// The pages of a job's line in the scheduler's page log ("total N").
int CountedPages(const std::string& pageLog) {
  std::size_t const at = pageLog.find(" total ");
  return at == std::string::npos ? 0 : std::stoi(pageLog.substr(at + 7));
}

class CupsdFaults : public testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
    fFolder =
        fTemp.emplace("orv-cupsd-faults", orv_test::TempFolder::Access::kReadableByAll).Path();
  }
  void TearDown() override {
    fPrinter.reset();
    fTemp.reset();
  }
  std::string Result(const char* name) const { return ReadFile(fFolder + "/out/" + name); }

  std::optional<orv_test::TempFolder> fTemp;
  std::string fFolder;
  std::optional<orv_test::Simulator> fPrinter;
};

TEST_P(CupsdFaults, JobEndsAsTheRowSays) {
  const FaultCase& c = GetParam();
  // The password row and the printer that stops reading print on the
  // simulated printer; the others on a file.
  std::string uri = "file://" + fFolder + "/out/device.prn";
  std::optional<SlowDevice> slow;
  if (c.readsSlowly) {
    EXPECT_EQ(0, ::mkdir((fFolder + "/out").c_str(), 0755));
    slow.emplace(fFolder + "/out/device.fifo");
    uri = "file://" + fFolder + "/out/device.fifo";
  } else if (c.stopsReading) {
    fPrinter.emplace(
        "<dict><key>after-bytes</key><integer>20000</integer><key>stop-reading</key>"
        "<integer>0</integer></dict>");
    uri = fPrinter->URI();
  } else if (*c.raster == '\0') {
    fPrinter.emplace("");
    uri = "socket://alice:s3cr3t@127.0.0.1:" + std::to_string(fPrinter->Port()) + "/?snmp=false";
  }
  std::vector<std::string> args = {"/bin/bash",
                                   ORV_SOURCE_DIR "/tests/cupsd/run-job.sh",
                                   "--bundle",
                                   ORV_DRIVER_BUNDLE_DIR,
                                   "--out",
                                   fFolder + "/out",
                                   "--model",
                                   "Tessel_C620",
                                   "--device",
                                   uri,
                                   "--document",
                                   c.readsSlowly ? ORV_SOURCE_DIR "/resources/samples/sample.pdf"
                                                 : MakePages(fFolder, c.stopsReading ? 20 : 2),
                                   "--timeout",
                                   "60"};
  if (*c.raster != '\0') {
    std::vector<std::pair<int, int>> pages = {{CUPS_CSPACE_RGB, 16}};
    pages.emplace_back(std::string(c.raster) == "refused" ? CUPS_CSPACE_CMYK : CUPS_CSPACE_RGB,
                       std::string(c.raster) == "refused" ? 16 : 8);
    WriteRaster(fFolder + "/job.ras", pages);
    WriteFile(fFolder + "/rasterizer", "#!/bin/sh\nexec cat " + fFolder + "/job.ras\n");
    ::chmod((fFolder + "/rasterizer").c_str(), 0755);
    args.insert(args.end(), {"--setenv", "ORV_RASTERIZER=" + fFolder + "/rasterizer"});
  }
  if (c.cancelAfterPage > 0) {
    args.insert(args.end(), {"--cancel-after-page", std::to_string(c.cancelAfterPage)});
  }
  // Ten pages, every second one the photo of 2.3 MB: much more than the
  // device's pipe holds.
  if (c.readsSlowly) {
    args.insert(args.end(), {"--option", "copies=5", "--option", "collate=true"});
  }
  ASSERT_EQ(0, RunProgram(args)) << Result("error_log");
  std::string const log = Result("job-log");
  EXPECT_EQ(std::string(c.jobState) + "\n", Result("job-state")) << log;
  EXPECT_NE(std::string::npos, log.find(c.logLine)) << log;
  if (c.countedPages >= 0) {
    EXPECT_NE(std::string::npos,
              Result("page_log").find(" total " + std::to_string(c.countedPages) + " "))
        << Result("page_log");
  }
  // The job's log: the scheduler itself logs the queue's URI when the
  // queue is made.
  std::size_t const secret = log.find("s3cr3t");
  EXPECT_EQ(std::string::npos, secret)
      << log.substr(log.rfind('\n', secret) + 1, log.find('\n', secret) - log.rfind('\n', secret));
  EXPECT_EQ(std::string::npos, log.find("did not end within its time")) << log;
  EXPECT_EQ("", LeftInSpool(Result("spool-tmp")));
  if (slow) {
    // The cancel came once page N was counted; the printer got every page
    // counted whole.
    std::string const stream = fFolder + "/received.prn";
    WriteFile(stream, slow->Bytes());
    const int counted = CountedPages(Result("page_log"));
    EXPECT_GE(counted, c.cancelAfterPage) << Result("page_log");
    EXPECT_LE(counted, WholePages(stream)) << ReadFile(stream + ".pages") << log;
  }
}

const FaultCase kFaults[] = {
    {"RefusedPage", "refused", false, 0, "processing-stopped", 1,
     "Printing page 2 failed: Page 2: unsupported raster layout"},
    {"CutShortPage", "cut", false, 0, "processing-stopped", 1,
     "Printing page 2 failed: Page 2: raster ended after 8 of 16 rows"},
    {"PasswordOfTheQueue", "", false, 0, "completed", 2, "PAGE: 2 1"},
    {"StopsReadingThenCancel", "", true, 1, "canceled", -1, "/Tessel1) exited with no errors."},
    {"ReadsSlowlyThenCancel", "", false, 2, "canceled", -1, "Canceling job", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, CupsdFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
