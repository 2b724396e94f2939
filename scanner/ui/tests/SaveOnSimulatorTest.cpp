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
#include <sstream>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/PreferencePanel.h"
#include "scanner/ui/Thermometer.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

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

// The installation at `root` again at `to`: links to all it holds but the
// folders on the way to `file` (relative to the root), made anew, and
// `file` itself, written with `text`.
void MirrorRoot(const fs::path& root, const fs::path& to, const fs::path& file,
                const std::string& text) {
  fs::create_directories(to);
  const fs::path first = *file.begin();
  const fs::path rest = file.lexically_relative(first);
  for (const auto& e : fs::directory_iterator(root)) {
    if (e.path().filename() != first) {
      fs::create_symlink(e.path(), to / e.path().filename());
    } else if (rest == ".") {
      orv_test::WriteFile((to / first).string(), text);
    } else {
      MirrorRoot(e.path(), to / first, rest, text);
    }
  }
}

class SaveOnSimulatorTest : public ::testing::Test {
 protected:
  // On the installation at `root` (the simulator's by default).
  explicit SaveOnSimulatorTest(const std::string& root = ORV_SIM_ROOT) {
    orv_test::UseSimulatedScanner(folder, env, root);
    folder.MakeFolder("out");
    recording = orv_test::UseRecordingWindow();
    nib = orv::appkit::LoadNib(kNib);
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    if (controller) controller->ApplicationDidFinishLaunching();
  }
  ~SaveOnSimulatorTest() override { orv_test::UnloadController(controller, nib); }
  // The window again, launched with these keys of its preferences.
  void Relaunch(const std::string& keys) {
    orv_test::UnloadController(controller, nib);
    folder.Write("config/com.orv.scanwise.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                     keys + "</dict></plist>\n");
    // The domain read anew from its file.
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    nib = orv::appkit::LoadNib(kNib);
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    if (controller) controller->ApplicationDidFinishLaunching();
  }
  // Runs the main loop until `name` is posted.
  bool RunUntilPosted(const char* name) { return orv_test::RunUntilPosted(*recording, name); }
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

  // Chooses the image panel's type (0 TIFF, 1 JPEG, 2 PNG) at the quality
  // pop-up's first entry.
  static std::function<void(NSSavePanel&)> ImageType(int index) {
    return [index](NSSavePanel& panel) {
      auto view = panel.AccessoryView();
      std::dynamic_pointer_cast<NSPopUpButton>(view->FindView("mImageFileTypeMenu"))
          ->SelectItemAtIndex(index);
      std::dynamic_pointer_cast<NSPopUpButton>(view->FindView("mJPEGQualityMenu"))
          ->SelectItemAtIndex(0);
    };
  }
  std::vector<std::string> TwoPhotosToPDF(const std::string& path);
  // The simulator's script of the tests with `text` after `marker`.
  void WriteScript(const std::string& marker, const std::string& text) {
    std::string script = orv_test::kSimulatedScannerScript;
    script.insert(script.find(marker) + marker.size(), text);
    folder.Write("script.plist", script);
  }
  void ChooseDestination(int index) {
    std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"))
        ->SelectItemAtIndex(index);
  }
  // The message of the sheet up on the main window ("" without one).
  std::string SheetMessage() const {
    auto sheet = NSApp.AttachedSheet(*controller->MainWindow());
    if (!sheet) return "";
    auto message = std::dynamic_pointer_cast<NSTextField>(sheet->FindView("message"));
    return message ? message->StringValue() : "";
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
  PreviewAndAccept(path, ImageType(1));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(path)) << SheetMessage();
  EXPECT_EQ(JPEGQuality(orv_test::ReadFile(path)), 99);
  EXPECT_EQ(controller->m_suffix, 1);

  // The same scan as PNG: the JPEG is within 40 dB of it.
  const std::string png = folder.PathOf("out/scan.png");
  recording->OnModal("SavePanel", [png](NSWindow& window) {
    auto& panel = static_cast<NSSavePanel&>(window);
    ImageType(2)(panel);
    orv::appkit::AnswerSavePanel(panel, png);
  });
  controller->Accept(nullptr);
  const converter_test::Decoded lossless = converter_test::ReadPng(png);
  ASSERT_EQ(lossless.error, "");
  EXPECT_GE(converter_test::Psnr(converter_test::ReadJpeg(path), lossless), 40.0);
}

// The recogniser's resolution on the scanner: 400 dpi for Japanese,
// simplified Chinese and Korean, 300 for the other languages of the
// window's list.
TEST_F(SaveOnSimulatorTest, TheOCRResolutionFollowsTheLanguage) {
  ASSERT_TRUE(controller);
  const struct {
    int language;  // the window's list, from 1 ("Lang%02d")
    std::int32_t dpi;
  } rows[] = {{9, 400}, {10, 400}, {11, 400}, {12, 300}, {1, 300}, {2, 300}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.language);
    Relaunch("<key>OCRLanguage</key><integer>" + std::to_string(row.language) + "</integer>");
    ASSERT_TRUE(controller);
    controller->Facade()->put_FinalResolution(150);
    controller->validateOCRResolution(false);
    std::int32_t dpi = 0;
    controller->Facade()->get_FinalResolution(&dpi);
    EXPECT_EQ(dpi, row.dpi);
  }
}

