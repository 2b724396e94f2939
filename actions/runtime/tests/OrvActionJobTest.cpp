// The workflow job, the action loader and workflow validation, with the test actions'
// bundles (tests/bundles/TestAction.cpp) copied into a private automation host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvActionManager.h"
#include "actions/runtime/OrvWorkflow.h"
#include "actions/runtime/tests/JobFixture.h"
#include "actions/runtime/tests/WorkflowFixture.h"

namespace {

using actions_test::CallerError;
using actions_test::ExpectActionsError;
using actions_test::JobFixture;
using actions_test::RecordingDelegate;
using actions_test::StepsWorkflow;
using orv::actions::OrvActionJob;
using orv::actions::OrvActionManager;
using orv::actions::OrvWorkflow;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST_F(JobFixture, TheActionFolderIsTheHostsAutomatorFolderAndTheApplicationsCopyComesFirst) {
  EXPECT_EQ(OrvActionManager::PathToActions(), ActionFolder());
  EXPECT_TRUE(OrvActionManager::IsActionAvailable("Recording.action"));
  EXPECT_FALSE(OrvActionManager::IsActionAvailable("Missing.action"));
  // A missing name is answered with false; it is not a caller error.
  EXPECT_FALSE(OrvActionManager::IsActionAvailable(std::nullopt));
  // The folder alone, still empty, is enough to change the answer, and the next call sees it, so
  // the path is not remembered between calls.
  fFolder.MakeFolder("root/Applications/orvAutomation.app/Contents/Library/Automator");
  EXPECT_EQ(OrvActionManager::PathToActions(),
            fFolder.PathOf("root/Applications/orvAutomation.app/Contents/Library/Automator"));
  // "Recording.action" still lies in the first host's folder, but only the folder found first is
  // searched; there is no falling back.
  EXPECT_FALSE(OrvActionManager::IsActionAvailable("Recording.action"));
}

TEST_F(JobFixture, LoadingGivesAnActionOnlyOfATrustedBundleWhosePrincipalClassIsAnAction) {
  // A copy of the recording action, which loads in the first row; the mode of its MacOS folder is
  // the only thing that can make the loader refuse it.
  MakeWorldWritableCopy("Open.action");
  struct Row {
    const char* name;
    const char* className;  // null: no action
  } rows[] = {
      {"Recording.action", "RecordingAction"},
      {"Terminating.action", "TerminatingAction"},
      {"WrongClass.action", nullptr},
      {"Unregistered.action", nullptr},
      {"Open.action", nullptr},
      {"../x.action", nullptr},
      {"Missing.action", nullptr},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every refusal looks the same to the caller: a null action with no reason given, be it the
    // name, the folder's mode, the class or a missing bundle.
    const auto action = OrvActionManager::LoadActionWithName(std::string(row.name));
    if (row.className == nullptr) {
      EXPECT_EQ(action, nullptr);
    } else {
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->ClassName(), row.className);
    }
  }
  // The bundle beside the folder is a loadable action: only its name keeps it out.
  EXPECT_TRUE(std::filesystem::exists(ActionFolder() + "/../x.action/Contents/MacOS/x"));
}

TEST_F(JobFixture, ANewJobIsIdleWithNothingInIt) {
  auto job = std::make_shared<OrvActionJob>();
  EXPECT_EQ(job->GetWorkflow(), nullptr);
  EXPECT_EQ(job->Delegate(), nullptr);
  // -1 is the place before the first step; the first increment leads to step 0.
  EXPECT_EQ(job->GetCurrentWorkflowStep(), PlistValue(-1));
  EXPECT_TRUE(job->Data().empty());
  EXPECT_TRUE(job->Parameters().empty());
  EXPECT_FALSE(job->IsTerminated());
}

TEST_F(JobFixture, TheCurrentStepGettersNeedAWorkflowAndARun) {
  using Getter = std::shared_ptr<NSError> (OrvActionJob::*)(PlistValue&) const;
  // Pointers to the three getters, so that one loop takes each through the same states: no
  // workflow, a workflow not begun, and the first step.
  struct Row {
    Getter getter;
    PlistValue atFirstStep;
  } rows[] = {
      {&OrvActionJob::GetCurrentWorkflowStepOrvActionName, "Recording.action"},
      {&OrvActionJob::GetCurrentWorkflowStepStatus, "Ready"},
      {&OrvActionJob::GetCurrentWorkflowStepParameters, PlistValue::Dictionary{{"p", 1}}},
  };
  const auto workflow =
      StepsWorkflow({actions_test::Step("Recording.action", "Ready", {{"p", 1}})});
  for (const Row& row : rows) {
    // Filled beforehand, so that a null afterwards proves the getter cleared it on failure rather
    // than left it alone.
    PlistValue out = "stale";
    OrvActionJob none;
    ExpectActionsError((none.*row.getter)(out), 3, "Workflow information not available");
    EXPECT_TRUE(out.IsNull());
    OrvActionJob idle(workflow);
    out = "stale";
    ExpectActionsError((idle.*row.getter)(out), 3, "Action Execution not initiated");
    EXPECT_TRUE(out.IsNull());
    // Moves from -1 to 0 without running anything; the getters depend on the step number, not on a
    // run in progress.
    EXPECT_EQ(idle.IncrementCurrentWorkflowStep(), nullptr);
    EXPECT_EQ((idle.*row.getter)(out), nullptr);
    EXPECT_EQ(out, row.atFirstStep);
  }
}

