#pragma once
// The job tests' world: the workflow tests' private root with the test actions' bundles in
// its automation host's action folder ("x.action" beside it), a delegate that records what
// it hears, and the trace the test actions leave in the job.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvWorkflow.h"
#include "actions/runtime/tests/WorkflowFixture.h"

namespace actions_test {

inline std::shared_ptr<orv::actions::OrvWorkflow> StepsWorkflow(PlistValue::Array steps) {
  return std::make_shared<orv::actions::OrvWorkflow>(
      Document("jobs", "Name", PlistValue::Array{}, std::move(steps)));
}

// The classes of the actions that ran, from the "Trace" parameter.
inline std::vector<std::string> TraceClasses(const orv::actions::OrvActionJob& job) {
  std::vector<std::string> classes;
  const PlistValue trace = job.GetParameterValueForKey("Trace");
  if (trace.AsArray() == nullptr) return classes;
  for (const PlistValue& entry : *trace.AsArray()) {
    classes.push_back(*entry.AsDictionary()->Find("class")->AsString());
  }
  return classes;
}

// Records each message as a line; answers failures with `failAnswer`.
class RecordingDelegate : public orv::actions::OrvActionJobDelegate {
 public:
  explicit RecordingDelegate(int failAnswer) : fFailAnswer(failAnswer) {}

  using Action = std::shared_ptr<orv::actions::OrvAction>;
  using Workflow = std::shared_ptr<orv::actions::OrvWorkflow>;
  void WorkflowDidBegin(const Workflow& workflow, orv::actions::OrvActionJob& job) override {
    Heard("begin", job);
    fWorkflows.push_back(workflow.get());
  }
  void ActionDidBegin(const Action& action, orv::actions::OrvActionJob& job) override {
    Heard("action " + action->ClassName(), job);
    fActions.push_back(action.get());
  }
  void ActionDidEnd(const Action& action, orv::actions::OrvActionJob& job) override {
    Heard("done " + action->ClassName(), job);
  }
  void WorkflowDidEnd(const Workflow& workflow, orv::actions::OrvActionJob& job) override {
    Heard("end", job);
    fWorkflows.push_back(workflow.get());
  }
  void ActionDidProgress(const Action&, const PlistValue& info,
                         orv::actions::OrvActionJob& job) override {
    Heard("progress " + info.Description(), job);
  }
  int ActionDidFailWithError(const Action& action, orv::actions::OrvActionJob& job,
                             const std::shared_ptr<NSError>& error) override {
    Heard("failed " + action->ClassName(), job);
    EXPECT_EQ(error->LocalizedDescription(), action->ClassName());
    return fFailAnswer;
  }

  std::vector<std::string> fMessages;
  std::vector<orv::actions::OrvWorkflow*> fWorkflows;
  std::vector<orv::actions::OrvAction*> fActions;
  const orv::actions::OrvActionJob* fJob = nullptr;

 private:
  void Heard(std::string message, orv::actions::OrvActionJob& job) {
    if (fJob != nullptr) {
      EXPECT_EQ(fJob, &job);
    }
    fJob = &job;
    fMessages.push_back(std::move(message));
  }
  const int fFailAnswer;
};

class JobFixture : public WorkflowFixture {
 protected:
  void SetUp() override {
    WorkflowFixture::SetUp();
    std::filesystem::create_directories(ActionFolder());
    for (const auto& entry : std::filesystem::directory_iterator(ORV_TEST_ACTIONS)) {
      const std::string name = entry.path().filename();
      const std::string target =
          name == "x.action" ? ActionFolder() + "/../x.action" : ActionFolder() + "/" + name;
      std::filesystem::copy(entry.path(), target, std::filesystem::copy_options::recursive);
    }
  }

  std::string ActionFolder() const {
    return fFolder.PathOf(
        "root/Library/Application Support/Orvane/orvAutomation.app/Contents/Library/Automator");
  }

  // A copy of the recording action under `name` whose MacOS folder anyone may write.
  void MakeWorldWritableCopy(const std::string& name) const {
    const std::string copy = ActionFolder() + "/" + name;
    std::filesystem::copy(ActionFolder() + "/Recording.action", copy,
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(::chmod((copy + "/Contents/MacOS").c_str(), 0777), 0);
  }
};

}  // namespace actions_test
