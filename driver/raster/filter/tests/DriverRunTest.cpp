// The built Tessel1 run on the sample as cupsd runs it (the document on its
// standard input, the variables cupsd sets, a queue PPD from its own PPD
// mode): a rasteriser that fails, or writes no raster, fails the job; pages
// the driver refuses or that stop early fail it too; the sub-filters get no
// password and a temporary folder of the job's own; the raw dump's switches;
// a cancel while the device stopped taking the bytes ends the driver by its
// own road, and a rasteriser that never ends is ended by the cancel's
// alarm, its group killed and reaped and the job's files removed.
#include <cups/raster.h>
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
#include <functional>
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
  pid_t Start(int out,
              const std::string& document = ORV_SOURCE_DIR "/resources/samples/sample.pdf") {
    return StartDriver({"1", "alice", "title", "1", ""}, env, document.c_str(), out, log);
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

  // Prints on a pipe nobody reads, cancels once half the first page is on
  // its way (the page, tens of megabytes, filled the pipe long before and
  // its rows wait in the sender's queue), and checks that the driver ended
  // cancelled; its log.
  std::string CancelWhileTheDeviceTakesNothing() {
    int device[2];
    EXPECT_EQ(0, ::pipe(device));
    std::string text = CancelOnceTheLogHolds(device[1], "INFO: Printing page 1, 50% complete");
    ::close(device[0]);
    return text;
  }
  // Prints on `out` (which it closes), cancels once the log holds `when`,
  // and checks that the driver ended cancelled; its log.
  std::string CancelOnceTheLogHolds(int out, const char* when) {
    int status = 0;
    const pid_t driver = Start(out);
    ::close(out);
    const bool printing = WaitFor(log, when, 60);
    ::kill(driver, SIGTERM);
    const pid_t ended = WaitOrKill(driver, status);
    std::string const text = ReadFile(log);
    EXPECT_TRUE(printing) << text;
    EXPECT_NE(0, ended) << "the driver hung after the cancel";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << text;
    EXPECT_NE(std::string::npos, text.find("INFO: Canceling job")) << text;
    return text;
  }

  std::string dir, ppd, log;
  std::vector<std::string> env;
};

// Rasteriser stand-ins that fail the job: one that writes the whole raster
// and then reports a failure, one that writes endless bytes that are no
// raster (the driver ends it and fails, instead of waiting for it), and one
// that fails on a broken document without any raster, its exit seen at
// once or a second after its raster ended (named either way).
TEST_F(DriverRun, AFailingRasteriserFailsTheJob) {
  // A document cut off after its first bytes: the rasteriser fails on it.
  std::string const broken = dir + "/broken.pdf";
  orv_filter_test::WriteFile(
      broken, ReadFile(ORV_SOURCE_DIR "/resources/samples/sample.pdf").substr(0, 1500));
  struct Case {
    const char* name;
    const char* script;
    const char* error;
    bool brokenDocument;
    bool namesTheChild;  // its own failure ended it, before the driver's stop
  } const cases[] = {
      {"FailsAfterTheRaster", "/usr/lib/cups/filter/gstoraster \"$@\"\nexit 3\n",
       "ERROR: The sub-filters failed\n", false, true},
      {"EndlessNonRaster", "exec yes no-raster\n",
       "ERROR: Connect failed: Unable to open CUPS raster for reading\n", false, false},
      {"BrokenDocument", "exec /usr/lib/cups/filter/gstoraster \"$@\"\n", "/BrokenDocument (PID ",
       true, true},
      // As a loaded machine may have it: the rasteriser's raster ends
      // (nothing written) a while before its exit is seen.  The driver
      // waits for it and names it.
      {"BrokenDocumentSlowExit",
       "/usr/lib/cups/filter/gstoraster \"$@\"\nstatus=$?\nexec >&-\nsleep 1\nexit $status\n",
       "/BrokenDocumentSlowExit (PID ", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const rasterizer = dir + "/" + c.name;
    std::ofstream(rasterizer) << "#!/bin/sh\n" << c.script;
    ::chmod(rasterizer.c_str(), 0755);
    env.push_back("ORV_RASTERIZER=" + rasterizer);
    const int out = ::open("/dev/null", O_WRONLY);
    const pid_t driver = c.brokenDocument ? Start(out, broken) : Start(out);
    ::close(out);
    env.pop_back();
    int status = 0;
    const pid_t ended = WaitOrKill(driver, status);
    std::string const text = ReadFile(log);
    EXPECT_NE(0, ended) << "the driver hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n"
                                                               << text;
    EXPECT_NE(std::string::npos, text.find(c.error)) << text;
    // The failed child is named to CUPS, not only in the debug log.
    if (c.namesTheChild) {
      EXPECT_NE(std::string::npos, text.find("ERROR: Sub-filter " + rasterizer + " (PID ")) << text;
    }
    ExpectNothingLeft(text);
  }
}

// A raster stream written as a rasteriser would, page by page.
class RasterStream {
 public:
  explicit RasterStream(const std::string& path)
      : fFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)),
        fRaster(cupsRasterOpen(fFd, CUPS_RASTER_WRITE)) {}
  ~RasterStream() {
    if (fRaster != nullptr) cupsRasterClose(fRaster);
    ::close(fFd);
  }
  // An 8-bit RGB page of `width` × `height`; `change` alters its header.
  static cups_page_header2_t Header(std::uint32_t height = 16,
                                    const std::function<void(cups_page_header2_t&)>& change = {}) {
    cups_page_header2_t header{};
    header.HWResolution[0] = header.HWResolution[1] = 600;
    header.cupsWidth = 64;
    header.cupsHeight = height;
    header.cupsBitsPerColor = 8;
    header.cupsBitsPerPixel = 24;
    header.cupsBytesPerLine = 64 * 3;
    header.cupsColorSpace = CUPS_CSPACE_RGB;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    if (change) change(header);
    return header;
  }
  // The header and `rows` rows of it (grey), and `bytes` more.
  void Page(cups_page_header2_t header, std::uint32_t rows, std::uint32_t bytes = 0) {
    cupsRasterWriteHeader2(fRaster, &header);
    std::vector<unsigned char> row(header.cupsBytesPerLine, 0x80);
    for (std::uint32_t r = 0; r < rows; ++r)
      cupsRasterWritePixels(fRaster, row.data(), static_cast<unsigned>(row.size()));
    if (bytes > 0) cupsRasterWritePixels(fRaster, row.data(), bytes);
  }
  void Bytes(const std::string& bytes) {
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fFd, bytes.data(), bytes.size()));
  }

 private:
  int fFd;
  cups_raster_t* fRaster;
};

