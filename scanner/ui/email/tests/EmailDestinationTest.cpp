// The e-mail destinations from the window's dispatch, on the recording
// backend with the recording engine (whose save writes a small file): the
// sheet answered as a person would, the attachments in the scan folder,
// the scale for viewing, and the launching tests' stub as xdg-email
// receiving them; a cancelled sheet or save sends nothing, and without the
// e-mail library's registration the window says mail cannot be sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/EmailHook.h"
#include "scanner/ui/Thermometer.h"
#include "scanner/ui/email/EmailPanel.h"
#include "scanner/ui/email/EmailProcessing.h"
#include "scanner/ui/email/tests/EmailFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

namespace fs = std::filesystem;
using orv_test::RecordingKivra;

class EmailDestinationTest : public email_test::WindowTest {
 protected:
  EmailDestinationTest() : WindowTest("orv-email-dispatch") {
    env.Set("XDG_CONFIG_HOME", folder.MakeFolder("config"))
        .Set("HOME", folder.MakeFolder("home"))
        .Set("TMPDIR", folder.Path())
        .Set("ORV_ROOT", folder.PathOf("root"))
        .Unset("ORV_PREFS_ROOT");
    RegisterEmailProcessing();
    mail.Install(folder, env);
  }
  // A window of its own whose engine starts with `values`; its saves write
  // "page N type T", its advice sheets continue.
  void Open(std::map<std::string, double> values) {
    RecordingKivra::NextValues() = std::move(values);
    ASSERT_TRUE(WindowTest::Open());
    Engine()->journal.clear();
    recording->OnModal("KindloPanel", [](NSWindow& panel) {
      for (const char* name : {"mContinueButton", "mOKButton"}) {
        std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name))->PerformClick();
      }
    });
    Engine()->saving = [](std::int32_t type, const std::string& path) {
      RecordingKivra& engine = *RecordingKivra::Current();
      std::ofstream(path) << "page " << ++engine.saves << " type " << type << "\n";
      return S_OK;
    };
  }
  RecordingKivra* Engine() const { return RecordingKivra::Current(); }
  // How often the backend journalled `line`.
  std::size_t Count(const std::string& line) const {
    const auto& j = recording->Journal();
    return std::size_t(std::count(j.begin(), j.end(), line));
  }
  std::string SheetMessage() const { return window.SheetMessage(); }

  RecordingKivra::Install install;
};

