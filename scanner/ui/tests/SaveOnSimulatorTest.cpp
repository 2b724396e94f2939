// The savers with the real engine on the simulated scanner, in this
// process on the recording backend: a preview, then Accept with the save
// panel answered, and the files the engine wrote read back with the
// system's tools (identify, pdfinfo).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/Thermometer.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Hears one notification.
struct Listener : NSObject {
  bool posted = false;
  void Heard(const NSNotification&) { posted = true; }
};

const std::string kNib = std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist";

// What a command prints on its standard output (its arguments one word
// each, no shell between).
std::string Output(const std::vector<std::string>& argv) {
  int pipes[2];
  if (::pipe(pipes) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipes[1], 1);
    ::close(pipes[0]);
    ::close(pipes[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipes[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(pipes[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// The quality a JPEG was written at, as the IJG library scales its
// standard luminance table (the first quantisation table of the file,
// compared with each quality's); 0 when none matches.
int JPEGQuality(const std::string& bytes) {
  static const int kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                     58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                     22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                     77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                     103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
  static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  const std::size_t at = bytes.find("\xFF\xDB");
  if (at == std::string::npos || at + 5 + 64 > bytes.size()) return 0;
  const unsigned char* table = reinterpret_cast<const unsigned char*>(bytes.data()) + at + 5;
  for (int quality = 1; quality <= 100; ++quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    bool same = true;
    for (int i = 0; i < 64 && same; ++i) {
      const int q = std::clamp((kLuminance[kZigzag[i]] * scale + 50) / 100, 1, 255);
      same = table[i] == q;
    }
    if (same) return quality;
  }
  return 0;
}

class SaveOnSimulatorTest : public ::testing::Test {
 protected:
  SaveOnSimulatorTest() {
    folder.MakeFolder("config");
    folder.MakeFolder("tmp");
    folder.MakeFolder("out");
    folder.Write("script.plist", orv_test::kSimulatedScannerScript);
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Set("TMPDIR", folder.PathOf("tmp"))
        .Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"))
        .Unset("ORV_PREFS_ROOT");
    recording = orv_test::UseRecordingWindow();
    nib = orv::appkit::LoadNib(kNib);
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    if (controller) controller->ApplicationDidFinishLaunching();
  }
  ~SaveOnSimulatorTest() override { orv_test::UnloadController(controller, nib); }
  // Runs the main loop until `name` is posted (at most a minute: the
  // simulator is quick, a lost notification must not hang the run).
  bool RunUntilPosted(const char* name) {
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string(name));
    for (int i = 0; i < 600 && !listener->posted; ++i) recording->RunUntil(0.1);
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    return listener->posted;
  }
  void AnswerPanels(const std::string& path) {
    recording->OnModal("SavePanel", [path](NSWindow& window) {
      orv::appkit::AnswerSavePanel(static_cast<NSSavePanel&>(window), path);
    });
  }
  // A preview to its end, then Accept with the panel answering `path`
  // after `choose` set its pop-ups.
  void PreviewAndAccept(const std::string& path,
                        std::function<void(NSSavePanel&)> choose = nullptr) {
    controller->Scan(nullptr);
    ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
    recording->OnModal("SavePanel", [path, choose](NSWindow& window) {
      auto& panel = static_cast<NSSavePanel&>(window);
      if (choose) choose(panel);
      orv::appkit::AnswerSavePanel(panel, path);
    });
    controller->Accept(nullptr);
  }

  orv_test::TempFolder folder{"orv-save-sim"};
  orv_test::EnvironmentScope env;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
};

// A JPEG with the defaults (no photo software, the quality pop-up at its
// first entry) is written at quality 99.
TEST_F(SaveOnSimulatorTest, AJPEGWithTheDefaultsHasQuality99) {
  ASSERT_TRUE(controller);
  const std::string path = folder.PathOf("out/scan.jpg");
  PreviewAndAccept(path, [](NSSavePanel& panel) {
    auto view = panel.AccessoryView();
    std::dynamic_pointer_cast<NSPopUpButton>(view->FindView("mImageFileTypeMenu"))
        ->SelectItemAtIndex(1);
    std::dynamic_pointer_cast<NSPopUpButton>(view->FindView("mJPEGQualityMenu"))
        ->SelectItemAtIndex(0);
  });
  ASSERT_TRUE(fs::exists(path)) << testing::PrintToString(
      fs::directory_iterator(folder.PathOf("out"))->path().string());
  EXPECT_EQ(JPEGQuality(orv_test::ReadFile(path)), 99);
  EXPECT_EQ(controller->m_suffix, 1);
}

// A final slowed by the scanner's read latency: while the engine's
// foreground loop holds the main thread, the thermometer still gets its
// session steps (it repaints) and the file is written.
TEST_F(SaveOnSimulatorTest, ASlowedFinalStillRepaintsTheThermometer) {
  ASSERT_TRUE(controller);
  std::string script = orv_test::kSimulatedScannerScript;
  const std::string product = "<key>1025</key><dict>";
  script.insert(script.find(product) + product.size(),
                "<key>latency</key><dict><key>scanner.read</key><integer>20</integer></dict>");
  folder.Write("script.plist", script);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  const std::string path = folder.PathOf("out/scan.tif");
  AnswerPanels(path);
  recording->ClearJournal();
  const long before = orv::appkit::ModalSessionSteps();
  controller->Accept(nullptr);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_GT(orv::appkit::ModalSessionSteps(), before);
  const auto& journal = recording->Journal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "session step Thermometer"), journal.end());
}

}  // namespace

namespace {

// Cancels the pass at the engine's first progress word of a save.
struct CancelAtProgress : NSObject {
  Controller* controller = nullptr;
  int words = 0;
  void Heard(const NSNotification&) {
    if (!controller->m_bSaveToFile || ++words != 1) return;
    auto button = std::dynamic_pointer_cast<NSButton>(
        controller->ThermometerPanel()->ContentView()->FindView("mCancelButton"));
    if (button) button->PerformClick();
  }
};

// Two photos to the PDF destination: one PDF of two pages, no page file
// left in the scan folder.
TEST_F(SaveOnSimulatorTest, TwoPhotosBecomeOnePDFOfTwoPages) {
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  controller->Facade()->AddPhoto(NSMakeRect(20, 20, 100, 80));
  std::int32_t photos = 0;
  controller->Facade()->get_NumberOfPhotos(&photos);
  ASSERT_EQ(photos, 2);
  const std::string path = folder.PathOf("out/pages.pdf");
  AnswerPanels(path);
  auto popUp =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  popUp->SelectItemAtIndex(2);
  controller->Accept(nullptr);
  ASSERT_TRUE(fs::exists(path));
  // pdfinfo's "Pages:" line.
  const std::string info = Output({"pdfinfo", path});
  const std::size_t pages = info.find("\nPages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 7), 2) << info;
  EXPECT_EQ(controller->m_suffix, 2);
  for (const auto& e : fs::recursive_directory_iterator(folder.PathOf("Documents"))) {
    EXPECT_FALSE(e.is_regular_file()) << e.path();
  }
}

// A cancel during a two-page PDF saved over an existing PDF: its bytes
// unchanged, no page file and no file of the save's own left.
TEST_F(SaveOnSimulatorTest, ACancelledPDFSaveKeepsTheOldPDF) {
  ASSERT_TRUE(controller);
  const std::string path = folder.Write("out/pages.pdf", "%PDF-1.4 the old document");
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  controller->Facade()->AddPhoto(NSMakeRect(20, 20, 100, 80));
  auto cancel = std::make_shared<CancelAtProgress>();
  cancel->controller = controller.get();
  NSNotificationCenter::DefaultCenter().AddObserver(cancel, &CancelAtProgress::Heard,
                                                    std::string("UpdateThermometerNotification"));
  AnswerPanels(path);
  auto popUp =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  popUp->SelectItemAtIndex(2);
  controller->Accept(nullptr);
  EXPECT_GT(cancel->words, 0);
  EXPECT_EQ(orv_test::ReadFile(path), "%PDF-1.4 the old document");
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(folder.Path())) {
    if (e.is_regular_file() && e.path().parent_path().filename() != "config" &&
        e.path().filename() != "script.plist") {
      left.push_back(e.path().string());
    }
  }
  EXPECT_EQ(left, std::vector<std::string>{path});
}

}  // namespace
