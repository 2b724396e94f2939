// Printing from the window with the real engine on the simulated scanner,
// through a private scheduler (root, else skipped): the outer case starts
// tests/cupsd/run-job.sh with a 300 dpi raster queue and runs this
// executable's scheduler cases under it. They preview, choose Print...,
// answer the print dialog with the raster queue and read back the PWG
// raster pages its device receives: the selection at its size on paper and
// the scaled percentage, one print per found photo, and a colour row too
// wide for the printing path refused with "Err41" while grey prints.
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPrintPanel.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/engine/CKivra.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/PwgDevice.h"

namespace {

const char kFolderVariable[] = "ORV_SCANUI_PRINT_FOLDER";
const char kQueue[] = "orvraster1";

TEST(PrintOnSimulatorSchedulerTest, RunsUnderAPrivateScheduler) {
  orv_test::ExpectPassedUnderScheduler("scanui-print-cupsd", {"--raster-queue", "300"},
                                       "PrintOnSimulatorUnderSchedulerTest.*", kFolderVariable, 3);
}

// The pages of the jobs a queue's device receives one after the other, from
// the FIFO at its path. Each job writes a raster stream of its own; the
// next may open the FIFO before the last bytes of the one before are read,
// so the streams are told apart by their pages: the raster reading a
// stream is handed bytes no further than it asks (given one byte where it
// would fill its buffer ahead), and each job's stream is read by a raster
// of its own. A reader is open all the while, so the scheduler's open never
// waits.
class PwgJobs {
 public:
  explicit PwgJobs(const std::string& path) : fPath(path) { fFd = Open(); }
  PwgJobs(const PwgJobs&) = delete;
  PwgJobs& operator=(const PwgJobs&) = delete;
  ~PwgJobs() {
    if (fFd >= 0) ::close(fFd);
  }
  bool IsOpen() const { return fFd >= 0; }

  // The next job's one page: its header and rows, or none.
  std::optional<cups_page_header2_t> NextJobsPage(std::vector<std::vector<std::uint8_t>>* rows) {
    cups_raster_t* raster = cupsRasterOpenIO(&PwgJobs::Read, this, CUPS_RASTER_READ);
    if (raster == nullptr) return std::nullopt;
    cups_page_header2_t header;
    std::optional<cups_page_header2_t> page;
    if (cupsRasterReadHeader2(raster, &header)) {
      rows->assign(header.cupsHeight, std::vector<std::uint8_t>(header.cupsBytesPerLine));
      bool whole = true;
      for (auto& row : *rows) {
        whole = whole && cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine) ==
                             header.cupsBytesPerLine;
      }
      if (whole) page = header;
    }
    cupsRasterClose(raster);
    return page;
  }

