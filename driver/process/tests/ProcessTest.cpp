#include "driver/process/AProcess.h"
#include "driver/process/DriverMain.h"
#include "driver/process/System.h"
#include "platform/orvutils/AOrvException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

class TestProcess : public AProcess {
 public:
  int GetId() const override { return kInvalidId; }
  std::function<void()> body;
  using AProcess::SetState;

 protected:
  void ProcessSelf() override {
    if (body) body();
  }
};

bool SignalsHeld() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGTERM) && sigismember(&mask, SIGCHLD) && sigismember(&mask, SIGUSR1);
}

// Brings a fresh object into `state` the shortest legal way.
void Reach(TestProcess& p, AProcess::StateType state) {
  if (state != AProcess::pstaReady) p.SetState(state);
}

struct Transition {
  AProcess::StateType from;
  AProcess::StateType to;
  const char* refusal;  // null when allowed
};

const Transition kTransitions[] = {
    {AProcess::pstaReady, AProcess::pstaStarting, nullptr},
    {AProcess::pstaReady, AProcess::pstaRunning, nullptr},
    {AProcess::pstaReady, AProcess::pstaTerminating, nullptr},
    {AProcess::pstaReady, AProcess::pstaFinished, nullptr},
    {AProcess::pstaStarting, AProcess::pstaReady,
     "pstaStarting->pstaReady: transition not allowed"},
    {AProcess::pstaStarting, AProcess::pstaRunning, nullptr},
    {AProcess::pstaStarting, AProcess::pstaTerminating, nullptr},
    {AProcess::pstaStarting, AProcess::pstaFinished, nullptr},
    {AProcess::pstaRunning, AProcess::pstaReady, "pstaRunning->pstaReady: transition not allowed"},
    {AProcess::pstaRunning, AProcess::pstaStarting,
     "pstaRunning->pstaStarting: transition not allowed"},
    {AProcess::pstaRunning, AProcess::pstaTerminating, nullptr},
    {AProcess::pstaRunning, AProcess::pstaFinished, nullptr},
    {AProcess::pstaTerminating, AProcess::pstaReady,
     "pstaTerminating->pstaReady: transition not allowed"},
    {AProcess::pstaTerminating, AProcess::pstaStarting,
     "pstaTerminating->pstaStarting: transition not allowed"},
    {AProcess::pstaTerminating, AProcess::pstaRunning,
     "pstaTerminating->pstaRunning: transition not allowed"},
    {AProcess::pstaTerminating, AProcess::pstaFinished, nullptr},
    {AProcess::pstaFinished, AProcess::pstaReady, "pstaFinished -> <any>: transition not allowed"},
    {AProcess::pstaFinished, AProcess::pstaStarting,
     "pstaFinished -> <any>: transition not allowed"},
    {AProcess::pstaFinished, AProcess::pstaRunning,
     "pstaFinished -> <any>: transition not allowed"},
    {AProcess::pstaFinished, AProcess::pstaTerminating,
     "pstaFinished -> <any>: transition not allowed"},
};

// Every pair of states: allowed ones change the state, refused ones throw
// the exact message and change nothing; the signal hold is balanced in both
// cases (only the starting state keeps signals held).
TEST(ProcessStateMachine, TransitionTable) {
  ASSERT_FALSE(SignalsHeld());
  for (const Transition& t : kTransitions) {
    SCOPED_TRACE(std::to_string(t.from) + " -> " + std::to_string(t.to));
    TestProcess p;
    Reach(p, t.from);
    EXPECT_EQ(t.from == AProcess::pstaStarting, SignalsHeld());
    if (t.refusal) {
      try {
        p.SetState(t.to);
        ADD_FAILURE() << "transition accepted";
      } catch (const AOrvInternalException& e) {
        EXPECT_STREQ(t.refusal, e.what());
      }
      EXPECT_EQ(t.from, p.GetState());
    } else {
      p.SetState(t.to);
      EXPECT_EQ(t.to, p.GetState());
    }
    EXPECT_EQ(p.GetState() == AProcess::pstaStarting, SignalsHeld());
    if (p.GetState() == AProcess::pstaStarting) p.SetState(AProcess::pstaFinished);
    EXPECT_FALSE(SignalsHeld());
  }
}

TEST(ProcessStateMachine, ProcessTwiceIsRefused) {
  TestProcess running;
  running.Process(0, 1, 2);
  EXPECT_EQ(AProcess::pstaRunning, running.GetState());
  EXPECT_THROW(
      {
        try {
          running.Process(0, 1, 2);
        } catch (const AOrvInternalException& e) {
          EXPECT_STREQ("pstaRunning->pstaStarting: transition not allowed", e.what());
          throw;
        }
      },
      AOrvInternalException);
  running.Join();
  try {
    running.Process(0, 1, 2);
    ADD_FAILURE();
  } catch (const AOrvInternalException& e) {
    EXPECT_STREQ("pstaFinished -> <any>: transition not allowed", e.what());
  }
}