// A folder nothing can be written into (here, as the tests run as the
// superuser, a file where the folder should be): the panels' save is
// refused with "ReadOnlyFolder" and nothing is scanned or written.
TEST_F(SaveOnSimulatorTest, AFolderThatCannotBeWrittenIsRefused) {
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  folder.Write("out/plain", "a file, not a folder");
  const struct {
    const char* name;
    int destination;
    const char* file;
  } rows[] = {{"image file", 0, "scan.tif"}, {"PDF file", 2, "pages.pdf"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ChooseDestination(row.destination);
    AnswerPanels(folder.PathOf(std::string("out/plain/") + row.file));
    controller->Accept(nullptr);
    EXPECT_EQ(SheetMessage().rfind("ReadOnlyFolder", 0), 0u) << SheetMessage();
    EXPECT_EQ(orv_test::ReadFile(folder.PathOf("out/plain")), "a file, not a folder");
    NSApp.EndSheet(NSApp.AttachedSheet(*controller->MainWindow()));
  }
  EXPECT_EQ(controller->m_suffix, 0);
}

// The thermometer's progress words during a save: the last percent and,
// at the first, its Cancel pressed within the next session step.
struct ProgressWords : NSObject {
  Controller* controller = nullptr;
  bool cancel = false;
  int words = 0;
  std::int32_t lastPercent = -1;
  bool cancelledInStep = false;
  std::vector<std::int32_t> errors;  // the engine's, as the window hears them
  void Error(const NSNotification& n) {
    if (auto info = std::dynamic_pointer_cast<ErrorInfo>(n.object))
      errors.push_back(info->GetError());
  }
  void Heard(const NSNotification& n) {
    auto word = std::dynamic_pointer_cast<NSNumber>(n.object);
    if (!controller->m_bSaveToFile || !word) return;
    lastPercent = std::int32_t(std::uint32_t(word->LongValue()) >> 16);
    if (++words != 1 || !cancel) return;
    orv::appkit::PerformOnMainThread([this] {
      cancelledInStep = NSApp.InModalSessionStep();
      std::dynamic_pointer_cast<NSButton>(
          controller->ThermometerPanel()->ContentView()->FindView("mCancelButton"))
          ->PerformClick();
    });
  }
};

// A final slowed by the scanner's read latency: while the engine's
// foreground loop holds the main thread, the thermometer still gets its
// session steps (it repaints) and the file is written, its bar at the
// engine's last percent; its Cancel, pressed in a step, ends the pass
// with the engine's error 1: no file, no sheet.
TEST_F(SaveOnSimulatorTest, ASlowedFinalStillRepaintsTheThermometer) {
  WriteScript("<key>1025</key><dict>",
              "<key>latency</key><dict><key>scanner.read</key><integer>20</integer></dict>");
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "saved");
    Relaunch("");
    ASSERT_TRUE(controller);
    controller->Scan(nullptr);
    ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
    const std::string path = folder.PathOf(cancel ? "out/cancelled.tif" : "out/scan.tif");
    AnswerPanels(path);
    auto words = std::make_shared<ProgressWords>();
    words->controller = controller.get();
    words->cancel = cancel;
    NSNotificationCenter::DefaultCenter().AddObserver(words, &ProgressWords::Heard,
                                                      std::string("UpdateThermometerNotification"));
    NSNotificationCenter::DefaultCenter().AddObserver(words, &ProgressWords::Error,
                                                      std::string("ErrorMessageNotification"));
    recording->ClearJournal();
    const long before = orv::appkit::ModalSessionSteps();
    controller->Accept(nullptr);
    NSNotificationCenter::DefaultCenter().RemoveObserver(words.get());
    EXPECT_GT(orv::appkit::ModalSessionSteps(), before);
    const auto& journal = recording->Journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "session step Thermometer"), journal.end());
    EXPECT_GT(words->words, 0);
    EXPECT_EQ(SheetMessage(), "");
    if (cancel) {
      EXPECT_TRUE(words->cancelledInStep);
      // The engine reports it from the pass and from the save.
      EXPECT_FALSE(words->errors.empty());
      for (std::int32_t e : words->errors) EXPECT_EQ(e, 1);
      EXPECT_FALSE(fs::exists(path));
      EXPECT_EQ(controller->m_suffix, 0);
    } else {
      EXPECT_EQ(words->errors, std::vector<std::int32_t>{});
      EXPECT_TRUE(fs::exists(path));
      auto bar = std::dynamic_pointer_cast<NSProgressIndicator>(
          controller->ThermometerPanel()->ContentView()->FindView("mProgressBar"));
      ASSERT_TRUE(bar);
      EXPECT_EQ(bar->DoubleValue(), double(words->lastPercent));
      EXPECT_GT(words->lastPercent, 0);
    }
  }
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
// left in the scan folder; answers what `pdfimages -list` says of its
// images, one line each.
std::vector<std::string> SaveOnSimulatorTest::TwoPhotosToPDF(const std::string& path) {
  std::vector<std::string> images;
  EXPECT_TRUE(controller);
  if (!controller) return images;
  controller->Scan(nullptr);
  EXPECT_TRUE(RunUntilPosted("ScanEndedNotification"));
  controller->Facade()->AddPhoto(NSMakeRect(20, 20, 100, 80));
  std::int32_t photos = 0;
  controller->Facade()->get_NumberOfPhotos(&photos);
  EXPECT_EQ(photos, 2);
  AnswerPanels(path);
  ChooseDestination(2);
  controller->Accept(nullptr);
  EXPECT_TRUE(fs::exists(path)) << SheetMessage();
  // pdfinfo's "Pages:" line.
  const std::string info = Output({"pdfinfo", path});
  const std::size_t pages = info.find("\nPages:");
  EXPECT_NE(pages, std::string::npos) << info;
  if (pages != std::string::npos) {
    EXPECT_EQ(std::atoi(info.c_str() + pages + 7), 2) << info;
  }
  EXPECT_EQ(controller->m_suffix, 2);
  for (const auto& e : fs::recursive_directory_iterator(folder.PathOf("Documents"))) {
    EXPECT_FALSE(e.is_regular_file()) << e.path();
  }
  // Two heading lines, then the images.
  std::istringstream list(Output({"pdfimages", "-list", path}));
  int line = 0;
  for (std::string text; std::getline(list, text);) {
    if (++line > 2) images.push_back(text);
  }
  return images;
}

