// The e-mail sheet on the recording backend: each kind's formats and the
// resize box, the names it shows, its buttons ending the modal run and
// the attachment's name, format and flag; made by its class name; on Qt
// (offscreen) every title fits its control and the sheet is written to
// build/screens/scanui_email/.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NibTextFit.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/foundation/NSObject.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/email/EmailPanel.h"
#include "tests/support/EnvironmentScope.h"

namespace {

// Drives the e-mail sheet's panel class directly, without the main window: a test makes a panel,
// sets its attachment type, works its controls as a user would and reads back the answer. The
// fixture installs the backend first, then hands each panel it makes two lookups, one for texts
// and one for a creator's name, so the expected strings come from the fixture itself. Setting the
// attachment type starts a new round on the same panel, which is why several tests loop over one
// panel. The last fixture repeats the setup on Qt, where text can be measured and drawn.
constexpr OSType kMail = 0x656D616C;  // 'emal'

class EmailPanelTest : public ::testing::Test {
 protected:
  // With `qt` true, `recording` stays null, so a test that scripts a modal run needs the default.
  explicit EmailPanelTest(bool qt = false) {
    // Set before the backend is made, since Qt reads its platform choice when its application
    // object is created.
    env.Set("QT_QPA_PLATFORM", "offscreen");
    if (qt) {
      orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
    } else {
      auto backend = std::make_unique<orv::appkit::RecordingBackend>();
      // The plain pointer is taken before the move, after which `backend` is empty; the
      // application side owns the object from then on.
      recording = backend.get();
      orv::appkit::UseBackend(std::move(backend));
    }
    ScanwiseResourcesFolder() = ORV_SCANWISE_RESOURCES;
  }
  // A sheet whose texts are `texts` and whose creators' names `names`.
  std::shared_ptr<EmailPanel> Make() {
    // Both lookups hold `this`, so they may be called only while the test object lives. A key
    // missing from `texts` comes back as itself: "Untitled" gives "Sans titre", while "JPEG" would
    // stay "JPEG".
    auto panel = std::make_shared<EmailPanel>(
        ScanwiseNibPath("EmailPanel"),
        [this](const char* key) {
          auto found = texts.find(key);
          return found == texts.end() ? std::string(key) : found->second;
        },
        [this](OSType creator) {
          creators.push_back(creator);
          return std::string("Mail Composer");
        });
    // An ASSERT cannot be used in a function that returns a value, so a failed load is noted and
    // the panel is still returned.
    EXPECT_TRUE(panel->Loaded());
    return panel;
  }
  template <class T>
  static std::shared_ptr<T> Control(EmailPanel& panel, const char* name) {
    // A view that is missing and one of another class both give null here, and the failure carries
    // the control's name.
    auto control = std::dynamic_pointer_cast<T>(panel.FindView(name));
    EXPECT_TRUE(control) << name;
    return control;
  }
  static std::vector<std::string> Formats(EmailPanel& panel) {
    auto menu = Control<NSPopUpButton>(panel, "mFileFormatMenu");
    std::vector<std::string> titles;
    for (int i = 0; i < menu->NumberOfItems(); ++i) titles.push_back(menu->ItemTitleAtIndex(i));
    return titles;
  }
  static void Choose(EmailPanel& panel, int item) {
    auto menu = Control<NSPopUpButton>(panel, "mFileFormatMenu");
    // Selected before the action is sent, so the panel's handler finds the new item.
    menu->SelectItemAtIndex(item);
    menu->SendAction();
  }

