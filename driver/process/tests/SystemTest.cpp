#include "TestSupport.h"
#include "driver/process/AParamHolder.h"
#include "driver/process/AProcess.h"
#include "driver/process/System.h"
#include "platform/orvutils/AOrvException.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

bool Held() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGTERM) && sigismember(&mask, SIGCHLD) && sigismember(&mask, SIGUSR1);
}

TEST(SignalHold, NestsPerThread) {
  ASSERT_FALSE(Held());
  System::Signal::Hold();
  System::Signal::Hold();
  System::Signal::Resume(false);
  EXPECT_TRUE(Held());
  // Another thread's holds neither see nor disturb this thread's.
  std::thread other([] {
    EXPECT_TRUE(Held());  // inherited mask
    System::Signal::Hold();
    System::Signal::Resume(false);
    EXPECT_TRUE(Held());
  });
  other.join();
  System::Signal::Resume(false);
  EXPECT_FALSE(Held());
  // An unbalanced resume changes nothing.
  System::Signal::Resume(false);
  EXPECT_FALSE(Held());
}

TEST(SignalHold, ForceRestoresAtOnce) {
  System::Signal::Hold();
  System::Signal::Hold();
  System::Signal::Resume(true);
  EXPECT_FALSE(Held());
  System::Signal::Resume(false);
  System::Signal::Resume(false);
}

TEST(SystemProcess, SignalRefusesIdsWithoutAProcess) {
  EXPECT_NO_THROW(System::Process::Signal(System::kProcessInvalidId, SIGTERM));
  for (int id : {0, -1}) {
    try {
      System::Process::Signal(id, SIGTERM);
      ADD_FAILURE() << id;
    } catch (const AOrvBadParameterException& e) {
      EXPECT_STREQ("'System::Process::Signal()' - param 'who' is invalid", e.what());
    }
  }
}

int LaunchTrue() {
  const char* argv[] = {"true", nullptr};
  const char* envp[] = {nullptr};
  return System::Process::Launch("/bin/true", argv, envp, 0, 1, 2);
}

TEST(SystemProcess, CollectAndSignalAGoneChild) {
  const int id = LaunchTrue();
  int reason = -1;
  rusage usage{};
  EXPECT_TRUE(System::Process::Collect(id, false, reason, usage));
  EXPECT_EQ(0, reason);
  try {
    System::Process::Collect(id, true, reason, usage);
    ADD_FAILURE();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ("'System::Process::Collect()' - no existing unwaited-for child process", e.what());
  }
  try {
    System::Process::Signal(id, SIGTERM);
    ADD_FAILURE();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ("'System::Process::Signal()' - no such process", e.what());
  }
  // Usage of all children and of the driver itself never waits.
  EXPECT_TRUE(System::Process::Collect(0, false, reason, usage));
  EXPECT_TRUE(System::Process::Collect(getpid(), false, reason, usage));
}

struct LaunchCase {
  const char* script;
  int status;  // as decoded: exit code, or 128 + signal
};