// Pages the driver refuses or that stop early fail the job after what was
// sent; a page line only for a page wholly sent.  A stream that holds no
// page at all is an empty document.
TEST_F(DriverRun, RefusedAndCutShortPagesFailTheJob) {
  using H = cups_page_header2_t;
  const H good = RasterStream::Header();
  struct Case {
    const char* name;
    std::function<void(RasterStream&)> write;
    int exitCode;
    const char* error;  // "" for none
    const char* pages;  // the page lines
  } const cases[] = {
      {"CMYK",
       [&](RasterStream& s) {
         s.Page(good, 16);
         s.Page(RasterStream::Header(16,
                                     [](H& h) {
                                       h.cupsColorSpace = CUPS_CSPACE_CMYK;
                                       h.cupsBitsPerPixel = 32;
                                       h.cupsBytesPerLine = 64 * 4;
                                     }),
                16);
       },
       1, "ERROR: Printing page 2 failed: Page 2: unsupported raster layout (color space",
       "PAGE: 1 1\n"},
      {"Planar",
       [&](RasterStream& s) {
         s.Page(RasterStream::Header(16,
                                     [](H& h) {
                                       h.cupsColorOrder = CUPS_ORDER_PLANAR;
                                       h.cupsBitsPerPixel = 8;
                                       h.cupsBytesPerLine = 64;
                                     }),
                48);
       },
       1, "ERROR: Printing page 1 failed: Page 1: unsupported raster layout (color space", ""},
      {"OneBitBlack",
       [&](RasterStream& s) {
         s.Page(RasterStream::Header(16,
                                     [](H& h) {
                                       h.cupsColorSpace = CUPS_CSPACE_K;
                                       h.cupsBitsPerColor = h.cupsBitsPerPixel = 1;
                                       h.cupsBytesPerLine = 8;
                                     }),
                16);
       },
       1, "ERROR: Printing page 1 failed: Page 1: unsupported raster layout (color space", ""},
      {"TooWide",
       [&](RasterStream& s) {
         s.Page(RasterStream::Header(1,
                                     [](H& h) {
                                       h.cupsWidth = 1000001;
                                       h.cupsBytesPerLine = 3000003;
                                     }),
                0);
       },
       1, "ERROR: Printing page 1 failed: Page 1: raster header sizes out of range (width 1000001",
       ""},
      {"BytesPerLineNotTheWidth",
       [&](RasterStream& s) {
         s.Page(RasterStream::Header(16, [](H& h) { h.cupsBytesPerLine = 64 * 3 + 3; }), 16);
       },
       1, "ERROR: Printing page 1 failed: Page 1: raster header sizes out of range (width 64", ""},
      // libcups refuses this header itself.
      {"BytesPerLineNotWholePixels",
       [&](RasterStream& s) {
         s.Page(RasterStream::Header(16, [](H& h) { h.cupsBytesPerLine = 64 * 3 + 2; }), 16);
       },
       1, "ERROR: Printing page 1 failed: Page 1: raster header cannot be read", ""},
      {"HeaderThenEnd",
       [&](RasterStream& s) {
         s.Page(good, 16);
         s.Page(good, 0);
       },
       1, "ERROR: Printing page 2 failed: Page 2: raster ended after 0 of 16 rows", "PAGE: 1 1\n"},
      {"HalfTheRows",
       [&](RasterStream& s) {
         s.Page(good, 16);
         s.Page(good, 8);
       },
       1, "ERROR: Printing page 2 failed: Page 2: raster ended after 8 of 16 rows", "PAGE: 1 1\n"},
      {"HalfARow", [&](RasterStream& s) { s.Page(good, 0, 96); }, 1,
       "ERROR: Printing page 1 failed: Page 1: raster ended after 0 of 16 rows", ""},
      {"NoRowsThenAGoodPage",
       [&](RasterStream& s) {
         s.Page(RasterStream::Header(0), 0);
         s.Page(good, 16);
       },
       0, "", "PAGE: 1 1\n"},
      {"FirstHeaderUnreadable", [&](RasterStream& s) { s.Bytes(std::string(100, '\x7f')); }, 1,
       "ERROR: Printing page 1 failed: Page 1: raster header cannot be read", ""},
      {"NoPage", [&](RasterStream&) {}, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const raster = dir + "/" + c.name + ".ras";
    {
      RasterStream stream(raster);
      c.write(stream);
    }
    std::string const rasterizer = dir + "/" + c.name;
    std::ofstream(rasterizer) << "#!/bin/sh\nexec cat " << raster << "\n";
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode)
        << "status " << status << "\n"
        << text;
    std::string pages, errors;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("PAGE: ", 0) == 0) pages += line + "\n";
      if (line.rfind("ERROR: ", 0) == 0) errors += line + "\n";
    }
    EXPECT_EQ(pages, c.pages) << text;
    if (*c.error == '\0') {
      EXPECT_EQ(errors, "") << text;
    } else {
      EXPECT_EQ(errors.rfind(c.error, 0), 0u) << text;
    }
  }
}