  orv_test::EnvironmentScope env;
  orv::appkit::RecordingBackend* recording = nullptr;
  std::map<std::string, std::string> texts = {{"Untitled", "Sans titre"}};
  std::vector<OSType> creators;
};

TEST_F(EmailPanelTest, EachKindShowsItsFormatsAndItsResizeBox) {
  auto panel = Make();
  auto resize = Control<NSButton>(*panel, "mResizeForViewingCheck");
  const struct {
    std::uint32_t kind;
    std::vector<std::string> formats;
    bool enabled;
  } rows[] = {
      {kEmailImageAttachment, {"JPEG", "PDF"}, true},
      {kEmailTextAttachment,
       {"Plain Text", "Rich Text", "Web Page", "PDF with Recognised Text"},
       false},
      {kEmailImageAttachment, {"JPEG", "PDF"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    // Each round starts from the second item, a ticked box and an OK answer, so a reset that did
    // nothing would show. The tick has to follow the choice: in the second round item 1 is still
    // the image's PDF, which clears the box.
    Choose(*panel, 1);
    resize->SetState(NSOnState);
    panel->OKButton();
    ASSERT_EQ(panel->result(), kEmailPanelOK);
    panel->SetAttachmentType(row.kind);
    EXPECT_EQ(panel->result(), kEmailPanelCancelled);
    EXPECT_EQ(Formats(*panel), row.formats);
    EXPECT_EQ(Control<NSPopUpButton>(*panel, "mFileFormatMenu")->IndexOfSelectedItem(), 0);
    EXPECT_EQ(resize->IsEnabled(), row.enabled);
    // An image keeps the box as it was; a text turns it off.
    EXPECT_EQ(resize->State(), row.enabled ? NSOnState : NSOffState);
  }
}

TEST_F(EmailPanelTest, PdfTurnsTheResizeBoxOffForAnImageOnly) {
  auto panel = Make();
  auto resize = Control<NSButton>(*panel, "mResizeForViewingCheck");
  panel->SetAttachmentType(kEmailImageAttachment);
  resize->SetState(NSOnState);
  Choose(*panel, 1);
  EXPECT_EQ(resize->State(), NSOffState);
  EXPECT_FALSE(resize->IsEnabled());
  Choose(*panel, 0);
  EXPECT_TRUE(resize->IsEnabled());
  // Going back to JPEG enables the box but does not bring back the tick that PDF removed.
  EXPECT_EQ(resize->State(), NSOffState);
  // A text's formats leave the box off and disabled, whichever is chosen.
  panel->SetAttachmentType(kEmailTextAttachment);
  // Item 0 follows item 1 because for an image that step enables the box again; for a text it must
  // not.
  for (int item : {1, 0, 3}) {
    Choose(*panel, item);
    EXPECT_FALSE(resize->IsEnabled()) << item;
  }
}

TEST_F(EmailPanelTest, TheMailApplicationsNameAndTheLocalisedUntitled) {
  auto panel = Make();
  panel->SetAttachmentType(kEmailImageAttachment);
  // A name typed beforehand shows that setting the destination replaces it.
  Control<NSTextField>(*panel, "mAttachmentName")->SetStringValue("Holiday");
  panel->SetDestinationInfo(kMail);
  EXPECT_EQ(creators, std::vector<OSType>{kMail});
  EXPECT_EQ(Control<NSTextField>(*panel, "mDestinationName")->StringValue(), "Mail Composer");
  EXPECT_EQ(Control<NSTextField>(*panel, "mAttachmentName")->StringValue(), "Sans titre");
}

TEST_F(EmailPanelTest, TheButtonsAnswerAndEndTheModalRun) {
  auto panel = Make();
  RegisterPanel(panel);
  // OK comes again after Cancel, so an answer left from the round before would be caught.
  for (const auto& [button, answer] :
       {std::pair{"mOKButton", kEmailPanelOK}, std::pair{"mCancelButton", kEmailPanelCancelled},
        std::pair{"mOKButton", kEmailPanelOK}}) {
    SCOPED_TRACE(button);
    panel->SetAttachmentType(kEmailTextAttachment);
    // The name is copied into a string of the lambda's own, as C++17 does not let a lambda capture
    // a structured binding directly.
    recording->OnModal("EmailPanel", [button = std::string(button)](NSWindow& window) {
      std::dynamic_pointer_cast<NSButton>(window.FindView(button))->SendAction();
    });
    // The recording backend throws when a modal run is left open.
    EXPECT_EQ(NSApp.RunModalForWindow(panel), NSModalResponseStop);
    EXPECT_EQ(panel->result(), answer);
  }
}

TEST_F(EmailPanelTest, TheAttachmentsNameFormatAndResizeFlag) {
  auto panel = Make();
  auto name = Control<NSTextField>(*panel, "mAttachmentName");
  auto resize = Control<NSButton>(*panel, "mResizeForViewingCheck");
  const struct {
    std::uint32_t kind;
    int item;
    const char* typed;
    bool ticked;
    std::string name;
    std::int32_t format;
    bool resize;
  } rows[] = {
      {kEmailImageAttachment, 0, "Holiday", true, "Holiday", 4, true},
      {kEmailImageAttachment, 0, "", false, "Sans titre", 4, false},
      {kEmailImageAttachment, 1, "Report", true, "Report", 9, false},
      {kEmailTextAttachment, 0, "Letter", false, "Letter", 17, false},
      {kEmailTextAttachment, 1, "", false, "Sans titre", 18, false},
      {kEmailTextAttachment, 2, "Page", false, "Page", 16, false},
      {kEmailTextAttachment, 3, "Scan", false, "Scan", 19, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.kind) + " item " + std::to_string(row.item));
    panel->SetAttachmentType(row.kind);
    // Ticked before the format is chosen, so the PDF row passes through the handler that clears
    // the box: ticked true, flag false.
    resize->SetState(row.ticked ? NSOnState : NSOffState);
    Choose(*panel, row.item);
    name->SetStringValue(row.typed);
    // Both outputs start at values no row expects, so one left unwritten fails.
    bool flag = !row.resize;
    std::int32_t format = 0;
    EXPECT_EQ(panel->GetAttachmentInfo(&flag, &format), row.name);
    EXPECT_EQ(format, row.format);
    EXPECT_EQ(flag, row.resize);
  }
}

TEST_F(EmailPanelTest, TheSheetIsMadeByItsClassName) {
  // Registered as the library is loaded, nothing asked.
  Class made = NSClassFromString("EmailPanel");
  ASSERT_NE(made, nullptr) << "the e-mail sheet's class was dropped by the linker";
  // Made without the fixture's lookups, so the empty name below gives "Untitled" and not "Sans
  // titre".
  auto panel = std::dynamic_pointer_cast<EmailPanel>(made->New());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->Loaded());
  // Without a main bundle the text is its key.
  panel->SetAttachmentType(kEmailImageAttachment);
  Control<NSTextField>(*panel, "mAttachmentName")->SetStringValue("");
  bool resize = true;
  std::int32_t format = 0;
  EXPECT_EQ(panel->GetAttachmentInfo(&resize, &format), "Untitled");
}

class EmailPanelOnQtTest : public EmailPanelTest {
 protected:
  EmailPanelOnQtTest() : EmailPanelTest(true) {}
};

TEST_F(EmailPanelOnQtTest, EveryTitleFitsAndTheSheetIsWrittenAsAPicture) {
  const orv::appkit::TextFitResult fit =
      orv::appkit::CheckNibTextFits(ScanwiseNibPath("EmailPanel"));
  EXPECT_EQ(fit.error, "");
  // Each misfit is a failure of its own but does not stop the test, so the picture is still
  // written for a look.
  for (const orv::appkit::TextMisfit& misfit : fit.misfits) ADD_FAILURE() << misfit.Describe();
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_email";
  std::filesystem::create_directories(screens);
  auto panel = Make();
  panel->SetAttachmentType(kEmailImageAttachment);
  panel->SetDestinationInfo(kMail);
  panel->MakeKeyAndOrderFront();
  const std::string path = screens + "/EmailPanel.png";
  ASSERT_TRUE(orv::appkit::GrabToPNG(*panel, path));
  // One pixel for each unit of the frame's width is expected, so a scaled grab would fail here.
  EXPECT_EQ(orv::appkit::GrabPixels(*panel).width, int(panel->Frame().size.width));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  panel->OrderOut();
}

}  // namespace
