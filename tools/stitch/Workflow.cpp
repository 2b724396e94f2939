// orv-stitch --workflow: a job of the files with a host window (offscreen
// without a display), run on the job's thread while the main thread runs
// the application; the next save panel and alert are answered ahead (the
// path or Cancel; the default button). Each delegate message is printed as
// it comes, and at the end the stopped run's failure text; an action's
// failure is answered with a stop, or with "go on" when asked. The host hears
// of every sheet begun on its window: it can press the progress panel's
// Cancel as the panel comes up, and write the save sheet's picture.

#include "tools/stitch/Workflow.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvWorkflow.h"
#include "actions/runtime/OrvWorkflowStorage.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "stitch/action/PanoStitch.h"

namespace orv::stitchtool {

namespace {

using orv::actions::OrvAction;
using orv::actions::OrvActionJob;
using orv::actions::OrvWorkflow;

void Say(const std::string& line) {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::cout << "orv-stitch: " << line << std::endl;
}

std::string NameOf(const std::shared_ptr<OrvAction>& action) {
  return action ? action->ClassName() : std::string("(none)");
}

// Prints what the job tells it; a failure stops the run, or is gone on
// after when the host was told so. The end ends the application's run.
class PrintingDelegate final : public orv::actions::OrvActionJobDelegate {
 public:
  explicit PrintingDelegate(bool goOn) : fGoOn(goOn) {}

  void WorkflowDidBegin(const std::shared_ptr<OrvWorkflow>&, OrvActionJob&) override {
    Say("workflowDidBegin");
  }
  void ActionDidBegin(const std::shared_ptr<OrvAction>& action, OrvActionJob&) override {
    Say("actionDidBegin " + NameOf(action));
  }
  void ActionDidEnd(const std::shared_ptr<OrvAction>& action, OrvActionJob&) override {
    Say("actionDidEnd " + NameOf(action));
  }
  void ActionDidProgress(const std::shared_ptr<OrvAction>& action, const PlistValue& info,
                         OrvActionJob&) override {
    Say("actionDidProgress " + NameOf(action) + " " + info.Description());
  }
  int ActionDidFailWithError(const std::shared_ptr<OrvAction>& action, OrvActionJob&,
                             const std::shared_ptr<NSError>& error) override {
    Say("actionDidFailWithError " + NameOf(action) + " " + error->Domain() + " " +
        std::to_string(error->Code()) + ": " + error->LocalizedDescription());
    if (fGoOn) {
      Say("going on");
      return 1;
    }
    failed = true;
    return 0;
  }
  void WorkflowDidEnd(const std::shared_ptr<OrvWorkflow>&, OrvActionJob& job) override {
    Say("workflowDidEnd");
    if (!job.FailureText().empty()) Say("stopped: " + job.FailureText());
    orv::appkit::PerformOnMainThread([] { NSApp.Terminate(); });
  }

  bool failed = false;

 private:
  const bool fGoOn;
};

// Prints how the stitch worker ended when it did not stitch: its
// "StitchCancelled" and "StitchFailed" as they are posted.
class StitchEnds final {
 public:
  void Heard(const NSNotification& notification) {
    Say(std::string("notification ").append(notification.name));
  }
};

// Shows everything through another backend (Qt's), and tells the host of
// each sheet once it is up, on the main thread, before the code that began
// it goes on.
class HostBackend final : public orv::appkit::Backend {
 public:
  using SheetBegunHook = std::function<void(NSWindow& sheet)>;
  HostBackend(std::unique_ptr<Backend> shown, SheetBegunHook hook)
      : fShown(std::move(shown)), fHook(std::move(hook)) {}