TEST_F(EmailDestinationTest, TheSheetsAnswerIsScannedIntoAttachmentsForTheMailProgram) {
  constexpr std::int32_t kImage = 6, kText = 7;
  const struct {
    const char* name;
    std::int32_t kind;
    std::map<std::string, double> values;
    email_test::SheetAnswer answer;
    std::vector<std::string> existing;
    bool cancelSave;
    const char* scale;                  // the scale put, "" none
    std::vector<std::string> attached;  // in the scan folder; empty: no message
    const char* sheet;
  } rows[] = {
      {"a JPEG resized for the screen",
       kImage,
       {{"SelectionWidth", 1280}, {"SelectionHeight", 720}, {"PercentScale", 100}},
       {true, "Holiday", 0, true},
       {},
       false,
       "put_PercentScale 50",
       {"Holiday.jpg"},
       ""},
      {"a JPEG of 640 x 480 resized",
       kImage,
       {{"SelectionWidth", 640}, {"SelectionHeight", 480}, {"PercentScale", 100}},
       {true, "Holiday", 0, true},
       {},
       false,
       "",
       {"Holiday.jpg"},
       ""},
      {"a large JPEG not resized",
       kImage,
       {{"SelectionWidth", 1280}, {"SelectionHeight", 720}, {"PercentScale", 100}},
       {true, "Holiday", 0, false},
       {},
       false,
       "",
       {"Holiday.jpg"},
       ""},
      {"three photos, three attachments",
       kImage,
       {{"NumberOfPhotos", 3}},
       {true, "Holiday", 0, false},
       {},
       false,
       "",
       {"Holiday.jpg", "Holiday01.jpg", "Holiday02.jpg"},
       ""},
      {"an empty name", kImage, {}, {true, "", 0, false}, {}, false, "", {"Untitled.jpg"}, ""},
      {"three photos, the second's name taken",
       kImage,
       {{"NumberOfPhotos", 3}},
       {true, "", 0, false},
       {"Untitled01.jpg"},
       false,
       "",
       {"Untitled02.jpg", "Untitled0201.jpg", "Untitled0202.jpg"},
       ""},
      {"an existing file of that name kept",
       kImage,
       {},
       {true, "", 0, false},
       {"Untitled.jpg"},
       false,
       "",
       {"Untitled01.jpg"},
       ""},
      // The recording engine's pages are no PDF: nothing is joined, so
      // nothing is sent; the box was off, so no scale either.
      {"a PDF",
       kImage,
       {{"SelectionWidth", 1280}, {"SelectionHeight", 720}, {"PercentScale", 100}},
       {true, "Holiday", 1, true},
       {},
       false,
       "",
       {},
       ""},
      {"the sheet cancelled", kImage, {}, {false, "Holiday", 0, false}, {}, false, "", {}, ""},
      // Cancelled at the second of three photos: the first is written, but
      // no message is made.
      {"the save cancelled",
       kImage,
       {{"NumberOfPhotos", 3}},
       {true, "Holiday", 0, false},
       {},
       true,
       "",
       {},
       ""},
      {"a text without the recogniser",
       kText,
       {},
       {true, "Letter", 0, false},
       {},
       false,
       "",
       {},
       "NoOCRSupport"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Open(r.values);
    for (const std::string& name : r.existing) folder.Write("scans/" + name, "the user's");
    if (r.cancelSave) {
      Engine()->saving = [this](std::int32_t type, const std::string& path) {
        RecordingKivra& engine = *RecordingKivra::Current();
        std::ofstream(path) << "page " << ++engine.saves << " type " << type << "\n";
        if (engine.saves == 2) controller->m_bUserCancel = true;
        return S_OK;
      };
    }
    email_test::SheetSeen seen;
    recording->ClearJournal();
    EXPECT_TRUE(SendByMail(r.kind, r.answer, &seen));
    EXPECT_EQ(SheetMessage(), r.sheet);
    EXPECT_EQ(Count("modal EmailPanel"), *r.sheet ? 0u : 1u);
    if (!*r.sheet) {
      EXPECT_EQ(seen.formats, r.kind == kImage ? 2 : 4);
      EXPECT_EQ(seen.application, "xdg-email");
      // The box only for a JPEG image, PDF turning it off.
      const bool box = r.kind == kImage && r.answer.format == 0;
      EXPECT_EQ(seen.resizeEnabled, box);
      EXPECT_EQ(seen.resizeOn, box && r.answer.resize);
    }
    const std::vector<std::string> scales = Engine()->Calls("put_PercentScale ");
    EXPECT_EQ(scales, *r.scale ? std::vector<std::string>{r.scale} : std::vector<std::string>{});
    EXPECT_EQ(mail.Messages(),
              r.attached.empty() ? email_test::MessageList{} : Attached(r.attached));
    for (const std::string& name : r.existing)
      EXPECT_EQ(orv_test::ReadFile(scans + "/" + name), "the user's") << name;
    if (!r.attached.empty()) {
      // The thermometer named the mail program while the file was written.
      EXPECT_EQ(controller->m_specialSaveNameCF, "xdg-email");
      EXPECT_EQ(orv_test::ReadFile(scans + "/" + r.attached[0]), "page 1 type 4\n");
    }
    EXPECT_FALSE(controller->m_bSpecialSave);
    EXPECT_FALSE(controller->m_bUserCancel);
  }
}

// A text attachment: the scan recognised into the attachment's file, which
// the mail program receives; a recogniser that writes nothing is an
// "OCRError" and no message.
TEST_F(EmailDestinationTest, ATextAttachmentIsRecognisedIntoItsFile) {
  if (!OCRSupport::Instance().LanguageInstalled(1)) GTEST_SKIP() << "no English data";
  fs::create_directories(
      folder.PathOf("root/Library/Application Support/Orvane/Scanwise/DPE/DPE 11.6.app"));
  for (const bool writes : {true, false}) {
    SCOPED_TRACE(writes ? "recognised" : "nothing recognised");
    // The recogniser's arguments: the page list, the output base, -l, the
    // language, the output's extension.
    const std::string recogniser = folder.Write(
        "bin/recogniser", std::string("#!/bin/sh\n") +
                              (writes ? "printf 'recognised\\n' > \"$2.$5\"\n" : "") + "exit 0\n");
    fs::permissions(recogniser, fs::perms::owner_all);
    mail.Install(folder, env,
                 "<dict><key>creator</key><string>JDLD</string><key>program</key><string>" +
                     recogniser + "</string><key>kind</key><string>command</string></dict>");
    Open({});
    email_test::SheetSeen seen;
    EXPECT_TRUE(SendByMail(7, {true, "Letter", 0, false}, &seen));
    EXPECT_EQ(seen.formats, 4);
    EXPECT_FALSE(seen.resizeEnabled);
    if (writes) {
      EXPECT_EQ(orv_test::ReadFile(scans + "/Letter.txt"), "recognised\n");
      EXPECT_EQ(mail.Messages(), Attached({"Letter.txt"}));
    } else {
      controller->ThermometerPanel()->CloseThermometerForce(true);
      EXPECT_EQ(SheetMessage(), "OCRError");
      EXPECT_FALSE(fs::exists(scans + "/Letter.txt"));
      EXPECT_EQ(mail.Messages(), email_test::MessageList{});
    }
  }
}

// Linking the library registers its processing with the window's dispatch
// before any test runs (ctest runs each test in a process of its own).
TEST(EmailRegistrationTest, TheLibraryRegistersItsProcessingWhenLinked) {
  EXPECT_EQ(RegisteredEmailDestination(), &RunEmailDestination);
}

// Without the e-mail library's processing the window says mail cannot be
// sent, and nothing is scanned.
TEST_F(EmailDestinationTest, WithoutTheProcessingTheWindowSaysMailCannotBeSent) {
  Open({});
  RegisterEmailDestination(nullptr);
  controller->m_DocInfo.transport = 6;
  controller->m_DocInfo.currentCreator = email_test::kMail;
  EXPECT_TRUE(controller->HandleScanTo());
  RegisterEmailProcessing();
  EXPECT_EQ(SheetMessage(), "NoMailSupport");
  EXPECT_EQ(Count("modal EmailPanel"), 0u);
  EXPECT_EQ(Engine()->saves, 0);
  EXPECT_EQ(mail.Messages(), email_test::MessageList{});
}

}  // namespace
