// orv-stitch --workflow: a job of the files with a host window (offscreen
// without a display), run on the job's thread while the main thread runs
// the application; the next save panel and alert are answered ahead (the
// path or Cancel; the default button). Each delegate message is printed as
// it comes, and at the end the stopped run's failure text.

#include "tools/stitch/Workflow.h"

#include <sys/stat.h>

#include <cstdlib>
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
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSThread.h"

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

// Prints what the job tells it; a failure stops the run. The end ends the
// application's run.
class PrintingDelegate final : public orv::actions::OrvActionJobDelegate {
 public:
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
    failed = true;
    Say("actionDidFailWithError " + NameOf(action) + " " + error->Domain() + " " +
        std::to_string(error->Code()) + ": " + error->LocalizedDescription());
    return 0;
  }
  void WorkflowDidEnd(const std::shared_ptr<OrvWorkflow>&, OrvActionJob& job) override {
    Say("workflowDidEnd");
    if (!job.FailureText().empty()) Say("stopped: " + job.FailureText());
    orv::appkit::PerformOnMainThread([] { NSApp.Terminate(); });
  }

  bool failed = false;
};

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
  orv::appkit::UseBackend(orv::appkit::MakeQtBackend());

  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 640, 420));
  window->SetName("orv-stitch");
  window->SetTitle("orv-stitch");
  NSApp.Register(window);
  window->MakeKeyAndOrderFront();

  auto job = std::make_shared<OrvActionJob>(workflow);
  PrintingDelegate delegate;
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
  orv::appkit::UseBackend(nullptr);
  return ended ? 0 : 1;
}

}  // namespace orv::stitchtool