// The words of one line of `pdfimages -list` (its ninth the encoding).
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// With the recogniser (the installation's Tesseract) the PDF is its own,
// from JPEG pages at quality 90 (the images pdfimages takes out).
TEST_F(SaveOnSimulatorTest, TwoPhotosBecomeOnePDFOfTwoPages) {
  const std::string path = folder.PathOf("out/pages.pdf");
  const std::vector<std::string> images = TwoPhotosToPDF(path);
  ASSERT_EQ(images.size(), 2u);
  for (const std::string& image : images) EXPECT_EQ(Words(image).at(8), "jpeg") << image;
  fs::create_directories(folder.PathOf("images"));
  Output({"pdfimages", "-j", path, folder.PathOf("images/page")});
  int count = 0;
  for (const auto& e : fs::directory_iterator(folder.PathOf("images"))) {
    SCOPED_TRACE(e.path().string());
    EXPECT_EQ(JPEGQuality(orv_test::ReadFile(e.path().string())), 90);
    ++count;
  }
  EXPECT_EQ(count, 2);
}

// Without a recogniser the image converter joins the raw pages: each
// page's image kept whole (lossless, never below a JPEG of 95). The
// destinations are read once a process, so this runs in one of its own, on
// the simulator's installation but for the scanner's destinations, whose
// recogniser is not there.
TEST(SaveOnSimulatorPDFTest, WithoutARecogniserTheConverterJoinsLosslessPages) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto body = [] {
    orv_test::TempFolder root{"orv-save-root"};
    const std::string destinations =
        "Library/Application Support/Orvane/Orv Scanvela Scanner/ScannerInfo.bundle/Contents/"
        "Resources/Destinations.plist";
    std::string table = orv_test::ReadFile(std::string(ORV_SIM_ROOT) + "/" + destinations);
    const std::string tesseract = "<string>/usr/bin/tesseract</string>";
    if (table.find(tesseract) == std::string::npos) std::exit(2);
    table.replace(table.find(tesseract), tesseract.size(),
                  "<string>" + root.PathOf("no-recogniser") + "</string>");
    MirrorRoot(ORV_SIM_ROOT, root.PathOf("root"), destinations, table);
    struct Run final : SaveOnSimulatorTest {
      explicit Run(const std::string& at) : SaveOnSimulatorTest(at) {}
      using SaveOnSimulatorTest::TwoPhotosToPDF;
      using SaveOnSimulatorTest::folder;
      void TestBody() override {}
    } run(root.PathOf("root"));
    const std::vector<std::string> images = run.TwoPhotosToPDF(run.folder.PathOf("out/p.pdf"));
    // The converter draws a page in bands, an image each.
    EXPECT_GE(images.size(), 2u);
    for (const std::string& image : images) {
      const std::vector<std::string> words = Words(image);
      EXPECT_TRUE(words.size() > 8 && words[8] == "image") << image;
    }
  };
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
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

