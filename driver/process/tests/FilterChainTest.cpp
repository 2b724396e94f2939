#include "TestSupport.h"
#include "driver/process/AFilter.h"
#include "driver/process/AFilterChain.h"
#include "driver/process/AJob.h"
#include "driver/process/DriverMain.h"
#include "driver/process/System.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

const char* const kFilter = ORV_TEST_FILTER;

AJob MakeJob(const char* options, const char* file = nullptr) {
  testsupport::SetCupsEnvironment();
  const char* argv[] = {"Tessel1", "42", "alice", "title", "1", options, file, nullptr};
  return AJob(argv, file ? 7 : 6);
}

// A chain whose filters each run the test filter with one action.
std::unique_ptr<AFilterChain> MakeChain(std::initializer_list<const char*> actions,
                                        const char* file = nullptr) {
  auto chain = std::make_unique<AFilterChain>();
  for (const char* action : actions) {
    const std::string options = std::string("action=") + action;
    chain->push_back(new AFilter(MakeJob(options.c_str()), AOrvString(kFilter)));
  }
  if (file) chain->SetJobFilePath(AOrvString(file));
  return chain;
}

// Runs the chain with `input` as its stdin and returns what the last filter
// wrote; the chain is joined.
std::string RunChain(AFilterChain& chain, const std::string& input) {
  int in[2];
  EXPECT_EQ(0, ::pipe(in));
  std::thread feeder([&] {
    // A filter that dies early must not take the test down with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const char* p = input.data();
    size_t left = input.size();
    while (left > 0) {
      ssize_t n = ::write(in[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    ::close(in[1]);
  });
  const int chainIn = in[0];
  chain.Process(chainIn, System::StdOut, System::StdErr);
  feeder.join();
  // chainIn now reads the last filter's output.
  const std::string output = testsupport::ReadAll(chainIn);
  ::close(chainIn);
  chain.Join();
  return output;
}

bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

class FilterChainTest : public ::testing::Test {
 protected:
  void SetUp() override { System::Signal::Init(); }
  void TearDown() override { System::Signal::Fini(true); }
};

TEST_F(FilterChainTest, BytesMoveEndToEndWithoutLeaks) {
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>('a' + i % 26);
  testsupport::StderrCapture capture;
  const int openBefore = testsupport::CountOpenDescriptors();
  {
    auto chain = MakeChain({"cat", "cat", "cat"});
    EXPECT_EQ(data, RunChain(*chain, data));
    EXPECT_EQ(0, chain->GetExitReason());
    for (size_t i = 0; i < chain->size(); ++i) EXPECT_EQ(0, chain->at(i)->GetExitReason());
  }
  EXPECT_TRUE(NoChildLeft());
  EXPECT_EQ(openBefore, testsupport::CountOpenDescriptors());
  capture.Stop();
  const std::string log = capture.Text();
  EXPECT_NE(std::string::npos, log.find("DEBUG: Started filter: "));
  EXPECT_EQ(std::string::npos, log.find("ERROR: "));
  // The device URI's password never reaches the log.
  EXPECT_NE(std::string::npos, log.find("DEBUG: envp["));
  EXPECT_NE(std::string::npos, log.find("DEVICE_URI=smb://host/queue\""));
  EXPECT_EQ(std::string::npos, log.find("secret"));
}

TEST_F(FilterChainTest, OnlyTheFirstFilterReadsTheFile) {
  const testsupport::TempFolder folder("orv-process-files");
  const std::string path = folder.PathOf("input");
  std::ofstream(path) << "from the file";
  testsupport::StderrCapture capture;
  auto chain = MakeChain({"cat", "cat"}, path.c_str());
  EXPECT_EQ("from the file", RunChain(*chain, "from stdin"));
  capture.Stop();
  const std::string log = capture.Text();
  // The first child has seven arguments, the second six.
  EXPECT_NE(std::string::npos, log.find("DEBUG: argv[6]=\"" + path + "\""));
  EXPECT_EQ(log.find("argv[6]"), log.rfind("argv[6]"));
  EXPECT_NE(std::string::npos, log.find("DEBUG: argv[0]=\"queue1\""));
}

TEST_F(FilterChainTest, EmptyChainLeavesStdinUntouched) {
  AFilterChain chain;
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  const int openBefore = testsupport::CountOpenDescriptors();
  chain.Process(ends[0], 1, 2);
  EXPECT_EQ(openBefore, testsupport::CountOpenDescriptors());
  ASSERT_EQ(2, ::write(ends[1], "ok", 2));
  ::close(ends[1]);
  EXPECT_EQ("ok", testsupport::ReadAll(ends[0]));
  ::close(ends[0]);
}

struct FailureCase {
  const char* action;
  int status;          // the failing filter's status word
  const char* ending;  // of its end-of-child and error lines
};

class ChainFailures : public FilterChainTest, public ::testing::WithParamInterface<FailureCase> {};

// A child that exits non-zero or dies on a signal fails the chain, with an
// ERROR line naming it; its status survives whichever thread collected it.
TEST_P(ChainFailures, FailedChildFailsTheChain) {
  const FailureCase& c = GetParam();
  testsupport::StderrCapture capture;
  auto chain = MakeChain({c.action, "cat"});
  RunChain(*chain, "some bytes");
  capture.Stop();
  EXPECT_EQ(c.status, chain->GetExitReason());
  EXPECT_EQ(c.status, chain->at(0)->GetExitReason());
  EXPECT_EQ(0, chain->at(1)->GetExitReason());
  EXPECT_TRUE(NoChildLeft());
  const std::string log = capture.Text();
  const std::string pid = std::to_string(chain->at(0)->GetId());
  EXPECT_NE(std::string::npos, log.find("ERROR: Sub-filter " + std::string(kFilter) + " (PID " +
                                        pid + ")" + c.ending + "\n"))
      << log;
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.action; }

INSTANTIATE_TEST_SUITE_P(Children, ChainFailures,
                         ::testing::Values(FailureCase{"exit3", 3 << 8, " exited with 3 status."},
                                           FailureCase{"crash", 9, " crashed on signal 9!"}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.action);
                         });

// The end-of-child record, as the signal thread writes it on SIGCHLD; called
// directly here, once the child is dead but not yet collected.
TEST(FilterEnd, EndOfChildIsLoggedWithItsUsage) {
  struct Case {
    const char* action;
    const char* ending;
  };
  const Case cases[] = {{"crash", ")  crashed on signal 9!\n"},
                        {"exit3", ")  exited with 3 status.\n"},
                        {"cat", ")  exited with no errors.\n"}};
  for (const Case& c : cases) {
    testsupport::StderrCapture capture;
    auto chain = MakeChain({c.action}, "/dev/null");
    const int chainIn = ::open("/dev/null", O_RDONLY);
    chain->Process(chainIn, 1, 2);
    AFilter* filter = chain->at(0);
    siginfo_t info;
    ASSERT_EQ(0, ::waitid(P_PID, filter->GetId(), &info, WEXITED | WNOWAIT));
    filter->OnTerminate(SIGCHLD);
    chain->Join();
    ::close(chainIn);
    capture.Stop();
    const std::string log = capture.Text();
    const std::string head =
        "DEBUG: PID " + std::to_string(filter->GetId()) + " (" + kFilter + c.ending;
    const size_t line = log.find(head);
    ASSERT_NE(std::string::npos, line) << log;
    EXPECT_EQ(line, log.rfind(head));  // once, though Join ran as well
    const std::string rest = log.substr(line + head.size());
    EXPECT_EQ(0u, rest.find("DEBUG:   user   time    used: ")) << rest;
    EXPECT_NE(std::string::npos, rest.find("DEBUG:   messages\treceived: "));
    size_t lines = 0;
    for (size_t at = rest.find("DEBUG:   "); at != std::string::npos;
         at = rest.find("DEBUG:   ", at + 1))
      ++lines;
    EXPECT_EQ(16u, lines);
  }
}

bool WaitUntilFinished(const AProcess& process) {
  for (int i = 0; i < 500 && process.GetState() != AProcess::pstaFinished; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return process.GetState() == AProcess::pstaFinished;
}

// Each child's end reaches its own filter through the signal thread, before
// anybody joins it; the other filter stays running.
TEST_F(FilterChainTest, ChildEndsReachTheirOwnFilters) {
  testsupport::StderrCapture capture;
  AFilter first(MakeJob("action=sleep"), AOrvString(kFilter));
  AFilter second(MakeJob("action=sleep"), AOrvString(kFilter));
  const int null = ::open("/dev/null", O_RDWR);
  first.Process(null, null, 2);
  second.Process(null, null, 2);
  ::close(null);

  ASSERT_EQ(0, ::kill(first.GetId(), SIGTERM));
  EXPECT_TRUE(WaitUntilFinished(first));
  EXPECT_EQ(AProcess::pstaRunning, second.GetState());
  ASSERT_EQ(0, ::kill(second.GetId(), SIGKILL));
  EXPECT_TRUE(WaitUntilFinished(second));
  EXPECT_EQ(SIGTERM, first.GetExitReason());
  EXPECT_EQ(SIGKILL, second.GetExitReason());

  first.Join();  // nothing left to collect: the statuses stay
  second.Join();
  EXPECT_EQ(SIGTERM, first.GetExitReason());
  EXPECT_EQ(SIGKILL, second.GetExitReason());
  EXPECT_TRUE(NoChildLeft());
  capture.Stop();
  const std::string log = capture.Text();
  for (const AFilter* filter : {&first, &second}) {
    const std::string pid = std::to_string(filter->GetId());
    EXPECT_NE(std::string::npos, log.find("DEBUG: Inercepted signal 17 for PID " + pid + "\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("DEBUG: PID " + pid + " (")) << log;
  }
}

TEST_F(FilterChainTest, ChildSeesOnlyItsDescriptorsAndTheJobEnvironment) {
  testsupport::StderrCapture capture;
  auto fds = MakeChain({"fds"});
  EXPECT_EQ("0 1 2 \n", RunChain(*fds, ""));
  auto env = MakeChain({"env"});
  const std::string environment = RunChain(*env, "");
  EXPECT_EQ(0u, environment.find("CHARSET=UTF-8\nLANG=en.UTF-8\nPPD="));
  EXPECT_NE(std::string::npos, environment.find("\nDEVICE_URI=smb://alice:secret@host/queue\n"));
  EXPECT_NE(std::string::npos, environment.find(std::string("\nCFProcessPath=") + kFilter + "\n"));
  EXPECT_EQ(std::string::npos, environment.find("CUPS_FONTPATH"));
  EXPECT_EQ(std::string::npos, environment.find("CLASS="));
}

// The driver ignores SIGPIPE; its children get the default action back
// (an ignored signal would stay ignored across exec).
TEST_F(FilterChainTest, ChildSeesSIGPIPEAtItsDefault) {
  testsupport::StderrCapture capture;
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved);
  auto chain = MakeChain({"sigpipe"});
  const std::string answer = RunChain(*chain, "");
  ::sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ("default\n", answer);
}

TEST_F(FilterChainTest, LaunchFailureClosesTheChainsDescriptors) {
  auto chain = std::make_unique<AFilterChain>();
  chain->push_back(new AFilter(MakeJob("action=cat"), AOrvString(kFilter)));
  AJob broken = MakeJob("action=cat");
  broken.SetJobTitle(AOrvString(""));  // fails validation when launched
  chain->push_back(new AFilter(broken, AOrvString(kFilter)));
  testsupport::StderrCapture capture;
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  const int openBefore = testsupport::CountOpenDescriptors();
  EXPECT_THROW(chain->Process(ends[0], 1, 2), AOrvException);
  EXPECT_EQ(openBefore, testsupport::CountOpenDescriptors());
  EXPECT_EQ(1, chain->at(1)->GetExitReason());
  ::close(ends[1]);
  chain->Join();  // waits for the first child; the chain stays failed
  ::close(ends[0]);
  EXPECT_EQ(1, chain->GetExitReason());
  EXPECT_EQ(1, chain->at(1)->GetExitReason());
  EXPECT_EQ(0, chain->at(0)->GetExitReason());
  EXPECT_TRUE(NoChildLeft());
}

// A chain that cannot make its pipes says so, and leaves no descriptor of
// its own open (run in a child process with a tight descriptor limit).
TEST(FilterChainLimits, PipeFailureIsReported) {
  testsupport::SetCupsEnvironment();
  const pid_t child = ::fork();
  if (child == 0) {
    auto chain = MakeChain({"cat"});
    // Room for the duplicate of stdin and one more, not for a pipe.
    testsupport::LeaveFreeDescriptors(2);
    const int used = testsupport::CountOpenDescriptors();
    try {
      chain->Process(0, 1, 2);
    } catch (const AOrvException& e) {
      const bool named =
          std::string(e.what()).rfind("'AFilterChain::ProcessSelf()' - pipe: ", 0) == 0;
      const bool closed = testsupport::CountOpenDescriptors() == used;
      ::_exit(named && closed && chain->GetExitReason() == 1 ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

// A process object standing for the driver's own filter object: a SIGTERM
// to the driver reaches its OnTerminate through the signal thread, which
// ends the chain mid-job.
class CancellableJob : public AProcess {
 public:
  explicit CancellableJob(AFilterChain& chain) : fChain(chain) {}
  ~CancellableJob() override { System::Process::Forget(this); }
  int GetId() const override { return static_cast<int>(::getpid()); }
  void OnTerminate(int signal) override {
    if (signal == SIGTERM) {
      fChain.Terminate(signal);
      cancelled.store(true);
    }
  }
  std::atomic<bool> cancelled{false};

 private:
  AFilterChain& fChain;
};

TEST_F(FilterChainTest, SigtermMidChainReachesOnTerminate) {
  testsupport::StderrCapture capture;
  auto chain = MakeChain({"cat", "sleep"});
  CancellableJob job(*chain);
  job.Process(0, 1, 2);
  int in[2];
  ASSERT_EQ(0, ::pipe(in));
  chain->Process(in[0], 1, 2);
  ASSERT_EQ(0, ::kill(getpid(), SIGTERM));
  for (int i = 0; i < 500 && !job.cancelled.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(job.cancelled.load());
  ::close(in[1]);
  chain->Join();
  ::close(in[0]);
  EXPECT_EQ(SIGTERM, chain->GetExitReason());
  EXPECT_EQ(SIGTERM, chain->at(1)->GetExitReason() & 0x7f);
  EXPECT_TRUE(NoChildLeft());
  capture.Stop();
  EXPECT_EQ(std::string::npos, capture.Text().find("ERROR: "));
}

// A child a filter leaves behind that ignores SIGTERM: the group's SIGTERM
// leaves it running; ReapGroups kills it (SIGKILL) once the bound has passed
// and reaps it.  The test process is the children's reaper, as the driver is.
TEST_F(FilterChainTest, AChildThatIgnoresSIGTERMIsKilledAtTheBound) {
  ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
  const testsupport::TempFolder folder("orv-process-groups");
  const std::string pidFile = folder.PathOf("child");
  const std::string script = folder.Write(
      "leaves-a-child",
      "#!/bin/sh\n(trap '' TERM; exec sleep 300) </dev/null >/dev/null 2>&1 &\necho $! > " +
          pidFile + "\n");
  ASSERT_EQ(0, ::chmod(script.c_str(), 0755));
  testsupport::StderrCapture capture;
  AFilterChain chain;
  chain.push_back(new AFilter(MakeJob("action=cat"), AOrvString(script.c_str())));
  EXPECT_EQ("", RunChain(chain, ""));  // the filter itself has ended
  int child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 1);
  chain.SignalGroups(SIGTERM);
  EXPECT_EQ(0, ::waitpid(child, nullptr, WNOHANG)) << "the child ignores SIGTERM";
  chain.SetGroupEndBound(std::chrono::milliseconds(100));
  chain.ReapGroups();
  EXPECT_NE(0, ::kill(child, 0)) << "the child was not ended";
  EXPECT_TRUE(NoChildLeft());
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// AdoptJobSettings keeps the filters that accept, in order; when one throws,
// no filter is lost or deleted twice.
class Choosy : public AFilter {
 public:
  enum Answer { kYes, kNo, kThrow };
  Choosy(const AJob& job, Answer answer, int* deleted)
      : AFilter(job, AOrvString(kFilter)), fAnswer(answer), fDeleted(deleted) {}
  ~Choosy() override { ++*fDeleted; }
  bool AdoptJobSettings(const AJobSettingsServer*, IPrinterInformation*) override {
    if (fAnswer == kThrow) throw AOrvInternalException("refused", 0, nullptr);
    return fAnswer == kYes;
  }
  Answer fAnswer;

 private:
  int* fDeleted;
};

TEST(FilterChainSettings, AdoptJobSettings) {
  struct Case {
    std::vector<Choosy::Answer> answers;
    bool throws;
    bool result;
    size_t remaining;
    int deletedAtOnce;
  };
  const Case cases[] = {
      {{Choosy::kNo, Choosy::kYes}, false, true, 1, 1},
      {{Choosy::kNo, Choosy::kNo}, false, false, 0, 2},
      {{Choosy::kYes, Choosy::kYes}, false, true, 2, 0},
      {{Choosy::kNo, Choosy::kThrow, Choosy::kYes}, true, false, 2, 1},
  };
  const AJob job = MakeJob("");
  for (const Case& c : cases) {
    int deleted = 0;
    {
      AFilterChain chain;
      for (Choosy::Answer answer : c.answers) chain.push_back(new Choosy(job, answer, &deleted));
      if (c.throws) {
        EXPECT_THROW(chain.AdoptJobSettings(nullptr, nullptr), AOrvInternalException);
      } else {
        EXPECT_EQ(c.result, chain.AdoptJobSettings(nullptr, nullptr));
      }
      EXPECT_EQ(c.remaining, chain.size());
      EXPECT_EQ(c.deletedAtOnce, deleted);
    }
    EXPECT_EQ(static_cast<int>(c.answers.size()), deleted);
  }
}

}  // namespace

namespace {

// A stand-in for the CUPS filter object: it runs a chain on its stdin, joins
// it, and takes the chain's result as its own, as the raster filter does.
class ChainRunner : public AProcess {
 public:
  explicit ChainRunner(std::unique_ptr<AFilterChain> chain) : fChain(std::move(chain)) {}
  ~ChainRunner() override { System::Process::Forget(this); }
  int GetId() const override { return static_cast<int>(::getpid()); }

 protected:
  void ProcessSelf() override {
    const int in = ::open("/dev/null", O_RDONLY);
    fChain->Process(in, System::StdOut, System::StdErr);
    testsupport::ReadAll(in);
    ::close(in);
    fChain->Join();
    Join();
    SetExitReason(fChain->GetExitReason());
  }

 private:
  std::unique_ptr<AFilterChain> fChain;
};

// A filter whose Join or Terminate is cancelled (its thread is being
// cancelled).
class CancelledFilter : public AFilter {
 public:
  CancelledFilter() : AFilter(MakeJob("action=cat"), AOrvString(kFilter)) {}
  void Join() override { throw AThreadCancelled(); }
  void Terminate(int) override { throw AThreadCancelled(); }
};

// The chain ignores a filter's failure to join or terminate, but never a
// cancellation of the thread running it.
TEST_F(FilterChainTest, CancellationPassesThroughTheChain) {
  {
    AFilterChain chain;
    chain.push_back(new CancelledFilter);
    EXPECT_THROW(chain.Join(), AThreadCancelled);
  }
  {
    AFilterChain chain;
    chain.push_back(new CancelledFilter);
    EXPECT_THROW(chain.Terminate(SIGTERM), AThreadCancelled);
  }
}

// A sub-filter that exits non-zero or crashes fails the whole job: a
// non-zero exit code and an ERROR line.
TEST_F(FilterChainTest, FailedSubFilterFailsTheJob) {
  struct Case {
    const char* action;
    int exitCode;
  };
  const Case cases[] = {{"cat", 0}, {"exit3", 3}, {"crash", 1}};
  for (const Case& c : cases) {
    testsupport::StderrCapture capture;
    ChainRunner job(MakeChain({c.action, "cat"}, "/dev/null"));
    EXPECT_EQ(c.exitCode, RunFilterObject(job)) << c.action;
    capture.Stop();
    EXPECT_EQ(c.exitCode != 0, capture.Text().find("ERROR: ") != std::string::npos)
        << c.action << "\n"
        << capture.Text();
  }
}

}  // namespace
