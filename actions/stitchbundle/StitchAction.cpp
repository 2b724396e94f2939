// The bundle stitchbundle.action: its principal class StitchAction, the
// progress panel on the host window (the controller's sheet) and the entry
// point that registers the class.

#include <cstdint>
#include <memory>
#include <string>

#include "actions/runtime/OrvAction.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/stitchbundle/StitchController.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"

namespace {

using orv::actions::OrvAction;
using orv::actions::OrvActionJob;
using orv::actions::StitchController;

std::string& BundlePath() {
  static std::string path;
  return path;
}

// The panel's Cancel button calls the controller on the main thread.
class CancelTarget final : public orv::appkit::Responder {
 public:
  explicit CancelTarget(std::weak_ptr<StitchController> controller) {
    DeclareAction("cancelStitch:", [controller](NSObject*) {
      if (auto c = controller.lock()) c->CancelStitch();
    });
  }
};

// The panel: bar 0 to 100, status line, Cancel; shown as a sheet on the
// host window (a window of its own without one). Begin and End wait for
// the main thread; the bar and the status are queued there.
class ProgressPanel final : public orv::actions::StitchProgressSheet {
 public:
  explicit ProgressPanel(std::shared_ptr<NSWindow> host) : fHost(std::move(host)) {
    orv::appkit::PerformOnMainThreadAndWait([this] { Make(); });
  }
  // The widgets are handed to the main thread, whose queue lets them go
  // there: none of them may end on the job's thread.
  ~ProgressPanel() override {
    orv::appkit::PerformOnMainThread([panel = std::move(fPanel), status = std::move(fStatus),
                                      bar = std::move(fBar),
                                      cancel = std::move(fCancel)] { panel->OrderOut(); });
  }

  void SetCancelTarget(std::shared_ptr<CancelTarget> target) {
    fTarget = target;
    orv::appkit::PerformOnMainThreadAndWait([this] { fCancel->SetTarget(fTarget); });
  }

  void Begin() override {
    orv::appkit::PerformOnMainThreadAndWait([this] {
      if (fHost) {
        NSApp.BeginSheet(fPanel, fHost);
      } else {
        fPanel->MakeKeyAndOrderFront();
      }
    });
    fShown = true;
  }
  void End() override {
    orv::appkit::PerformOnMainThreadAndWait([this] {
      if (fHost) NSApp.EndSheet(fPanel);
      fPanel->OrderOut();
    });
    fShown = false;
  }
  bool IsShown() const override { return fShown; }
  void SetProgress(double value) override {
    auto bar = fBar;
    orv::appkit::PerformOnMainThread([bar, value] { bar->SetDoubleValue(value); });
  }
  void SetStatus(const std::string& text) override {
    auto status = fStatus;
    orv::appkit::PerformOnMainThread([status, text] { status->SetStringValue(text); });
  }
  void EnableCancel(bool enabled) override {
    auto cancel = fCancel;
    orv::appkit::PerformOnMainThread([cancel, enabled] { cancel->SetEnabled(enabled); });
  }

 private:
  void Make() {
    fPanel = std::make_shared<NSPanel>(NSMakeRect(0, 0, 420, 110));
    fPanel->SetName("StitchProgress");
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, 420, 110));
    fStatus = std::make_shared<NSTextField>(NSMakeRect(20, 76, 380, 20));
    fStatus->SetName("status");
    fStatus->SetEditable(false);
    fBar = std::make_shared<NSProgressIndicator>(NSMakeRect(20, 50, 380, 16));
    fBar->SetName("bar");
    fBar->SetIndeterminate(false);
    fCancel = std::make_shared<NSButton>(NSMakeRect(320, 12, 80, 28));
    fCancel->SetName("cancel");
    fCancel->SetTitle("Cancel");
    fCancel->SetAction("cancelStitch:");
    content->AddSubview(fStatus);
    content->AddSubview(fBar);
    content->AddSubview(fCancel);
    fPanel->SetContentView(content);
    NSApp.Register(fPanel);
  }

  const std::shared_ptr<NSWindow> fHost;
  std::shared_ptr<NSPanel> fPanel;
  std::shared_ptr<NSTextField> fStatus;
  std::shared_ptr<NSProgressIndicator> fBar;
  std::shared_ptr<NSButton> fCancel;
  std::shared_ptr<CancelTarget> fTarget;
  std::atomic<bool> fShown{false};
};

class StitchAction final : public OrvAction {
 public:
  std::string ClassName() const override { return "StitchAction"; }

  PlistValue RunWithInput(OrvActionJob& job, const std::shared_ptr<OrvAction>&,
                          std::shared_ptr<NSError>&) override {
    auto window = std::dynamic_pointer_cast<NSWindow>(
        job.GetParameterValueForKey("WINDOW_REFERENCE").AsObject());
    auto panel = std::make_shared<ProgressPanel>(window);
    auto controller =
        std::make_shared<StitchController>(panel, orv::actions::BundleLocalizer(BundlePath()));
    controller->Observe();
    panel->SetCancelTarget(std::make_shared<CancelTarget>(controller));
    orv::actions::RunStitchAction(std::static_pointer_cast<OrvAction>(shared_from_this()), job,
                                  *controller);
    return {};
  }

  bool IsValid(std::shared_ptr<NSError>&) override { return true; }
};

}  // namespace

extern "C" int OrvActionBundleRegister(std::uint32_t abiVersion, const char* bundlePath) {
  if (abiVersion != 1) return -1;
  BundlePath() = bundlePath;
  NSRegisterClass(
      "StitchAction", [] { return std::make_shared<StitchAction>(); }, bundlePath);
  return 0;
}