namespace {

// The feeder's prompt on the simulated scanner's feeder of two sheets,
// the preference "PromptMultiPageADF" on: both sheets saved (name,
// name01), then the prompt; Yes on the empty feeder asks again, No ends
// the save; Yes with a page loaded again (the simulator's reload file
// written as the prompt is up) saves it under the next name (name02), then
// asks again. Without the preference no prompt.
TEST_F(SaveOnSimulatorTest, TheFeedersPromptRepeatsUntilNo) {
  const std::string reload = folder.PathOf("reload");
  WriteScript("<key>entries</key><dict>",
              "<key>feeder</key><dict><key>pages</key><integer>2</integer>"
              "<key>reload</key><string>" +
                  reload + "</string></dict>");
  const struct {
    const char* name;
    int prompt;                // the preference
    std::vector<int> answers;  // the prompts' buttons, in turn (1 Yes, 0 No)
    int reloadAt;              // the prompt up when a page is loaded (-1 none)
    int files;                 // name, name01 ...
  } rows[] = {{"prompted", 1, {1, 1, 0}, -1, 2},
              {"reloaded", 1, {1, 0}, 0, 3},
              {"not prompted", 0, {}, -1, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(reload);
    Relaunch("<key>PromptMultiPageADF</key><integer>" + std::to_string(row.prompt) + "</integer>");
    ASSERT_TRUE(controller);
    std::vector<std::string> titles;
    std::size_t asked = 0;
    recording->OnModal("mScanAnotherSheet", [&](NSWindow& sheet) {
      auto title = std::dynamic_pointer_cast<NSTextField>(sheet.FindView("mScanAnotherTitle"));
      titles.push_back(title ? title->StringValue() : "");
      if (int(asked) == row.reloadAt) orv_test::WriteFile(reload, "1");
      const bool yes = asked < row.answers.size() && row.answers[asked] == 1;
      ++asked;
      std::dynamic_pointer_cast<NSButton>(
          sheet.FindView(yes ? "mScanAnotherAnswerYes" : "mScanAnotherAnswerNo"))
          ->PerformClick();
    });
    const std::string path = folder.PathOf(std::string("out/") + row.name + ".tif");
    AnswerPanels(path);
    ChooseDestination(0);
    controller->Accept(nullptr);
    EXPECT_EQ(titles, std::vector<std::string>(row.answers.size(), "ScanMorePagesADF"));
    EXPECT_EQ(controller->m_suffix, row.files);
    for (int i = 0; i < row.files + 1; ++i) {
      char suffix[16] = "";
      if (i > 0) std::snprintf(suffix, sizeof suffix, "%02d", i);
      EXPECT_EQ(fs::exists(folder.PathOf(std::string("out/") + row.name + suffix + ".tif")),
                i < row.files)
          << suffix;
    }
  }
}

}  // namespace

namespace {

// A page of real text (orv-scanbed's page, its title and two columns) as
// the simulated scanner's bed, saved to the text destination: the
// recogniser of the installation (Tesseract) reads it. The text
// destination scans the whole page (analysis mode 3), which sets the
// engine a pass to run first: the save gives it its idle ticks.
TEST_F(SaveOnSimulatorTest, TextOfAPageIsRecognised) {
  if (!OCRSupport::Instance().LanguageInstalled(1)) GTEST_SKIP() << "no English data";
  const std::string bed = folder.PathOf("bed.png");
  ASSERT_EQ(Output({ORV_SCANBED, "page", bed, "--text-only", "--resolution", "300"}), "");
  ASSERT_TRUE(fs::exists(bed));
  std::string script = orv_test::kSimulatedScannerScript;
  const std::string coordinates = "<string>coordinates</string>";
  script.replace(script.find(coordinates), coordinates.size(),
                 "<string>file</string><key>path</key><string>" + bed + "</string>");
  folder.Write("script.plist", script);
  Relaunch("");
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  const std::string path = folder.PathOf("out/page.txt");
  AnswerPanels(path);
  ChooseDestination(1);
  controller->Accept(nullptr);
  const std::string text = orv_test::ReadFile(path);
  EXPECT_NE(text.find("Scanner test page 1"), std::string::npos) << text << SheetMessage();
  EXPECT_NE(text.find("curve of margin frame motor curve photo"), std::string::npos) << text;
}

}  // namespace

namespace {

// Three photos (the preview's whole bed and two drawn) saved as TIFF: the
// name, then name01 and name02, `m_suffix` 3.
TEST_F(SaveOnSimulatorTest, ThreePhotosAreThreeFiles) {
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  controller->Facade()->AddPhoto(NSMakeRect(20, 20, 100, 80));
  controller->Facade()->AddPhoto(NSMakeRect(150, 200, 60, 90));
  std::int32_t photos = 0;
  controller->Facade()->get_NumberOfPhotos(&photos);
  ASSERT_EQ(photos, 3);
  AnswerPanels(folder.PathOf("out/scan.tif"));
  ChooseDestination(0);
  controller->Accept(nullptr);
  EXPECT_EQ(controller->m_suffix, 3);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder.PathOf("out"))) {
    files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"scan.tif", "scan01.tif", "scan02.tif"}));
  // Each its photo: the drawn ones smaller than the whole bed.
  EXPECT_LT(fs::file_size(folder.PathOf("out/scan01.tif")),
            fs::file_size(folder.PathOf("out/scan.tif")));
  EXPECT_LT(fs::file_size(folder.PathOf("out/scan02.tif")),
            fs::file_size(folder.PathOf("out/scan01.tif")));
}