TEST_F(JobFixture, IncrementingBeyondTheLastStepIsError5AndStillIncrements) {
  OrvActionJob job(
      StepsWorkflow({actions_test::Step("a"), actions_test::Step("b"), actions_test::Step("c")}));
  // From -1 the three increments lead to 0, 1 and 2, the last valid step of three.
  for (int step = 0; step < 3; ++step) EXPECT_EQ(job.IncrementCurrentWorkflowStep(), nullptr);
  EXPECT_EQ(job.GetCurrentWorkflowStep(), PlistValue(2));
  ExpectActionsError(job.IncrementCurrentWorkflowStep(), 5,
                     "Worklow contains only 3 Actions. Attempt to increment Action beyound bounds");
  // The step has moved to 3 despite the error, one past the last index, so a caller cannot take
  // the error to mean that the job stayed where it was.
  EXPECT_EQ(job.GetCurrentWorkflowStep(), PlistValue(3));
}

TEST_F(JobFixture, SettingAnotherWorkflowRewindsAndNilIsError3) {
  const auto workflow = StepsWorkflow({actions_test::Step("a")});
  OrvActionJob job(workflow);
  job.IncrementCurrentWorkflowStep();
  // Setting the workflow the job already has is no change and keeps step 0; only a different one
  // rewinds to -1.
  EXPECT_EQ(job.SetWorkflow(workflow), nullptr);
  EXPECT_EQ(job.GetCurrentWorkflowStep(), PlistValue(0));
  EXPECT_EQ(job.SetWorkflow(StepsWorkflow({})), nullptr);
  EXPECT_EQ(job.GetCurrentWorkflowStep(), PlistValue(-1));
  // The result is ignored on purpose: the workflow is empty, but the step moves all the same,
  // which gives the next call something to rewind.
  job.IncrementCurrentWorkflowStep();
  ExpectActionsError(job.SetWorkflow(nullptr), 3, "Workflow set to nil!!");
  // Null is reported as an error and yet takes effect: the old workflow is gone and the step is
  // rewound.
  EXPECT_EQ(job.GetWorkflow(), nullptr);
  EXPECT_EQ(job.GetCurrentWorkflowStep(), PlistValue(-1));
}

TEST_F(JobFixture, NilDataParameterValuesAndKeysAreCallerErrors) {
  OrvActionJob job;
  // A null PlistValue counts as nil for data and values, an empty optional for keys. These raise
  // instead of returning an error, and the reason names the parameter at fault.
  struct Row {
    std::function<void()> call;
    const char* reason;
  } rows[] = {
      {[&] { job.AddData(PlistValue()); }, "Invalid parameter not satisfying: inData"},
      {[&] { job.RemoveData(PlistValue()); }, "Invalid parameter not satisfying: inData"},
      {[&] { job.SetParameterValue(PlistValue(), "k"); },
       "Invalid parameter not satisfying: inValue"},
      {[&] { job.SetParameterValue(1, std::nullopt); }, "Invalid parameter not satisfying: inKey"},
      {[&] { job.GetParameterValueForKey(std::nullopt); },
       "Invalid parameter not satisfying: inKey"},
      {[&] { job.RemoveParameterForKey(std::nullopt); }, "Invalid parameter not satisfying: inKey"},
  };
  for (const Row& row : rows) EXPECT_EQ(CallerError(row.call), row.reason);
}

TEST_F(JobFixture, DataAndParametersAreHandedOutAsCopies) {
  OrvActionJob job;
  job.AddData("a");
  job.AddData("b");
  // Data is a list that keeps duplicates and their order.
  job.AddData("a");
  job.SetParameterValue(1, "one");
  const PlistValue::Array data = job.Data();
  const PlistValue::Dictionary parameters = job.Parameters();
  // Removes every equal entry, not just the first: a, b, a becomes b.
  job.RemoveData("a");
  EXPECT_THAT(job.Data(), ElementsAre(PlistValue("b")));
  // A second value for a key replaces the first, while the dictionary taken earlier keeps its 1.
  job.SetParameterValue(2, "one");
  job.SetParameterValue(3, "three");
  EXPECT_THAT(data, ElementsAre(PlistValue("a"), PlistValue("b"), PlistValue("a")));
  EXPECT_EQ(parameters, (PlistValue::Dictionary{{"one", 1}}));
  EXPECT_EQ(job.GetParameterValueForKey("one"), PlistValue(2));
  job.RemoveParameterForKey("one");
  // An absent key gives a null value; only a missing key is a caller error.
  EXPECT_TRUE(job.GetParameterValueForKey("one").IsNull());
  job.RemoveAllData();
  job.RemoveAllParameters();
  EXPECT_TRUE(job.Data().empty());
  EXPECT_TRUE(job.Parameters().empty());
}