// The child's exit is reported as it happened, a program that cannot run
// ends with 255.
TEST(SystemProcess, ChildStatusWords) {
  const LaunchCase cases[] = {
      {"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + 9}, {nullptr, 255}};
  for (const LaunchCase& c : cases) {
    const char* argv[] = {"sh", "-c", c.script ? c.script : "", nullptr};
    const char* envp[] = {nullptr};
    const int id =
        System::Process::Launch(c.script ? "/bin/sh" : "/nonexistent/program", argv, envp, 0, 1, 2);
    int reason = 0;
    rusage usage{};
    ASSERT_TRUE(System::Process::Collect(id, false, reason, usage));
    const int decoded = WIFEXITED(reason) ? WEXITSTATUS(reason) : 128 + WTERMSIG(reason);
    EXPECT_EQ(c.status, decoded) << (c.script ? c.script : "missing program");
  }
}

// in, out and err given as 1, 0 and 2 reach the child as its 0, 1 and 2;
// nothing else is open in the child, even a descriptor far above 127.
TEST(SystemProcess, ChildGetsExactlyItsThreeDescriptors) {
  int input[2], output[2];
  ASSERT_EQ(0, ::pipe(input));
  ASSERT_EQ(0, ::pipe(output));
  const int stray = ::fcntl(0, F_DUPFD, 300);  // not close-on-exec
  ASSERT_GE(stray, 300);

  // Build the descriptors the child should get: its stdin reads `input`,
  // its stdout writes `output`; pass them swapped in position 0 and 1.
  const int savedIn = ::dup(0), savedOut = ::dup(1);
  ::dup2(output[1], 0);
  ::dup2(input[0], 1);
  const char* argv[] = {"sh", "-c", "read line; echo \"$line\"; ls /proc/self/fd", nullptr};
  const char* envp[] = {"PATH=/usr/bin:/bin", nullptr};
  const int id = System::Process::Launch("/bin/sh", argv, envp, 1, 0, 2);
  ::dup2(savedIn, 0);
  ::dup2(savedOut, 1);
  ::close(savedIn);
  ::close(savedOut);
  ::close(stray);
  ::close(input[0]);
  ::close(output[1]);
  ASSERT_EQ(6, ::write(input[1], "hello\n", 6));
  ::close(input[1]);
  const std::string text = testsupport::ReadAll(output[0]);
  ::close(output[0]);
  int reason = 0;
  rusage usage{};
  System::Process::Collect(id, false, reason, usage);
  EXPECT_EQ(0, reason);
  // ls lists 0 1 2 and its own directory descriptor 3.
  EXPECT_EQ("hello\n0\n1\n2\n3\n", text);
}

// A test object standing for the driver's own filter object: its id is the
// driver's, and it records what the signal thread delivers.
class SelfProcess : public AProcess {
 public:
  ~SelfProcess() override { System::Process::Forget(this); }
  int GetId() const override { return static_cast<int>(::getpid()); }
  void OnTerminate(int signal) override { received.store(signal); }
  std::atomic<int> received{0};
};

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct DeliveryCase {
  int signal;
};

TEST(SignalThread, DeliversTermAndUsr1ToTheDriversObject) {
  testsupport::StderrCapture capture;
  System::Signal::Init();
  for (int signal : {SIGUSR1, SIGTERM}) {
    SelfProcess self;
    self.Process(0, 1, 2);
    ASSERT_EQ(0, ::kill(getpid(), signal));
    EXPECT_TRUE(WaitFor([&] { return self.received.load() == signal; })) << signal;
  }
  System::Signal::Fini(true);
  EXPECT_FALSE(System::Signal::IsRunning());
  capture.Stop();
  const std::string log = capture.Text();
  const std::string pid = std::to_string(getpid());
  EXPECT_NE(std::string::npos, log.find("DEBUG: Inercepted signal 10 for PID " + pid + "\n"));
  EXPECT_NE(std::string::npos, log.find("DEBUG: Inercepted signal 15 for PID " + pid + "\n"));
}

TEST(SignalThread, RecordForNobodyIsDroppedAndFiniEndsTheThread) {
  testsupport::StderrCapture capture;
  System::Signal::Init();
  ASSERT_EQ(0, ::kill(getpid(), SIGTERM));  // nothing monitored
  EXPECT_TRUE(
      WaitFor([&] { return capture.Text().find("Inercepted signal 15") != std::string::npos; }));
  const auto start = std::chrono::steady_clock::now();
  System::Signal::Fini(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The default action is back for the three signals.
  struct sigaction action;
  for (int signal : {SIGTERM, SIGCHLD, SIGUSR1}) {
    sigaction(signal, nullptr, &action);
    EXPECT_EQ(SIG_DFL, action.sa_handler) << signal;
  }
}

// Run in a child process whose descriptor limit leaves no room for a pipe:
// the failure is reported, never a signal machinery that silently loses
// cancels.
TEST(SignalInit, FailureToCreateThePipeIsReported) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Sanitizer runtimes open files when they first check a type: let
    // them do so before the table is full.
    try {
      throw AOrvInternalException("first", 0, nullptr);
    } catch (const AOrvException&) {
    }
    testsupport::LeaveFreeDescriptors(1);
    try {
      System::Signal::Init();
    } catch (const AOrvInternalException& e) {
      const std::string expected = "'System::Signal::Init()' - unable to create the signal pipe: ";
      ::_exit(std::string(e.what()).rfind(expected, 0) == 0 && !System::Signal::IsRunning() ? 0
                                                                                            : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