  std::string Name() const override { return fShown->Name(); }
  void ViewChanged(NSView& view) override { fShown->ViewChanged(view); }
  void WindowChanged(NSWindow& window) override { fShown->WindowChanged(window); }
  void MenuChanged(NSMenu& menu) override { fShown->MenuChanged(menu); }
  void Redisplay(NSView& view, const NSRect* rect) override { fShown->Redisplay(view, rect); }
  void DisplayIfNeeded(NSWindow& window) override { fShown->DisplayIfNeeded(window); }
  bool IsOnScreen(NSWindow& window) override { return fShown->IsOnScreen(window); }
  void Beep() override { fShown->Beep(); }
  void OpenURL(const std::string& url) override { fShown->OpenURL(url); }
  bool Reveal(const std::string& path) override { return fShown->Reveal(path); }
  void SheetBegun(NSWindow& sheet, NSWindow& parent) override {
    fShown->SheetBegun(sheet, parent);
    fHook(sheet);
  }
  void SheetEnded(NSWindow& sheet) override { fShown->SheetEnded(sheet); }
  void Run() override { fShown->Run(); }
  void Stop() override { fShown->Stop(); }
  void RunModal(NSWindow& window, const bool& stopped) override {
    fShown->RunModal(window, stopped);
  }
  void ModalStopped() override { fShown->ModalStopped(); }
  void ModeChanged() override { fShown->ModeChanged(); }
  void SessionStep(NSWindow& panel) override { fShown->SessionStep(panel); }
  bool Drag(NSView& view, NSPoint from, NSPoint to) override {
    return fShown->Drag(view, from, to);
  }
  NSMenuItem* PopUpMenu(NSMenu& menu, NSPoint at, NSView& view) override {
    return fShown->PopUpMenu(menu, at, view);
  }
  bool AnswerMenu(const std::optional<std::string>& title) override {
    return fShown->AnswerMenu(title);
  }
  double StringWidth(const std::string& text, NSView& field) override {
    return fShown->StringWidth(text, field);
  }
  void SetClipboard(const std::map<std::string, NSData>& data) override {
    fShown->SetClipboard(data);
  }
  std::map<std::string, NSData> ClipboardData() const override { return fShown->ClipboardData(); }
  std::vector<std::string> LayOutLines(const std::string& text, double width,
                                       NSView& view) override {
    return fShown->LayOutLines(text, width, view);
  }
  void CursorChanged(const NSCursor& cursor) override { fShown->CursorChanged(cursor); }
  NSRect Screen() const override { return fShown->Screen(); }
  NSRect VisibleScreen() const override { return fShown->VisibleScreen(); }
  orv::appkit::Pixels Grab(NSView& view) override { return fShown->Grab(view); }
  orv::appkit::Pixels Grab(NSWindow& window) override { return fShown->Grab(window); }

 private:
  const std::unique_ptr<Backend> fShown;
  const SheetBegunHook fHook;
};

// What the host does with a sheet begun: the stitch's progress panel has
// its Cancel pressed at once (so the stitch stops at the worker's first
// callback), the save panel's picture is written.
void SheetBegun(const WorkflowRun& run, NSWindow& sheet) {
  if (run.cancelStitch && sheet.Name() == "StitchProgress") {
    if (const auto cancel = std::dynamic_pointer_cast<NSButton>(sheet.FindView("cancel"))) {
      Say("pressing Cancel of StitchProgress");
      cancel->PerformClick();
    }
  }
  if (!run.saveSheetPicture.empty() && dynamic_cast<NSSavePanel*>(&sheet) != nullptr) {
    const bool written = orv::appkit::GrabToPNG(sheet, run.saveSheetPicture);
    Say(written ? std::string("save sheet: ").append(run.saveSheetPicture)
                : "save sheet: no picture");
  }
}

std::shared_ptr<OrvWorkflow> FindWorkflow(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return OrvWorkflow::WorkflowWithContentsOfFile(name);
  std::shared_ptr<OrvWorkflow> workflow;
  orv::actions::OrvWorkflowStorage::SharedWorkflowStorage().GetWorkflowWithID(name, workflow);
  return workflow;
}

}  // namespace

int RunWorkflow(const WorkflowRun& run) {
  const std::shared_ptr<OrvWorkflow> workflow = FindWorkflow(run.workflow);
  if (workflow == nullptr) {
    std::cerr << "orv-stitch: no workflow " << run.workflow << std::endl;
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  orv::appkit::UseBackend(std::make_unique<HostBackend>(
      orv::appkit::MakeQtBackend(), [&run](NSWindow& sheet) { SheetBegun(run, sheet); }));

  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 640, 420));
  window->SetName("orv-stitch");
  window->SetTitle("orv-stitch");
  NSApp.Register(window);
  window->MakeKeyAndOrderFront();

  const auto ends = std::make_shared<StitchEnds>();
  for (const char* name :
       {orv::stitch::kStitchCancelledNotification, orv::stitch::kStitchFailedNotification})
    NSNotificationCenter::DefaultCenter().AddObserver(ends, &StitchEnds::Heard, name);

  auto job = std::make_shared<OrvActionJob>(workflow);
  PrintingDelegate delegate(run.goOn);
  job->SetDelegate(&delegate);
  job->SetParameterValue(window, "WINDOW_REFERENCE");
  for (const std::string& file : run.files) {
    job->AddData(orv::actions::OrvActionData::ActionDataWithFilepath(file));
  }
  if (run.answerSave) orv::appkit::AnswerNextSavePanel(run.save);
  orv::appkit::AnswerNextSheet(NSAlertDefaultReturn);

  job->RunWorkflowInThread(true);
  NSApp.Run();
  NSThread::WaitForDetachedThreads();
  const bool ended = job->FailureText().empty() && !delegate.failed && !job->IsTerminated();
  job->SetDelegate(nullptr);
  NSNotificationCenter::DefaultCenter().RemoveObserver(ends.get());
  orv::appkit::UseBackend(nullptr);
  return ended ? 0 : 1;
}

}  // namespace orv::stitchtool