TEST(ProcessStateMachine, FailureInProcessSelfBecomesPlainExceptionWithExitReasonOne) {
  TestProcess p;
  p.body = [] { throw AOrvNotFoundException("nothing here", 0, nullptr); };
  try {
    p.Process(0, 1, 2);
    ADD_FAILURE();
  } catch (const AOrvException& e) {
    EXPECT_EQ(typeid(AOrvException), typeid(e));
    EXPECT_STREQ("nothing here", e.what());
  }
  EXPECT_EQ(AProcess::pstaFinished, p.GetState());
  EXPECT_EQ(1, p.GetExitReason());
  EXPECT_FALSE(SignalsHeld());
}

TEST(ProcessStateMachine, OtherExceptionsPassUnchanged) {
  TestProcess p;
  p.body = [] { throw std::runtime_error("other"); };
  EXPECT_THROW(p.Process(0, 1, 2), std::runtime_error);
  EXPECT_EQ(AProcess::pstaRunning, p.GetState());
}

TEST(ProcessStateMachine, ResultsOnlyWhenFinished) {
  TestProcess p;
  p.Terminate(SIGTERM);  // id 1 is never signalled
  try {
    (void)p.GetExitReason();
    ADD_FAILURE();
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ("GetExitReason called on not finished process.", e.what());
  }
  try {
    (void)p.GetResourceUsage();
    ADD_FAILURE();
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ("GetResourceUsage called on not finished process.", e.what());
  }
  p.SetState(AProcess::pstaTerminating);  // same state: nothing
  p.OnTerminate(SIGTERM);
  EXPECT_EQ(SIGTERM, p.GetExitReason());
  p.Join();  // finished to finished; nothing was collected
  EXPECT_EQ(0, p.GetExitReason());
}

TEST(ProcessStateMachine, ConfirmState) {
  TestProcess p;
  EXPECT_NO_THROW(p.ConfirmState(AProcess::pstaReady));
  try {
    p.ConfirmState(AProcess::pstaRunning);
    ADD_FAILURE();
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ("State confirmatin failed", e.what());
  }
}

// An object is on the signal thread's list exactly from running until
// finished, along every path through the states.
TEST(ProcessStateMachine, MonitoredFromRunningUntilFinished) {
  using S = AProcess::StateType;
  const std::vector<std::vector<S> > paths = {
      {AProcess::pstaStarting, AProcess::pstaRunning, AProcess::pstaTerminating,
       AProcess::pstaFinished},
      {AProcess::pstaStarting, AProcess::pstaRunning, AProcess::pstaFinished},
      {AProcess::pstaRunning, AProcess::pstaTerminating, AProcess::pstaFinished},
      {AProcess::pstaRunning, AProcess::pstaFinished},
      {AProcess::pstaStarting, AProcess::pstaTerminating, AProcess::pstaFinished},
      {AProcess::pstaStarting, AProcess::pstaFinished},
      {AProcess::pstaTerminating, AProcess::pstaFinished},
  };
  for (const auto& path : paths) {
    TestProcess p;
    EXPECT_FALSE(System::Process::IsMonitored(&p));
    bool ran = false;
    for (S state : path) {
      p.SetState(state);
      ran = ran || state == AProcess::pstaRunning;
      EXPECT_EQ(ran && state != AProcess::pstaFinished, System::Process::IsMonitored(&p))
          << "path from " << path.front() << ", in state " << state;
    }
  }
}

// A process the signal thread finishes while the main thread is half-way
// through terminating it: the second transition is judged on the state the
// first stored, so "finished" is never overwritten.
class RacedProcess : public TestProcess {
 public:
  std::function<void()> onEndCritical;  // run once, on the thread that set it up
  std::thread::id hookThread;
  std::atomic<int> signalled{0};

 protected:
  void EndCritical() override {
    if (onEndCritical && std::this_thread::get_id() == hookThread) {
      auto hook = std::move(onEndCritical);
      onEndCritical = nullptr;
      hook();
    }
    TestProcess::EndCritical();
  }
  void TerminateSelf(int) override { ++signalled; }
};

TEST(ProcessStateMachine, TransitionsRacingEachOtherNeverOverwriteFinished) {
  RacedProcess p;
  p.SetState(AProcess::pstaStarting);
  p.hookThread = std::this_thread::get_id();
  // Inside the main thread's transition, the signal thread finishes the
  // object.
  p.onEndCritical = [&p] { std::thread([&p] { p.OnTerminate(SIGCHLD); }).join(); };
  try {
    p.Terminate(SIGTERM);
  } catch (const AOrvInternalException& e) {
    // Lost the race: refused as any transition out of finished is.
    EXPECT_STREQ("pstaFinished -> <any>: transition not allowed", e.what());
    EXPECT_EQ(0, p.signalled.load());
  }
  EXPECT_EQ(AProcess::pstaFinished, p.GetState());
  EXPECT_FALSE(System::Process::IsMonitored(&p));
  EXPECT_FALSE(SignalsHeld());
}

struct Decode {
  int status;
  int code;
};

TEST(ExitCode, DecodedFromTheExitReason) {
  const Decode cases[] = {
      {0, 0},      {0x0100, 1}, {0x0300, 3},      {0x000f, 1},
      {0x0009, 1}, {0x0089, 1}, {0x137f, 0x137f}, {0xff00, 255},
  };
  for (const Decode& c : cases)
    EXPECT_EQ(c.code, DecodeExitReason(c.status)) << std::hex << c.status;
}

}  // namespace
