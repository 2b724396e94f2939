// A job run on its own thread, told to stop from another one while its first action is done.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/tests/JobFixture.h"
#include "platform/foundation/NSThread.h"

namespace {

using actions_test::JobFixture;
using orv::actions::OrvAction;
using orv::actions::OrvActionJob;
using orv::actions::OrvWorkflow;

// Holds the run after the first action until the test has told the job to stop.
class HoldingDelegate : public actions_test::RecordingDelegate {
 public:
  HoldingDelegate() : RecordingDelegate(0) {}
  void ActionDidEnd(const std::shared_ptr<OrvAction>& action, OrvActionJob& job) override {
    RecordingDelegate::ActionDidEnd(action, job);
    if (fHeld) return;
    fHeld = true;
    fFirstDone.set_value();
    fTerminated.get_future().wait();
  }
  void WorkflowDidEnd(const std::shared_ptr<OrvWorkflow>& workflow, OrvActionJob& job) override {
    RecordingDelegate::WorkflowDidEnd(workflow, job);
    fRan = actions_test::TraceClasses(job);
    fOnOwnThread = !NSThread::IsMainThread();
    fEnded.set_value();
  }

  bool fHeld = false;
  bool fOnOwnThread = false;
  std::vector<std::string> fRan;
  std::promise<void> fFirstDone, fTerminated, fEnded;
};

TEST_F(JobFixture, TerminatingFromAnotherThreadEndsTheThreadsRunAfterTheRunningAction) {
  HoldingDelegate delegate;
  std::weak_ptr<OrvActionJob> held;
  {
    auto job = std::make_shared<OrvActionJob>(actions_test::StepsWorkflow(
        {actions_test::Step("Recording.action"), actions_test::Step("Recording.action"),
         actions_test::Step("Recording.action")}));
    job->SetDelegate(&delegate);
    held = job;
    job->RunWorkflowInThread(true);
    delegate.fFirstDone.get_future().wait();
    job->TerminateWorkflow();
  }
  EXPECT_FALSE(held.expired());  // the run's thread holds the job
  delegate.fTerminated.set_value();
  delegate.fEnded.get_future().wait();
  NSThread::WaitForDetachedThreads();
  EXPECT_TRUE(held.expired());
  EXPECT_TRUE(delegate.fOnOwnThread);
  EXPECT_THAT(delegate.fRan, ::testing::ElementsAre("RecordingAction"));
  EXPECT_THAT(delegate.fMessages, ::testing::ElementsAre("begin", "action RecordingAction",
                                                         "done RecordingAction", "end"));
}

// Signals when the first action begins and nothing more: the test's call to stop and the
// run's reads of the flag are not ordered by anything else.
class StartSignal : public actions_test::RecordingDelegate {
 public:
  StartSignal() : RecordingDelegate(0) {}
  void ActionDidBegin(const std::shared_ptr<OrvAction>& action, OrvActionJob& job) override {
    RecordingDelegate::ActionDidBegin(action, job);
    if (fActions.size() == 1) fStarted.set_value();
  }
  void WorkflowDidEnd(const std::shared_ptr<OrvWorkflow>& workflow, OrvActionJob& job) override {
    RecordingDelegate::WorkflowDidEnd(workflow, job);
    fRan = fActions.size();
    fEnded.set_value();
  }
  std::size_t fRan = 0;
  std::promise<void> fStarted, fEnded;
};

TEST_F(JobFixture, StoppingARunningThreadRacesOnlyWithTheAtomicFlag) {
  PlistValue::Array steps(200, actions_test::Step("Recording.action"));
  auto job = std::make_shared<OrvActionJob>(actions_test::StepsWorkflow(steps));
  StartSignal delegate;
  job->SetDelegate(&delegate);
  job->RunWorkflowInThread(true);
  delegate.fStarted.get_future().wait();
  job->TerminateWorkflow();
  delegate.fEnded.get_future().wait();
  NSThread::WaitForDetachedThreads();
  EXPECT_GE(delegate.fRan, 1u);
  EXPECT_LE(delegate.fRan, 200u);
  EXPECT_EQ(delegate.fMessages.back(), "end");
}

}  // namespace