// Documents on the glass with the preference "PromptMultiPageGlass" (on
// by default): saved as JPEG no prompt; to the PDF destination the glass
// prompt for another page, answered No.
TEST_F(SaveOnSimulatorTest, DocumentsAsJPEGAreNotPromptedForAnotherPage) {
  const struct {
    const char* name;
    int destination;
    std::vector<std::string> prompts;
  } rows[] = {{"JPEG", 0, {}}, {"PDF", 2, {"ScanAnotherPage"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Relaunch("");
    ASSERT_TRUE(controller);
    controller->m_currentSource = 1;
    controller->Scan(nullptr);
    ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
    std::vector<std::string> prompts;
    recording->OnModal("mScanAnotherSheet", [&](NSWindow& sheet) {
      auto title = std::dynamic_pointer_cast<NSTextField>(sheet.FindView("mScanAnotherTitle"));
      prompts.push_back(title ? title->StringValue() : "");
      std::dynamic_pointer_cast<NSButton>(sheet.FindView("mScanAnotherAnswerNo"))->PerformClick();
    });
    const std::string path =
        folder.PathOf(std::string("out/documents.") + (row.destination == 0 ? "jpg" : "pdf"));
    recording->OnModal("SavePanel", [path](NSWindow& window) {
      auto& panel = static_cast<NSSavePanel&>(window);
      if (panel.AccessoryView() && panel.AccessoryView()->FindView("mImageFileTypeMenu")) {
        ImageType(1)(panel);
      }
      orv::appkit::AnswerSavePanel(panel, path);
    });
    ChooseDestination(row.destination);
    controller->Accept(nullptr);
    EXPECT_EQ(prompts, row.prompts);
    EXPECT_TRUE(fs::exists(path));
  }
}

}  // namespace

namespace {

// A read fault in the final saved over an existing file (the scanner's
// communication failing at the final's second read): the old file kept,
// nothing of the save's own left beside it, the engine's error as a sheet.
TEST_F(SaveOnSimulatorTest, AReadFaultKeepsTheOldFile) {
  // The preview's reads, counted in the simulator's journal.
  env.Set("ORV_SCANNER_SIM_RECORD", folder.PathOf("journal"));
  Relaunch("");
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  std::istringstream journal(orv_test::ReadFile(folder.PathOf("journal")));
  int reads = 0;
  for (std::string line; std::getline(journal, line);) {
    reads += line.find("scanner.read") != std::string::npos ? 1 : 0;
  }
  ASSERT_GT(reads, 0);
  WriteScript("<key>1025</key><dict>",
              "<key>faults</key><array><dict><key>operation</key><string>scanner.read</string>"
              "<key>call</key><integer>" +
                  std::to_string(reads + 2) +
                  "</integer><key>terr</key><integer>12</integer></dict></array>");
  Relaunch("");
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  const std::string path = folder.Write("out/scan.tif", "the old scan");
  AnswerPanels(path);
  ChooseDestination(0);
  controller->Accept(nullptr);
  EXPECT_EQ(orv_test::ReadFile(path), "the old scan");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder.PathOf("out"))) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"scan.tif"});
  EXPECT_EQ(controller->m_suffix, 0);
  EXPECT_NE(SheetMessage(), "");
}

}  // namespace

