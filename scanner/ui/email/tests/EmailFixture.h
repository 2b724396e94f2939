#pragma once
// What the e-mail destination's tests share: the launching tests' stub as
// xdg-email, the launch table's program of 'emal', recording the messages
// it is asked for; the scan folder; the e-mail sheet answered as a person
// would on the recording backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFURL.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/email/EmailPanel.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"

namespace email_test {

constexpr OSType kMail = 0x656D616C;  // 'emal'

// The arguments of each message asked for, in order.
using MessageList = std::vector<std::vector<std::string>>;

class MailStub {
 public:
  // The stub as folder/bin/xdg-email, in the launch table of the
  // preferences below `folder` (XDG_CONFIG_HOME set by the caller) with the
  // table's `more` rows, its starts recorded into folder/mail-record.
  void Install(const orv_test::TempFolder& folder, orv_test::EnvironmentScope& env,
               const std::string& more = "") {
    fRecord = folder.PathOf("mail-record");
    env.Set("STUB_RECORD", fRecord)
        .Unset("STUB_OUTPUT")
        .Unset("STUB_EXIT")
        .Unset("STUB_STAY")
        .Unset("STUB_INTERRUPT");
    const std::string composer = folder.PathOf("bin/xdg-email");
    std::filesystem::create_directories(folder.PathOf("bin"));
    std::filesystem::copy_file(ORV_LAUNCH_STUB, composer,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(folder.PathOf("config"));
    folder.Write("config/com.orv.launchservices.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Applications</key><array><dict><key>creator</key><string>emal</string>"
                 "<key>program</key><string>" +
                     composer + "</string><key>kind</key><string>command</string></dict>" + more +
                     "</array>"
                     "</dict></plist>\n");
    CFPreferencesAppSynchronize(CFSTR("com.orv.launchservices"));
  }
  ~MailStub() { CFPreferencesAppSynchronize(CFSTR("com.orv.launchservices")); }
  // The messages asked for since the last call (the mail hand-off waits
  // for the composer's end, so its record is complete).
  MessageList Messages() const {
    std::error_code error;
    if (!std::filesystem::exists(fRecord, error)) return {};
    const std::string bytes = orv_test::ReadFile(fRecord);
    std::filesystem::remove(fRecord, error);
    return orv_test::ParseStubRecords(bytes);
  }

 private:
  std::string fRecord;
};

// The main nib's window on a recording backend made current, with
// Scanwise's classes and resources; Open launches it anew, and it is shut
// down (its engine first) when the object goes.
class Window {
 public:
  Window() {
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    RegisterScanwiseClasses();
    RegisterEmailPanelClass();
    Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
  }
  ~Window() { Close(); }
  // Loaded and launched (false: the nib has no controller).
  bool Open() {
    Close();
    nib =
        orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    if (controller) controller->ApplicationDidFinishLaunching();
    return controller != nullptr;
  }
  void Close() {
    // A sheet left up would hold the application's next windows.
    if (controller && controller->MainWindow()) {
      if (auto sheet = NSApp.AttachedSheet(*controller->MainWindow())) NSApp.EndSheet(sheet);
    }
    if (gsKivraPtr && controller && controller->Facade()) controller->Facade()->Shutdown();
    controller.reset();
    nib.objects.clear();
    NSNotificationCenter::ResetForTesting();
  }
  // The message of the alert sheet up on the main window ("" none).
  std::string SheetMessage() const {
    auto sheet = NSApp.AttachedSheet(*controller->MainWindow());
    if (!sheet) return "";
    auto message = std::dynamic_pointer_cast<NSTextField>(sheet->FindView("message"));
    return message ? message->StringValue() : "";
  }

  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
};

// `path`, a folder, as the scan folder.
inline void UseScanFolder(const std::string& path) {
  StateValues::Instance().SetScanFolder(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), true));
}

// How the sheet is answered: OK or Cancel, the name typed, the format's
// item chosen, the resize box ticked (when it can be).
struct SheetAnswer {
  bool ok = true;
  const char* name = "";
  int format = 0;
  bool resize = false;
};
// What the sheet showed: its formats, the mail program's name, the resize
// box once the format was chosen.
struct SheetSeen {
  int formats = 0;
  std::string application;
  bool resizeEnabled = false, resizeOn = false;
};

// The next e-mail sheet run modally is answered so; `seen` filled.
inline void AnswerSheet(orv::appkit::RecordingBackend& recording, const SheetAnswer& answer,
                        SheetSeen* seen) {
  recording.OnModal("EmailPanel", [answer, seen](NSWindow& window) {
    auto find = [&window](const char* name) { return window.ContentView()->FindView(name); };
    auto menu = std::dynamic_pointer_cast<NSPopUpButton>(find("mFileFormatMenu"));
    auto resize = std::dynamic_pointer_cast<NSButton>(find("mResizeForViewingCheck"));
    auto name = std::dynamic_pointer_cast<NSTextField>(find("mAttachmentName"));
    auto application = std::dynamic_pointer_cast<NSTextField>(find("mDestinationName"));
    if (!menu || !resize || !name || !application) return;
    seen->formats = menu->NumberOfItems();
    seen->application = application->StringValue();
    name->SetStringValue(answer.name);
    if (answer.resize && resize->IsEnabled()) resize->SetState(NSOnState);
    menu->SelectItemAtIndex(answer.format);
    menu->SendAction();
    seen->resizeEnabled = resize->IsEnabled();
    seen->resizeOn = resize->State() == NSOnState;
    auto button =
        std::dynamic_pointer_cast<NSButton>(find(answer.ok ? "mOKButton" : "mCancelButton"));
    if (button) button->PerformClick();
  });
}

// A test of the window sending mail: its folders (the environment set by
// the test before Open), the stub as xdg-email, the window, the scan
// folder "scans" below the folder.
class WindowTest : public ::testing::Test {
 protected:
  explicit WindowTest(const std::string& prefix) : folder(prefix) {}
  ~WindowTest() override {
    window.Close();
    StateValues::Instance().SetScanFolder(nullptr);
  }
  // The window launched anew, the scan folder emptied (false: no window).
  bool Open() {
    if (!window.Open()) return false;
    controller = window.controller.get();
    recording = window.recording;
    std::filesystem::remove_all(folder.PathOf("scans"));
    scans = folder.MakeFolder("scans");
    UseScanFolder(scans);
    return true;
  }
  // The request of the mail destination (`kind` 6 image, 7 text) with the
  // sheet answered so; the dispatch's answer.
  bool SendByMail(std::int32_t kind, const SheetAnswer& answer, SheetSeen* seen) {
    AnswerSheet(*recording, answer, seen);
    controller->m_DocInfo.transport = kind;
    controller->m_DocInfo.currentCreator = controller->m_DocInfo.defaultCreator = kMail;
    return controller->HandleScanTo();
  }
  // One message: --attach and each file of the scan folder named.
  MessageList Attached(const std::vector<std::string>& names) const {
    std::vector<std::string> args;
    for (const std::string& name : names) {
      args.push_back("--attach");
      args.push_back(scans + "/" + name);
    }
    return {args};
  }

  orv_test::TempFolder folder;
  orv_test::EnvironmentScope env;
  MailStub mail;
  Window window;
  Controller* controller = nullptr;
  orv::appkit::RecordingBackend* recording = nullptr;
  std::string scans;
};

}  // namespace email_test
