// Accept, the destination dispatch and the savers on the recording backend
// with the recording engine (whose save writes a small file): the feeder
// and scanner-type checks, each destination kind with the feeder loaded or
// not, the all-in-one record's conversion and its application, the page
// names of a save, a save that fails or is cancelled over an existing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/carbon/Clock.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFURL.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/Thermometer.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/TraceLines.h"
#include "tests/support/scanui/RecordingKivra.h"
#include "tests/support/studio/RecordingStudio.h"

namespace {

using orv_test::RecordingKivra;
namespace fs = std::filesystem;

const std::string kNib = std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist";

bool Traced(const orv_test::TraceLines& trace, const std::string& text) {
  for (const std::string& line : trace.Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class AcceptTest : public ::testing::Test {
 protected:
  AcceptTest() {
    orv_test::UsePrivateFolders(folder, env);
    folder.MakeFolder("out");
    recording = orv_test::UseRecordingWindow();
  }
  ~AcceptTest() override { Unload(); }
  void Unload() { orv_test::UnloadController(controller, nib); }
  void Load(std::map<std::string, double> values = {}) {
    Unload();
    RecordingKivra::NextValues() = std::move(values);
    nib = orv::appkit::LoadNib(kNib);
    ASSERT_EQ(nib.error, "");
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    ASSERT_TRUE(controller);
    controller->ApplicationDidFinishLaunching();
    controller->m_bFlatbedScan = true;
    // The advice sheets, where a topic applies, continue.
    recording->OnModal("KindloPanel", [](NSWindow& panel) {
      for (const char* name : {"mContinueButton", "mOKButton"}) {
        std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name))->PerformClick();
      }
    });
    Engine()->journal.clear();
    // A feeder holds one sheet: the save takes it.
    Engine()->saving = [](std::int32_t type, const std::string& path) {
      RecordingKivra& engine = *RecordingKivra::Current();
      engine.values["ADFReady"] = 0;
      std::ofstream(path) << "page " << ++engine.saves << " type " << type << "\n";
      return S_OK;
    };
  }
  RecordingKivra* Engine() const { return RecordingKivra::Current(); }
  // The save panel answers `path` (nullopt: Cancel).
  void AnswerPanels(std::optional<std::string> path) {
    recording->OnModal("SavePanel", [path](NSWindow& panel) {
      orv::appkit::AnswerSavePanel(static_cast<NSSavePanel&>(panel), path);
    });
  }
  // The message of the alert sheet up on the main window ("" none).
  std::string SheetMessage() const {
    auto sheet = NSApp.AttachedSheet(*controller->MainWindow());
    if (!sheet) return "";
    auto message = std::dynamic_pointer_cast<NSTextField>(sheet->FindView("message"));
    return message ? message->StringValue() : "";
  }
  std::size_t Saves(int type) const {
    return Engine()->Calls("SaveToFileWithCFURLRef " + std::to_string(type)).size();
  }
  // The files of a folder (names), sorted.
  static std::vector<std::string> Files(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // HandleScanTo's answer into `answer`, and the arguments the stub that
  // records into `record` was started with (nullopt: it never started).
  std::optional<std::vector<std::string>> ScanToRecorded(const std::string& record, bool* answer) {
    orv_test::LaunchRecord launched(folder, record);
    *answer = controller->HandleScanTo();
    bool ok = false;
    std::vector<std::string> args = launched.Arguments(&ok);
    if (!ok) return std::nullopt;
    return args;
  }
  // The launch table: creator `code` is the stub copy `name`, of `kind`
  // ("command": run once per hand-off; "application": found running).
  std::string InstallApplication(const char* code, const std::string& name,
                                 const std::string& kind = "command") {
    const std::string program = orv_test::InstallStub(ORV_LAUNCH_STUB, folder, name);
    folder.Write("config/com.orv.launchservices.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Applications</key><array><dict><key>creator</key><string>" +
                     std::string(code) + "</string><key>program</key><string>" + program +
                     "</string><key>kind</key><string>" + kind +
                     "</string></dict></array></dict>"
                     "</plist>\n");
    return program;
  }

  orv_test::TempFolder folder{"orv-accept"};
  orv_test::EnvironmentScope env;
  orv_test::FakeClock clock;
  RecordingKivra::Install install;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
};

// Accept's checks of the scanner type and the feeder before the request
// is dispatched (the pop-up's first entry, an image file).
TEST_F(AcceptTest, AcceptChecksTheScannerTypeAndTheFeeder) {
  const struct {
    const char* name;
    std::map<std::string, double> values;
    bool flatbed;
    const char* error;  // the sheet's message, "" none
    bool saves;
    bool feederReset;
  } rows[] = {
      {"from the glass", {}, true, "", true, false},
      {"a feeder-only scanner, empty", {{"HWScannerType", 1}}, true, "Err18", false, false},
      {"a feeder-only scanner, loaded",
       {{"HWScannerType", 1}, {"ADFReady", 1}},
       true,
       "",
       true,
       true},
      {"the feeder empty, no page feeder", {}, false, "Err16", false, false},
      {"the feeder empty, a page feeder", {{"isAPF", 1}}, false, "", true, false},
      {"the feeder loaded", {{"ADFReady", 1}}, false, "", true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Load(r.values);
    controller->m_bFlatbedScan = r.flatbed;
    AnswerPanels(folder.PathOf("out/scan.tif"));
    controller->Accept(nullptr);
    EXPECT_EQ(SheetMessage(), r.error);
    EXPECT_EQ(Saves(0), r.saves ? 1u : 0u);
    EXPECT_EQ(Engine()->Calls("put_ADFEnabled 1").size() > 0, r.feederReset);
    EXPECT_EQ(Engine()->Calls("ResetForNewPage").size() > 0, r.feederReset || r.saves);
    fs::remove(folder.PathOf("out/scan.tif"));
  }
}

// Each destination kind, with the feeder loaded or not: the saver it
// runs, the engine's whole-page step, the answer.
TEST_F(AcceptTest, TheDispatchHandsEachKindToItsDestination) {
  env.Set("CUPS_SERVER", folder.PathOf("no-scheduler.sock"));
  const struct {
    const char* name;
    std::int32_t transport;
    std::uint32_t creator;
    std::int32_t format;
    std::size_t previews;
    int saveType;  // the engine's save's type, -1 none
    const char* trace;
    const char* sheet;
    bool wholePage;
    bool answer;
  } rows[] = {
      {"this application", 0, kScanwiseSignature, 0, 1, -1, "", "", false, true},
      {"this kind, another creator", 0, FourCC("OVif"), 0, 0, -1, "", "", false, true},
      {"none", 2, 0, 0, 0, -1, "", "", false, true},
      {"an image file", 3, FourCC("OVif"), 0, 0, 0, "", "", true, true},
      // Nothing written: refused.
      {"a text file without the recogniser", 4, FourCC("OVtf"), 17, 0, -1, "", "NoOCRSupport", true,
       false},
      // No scheduler here: nothing printed.
      {"the printer", 5, FourCC("OVpr"), 0, 0, -1, "", "", true, true},
      // The e-mail library is not linked here.
      {"mail with an image", 6, FourCC("emal"), 0, 0, -1, "", "NoMailSupport", false, true},
      {"mail with text, no recogniser", 7, FourCC("emal"), 0, 0, -1, "", "NoOCRSupport", false,
       true},
      {"a PDF file", 8, FourCC("OVpf"), 9, 0, 9, "", "", true, true},
      {"a kind of no one's", 9, 0, 0, 0, -1, "", "", false, true},
  };
  for (bool loaded : {false, true}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (loaded ? ", feeder loaded" : ""));
      Load(loaded ? std::map<std::string, double>{{"ADFReady", 1}}
                  : std::map<std::string, double>{});
      orv_test::TraceLines trace;
      controller->m_DocInfo.transport = r.transport;
      controller->m_DocInfo.currentCreator = r.creator;
      controller->m_DocInfo.imageFileType = r.format;
      const std::string target = folder.PathOf(r.format == 9 ? "out/scan.pdf" : "out/scan.tif");
      AnswerPanels(target);
      EXPECT_EQ(controller->HandleScanTo(), r.answer);
      EXPECT_EQ(Engine()->Calls("Preview").size(), r.previews);
      for (int type : {0, 9}) EXPECT_EQ(Saves(type), type == r.saveType ? 1u : 0u) << type;
      if (*r.trace) {
        EXPECT_TRUE(Traced(trace, r.trace)) << r.trace;
      }
      EXPECT_EQ(SheetMessage(), r.sheet);
      EXPECT_EQ(Engine()->Calls("put_AnalysisMode 3").size(), r.wholePage && !loaded ? 1u : 0u);
      if (r.saveType == 0) {
        EXPECT_EQ(orv_test::ReadFile(target), "page 1 type 0\n");
      }
      // A PDF's page files are gone once it is joined (or not).
      if (r.saveType == 9) {
        EXPECT_FALSE(fs::exists(folder.PathOf("home/scan.raw")));
        EXPECT_EQ(Files(folder.PathOf("out")), std::vector<std::string>{});
      }
      fs::remove_all(folder.PathOf("out"));
      folder.MakeFolder("out");
    }
  }
}

// Three photos saved under scan.tif: scan.tif, scan01.tif, scan02.tif and
// m_suffix 3, each photo selected in turn and the first one again at the
// end; the thermometer names each file.
TEST_F(AcceptTest, EachPhotoIsAFileOfItsOwn) {
  Load({{"NumberOfPhotos", 3}, {"CurrentPhoto", 0}});
  const std::string target = folder.PathOf("out/scan.tif");
  EXPECT_TRUE(controller->DoAESaveWithTypeOcr(target, 0, false));
  EXPECT_EQ(controller->m_suffix, 3);
  EXPECT_EQ(Files(folder.PathOf("out")),
            (std::vector<std::string>{"scan.tif", "scan01.tif", "scan02.tif"}));
  EXPECT_EQ(orv_test::ReadFile(folder.PathOf("out/scan02.tif")), "page 3 type 0\n");
  EXPECT_EQ(Engine()->Calls("put_CurrentPhoto"),
            (std::vector<std::string>{"put_CurrentPhoto 0", "put_CurrentPhoto 1",
                                      "put_CurrentPhoto 2", "put_CurrentPhoto 0"}));
  EXPECT_EQ(controller->m_specialSaveNameCF, "scan02.tif");
}

// A save over an existing file: the old bytes stay until the new file is
// complete; a failed or cancelled save leaves them and no file of its own.
TEST_F(AcceptTest, AFailedOrCancelledSaveKeepsTheOldFile) {
  const struct {
    const char* name;
    bool cancel;
    HRESULT result;
    bool writes;
    bool replaced;
  } rows[] = {
      {"a save that completes", false, S_OK, true, true},
      {"a read fault", false, E_FAIL, false, false},
      {"a read fault after part of the file", false, E_FAIL, true, false},
      {"a cancel during the save", true, S_OK, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Load();
    const std::string target = folder.Write("out/scan.tif", "the old scan");
    Engine()->saving = [&, this](std::int32_t, const std::string& path) {
      if (r.writes) std::ofstream(path) << "new bytes";
      if (r.cancel) controller->m_bUserCancel = true;
      return r.result;
    };
    EXPECT_EQ(controller->DoAESaveWithTypeOcr(target, 0, false), r.replaced);
    EXPECT_EQ(orv_test::ReadFile(target), r.replaced ? "new bytes" : "the old scan");
    EXPECT_EQ(Files(folder.PathOf("out")), std::vector<std::string>{"scan.tif"});
  }
}

// The accessories act while their panel is up: an image type picks the
// panel's required type and enables the JPEG quality for JPEG only; a text
// type the text panel's; a PDF type sets the four switches and enables
// those its type offers.
bool Enabled(const std::shared_ptr<NSView>& view, const char* name) {
  auto control = std::dynamic_pointer_cast<NSControl>(view->FindView(name));
  return control && control->IsEnabled();
}

TEST_F(AcceptTest, TheAccessoriesActWhileThePanelIsUp) {
  Load({});
  const struct {
    int index;
    const char* image;
    bool quality;
    const char* text;
  } rows[] = {{1, "jpg", true, "rtf"}, {2, "png", false, "htm"}, {0, "tif", false, "txt"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    std::string image, text;
    bool qualityMenu = false, qualityText = false;
    recording->OnModal("SavePanel", [&](NSWindow& window) {
      auto& panel = static_cast<NSSavePanel&>(window);
      auto view = panel.AccessoryView();
      auto pick = [&](const char* name) {
        auto menu = std::dynamic_pointer_cast<NSPopUpButton>(view->FindView(name));
        ASSERT_TRUE(menu);
        menu->SelectItemAtIndex(row.index);
        EXPECT_TRUE(menu->SendAction());
      };
      if (view->FindView("mImageFileTypeMenu")) {
        pick("mImageFileTypeMenu");
        image = panel.RequiredFileType();
        qualityMenu = Enabled(view, "mJPEGQualityMenu");
        qualityText = Enabled(view, "mJPEGQualityText");
      } else {
        pick("mTextFileTypeMenu");
        text = panel.RequiredFileType();
      }
      orv::appkit::AnswerSavePanel(panel, std::nullopt);
    });
    // Each panel opens on another type than the row's.
    controller->m_ImageFileFormat = row.index == 1 ? 8 : 4;
    controller->MyImageFileSave();
    controller->m_textFileFormat = row.index == 1 ? 16 : 18;
    std::string path;
    std::int32_t format = 0;
    EXPECT_FALSE(controller->SaveTextDialogAndFormat(&path, &format));
    EXPECT_EQ(image, row.image);
    EXPECT_EQ(qualityMenu, row.quality);
    EXPECT_EQ(qualityText, row.quality);
    EXPECT_EQ(text, row.text);
  }
  // Out of their panels the type menus change nothing but the quality.
  auto accessory = std::dynamic_pointer_cast<NSView>(controller->OutletNamed("mSaveAsView"));
  auto types = std::dynamic_pointer_cast<NSPopUpButton>(accessory->FindView("mImageFileTypeMenu"));
  types->SelectItemAtIndex(1);
  EXPECT_TRUE(types->SendAction());
  EXPECT_TRUE(Enabled(accessory, "mJPEGQualityMenu"));

  auto pdf = std::dynamic_pointer_cast<NSView>(controller->OutletNamed("mSavePDFAsView"));
  ASSERT_TRUE(accessory && pdf);
  const char* names[] = {"mPDFCreateBookmarksSwitch", "mPDFRetainColorsSwitch",
                         "mPDFEmbedFontsSwitch", "mPDFIncludeGraphicsSwitch"};
  auto states = [&] {
    std::string text;
    for (const char* name : names) {
      auto b = std::dynamic_pointer_cast<NSButton>(pdf->FindView(name));
      text += b->State() == NSOnState ? (b->IsEnabled() ? "X" : "x") : (b->IsEnabled() ? "O" : "o");
    }
    return text;  // X on, O off; lower case disabled
  };
  const struct {
    int type;
    bool flags[4];
    const char* switches;
  } pdfRows[] = {
      {0, {true, false, true, false}, "XOXO"},  {1, {true, true, false, true}, "XxOx"},
      {2, {false, true, true, false}, "Oxxo"},  {3, {true, true, true, true}, "xxxx"},
      {4, {false, false, false, true}, "OOOX"}, {-1, {true, false, false, false}, "XOOO"},
  };
  for (const auto& row : pdfRows) {
    SCOPED_TRACE(row.type);
    controller->setPDFFileStates(row.type, row.flags[0], row.flags[1], row.flags[2], row.flags[3]);
    EXPECT_EQ(states(), row.switches);
  }
  // The type menu: bookmarks and graphics on, colours kept for the second
  // type only, fonts off.
  auto kinds = std::dynamic_pointer_cast<NSPopUpButton>(pdf->FindView("mPDFFileTypeMenu"));
  const struct {
    int index;
    const char* switches;
  } menuRows[] = {{1, "XxOx"}, {0, "XOOX"}};
  for (const auto& row : menuRows) {
    SCOPED_TRACE(row.index);
    kinds->SelectItemAtIndex(row.index);
    EXPECT_TRUE(kinds->SendAction());
    EXPECT_EQ(states(), row.switches);
  }
}

// The image panel: the required type and the pop-ups follow the format
// and the engine's quality; a JPEG chosen sets the quality of the
// pop-up's index; Cancel saves nothing and keeps the application; a
// read-only folder shows its message.
TEST_F(AcceptTest, TheImagePanelChoosesTypeAndQuality) {
  Load({{"JPEGCompressionQuality", 100}});
  auto accessory = std::dynamic_pointer_cast<NSView>(controller->OutletNamed("mSaveAsView"));
  std::string required;
  int quality = -1;
  recording->OnModal("SavePanel", [&, this](NSWindow& window) {
    auto& panel = static_cast<NSSavePanel&>(window);
    required = panel.RequiredFileType();
    auto view = panel.AccessoryView();
    auto types = std::dynamic_pointer_cast<NSPopUpButton>(view->FindView("mImageFileTypeMenu"));
    auto qualities = std::dynamic_pointer_cast<NSPopUpButton>(view->FindView("mJPEGQualityMenu"));
    quality = qualities->IndexOfSelectedItem();
    types->SelectItemAtIndex(1);  // JPEG
    orv::appkit::AnswerSavePanel(panel, folder.PathOf("out/photo"));
  });
  controller->m_ImageFileFormat = 8;
  controller->MyImageFileSave();
  EXPECT_EQ(required, "png");
  EXPECT_EQ(quality, 0);
  EXPECT_EQ(controller->m_ImageFileFormat, 4);
  EXPECT_EQ(Engine()->Calls("put_JPEGCompressionQuality"),
            std::vector<std::string>{"put_JPEGCompressionQuality 99"});
  EXPECT_EQ(Saves(4), 1u);
  // The name follows the type chosen after the panel gave it its own.
  EXPECT_EQ(Files(folder.PathOf("out")), std::vector<std::string>{"photo.jpg"});

  AnswerPanels(std::nullopt);
  controller->m_bDontQuit = false;
  controller->MyImageFileSave();
  EXPECT_TRUE(controller->m_bDontQuit);
  EXPECT_EQ(Saves(4), 1u);

  folder.MakeFolder("locked");
  fs::permissions(folder.PathOf("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes anywhere: there is no read-only folder to choose.
  if (::access(folder.PathOf("locked").c_str(), W_OK) == 0) return;
  AnswerPanels(folder.PathOf("locked/scan.tif"));
  controller->m_bDontQuit = false;
  controller->MyImageFileSave();
  EXPECT_TRUE(controller->m_bDontQuit);
  EXPECT_EQ(SheetMessage().rfind("ReadOnlyFolder", 0), 0u);
  fs::permissions(folder.PathOf("locked"), fs::perms::owner_all);
}

// While the engine's foreground loop holds the main thread (a final's
// save), each progress update gives the thermometer a session step, at
// most one a tenth of a second of the one clock; its Cancel, pressed in a
// step, has the engine's next progress callback answered 1 (stop).
TEST_F(AcceptTest, TheThermometerGetsASessionStepAtMostEveryTenthOfASecond) {
  Load();
  controller->DisplayThermometerIgnoreDispose("Scanning", false);
  const std::shared_ptr<Thermometer> panel = controller->ThermometerPanel();
  ASSERT_TRUE(panel->Loaded());
  auto cancel = std::static_pointer_cast<NSButton>(panel->FindView("mCancelButton"));
  std::vector<std::int64_t> stepsAt;
  std::vector<HRESULT> answers;
  Engine()->saving = [&, this](std::int32_t, const std::string& path) {
    IKivraEvents* sink = Engine()->Sink();
    for (int i = 0; i < 12; ++i) {
      const long before = orv::appkit::ModalSessionSteps();
      // The user presses Cancel once the bar is past half: the press is
      // taken in the next step.
      if (i == 7) orv::appkit::PerformOnMainThread([cancel] { cancel->PerformClick(); });
      answers.push_back(sink->ImageCallback(10, 0, 10 * i, 0, nullptr));
      if (orv::appkit::ModalSessionSteps() != before) {
        stepsAt.push_back(orv::carbon::CurrentClock().MonotonicMicroseconds());
      }
      clock.Advance(40000);
    }
    std::ofstream(path) << "scan";
    return S_OK;
  };
  recording->ClearJournal();
  EXPECT_TRUE(controller->DoAESaveWithTypeOcr(folder.PathOf("out/scan.tif"), 0, false));
  // Updates at 0, 40, 80 … 440 ms: steps at 0, 120, 240, 360 ms.
  EXPECT_EQ(stepsAt, (std::vector<std::int64_t>{0, 120000, 240000, 360000}));
  for (std::size_t i = 1; i < stepsAt.size(); ++i) EXPECT_GE(stepsAt[i] - stepsAt[i - 1], 100000);
  std::size_t journalled = 0;
  for (const std::string& line : recording->Journal()) {
    if (line == "session step Thermometer") ++journalled;
  }
  EXPECT_EQ(journalled, stepsAt.size());
  // Cancel was pressed before the update at 280 ms, taken in the step at
  // 360 ms (i = 9): from the next callback on the engine hears 1.
  std::vector<HRESULT> expected(12, 0);
  for (std::size_t i = 10; i < expected.size(); ++i) expected[i] = 1;
  EXPECT_EQ(answers, expected);
}

// A saved image is shown in the file manager when the panel's "open the
// folder" box is ticked, and only then: the workspace is asked for the
// file's own path.
TEST_F(AcceptTest, ASavedImageIsRevealedWhenAsked) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "ticked" : "not ticked");
    Load();
    recording->OnModal("SavePanel", [&, this](NSWindow& window) {
      auto& panel = static_cast<NSSavePanel&>(window);
      auto box =
          std::dynamic_pointer_cast<NSButton>(panel.AccessoryView()->FindView("mOpenFolderImage"));
      ASSERT_TRUE(box);
      box->SetState(open ? NSOnState : NSOffState);
      orv::appkit::AnswerSavePanel(panel, folder.PathOf("out/photo.tif"));
    });
    recording->ClearJournal();
    controller->m_ImageFileFormat = 0;
    controller->MyImageFileSave();
    ASSERT_EQ(Saves(0), 1u);
    std::vector<std::string> reveals;
    for (const std::string& line : recording->Journal()) {
      if (line.rfind("reveal ", 0) == 0) reveals.push_back(line);
    }
    EXPECT_EQ(reveals, open ? std::vector<std::string>{"reveal " + folder.PathOf("out/photo.tif")}
                            : std::vector<std::string>{});
  }
}

// The quality pop-up shows the engine's quality by its bands.
TEST_F(AcceptTest, TheQualityPopUpShowsTheEnginesQuality) {
  const struct {
    int quality, index;
  } rows[] = {{100, 0}, {81, 0}, {80, 1}, {64, 1}, {63, 2}, {46, 2}, {45, 3}, {29, 3}, {28, 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.quality);
    Load({{"JPEGCompressionQuality", double(r.quality)}});
    int shown = -1;
    recording->OnModal("SavePanel", [&](NSWindow& window) {
      auto& panel = static_cast<NSSavePanel&>(window);
      shown = std::dynamic_pointer_cast<NSPopUpButton>(
                  panel.AccessoryView()->FindView("mJPEGQualityMenu"))
                  ->IndexOfSelectedItem();
      panel.Cancel();
    });
    controller->MyImageFileSave();
    EXPECT_EQ(shown, r.index);
  }
}

// An all-in-one record converted to the request: colour modes, transfer
// formats, the PDF options (for PDF only), the analysis mode, the
// creators and names of this application's destinations, no output file.
TEST_F(AcceptTest, AnAllInOneRecordBecomesTheRequest) {
  const struct {
    const char* name;
    std::int32_t colour, format, transport, crop;
    std::uint16_t outputType;
    std::int32_t transfer;
    std::uint32_t creator;
    const char* application;
    bool deep, autoCrop, pdf;
  } rows[] = {
      {"colour, image file", 1, 0, 3, 1, 2000, 1, FourCC("OVif"), "ImageFile", false, false, false},
      {"grey, text", 2, 17, 4, 1, 2001, 2, FourCC("OVtf"), "TextFile", false, false, false},
      {"black and white, rich text", 3, 18, 4, 1, 2002, 4, FourCC("OVtf"), "TextFile", false, false,
       false},
      {"deep colour, printer", 4, 0, 5, 1, 2000, 1, FourCC("OVpr"), "Printer", true, false, false},
      {"web page", 1, 16, 4, 4, 2000, 4, FourCC("OVtf"), "TextFile", false, true, false},
      {"PDF with text", 1, 19, 8, 1, 2000, 4, FourCC("OVpf"), "PDFFile", false, false, false},
      {"PDF", 1, 9, 8, 1, 2000, 1, FourCC("OVpf"), "PDFFile", false, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Load();
    DestinationInfo record{};
    record.imageFileType = r.format;
    record.colorLevel = r.colour;
    record.resolution = 150;
    record.transport = r.transport;
    record.scale = 50;
    record.copies = 2;
    record.cropSelection = r.crop;
    record.suppressAdvice = 1;
    record.pdfFileFormat = 2;
    record.pdfCreateBookmarks = 0;
    record.pdfEmbedFonts = 1;
    controller->m_inFileName = "/somewhere/else.tif";
    DocInfo info{};
    controller->ConvertAiODestination2DocInfo(record, &info);
    EXPECT_EQ(info.outputType, r.outputType);
    EXPECT_EQ(info.xfileFormat, r.transfer);
    EXPECT_EQ(info.imageFileType, r.format);
    EXPECT_EQ(controller->m_ImageFileFormat, r.format);
    EXPECT_EQ(info.resolution, 150u);
    EXPECT_EQ(info.scale, 50);
    EXPECT_EQ(info.copies, 2);
    EXPECT_EQ(info.scanSource, 1);
    EXPECT_EQ(info.nCropSelection, r.crop);
    EXPECT_EQ(info.currentCreator, r.creator);
    EXPECT_EQ(info.defaultCreator, r.creator);
    EXPECT_EQ(controller->m_ApplicationName, r.application);
    EXPECT_TRUE(controller->m_bKindlosOverride);
    EXPECT_EQ(controller->m_inFileName, "");
    EXPECT_EQ(Engine()->Calls("put_DeepPixelEnabled 1").size(), r.deep ? 1u : 0u);
    EXPECT_EQ(Engine()->Calls("put_AutoCropScanType 1").size(), r.autoCrop ? 1u : 0u);
    EXPECT_EQ(controller->m_PDFFileFormat, r.pdf ? 2 : -1);
    EXPECT_EQ(controller->m_PDFCreateBookmarks, !r.pdf);
    EXPECT_EQ(controller->m_PDFEmbedFonts, r.pdf);
  }
}

// An all-in-one record for another application: its reference resolved
// through the launch table, the scan handed to it; an all-zero reference
// fails as a creator the table lacks does, the file kept.
TEST_F(AcceptTest, AnAllInOneApplicationGetsTheScanByItsReference) {
  const std::string program = InstallApplication("TEST", "Photo Viewer");
  for (bool resolvable : {true, false}) {
    SCOPED_TRACE(resolvable ? "resolved" : "all zero");
    Load({{"DeviceUsed", 2}});
    ASSERT_FALSE(controller->m_bScanvelaScanner);
    orv_test::TraceLines trace;
    DestinationInfo record{};
    record.colorLevel = 1;
    record.transport = 1;
    record.displayName[0] = 6;
    std::memcpy(record.displayName + 1, "Viewer", 6);
    if (resolvable) std::memcpy(record.application, program.c_str(), program.size() + 1);
    controller->ConvertAiODestination2DocInfo(record, &controller->m_DocInfo);
    EXPECT_EQ(controller->m_DocInfo.currentCreator, resolvable ? FourCC("TEST") : 0u);
    EXPECT_EQ(controller->m_AiOappSpec, resolvable ? program : "");
    EXPECT_EQ(controller->m_ApplicationName, "Viewer");
    std::vector<std::string> args;
    {
      orv_test::LaunchRecord launched(folder, "viewer");
      EXPECT_TRUE(controller->HandleScanTo());
      if (resolvable) {
        bool ok = false;
        args = launched.Arguments(&ok);
        ASSERT_TRUE(ok);
      }
    }
    EXPECT_EQ(Saves(0), 1u);
    ASSERT_EQ(controller->m_suffix, 1);
    if (resolvable) {
      // The stub records its arguments: the one document.
      ASSERT_EQ(args.size(), 1u);
      EXPECT_EQ(orv_test::ReadFile(args[0]), "page 1 type 0\n");
      EXPECT_EQ(controller->m_specialSaveNameCF, "Photo Viewer");
    } else {
      EXPECT_TRUE(Traced(trace, "the destination did not start: -43"));
      EXPECT_EQ(controller->m_specialSaveNameCF, "Viewer");
      // The file is kept in the scan folder.
      bool kept = false;
      for (const auto& e : fs::recursive_directory_iterator(folder.Path())) {
        if (e.is_regular_file() && e.path().extension() == ".tif" &&
            orv_test::ReadFile(e.path()) == "page 1 type 0\n") {
          kept = true;
        }
      }
      EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(controller->m_bSpecialSave);
  }
}

// The photo studio ('OVSd') as the destination: started without documents
// (the launcher does not wait for it), then, once its server accepts, shown
// the scan folder and sent the folder and the files; with no studio serving
// nothing is sent, one trace line, and the file stays.
TEST_F(AcceptTest, ThePhotoStudioIsShownTheFolderAndSentTheFiles) {
  // An application: the launcher's own wait for its process would never
  // end well (the stub records its start and ends).
  InstallApplication("OVSd", "Photo Studio", "application");
  for (const bool serving : {true, false}) {
    SCOPED_TRACE(serving ? "the studio serving" : "no studio");
    Load();
    auto studio = serving ? std::make_unique<orv_test::RecordingStudio>() : nullptr;
    if (studio) {
      ASSERT_TRUE(studio->IsOpen());
    }
    orv_test::TraceLines trace;
    controller->m_DocInfo.transport = 1;
    controller->m_DocInfo.currentCreator = FourCC("OVSd");
    controller->m_DocInfo.xfileFormat = 1;
    controller->m_DocInfo.imageFileType = 0;
    bool answer = false;
    const auto args = ScanToRecorded("studio", &answer);
    EXPECT_TRUE(answer);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string>{});
    ASSERT_EQ(controller->m_suffix, 1);
    CFURLRef scanFolder = StateValues::Instance().GetScanFolder();
    ASSERT_NE(scanFolder, nullptr);
    UInt8 path[1024] = {};
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(scanFolder, true, path, sizeof path));
    std::string where(reinterpret_cast<const char*>(path));
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    std::string saved;
    for (const auto& e : fs::directory_iterator(where)) {
      if (e.path().extension() == ".tif") saved = e.path().string();
    }
    ASSERT_NE(saved, "");
    EXPECT_EQ(orv_test::ReadFile(saved), "page 1 type 0\n");
    if (studio) {
      EXPECT_EQ(studio->EventsBeforeTheMark(),
                (std::vector<std::string>{"shoF " + where, "fNew [" + where + ", " + saved + "]"}));
    } else {
      EXPECT_TRUE(Traced(trace, "photo studio 'OVSd' not serving after 480 ticks"));
    }
    EXPECT_EQ(SheetMessage(), "");
    EXPECT_FALSE(controller->m_bSpecialSave);
    fs::remove(saved);
  }
}

// The services' test plug-in as the all-in-one's destinations: its first
// destination's reference names the program the scan is handed to.
TEST_F(AcceptTest, ThePlugInsFirstDestinationGetsTheScan) {
  const std::string contents = folder.PathOf(
      "root/Library/Application Support/Orvane/Plugins/"
      "Orv AiO ScanDestinations.shlb/Contents");
  fs::create_directories(contents + "/MacOS");
  folder.Write(
      "root/Library/Application Support/Orvane/Plugins/Orv AiO ScanDestinations.shlb/Contents/"
      "Info.plist",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleExecutable</key><string>Destinations</string>"
      "<key>CFBundleVersion</key><string>2.0.0</string></dict></plist>\n");
  fs::copy_file(ORV_AIO_DESTINATIONS_PLUGIN, contents + "/MacOS/Destinations");
  const std::string program = InstallApplication("TEST", "Photo Viewer");
  env.Set("ORV_TEST_AIO_APPLICATION", program);
  Load({{"DeviceUsed", 2}});
  auto popUp =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  ASSERT_EQ(popUp->ItemTitleAtIndex(4), "Menu 1");
  popUp->SelectItemAtIndex(4);
  orv_test::LaunchRecord launched(folder, "viewer");
  controller->HandleAccept();
  EXPECT_EQ(controller->m_DocInfo.transport, 1);
  EXPECT_EQ(controller->m_DocInfo.currentCreator, FourCC("TEST"));
  EXPECT_EQ(controller->m_ApplicationName, "Menu 1");
  bool ok = false;
  const std::vector<std::string> args = launched.Arguments(&ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(orv_test::ReadFile(args[0]), "page 1 type 0\n");
}

// A text file with its name preset: no panel; the recogniser (the launch
// table's 'JDLD', a stub here) is started on the saved JPEG with the
// page list, the output base, the language and the format; a recogniser
// that writes nothing is an "OCRError".
TEST_F(AcceptTest, TextGoesToTheRecogniserWithItsArguments) {
  if (!OCRSupport::Instance().LanguageInstalled(1)) GTEST_SKIP() << "no English data";
  fs::create_directories(
      folder.PathOf("root/Library/Application Support/Orvane/Scanwise/DPE/DPE 11.6.app"));
  InstallApplication("JDLD", "Recogniser");
  Load();
  controller->m_DocInfo.transport = 4;
  controller->m_DocInfo.imageFileType = 17;
  controller->m_inFileName = folder.PathOf("out/text.txt");
  bool answer = true;
  const auto recorded = ScanToRecorded("recogniser", &answer);
  // Nothing written: refused.
  EXPECT_FALSE(answer);
  ASSERT_TRUE(recorded.has_value());
  const std::vector<std::string>& args = *recorded;
  ASSERT_EQ(args.size(), 5u) << testing::PrintToString(args);
  EXPECT_EQ(args[0].rfind('/', 0), 0u);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.end()),
            (std::vector<std::string>{"-l", "eng", "txt"}));
  EXPECT_EQ(Saves(4), 1u);
  for (const std::string& line : recording->Journal()) EXPECT_NE(line, "modal SavePanel");
  // The progress sheet the save opened goes first (the recording engine
  // never asks to close it).
  controller->ThermometerPanel()->CloseThermometerForce(true);
  EXPECT_EQ(SheetMessage(), "OCRError");
  EXPECT_FALSE(fs::exists(folder.PathOf("out/text.txt")));
}

// The destination pop-up: its four fixed entries, and from index 4 on
// the all-in-one plug-in's record at index minus 3.
TEST_F(AcceptTest, ThePopUpFillsTheRequest) {
  const struct {
    int index;
    std::int32_t transport;
    std::uint32_t creator;
    std::int32_t transfer;
  } rows[] = {{0, 3, FourCC("OVif"), 1},
              {1, 4, FourCC("OVtf"), 2},
              {2, 8, FourCC("OVpf"), 2},
              {3, 5, FourCC("OVpr"), 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.index);
    Load();
    auto popUp =
        std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
    ASSERT_TRUE(popUp);
    popUp->SelectItemAtIndex(r.index);
    AnswerPanels(std::nullopt);
    controller->HandleAccept();
    EXPECT_EQ(controller->m_DocInfo.transport, r.transport);
    EXPECT_EQ(controller->m_DocInfo.currentCreator, r.creator);
    EXPECT_EQ(controller->m_DocInfo.xfileFormat, r.transfer);
  }
}

// The OCR resolution: the engine asked up to nine times, stopping once it
// reports the wanted value.
TEST_F(AcceptTest, TheOCRResolutionIsAskedUpToNineTimes) {
  Load({{"FinalResolution", 150}});
  controller->validateOCRResolution(false);
  EXPECT_EQ(Engine()->Calls("put_FinalResolution").size(), 9u);
  Load({{"FinalResolution", 300}});
  controller->validateOCRResolution(false);
  EXPECT_EQ(Engine()->Calls("put_FinalResolution").size(), 0u);
  EXPECT_EQ(controller->OCRResolution(), 300);
}

}  // namespace