namespace {

// The window's scan of the preview's one photo on the neutral tone road
// (the simulated product's profile, the road put into the engine once the
// photo is chosen, as the save panel comes up): every pixel of the saved TIFF is the simulator's
// coordinate code of its bed point in the photo's rectangle, at the final
// resolution.
TEST_F(SaveOnSimulatorTest, OnTheNeutralRoadEveryPixelIsItsBedPointsCode) {
  Relaunch(
      "<key>AutoType</key><integer>0</integer><key>AutoExpose</key><integer>0</integer>"
      "<key>AutoColor</key><integer>0</integer><key>EnhancedColor</key><integer>0</integer>");
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  tagRECT bed{};
  std::int32_t dpi = 0, type = -1;
  const std::string path = folder.PathOf("out/scan.tif");
  recording->OnModal("SavePanel", [&](NSWindow& window) {
    scan_e2e::NeutralRoad(gsKivraPtr);
    gsKivraPtr->get_ScannerSelectionRect(&bed);
    gsKivraPtr->get_FinalResolution(&dpi);
    gsKivraPtr->get_ImageType(&type);
    orv::appkit::AnswerSavePanel(static_cast<NSSavePanel&>(window), path);
  });
  ChooseDestination(0);
  controller->Accept(nullptr);
  ASSERT_EQ(type, scan_e2e::kColour);
  ASSERT_GT(dpi, 0);
  const converter_test::Decoded tif = converter_test::ReadTiff(path);
  ASSERT_EQ(tif.error, "") << SheetMessage();
  ASSERT_EQ(tif.channels, 3u);
  ASSERT_EQ(tif.bits, 8u);
  EXPECT_NEAR(double(tif.width), (bed.right - bed.left) * dpi / 300.0, 1.0);
  EXPECT_NEAR(double(tif.height), (bed.bottom - bed.top) * dpi / 300.0, 1.0);
  // The bed pixels at the final resolution of the first pixel and line.
  const std::int64_t x0 = (std::int64_t(bed.left) * dpi + 150) / 300;
  const std::int64_t y0 = (std::int64_t(bed.top) * dpi + 150) / 300;
  int wrong = 0;
  for (std::uint32_t r = 0; r < tif.height; ++r) {
    for (std::uint32_t c = 0; c < tif.width; ++c) {
      const std::uint32_t* p = &tif.samples[(std::size_t(r) * tif.width + c) * 3];
      // The code is the bed pixel modulo 4096 along each axis.
      const std::int64_t x = x0 + c, y = y0 + r;
      const std::int64_t gotX = (p[2] >> 4) * 256 + p[0], gotY = (p[2] & 15) * 256 + p[1];
      if ((gotX != x % 4096 || gotY != y % 4096) && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << c << "," << r << " holds bed pixel " << gotX << "," << gotY
                      << ", not " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A profile saved in the window and loaded after a restart (the same
// private preferences) gives the engine its settings back, and the next
// TIFF has its resolution and type.
TEST_F(SaveOnSimulatorTest, AProfileSavedBeforeARestartIsLoadedAfterIt) {
  ASSERT_TRUE(controller);
  // The window's resolution and output type, as a person sets them.
  const auto set = [this](const char* resolution, int type) {
    auto field = std::dynamic_pointer_cast<NSControl>(controller->OutletNamed("mResolutionMenu"));
    auto menu =
        std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mOutputTypeMenu"));
    ASSERT_TRUE(field && menu && field->IsEnabled() && menu->IsEnabled());
    field->SetStringValue(resolution);
    field->SendAction();
    menu->SelectItemAtIndex(type);
    menu->SendAction();
  };
  const auto engine = [] {
    std::int32_t dpi = 0, type = -1;
    gsKivraPtr->get_FinalResolution(&dpi);
    gsKivraPtr->get_ImageType(&type);
    return std::to_string(dpi) + " type " + std::to_string(type);
  };
  set("150", 1);
  ASSERT_EQ(engine(), "150 type 5");
  recording->OnModal("SaveProfile", [](NSWindow& panel) {
    std::dynamic_pointer_cast<NSTextField>(panel.ContentView()->FindView("mProfileEditText"))
        ->TypeText("Grey at 150");
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mSaveButton"))
        ->PerformClick();
  });
  ASSERT_TRUE(controller->Perform("SaveProfile:", nullptr));
  Relaunch("");
  ASSERT_TRUE(controller);
  set("300", 0);
  ASSERT_EQ(engine(), "300 type 0");
  bool listed = false;
  recording->OnModal("LoadProfile", [&listed](NSWindow& panel) {
    auto menu =
        std::dynamic_pointer_cast<NSPopUpButton>(panel.ContentView()->FindView("mProfileMenu"));
    for (int i = 0; i < menu->NumberOfItems(); ++i) {
      if (menu->ItemTitleAtIndex(i) != "Grey at 150") continue;
      listed = true;
      menu->SelectItemAtIndex(i);
      menu->SendAction();
    }
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mLoadButton"))
        ->PerformClick();
  });
  ASSERT_TRUE(controller->Perform("LoadProfile:", nullptr));
  ASSERT_TRUE(listed);
  EXPECT_TRUE(controller->m_bProfileLoaded);
  EXPECT_EQ(engine(), "150 type 5");
  const std::string path = folder.PathOf("out/profile.tif");
  ChooseDestination(0);
  PreviewAndAccept(path, ImageType(0));
  const converter_test::Decoded tif = converter_test::ReadTiff(path);
  ASSERT_EQ(tif.error, "") << SheetMessage();
  EXPECT_EQ(tif.channels, 1u);
  EXPECT_EQ(tif.unit, "inch");
  EXPECT_EQ(tif.xResolution, 150);
  EXPECT_EQ(tif.yResolution, 150);
}

// Preferences OK on the simulated scanner: the preferences file written,
// read back by the preferences (the list as arrays of one integer), the
// pixel depth pushed into the engine, and the window's output types and
// resolution list following at once.
TEST_F(SaveOnSimulatorTest, PreferencesOKReachesTheFileTheEngineAndTheWindow) {
  ASSERT_TRUE(controller);
  std::int8_t deep = 1;
  gsKivraPtr->get_DeepPixelEnabled(&deep);
  ASSERT_EQ(deep, 0);
  const std::int32_t listed = controller->NumberOfItemsInComboBox();
  recording->OnModal("PreferencePanel", [this](NSWindow& panel) {
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mGenMaxPixelDepth"))
        ->PerformClick();
    recording->OnModal("AddResolution", [](NSWindow& add) {
      std::dynamic_pointer_cast<NSTextField>(add.ContentView()->FindView("mResolutionEdit"))
          ->TypeText("250");
      std::dynamic_pointer_cast<NSButton>(add.ContentView()->FindView("mOKButton"))->PerformClick();
    });
    controller->PreferencesPanel()->AddResolutionButton();
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mOKButton"))->PerformClick();
  });
  ASSERT_TRUE(controller->Perform("Preferences:", nullptr));
  ASSERT_TRUE(fs::exists(folder.PathOf("config/com.orv.scanwise.plist")));
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  std::int32_t stored = 0;
  ASSERT_TRUE(CChassisPrefs::GetIntValue("DeepPixel", &stored));
  EXPECT_EQ(stored, 1);
  CChassisPrefs read(nullptr, {}, OCRSupport::Instance());
  EXPECT_EQ(read.fDeepPixel, 1);
  EXPECT_NE(std::find(read.fResolutions.begin(), read.fResolutions.end(), 250),
            read.fResolutions.end());
  gsKivraPtr->get_DeepPixelEnabled(&deep);
  EXPECT_EQ(deep, 1);
  auto menu = std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mOutputTypeMenu"));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->ItemTitleAtIndex(0), "Color48");
  EXPECT_EQ(menu->ItemTitleAtIndex(1), "Gray16");
  EXPECT_EQ(controller->NumberOfItemsInComboBox(), listed + 1);
}

}  // namespace
