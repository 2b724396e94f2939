// The bundle panosaver.action: its principal class PanoSaver. On the
// job's thread a run takes the job's panorama (PanoSaverCore), begins the
// save sheet on the host window on the main thread and waits until the
// sheet has ended. The sheet's accessory view holds the preview, the
// quality slider with the estimated size, and the "open in Preview" box;
// its check of the chosen folder and a failed write are told by alerts.

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "actions/panosaver/PanoSaverCore.h"
#include "actions/runtime/OrvAction.h"
#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

using orv::actions::OrvAction;
using orv::actions::OrvActionJob;

// Both keys live in the application's preference domain. The first holds a folder, not a file
// path: DidEnd stores FolderOf the saved file.
constexpr char kLastSavedPathKey[] = "OrvPanoSaver_LastSavedPath";
constexpr char kOpenInPreviewKey[] = "OrvPanoSaver_OpenInPreview";

// Filled by OrvActionBundleRegister before the class is registered, because PanoSaver's
// constructor reads it to find its texts.
std::string& BundlePath() {
  static std::string path;
  return path;
}

// Stores a preference of the host's application domain.
void SetPreference(const char* key, const PlistValue& value) {
  const orv::cf::CFHolder<CFStringRef> k(
      CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  const orv::cf::CFHolder<CFPropertyListRef> v(value.CreateCFPropertyList());
  CFPreferencesSetAppValue(k.get(), v.get(), kCFPreferencesCurrentApplication);
}

// stat follows symbolic links, so a link to a folder counts as one; a missing path or a plain file
// gives false.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b.jpg" gives "/a". Both "/b.jpg" and a bare "b.jpg" give "/", so the result is never empty.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare "b.jpg" comes back whole.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class PanoSaver;

// The accessory's controls call the action on the main thread.
class SaverTarget final : public orv::appkit::Responder {
 public:
  explicit SaverTarget(PanoSaver* saver);
};

// Two threads share this object. The job's thread sets up a run, then sleeps; the main thread
// works the sheet, its views and fCore meanwhile. The hand-over goes through the main-thread calls
// and fEnded, so the other fields need no lock.
class PanoSaver final : public OrvAction, public NSSavePanelDelegate {
 public:
  PanoSaver() : fTexts(orv::actions::BundleLocalizer(BundlePath())), fCore(fTexts) {}
  std::string ClassName() const override { return "PanoSaver"; }
  bool IsValid(std::shared_ptr<NSError>&) override { return true; }

  // Must not run on the main thread: the wait below would block the loop that delivers the sheet's
  // end. The result is left in the job's data and parameters, and the returned value is empty.
  PlistValue RunWithInput(OrvActionJob& job, const std::shared_ptr<OrvAction>&,
                          std::shared_ptr<NSError>&) override {
    fJob = &job;
    fCore.BeginRun(job);
    // A missing parameter or an object of another class leaves fWindow null, and the panel then
    // has no host window.
    fWindow = std::dynamic_pointer_cast<NSWindow>(
        job.GetParameterValueForKey("WINDOW_REFERENCE").AsObject());
    {
      std::lock_guard<std::mutex> hold(fMutex);
      // Cleared before the sheet begins; a flag left over from an earlier run of this object would
      // end the wait at once.
      fEnded = false;
    }
    orv::appkit::PerformOnMainThreadAndWait([this] { SaveStitchedImage(); });
    {
      std::unique_lock<std::mutex> hold(fMutex);
      // The predicate covers spurious wake-ups and an end that came before this wait started.
      fCondition.wait(hold, [this] { return fEnded; });
    }
    // The panel and its views go on the main thread, where they live.
    orv::appkit::PerformOnMainThreadAndWait([this] {
      fPanel.reset();
      fAccessory.reset();
      fPreview.reset();
      fQualitySlider.reset();
      fEstimate.reset();
      fOpenInPreview.reset();
      fTarget.reset();
    });
    fWindow.reset();
    fJob = nullptr;
    return {};
  }

  // The quality slider's and the box's actions (main thread).
  void SetJPEGQuality() {
    // The core must have the new quality before the text is refreshed, since the estimate is made
    // for fCore.Quality().
    fCore.SetQuality(float(fQualitySlider->DoubleValue()));
    UpdateEstimatedSizeField();
  }
  void SetOpenInPreview() {
    // Stored at the click, so the choice is kept even when the sheet is then cancelled.
    SetPreference(kOpenInPreviewKey, fOpenInPreview->State() == NSOnState ? 1 : 0);
  }

  // Returning false refuses the name and keeps the panel up, so the user can pick another folder.
  bool PanelIsValidFilename(NSSavePanel&, const std::string& path) override {
    const std::string folder = FolderOf(path);
    if (!IsFolder(folder)) return false;
    // The folder's permission is what counts, not that of an existing file: the save renames a
    // temporary file into place.
    if (::access(folder.c_str(), W_OK) == 0) return true;
    Alert(StringWithFormat(fTexts("ERROR_SAVING_FILE"), NameOf(path), folder));
    return false;
  }

 private:
  // Blocks in the alert's modal loop until it is dismissed. Both callers are on the main thread.
  void Alert(const std::string& text) {
    NSAlert alert;
    alert.SetAlertStyle(NSWarningAlertStyle);
    alert.SetMessageText(fTexts("SAVE_FAILED"));
    alert.SetInformativeText(text);
    alert.AddButtonWithTitle(fTexts("OK"));
    alert.RunModal();
  }

  void UpdateEstimatedSizeField() {
    fEstimate->SetStringValue(fCore.EstimatedSize(NSNumberFormatter::DecimalSeparator()));
  }

  // The rows don't overlap in the 160 high view: box at y 6 to 26, slider and estimate at 34 to
  // 54, preview at 60 to 150.
  void MakeAccessory() {
    fTarget = std::make_shared<SaverTarget>(this);
    fAccessory = std::make_shared<NSView>(NSMakeRect(0, 0, 420, 160));
    fPreview = std::make_shared<NSImageView>(NSMakeRect(10, 60, 400, 90));
    fPreview->SetName("preview");
    fQualitySlider = std::make_shared<NSSlider>(NSMakeRect(10, 34, 280, 20));
    fQualitySlider->SetName("quality");
    // The same scale as the core's quality, so values pass between them unconverted.
    fQualitySlider->SetRange(0, 1);
    fQualitySlider->SetTarget(fTarget);
    // This name and the box's below must match, colon included, those SaverTarget declares.
    fQualitySlider->SetAction("setJPEGQuality:");
    fEstimate = std::make_shared<NSTextField>(NSMakeRect(300, 34, 110, 20));
    fEstimate->SetName("estimate");
    fEstimate->SetEditable(false);
    fOpenInPreview = std::make_shared<NSButton>(NSMakeRect(10, 6, 300, 20));
    fOpenInPreview->SetName("openInPreview");
    fOpenInPreview->SetButtonType(NSSwitchButton);
    fOpenInPreview->SetTarget(fTarget);
    fOpenInPreview->SetAction("setOpenInPreview:");
    // The element type is spelled out because the four pointers have different types, from which
    // no common one can be deduced.
    for (const auto& view : std::initializer_list<std::shared_ptr<NSView>>{
             fPreview, fQualitySlider, fEstimate, fOpenInPreview}) {
      fAccessory->AddSubview(view);
    }
  }

  // Main thread: the sheet begun (or, without a host window, the panel run
  // as its own window's sheet of none).
  void SaveStitchedImage() {
    // RunWithInput drops the views when it finishes, so each run builds fresh ones.
    if (!fAccessory) MakeAccessory();
    if (!fCore.PreviewImageFile().empty()) {
      fPreview->SetImage(NSImage::ImageWithContentsOfFile(fCore.PreviewImageFile()));
    }
    // BeginRun has removed the earlier estimate files, so with a panorama and a cache folder this
    // encodes a JPEG before the sheet appears.
    UpdateEstimatedSizeField();
    fQualitySlider->SetDoubleValue(fCore.Quality());
    fOpenInPreview->SetTitle(fTexts("OPEN_WITH_PREVIEW_TEXT"));
    const PlistValue open = NSUserDefaults::StandardUserDefaults().ObjectForKey(kOpenInPreviewKey);
    const std::optional<double> openValue = open.AsNumber();
    // No stored value or 0 turns the box off and 1 turns it on; anything else leaves the state the
    // new button has.
    if (open.IsNull() || (openValue && *openValue == 0)) fOpenInPreview->SetState(NSOffState);
    if (openValue && *openValue == 1) fOpenInPreview->SetState(NSOnState);
    const PlistValue last = NSUserDefaults::StandardUserDefaults().ObjectForKey(kLastSavedPathKey);
    std::string folder = last.AsString() && IsFolder(*last.AsString()) ? *last.AsString() : "";
    // Reached when nothing was stored, the value is no string, or the folder has since gone or is
    // not a folder.
    if (folder.empty()) {
      const char* home = std::getenv("HOME");
      folder = std::string(home != nullptr ? home : "") + "/Pictures";
    }
    fPanel = NSSavePanel::SavePanel();
    fPanel->SetAccessoryView(fAccessory);
    fPanel->SetAllowedFileTypes({"jpg", "jpeg"});
    fPanel->SetCanSelectHiddenExtension(true);
    fPanel->SetAllowsOtherFileTypes(false);
    // Set before the sheet begins so that PanelIsValidFilename can judge the first name entered;
    // DidEnd takes it back.
    fPanel->SetDelegate(this);
    fPanel->BeginSheetForDirectory(folder, fCore.RecommendedFileName(), fWindow,
                                   [this](NSSavePanel& panel, int code) { DidEnd(panel, code); });
  }

  // Main thread: the sheet's end.
  void DidEnd(NSSavePanel& panel, int code) {
    // Earlier items go whatever the outcome, so after a successful save the written file is the
    // only one.
    fJob->RemoveAllData();
    if (code == NSOKButton) {
      const std::string path = panel.Filename();
      // Encodes anew at the exact quality. The estimate may come from a neighbouring one: 0.48 and
      // 0.52 share the file for 0.5, so the final size can differ from the text shown.
      if (fCore.SaveFileAt(path, fCore.Quality())) {
        SetPreference(kLastSavedPathKey, FolderOf(path));
        fJob->AddData(orv::actions::OrvActionData::ActionDataWithFilepath(path));
        fJob->RemoveAllParameters();
        const bool open = fOpenInPreview->State() == NSOnState;
        // Written here too because a box nobody clicked never reaches SetOpenInPreview; a first
        // save with it untouched stores 0.
        SetPreference(kOpenInPreviewKey, open ? 1 : 0);
        if (open) NSWorkspace::SharedWorkspace().OpenFile(path, "Preview");
      } else {
        Alert(StringWithFormat(fTexts("UNKNOWN_ERROR_WHEN_SAVING_FILE"), NameOf(path), path));
      }
    } else {
      fJob->RemoveAllParameters();
      fJob->TerminateWorkflow();
    }
    // The panel must not keep a pointer to this action beyond the run.
    fPanel->SetDelegate(nullptr);
    // The run is told from the main loop's next turn, once the panel has
    // finished ending: the action may go as soon as its run returns.
    orv::appkit::PerformOnMainThread([this] {
      {
        std::lock_guard<std::mutex> hold(fMutex);
        fEnded = true;
      }
      // `this` is still alive here: once woken, the run needs the main thread for its clean-up,
      // and that thread is busy with this block.
      fCondition.notify_all();
    });
  }

  // Declared before fCore, which is constructed from it; members are initialised in declaration
  // order.
  const orv::actions::BundleTexts fTexts;
  orv::actions::PanoSaverCore fCore;
  // Borrowed from RunWithInput's caller and set only while a run lasts.
  OrvActionJob* fJob = nullptr;
  std::shared_ptr<NSWindow> fWindow;
  std::shared_ptr<NSSavePanel> fPanel;
  std::shared_ptr<SaverTarget> fTarget;
  std::shared_ptr<NSView> fAccessory;
  std::shared_ptr<NSImageView> fPreview;
  std::shared_ptr<NSSlider> fQualitySlider;
  std::shared_ptr<NSTextField> fEstimate;
  std::shared_ptr<NSButton> fOpenInPreview;
  std::mutex fMutex;
  std::condition_variable fCondition;
  bool fEnded = false;
};

// Defined after PanoSaver because the lambdas call its methods. They hold a plain pointer, which
// suffices as the saver owns the target and drops it at the run's end.
SaverTarget::SaverTarget(PanoSaver* saver) {
  DeclareAction("setJPEGQuality:", [saver](NSObject*) { saver->SetJPEGQuality(); });
  DeclareAction("setOpenInPreview:", [saver](NSObject*) { saver->SetOpenInPreview(); });
}

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up by that name. Any ABI version but 1
// is refused before anything is stored or registered.
extern "C" int OrvActionBundleRegister(std::uint32_t abiVersion, const char* bundlePath) {
  if (abiVersion != 1) return -1;
  BundlePath() = bundlePath;
  NSRegisterClass(
      "PanoSaver", [] { return std::make_shared<PanoSaver>(); }, bundlePath);
  return 0;
}