 private:
  int Open() const { return ::open(fPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

  // Waits for bytes (a minute at most, should no job come); the last
  // writer's close waits for the next job's writer on a descriptor opened
  // anew (the old one would report the close for ever).
  static ssize_t Read(void* context, unsigned char* buffer, size_t length) {
    auto& self = *static_cast<PwgJobs*>(context);
    while (self.fAt == self.fBytes.size()) {
      pollfd p{self.fFd, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return -1;
      std::array<unsigned char, 65536> chunk;
      const ssize_t n = ::read(self.fFd, chunk.data(), chunk.size());
      if (n > 0) {
        self.fBytes.assign(chunk.begin(), chunk.begin() + n);
        self.fAt = 0;
      } else if (n == 0) {
        const int again = self.Open();
        if (again < 0) return -1;
        ::close(self.fFd);
        self.fFd = again;
      } else if (errno != EAGAIN && errno != EINTR) {
        return -1;
      }
    }
    // The raster asks for its whole buffer when it reads ahead.
    const std::size_t most = length >= 65536 ? 1 : length;
    const std::size_t n = std::min(most, self.fBytes.size() - self.fAt);
    std::copy_n(self.fBytes.begin() + std::ptrdiff_t(self.fAt), n, buffer);
    self.fAt += n;
    return ssize_t(n);
  }

  std::string fPath;
  int fFd = -1;
  std::vector<unsigned char> fBytes;
  std::size_t fAt = 0;
};

// Where a page is not white, in the page's pixels.
struct Inked {
  long left = -1, top = -1, right = -1, bottom = -1;  // right and bottom past the last
  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
};
Inked InkedArea(const std::vector<std::vector<std::uint8_t>>& rows) {
  Inked a;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x * 3 < rows[y].size(); ++x) {
      const std::uint8_t* p = &rows[y][3 * x];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      if (a.left < 0 || long(x) < a.left) a.left = long(x);
      if (a.right < long(x) + 1) a.right = long(x) + 1;
      if (a.top < 0) a.top = long(y);
      a.bottom = long(y) + 1;
    }
  }
  return a;
}

// The jobs the queue has had.
int JobsOfTheQueue() {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(count, jobs);
  return count;
}

class PrintOnSimulatorUnderSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv(kFolderVariable);
    if (out == nullptr || std::getenv("CUPS_SERVER") == nullptr) {
      GTEST_SKIP() << "runs under the scheduler that PrintOnSimulatorSchedulerTest starts";
    }
    fDevicePath = std::string(out) + "/" + kQueue + ".pwg";
    orv_test::UseSimulatedScanner(folder, env, ORV_SIM_ROOT);
    // The raster queue is the session's default, so the page format is
    // its Letter paper before the dialog.
    env.Set("PRINTER", kQueue);
    recording = orv_test::UseRecordingWindow();
    nib =
        orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    ASSERT_TRUE(controller);
    controller->ApplicationDidFinishLaunching();
    // The advice sheets, where a topic applies, continue.
    recording->OnModal("KindloPanel", [](NSWindow& panel) {
      for (const char* name : {"mContinueButton", "mOKButton"}) {
        if (auto b = std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name))) {
          b->PerformClick();
        }
      }
    });
    recording->OnModal("mScaleToFitSheet", [this](NSWindow& sheet) {
      ++fScaleToFitAsked;
      std::dynamic_pointer_cast<NSButton>(sheet.ContentView()->FindView("mScaleToFitAnswerYes"))
          ->PerformClick();
    });
    recording->OnModal("PrintPanel", [this](NSWindow& panel) {
      ++fDialogs;
      auto destinations = std::static_pointer_cast<NSPopUpButton>(panel.FindView("destination"));
      for (int i = 0; i < destinations->NumberOfItems(); ++i) {
        if (destinations->ItemTitleAtIndex(i).find(kQueue) != std::string::npos) {
          destinations->SelectItemAtIndex(i);
        }
      }
      std::static_pointer_cast<NSButton>(panel.FindView("print"))->PerformClick();
    });
  }
  void TearDown() override { orv_test::UnloadController(controller, nib); }

  void Preview() {
    ASSERT_TRUE(orv_test::RunUntilPosted(*recording, "ScanEndedNotification",
                                         [this] { controller->Scan(nullptr); }));
  }
  // The selection: the bed's rectangle from (0.5 in, 0.5 in), `width` x
  // `height` inches, in the engine's 300 dpi bed units; the output type,
  // resolution and percent scale put through the window's facade, the
  // output units centimetres (the engine's inches are rounded finer).
  void Select(double width, double height, std::int32_t type, std::int32_t dpi, double percent) {
    constexpr std::int32_t kLeft = 150, kTop = 150;
    ScanControl& c = *controller->Facade();
    c.put_OutputUnits(UNITS_CENTIMETERS);
    c.put_ImageType(type);
    c.put_FinalResolution(dpi);
    gsKivraPtr->put_ScannerSelectionRect(
        tagRECT{kLeft, kTop, kLeft + std::int32_t(width * 300), kTop + std::int32_t(height * 300)});
    c.put_PercentScale(percent);
  }
  // The selection's size on the queue's 300 dpi paper as the engine holds
  // it (its rectangle falls on its own pixels) at the percent scale, scaled
  // to fit the printable 7.75 x 9.5 in when `fitted`.
  std::array<long, 2> OnPaper(bool fitted) const {
    ScanControl& c = *controller->Facade();
    double width = 0, height = 0, percent = 0;
    c.get_SelectionWidth(&width);
    c.get_SelectionHeight(&height);
    c.get_PercentScale(&percent);
    width *= percent / 100 / 2.54;
    height *= percent / 100 / 2.54;
    const double factor = fitted ? std::max(width / 7.75, height / 9.5) : 1.0;
    return {std::lround(width / factor * 300), std::lround(height / factor * 300)};
  }
  // The message of the sheet up on the main window ("" without one).
  std::string SheetMessage() const {
    auto sheet = NSApp.AttachedSheet(*controller->MainWindow());
    if (!sheet) return "";
    auto message = std::dynamic_pointer_cast<NSTextField>(sheet->FindView("message"));
    return message ? message->StringValue() : "";
  }
  // The inked area of the next job's page, on Letter paper at 300 dpi, its
  // centre the printable area's (0.25 in left, 0.5 in right and top, 1 in
  // bottom).
  static void ExpectPrinted(PwgJobs& device, std::array<long, 2> size) {
    const long width = size[0], height = size[1];
    std::vector<std::vector<std::uint8_t>> rows;
    const auto header = device.NextJobsPage(&rows);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->cupsWidth, 2550u);
    EXPECT_EQ(header->cupsHeight, 3300u);
    EXPECT_EQ(header->HWResolution[0], 300u);
    EXPECT_EQ(header->cupsBitsPerPixel, 24u);
    // The final holds a few pixels more than the selection (the scanner's
    // own pixels at its edges): 1 % of slack, far below any scale.
    const Inked a = InkedArea(rows);
    const double wide = 3 + 0.01 * double(width), tall = 3 + 0.01 * double(height);
    EXPECT_NEAR(a.Width(), width, wide);
    EXPECT_NEAR(a.Height(), height, tall);
    EXPECT_NEAR(a.left + a.right, 2 * (75 + 1162), wide);
    EXPECT_NEAR(a.top + a.bottom, 2 * (150 + 1425), tall);
  }

  orv_test::TempFolder folder{"orv-print-sim"};
  orv_test::EnvironmentScope env;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
  std::string fDevicePath;
  int fScaleToFitAsked = 0;
  int fDialogs = 0;
};