namespace {

// The feeder's prompt ("PromptMultiPageADF" on) after the feeder's one
// sheet: Yes with paper loaded again saves the next page under the next
// name, then the prompt comes again; No ends the save.
TEST_F(AcceptTest, TheFeedersPromptTakesTheReloadedFeeder) {
  folder.Write("config/com.orv.scanwise.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>PromptMultiPageADF</key><integer>1</integer></dict></plist>\n");
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  Load({{"ADFReady", 1}});
  controller->m_bFlatbedScan = false;
  int prompts = 0;
  recording->OnModal("mScanAnotherSheet", [&, this](NSWindow& sheet) {
    // The first time the user puts another sheet in and answers Yes.
    const bool yes = ++prompts == 1;
    if (yes) Engine()->values["ADFReady"] = 1;
    std::dynamic_pointer_cast<NSButton>(
        sheet.FindView(yes ? "mScanAnotherAnswerYes" : "mScanAnotherAnswerNo"))
        ->PerformClick();
  });
  EXPECT_TRUE(controller->DoAESaveWithTypeOcr(folder.PathOf("out/scan.tif"), 0, false));
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(controller->m_suffix, 2);
  EXPECT_EQ(Files(folder.PathOf("out")), (std::vector<std::string>{"scan.tif", "scan01.tif"}));
  EXPECT_EQ(Engine()->Calls("ResetForNewPage").size(), 1u);
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
}

}  // namespace