// The sub-filters write what they like into the job's log (gstoraster its
// whole environment): the device URI they get holds no password.  What they
// leave in their temporary folder (Ghostscript's copy of the document) goes
// with the job: the folder is the job's own.
TEST_F(DriverRun, TheSubFiltersGetNoPasswordAndATemporaryFolderOfTheJob) {
  for (std::string& variable : env) {
    if (variable.rfind("DEVICE_URI=", 0) == 0)
      variable = "DEVICE_URI=socket://alice:s3cr3t@127.0.0.1:9/";
  }
  std::string const raster = dir + "/good.ras";
  {
    RasterStream stream(raster);
    stream.Page(RasterStream::Header(), 16);
  }
  std::string const rasterizer = dir + "/tell-all";
  std::ofstream(rasterizer) << "#!/bin/sh\nenv >&2\ntouch \"$TMPDIR/gs_left\"\nexec cat " << raster
                            << "\n";
  ::chmod(rasterizer.c_str(), 0755);
  env.push_back("ORV_RASTERIZER=" + rasterizer);
  const int out = ::open("/dev/null", O_WRONLY);
  const pid_t driver = Start(out);
  ::close(out);
  int status = 0;
  EXPECT_NE(0, WaitOrKill(driver, status)) << "the driver hung";
  std::string const text = ReadFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(std::string::npos, text.find("\nDEVICE_URI=socket://127.0.0.1:9/\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("s3cr3t")) << text;
  std::size_t const from = text.find("\nTMPDIR=");
  ASSERT_NE(std::string::npos, from) << text;
  std::string const folder = text.substr(from + 8, text.find('\n', from + 1) - from - 8);
  EXPECT_EQ(0u, folder.rfind(dir + "/", 0)) << folder;
  EXPECT_NE(0, ::access(folder.c_str(), F_OK)) << folder << " left";
}

// The raw page dump: the administrator's switch (ORV_DEBUG_DUMPS, set in
// cupsd's configuration) or the queue's own setting (its PPD's default of
// OrvDumpRawImage, the administrator's file too) turns it on.
TEST_F(DriverRun, TheRawDumpFollowsTheSwitchAndTheQueuesSetting) {
  std::string const raster = dir + "/good.ras";
  {
    RasterStream stream(raster);
    stream.Page(RasterStream::Header(), 16);
  }
  std::string const rasterizer = dir + "/cat-raster";
  std::ofstream(rasterizer) << "#!/bin/sh\nexec cat " << raster << "\n";
  ::chmod(rasterizer.c_str(), 0755);
  env.push_back("ORV_RASTERIZER=" + rasterizer);
  std::string const plainPPD = ReadFile(ppd);
  const char* const kDumpOption =
      "*OpenUI *OrvDumpRawImage/Dump: Boolean\n*DefaultOrvDumpRawImage: True\n"
      "*OrvDumpRawImage True: \"\"\n*OrvDumpRawImage False: \"\"\n"
      "*CloseUI: *OrvDumpRawImage\n";
  std::string const dump =
      dir + "/orv-" + std::to_string(::getuid()) + "/orvrawdump/1(1)-64x16.3.raw";
  struct Case {
    const char* dumps;  // ORV_DEBUG_DUMPS; null: unset
    bool setting;
    bool dumped;
  } const cases[] = {
      {nullptr, false, false}, {nullptr, true, true},   {"raw", false, true},
      {"pcl", false, false},   {"pcl,raw", true, true}, {"all", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dumps ? c.dumps : "unset") + (c.setting ? ", setting" : ""));
    orv_filter_test::WriteFile(ppd, plainPPD + (c.setting ? kDumpOption : ""));
    ::unlink(dump.c_str());
    if (c.dumps) env.push_back(std::string("ORV_DEBUG_DUMPS=") + c.dumps);
    const int out = ::open("/dev/null", O_WRONLY);
    const pid_t driver = Start(out);
    ::close(out);
    if (c.dumps) env.pop_back();
    int status = 0;
    EXPECT_NE(0, WaitOrKill(driver, status)) << "the driver hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
    EXPECT_EQ(c.dumped, ::access(dump.c_str(), F_OK) == 0) << ReadFile(log);
    if (c.dumped) {
      EXPECT_TRUE(ReadFile(dump) == std::string(16 * 64 * 3, '\x80')) << ReadFile(dump).size();
    }
  }
}

// A printer that stops taking the bytes, then CUPS cancels the job: the
// cancel gives up the write that waits on it, and the driver ends by its
// own road (its usage line), never by the cancel's alarm (ten seconds here).
TEST_F(DriverRun, ACancelGivesUpTheWriteToAPrinterThatStoppedReading) {
  std::string const text = CancelWhileTheDeviceTakesNothing();
  EXPECT_EQ(std::string::npos, text.find("did not end within its time")) << text;
  EXPECT_NE(std::string::npos, text.find("/Tessel1) used, without its children:")) << text;
  ExpectNothingLeft(text);
}

// A rasteriser that ignores the cancel and never ends keeps the driver's
// road waiting for it: the cancel's alarm ends the driver, whether the road
// still waits on the device or has finalized the job and waits in its join
// for the sub-filters (the device took every page).
TEST_F(DriverRun, TheCancelAlarmEndsADriverWhoseRasteriserNeverEnds) {
  // The rasteriser leaves a child of its own running, which ignores SIGTERM:
  // it ends with the rasteriser's group, killed after the bound.  Once its
  // raster is written it closes it, and goes on.
  std::string const rasterizer = dir + "/with-child";
  std::string const grandchild = dir + "/grandchild";
  std::string const tempFolder = dir + "/temp-folder";
  std::ofstream(rasterizer) << "#!/bin/sh\n(trap '' TERM; exec sleep 300 >/dev/null) &\necho $! > "
                            << grandchild << "\necho \"$TMPDIR\" > " << tempFolder
                            << "\ntrap '' TERM\n/usr/lib/cups/filter/gstoraster \"$@\"\n"
                            << "exec sleep 300 >/dev/null\n";
  ::chmod(rasterizer.c_str(), 0755);
  env.push_back("ORV_RASTERIZER=" + rasterizer);
  // The alarm at one second instead of ten: what follows it is the same.
  env.push_back("ORV_CANCEL_ALARM_SECONDS=1");
  for (const bool devicePrints : {false, true}) {
    SCOPED_TRACE(devicePrints ? "the road waits in its join" : "the device takes nothing");
    ::unlink(log.c_str());
    ::unlink(grandchild.c_str());
    ::unlink(tempFolder.c_str());
    std::string const text = devicePrints
                                 ? CancelOnceTheLogHolds(::open("/dev/null", O_WRONLY), "PAGE: 2 1")
                                 : CancelWhileTheDeviceTakesNothing();
    EXPECT_NE(std::string::npos, text.find("did not end within its time; ending the driver"))
        << text;

    ExpectNothingLeft(text);
    // Ghostscript's copy of the document went with the job's folder.
    std::string folder = ReadFile(tempFolder);
    if (!folder.empty()) folder.pop_back();
    EXPECT_EQ(0u, folder.rfind(dir + "/", 0)) << folder;
    EXPECT_NE(0, ::access(folder.c_str(), F_OK)) << folder << " left";
    ASSERT_FALSE(ReadFile(grandchild).empty());
    const int sleeper = std::stoi(ReadFile(grandchild));
    std::string const stat = ReadFile("/proc/" + std::to_string(sleeper) + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
  }
}

}  // namespace