// Print... twice in one window: a 2 x 1.5 in selection at 100 % prints at
// its size; then 3 x 2 in at 300 % is 9 in wide on a page 7.75 in wide
// (the first print left the queue's 300 dpi in the page format, which
// changes nothing of the page's size), the sheet answered Yes scales it by
// 9 / 7.75, so the engine prints at 258.3 %: 7.75 x 5.17 in.
TEST_F(PrintOnSimulatorUnderSchedulerTest, TheSelectionPrintsAtItsSizeAtTheScaledPercentage) {
  PwgJobs device(fDevicePath);
  ASSERT_TRUE(device.IsOpen());
  Preview();
  const struct {
    const char* name;
    double width, height, percent;
    bool fitted;
  } rows[] = {{"as it is", 2, 1.5, 100, false}, {"scaled to fit", 3, 2, 300, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fScaleToFitAsked = fDialogs = 0;
    const int jobs = JobsOfTheQueue();
    Select(r.width, r.height, 0, 300, r.percent);
    const std::array<long, 2> onPaper = OnPaper(r.fitted);
    controller->Print(nullptr);
    EXPECT_EQ(fScaleToFitAsked, r.fitted ? 1 : 0);
    EXPECT_EQ(fDialogs, 1);
    EXPECT_EQ(SheetMessage(), "");
    ExpectPrinted(device, onPaper);
    EXPECT_EQ(JobsOfTheQueue(), jobs + 1);
    double percent = 0;
    controller->Facade()->get_PercentScale(&percent);
    EXPECT_EQ(percent, r.percent);
  }
}

// Three photos found (the preview's and two drawn): three jobs of one page
// each, the photos in turn, the first selected again.
TEST_F(PrintOnSimulatorUnderSchedulerTest, ThreePhotosAreThreePrints) {
  PwgJobs device(fDevicePath);
  ASSERT_TRUE(device.IsOpen());
  Preview();
  controller->Facade()->AddPhoto(NSMakeRect(20, 20, 100, 80));
  controller->Facade()->AddPhoto(NSMakeRect(150, 200, 60, 90));
  std::int32_t photos = 0;
  controller->Facade()->get_NumberOfPhotos(&photos);
  ASSERT_EQ(photos, 3);
  controller->Facade()->put_CurrentPhoto(0);
  std::vector<std::array<long, 2>> sizes;  // the photos' sizes at 300 dpi
  for (std::int32_t i = 0; i < photos; ++i) {
    controller->Facade()->put_CurrentPhoto(i);
    double width = 0, height = 0;
    controller->Facade()->put_OutputUnits(UNITS_CENTIMETERS);
    controller->Facade()->get_SelectionWidth(&width);
    controller->Facade()->get_SelectionHeight(&height);
    sizes.push_back({std::lround(width / 2.54 * 300), std::lround(height / 2.54 * 300)});
  }
  controller->Facade()->put_CurrentPhoto(0);
  const int jobs = JobsOfTheQueue();
  controller->Print(nullptr);
  EXPECT_EQ(fDialogs, 1);
  for (const auto& size : sizes) {
    SCOPED_TRACE("photo of " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
    ExpectPrinted(device, size);
  }
  EXPECT_EQ(JobsOfTheQueue(), jobs + 3);
  std::int32_t current = -1;
  controller->Facade()->get_CurrentPhoto(&current);
  EXPECT_EQ(current, 0);
}

// A selection 7 in wide at 600 dpi: in colour its rows would take 16800
// bytes, so the window shows "Err41" and prints nothing; in grey 4200
// bytes, printed (at the queue's 300 dpi, 2100 pixels wide).
TEST_F(PrintOnSimulatorUnderSchedulerTest, ColourTooWideForThePrintingPathIsErr41) {
  PwgJobs device(fDevicePath);
  ASSERT_TRUE(device.IsOpen());
  Preview();
  const struct {
    const char* name;
    std::int32_t type;
    bool printed;
  } rows[] = {{"colour", 0, false}, {"grey", 5, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fDialogs = 0;
    const int jobs = JobsOfTheQueue();
    Select(7, 1, r.type, 600, 100);
    const std::array<long, 2> onPaper = OnPaper(false);
    controller->Print(nullptr);
    EXPECT_EQ(fDialogs, r.printed ? 1 : 0);
    if (r.printed) {
      EXPECT_EQ(SheetMessage(), "");
      ExpectPrinted(device, onPaper);
      EXPECT_EQ(JobsOfTheQueue(), jobs + 1);
    } else {
      EXPECT_EQ(SheetMessage(), controller->Localized("Err41", "Error"));
      EXPECT_TRUE(controller->m_bDontQuit);
      EXPECT_EQ(JobsOfTheQueue(), jobs);
      if (auto sheet = NSApp.AttachedSheet(*controller->MainWindow())) NSApp.EndSheet(sheet);
    }
  }
}

}  // namespace