// A run: the delegate's messages, the actions that ran (their trace), why it stopped.
TEST_F(JobFixture, ARunTellsTheDelegateEachStepAndStopsInOrder) {
  MakeWorldWritableCopy("Open.action");
  // The failure text is set only when a step cannot be started. A run ended by its action, or by a
  // failure answered 0, leaves it empty. In the row ended by the first action the text would name
  // step 1 had "Missing.action" been tried. Steps are counted from 0, and a failing action is
  // still reported as done, after its failure.
  struct Row {
    const char* what;
    std::vector<const char*> steps;  // "-": a step without action name
    // What the delegate returns for a failure: 1 goes on with the next step, 0 ends the run after
    // the failing action.
    int failAnswer;
    std::vector<std::string> messages;
    std::vector<std::string> ran;
    std::string failure;
  } rows[] = {
      {"no steps", {}, 0, {"begin", "end"}, {}, ""},
      {"three steps",
       {"Recording.action", "Recording.action", "Recording.action"},
       0,
       {"begin", "action RecordingAction", "done RecordingAction", "action RecordingAction",
        "done RecordingAction", "action RecordingAction", "done RecordingAction", "end"},
       {"RecordingAction", "RecordingAction", "RecordingAction"},
       ""},
      {"terminated by the first",
       {"Terminating.action", "Missing.action"},
       0,
       {"begin", "action TerminatingAction", "done TerminatingAction", "end"},
       {"TerminatingAction"},
       ""},
      {"failure answered 1",
       {"Failing.action", "Recording.action"},
       1,
       {"begin", "action FailingAction", "failed FailingAction", "done FailingAction",
        "action RecordingAction", "done RecordingAction", "end"},
       {"FailingAction", "RecordingAction"},
       ""},
      {"failure answered 0",
       {"Failing.action", "Recording.action"},
       0,
       {"begin", "action FailingAction", "failed FailingAction", "done FailingAction", "end"},
       {"FailingAction"},
       ""},
      {"second step no action",
       {"Recording.action", "WrongClass.action"},
       0,
       {"begin", "action RecordingAction", "done RecordingAction", "end"},
       {"RecordingAction"},
       "Action bundle not available for workflow step 1. Workflow execution terminated"},
      {"unregistered",
       {"Unregistered.action"},
       0,
       {"begin", "end"},
       {},
       "Action bundle not available for workflow step 0. Workflow execution terminated"},
      {"world-writable",
       {"Open.action"},
       0,
       {"begin", "end"},
       {},
       "Action bundle not available for workflow step 0. Workflow execution terminated"},
      {"climbing name",
       {"../x.action"},
       0,
       {"begin", "end"},
       {},
       "Action bundle not available for workflow step 0. Workflow execution terminated"},
      {"nameless step",
       {"-"},
       0,
       {"begin", "end"},
       {},
       "Action information not available in workflow for workflow step 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PlistValue::Array steps;
    for (const char* step : row.steps) {
      // An empty dictionary is a step without an action name, which has a failure text of its own,
      // apart from that of a bundle that cannot be loaded.
      steps.push_back(std::string(step) == "-" ? PlistValue(PlistValue::Dictionary{})
                                               : actions_test::Step(step));
    }
    const auto workflow = StepsWorkflow(steps);
    auto job = std::make_shared<OrvActionJob>(workflow);
    RecordingDelegate delegate(row.failAnswer);
    // The job gets a plain pointer, so the delegate has to live until the run is over.
    job->SetDelegate(&delegate);
    // With false the run is complete when the call returns: the checks below read its results
    // without waiting.
    job->RunWorkflowInThread(false);
    EXPECT_THAT(delegate.fMessages, ElementsAreArray(row.messages));
    // The same workflow is reported at the beginning and at the end, even when no step could run.
    EXPECT_EQ(delegate.fWorkflows, (std::vector<OrvWorkflow*>{workflow.get(), workflow.get()}));
    EXPECT_THAT(actions_test::TraceClasses(*job), ElementsAreArray(row.ran));
    EXPECT_EQ(job->FailureText(), row.failure);
    // However the run ended, the job is back before its first step and can be run again.
    EXPECT_EQ(job->GetCurrentWorkflowStep(), PlistValue(-1));
  }
}

TEST_F(JobFixture, EachActionGetsTheActionBeforeItAndARerunStartsAfresh) {
  auto job = std::make_shared<OrvActionJob>(
      StepsWorkflow({actions_test::Step("Recording.action"), actions_test::Step("Recording.action"),
                     actions_test::Step("Recording.action")}));
  RecordingDelegate delegate(0);
  job->SetDelegate(&delegate);
  job->RunWorkflow();
  ASSERT_EQ(delegate.fActions.size(), 3u);
  const PlistValue trace = job->GetParameterValueForKey("Trace");
  ASSERT_NE(trace.AsArray(), nullptr);
  ASSERT_EQ(trace.AsArray()->size(), 3u);
  EXPECT_EQ(*trace.AsArray()->at(0).AsDictionary()->Find("previous"), PlistValue("none"));
  // The trace holds the previous action as an object, and its address is compared with the one the
  // delegate noted: entry 1 must point to action 0, entry 2 to action 1.
  for (std::size_t step = 1; step < 3; ++step) {
    EXPECT_EQ(trace.AsArray()->at(step).AsDictionary()->Find("previous")->AsObject().get(),
              delegate.fActions[step - 1]);
  }
  // Steps with the same action name get separate action objects.
  EXPECT_NE(delegate.fActions[0], delegate.fActions[1]);
  // Terminating a job that is not running must not carry over: the next run still goes through all
  // three steps.
  job->TerminateWorkflow();
  job->RunWorkflow();
  // Three entries from each run: parameters outlive a run and are not cleared by the next, so the
  // trace grows from 3 to 6.
  EXPECT_EQ(actions_test::TraceClasses(*job).size(), 6u);
}

TEST_F(JobFixture, AFailureWithoutDelegateStopsTheRunAfterTheAction) {
  auto job = std::make_shared<OrvActionJob>(StepsWorkflow(
      {actions_test::Step("Failing.action"), actions_test::Step("Recording.action")}));
  job->RunWorkflow();
  EXPECT_THAT(actions_test::TraceClasses(*job), ElementsAre("FailingAction"));
  // The failing action leaves the answer it got in this parameter. Without a delegate it is 0, so
  // the second step does not run.
  EXPECT_EQ(job->GetParameterValueForKey("FailAnswer"), PlistValue(0));
}

TEST_F(JobFixture, ARunWithoutWorkflowBeginsAndEndsWithItsFailureText) {
  auto job = std::make_shared<OrvActionJob>();
  RecordingDelegate delegate(0);
  job->SetDelegate(&delegate);
  job->RunWorkflow();
  // Both messages come even with nothing to run, so a delegate can rely on the end to follow the
  // beginning.
  EXPECT_THAT(delegate.fMessages, ElementsAre("begin", "end"));
  EXPECT_EQ(job->FailureText(), "Workflow information not available to execute");
}

TEST_F(JobFixture, ProgressReachesTheDelegateWithTheJob) {
  OrvActionJob job;
  RecordingDelegate delegate(0);
  job.SetDelegate(&delegate);
  // Called directly, without a workflow or a run: the job passes progress on as it comes, here
  // even with a null action.
  job.ActionDidProgress(nullptr, 25);
  EXPECT_THAT(delegate.fMessages, ElementsAre("progress 25"));
}

TEST_F(JobFixture, AWorkflowIsValidWhenEveryLoadableActionIs) {
  // Steps whose action cannot be loaded are passed over and do not make a workflow invalid; an
  // empty workflow is valid too. The last row expects two errors, so checking goes on after the
  // first invalid action.
  struct Row {
    std::vector<const char*> steps;
    bool valid;
    std::size_t errors;
  } rows[] = {
      {{}, true, 0},
      {{"Recording.action", "Missing.action", "WrongClass.action"}, true, 0},
      {{"Recording.action", "Terminating.action", "Failing.action"}, false, 2},
  };
  for (const Row& row : rows) {
    PlistValue::Array steps;
    for (const char* step : row.steps) steps.push_back(actions_test::Step(step));
    // Starts with one entry, so that a size of 0 for the valid rows proves IsValid empties the
    // list first.
    std::vector<std::shared_ptr<NSError>> errors{nullptr};
    EXPECT_EQ(StepsWorkflow(steps)->IsValid(errors), row.valid);
    ASSERT_EQ(errors.size(), row.errors);
    // Only the last row gets here, and its two errors follow the order of the steps. Another
    // invalid row would need its own expected texts.
    if (!errors.empty()) {
      ExpectActionsError(errors[0], 8, "TerminatingAction");
      ExpectActionsError(errors[1], 8, "FailingAction");
    }
  }
}

}  // namespace
