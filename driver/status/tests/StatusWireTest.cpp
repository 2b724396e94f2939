// The status road end to end: each status script of tests/printer-sim
// drives the simulated printer behind its stand-in CUPS back end (fds 1, 3
// and 4, filter mode); the probe job runs the I/O chain, the printer status,
// the interpreter, the reporter and the notification.  Checked: the lines
// CUPS reads on standard error, what became of the job, and the bytes the
// printer received.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/status/PPDReasonLines.h"
#include "tests/support/ModelTestSupport.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// Runs the probe job behind the simulated printer and judges it by the files it leaves in a
// temporary directory. RunJob writes a PPD, forks, sends the child's standard error to a file,
// executes the simulator with the probe as its command, waits, and gathers the files into a
// JobRun. The tests then count STATE, INFO and ERROR lines against texts taken from the model
// info, and compare the recorded bytes with those of an undisturbed run. The last test needs no
// probe: it talks to the simulator over a loopback socket itself.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// std::getline drops the newline and adds no empty line after a final one, so back() is the last
// line written. An empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Holds copies of what the run left, so it stays valid when a later run in the same directory
// overwrites the files.
struct JobRun {
  std::vector<std::string> lines;  // standard error, as CUPS reads it
  std::string result;              // "<end> held=<0|1>"
  std::string record;              // what the printer received
  int exitStatus = -1;
};

class StatusWire : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/status-wire-XXXXXX";
    fDir = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(fDir); }

  // Runs the probe job behind the simulator with `script`; the queue's PPD
  // declares the model's reasons and carries `cupsVersion`.
  JobRun RunJob(const char* script, const char* cupsVersion, bool cancelWhenHeld = false) {
    // The stream is a temporary that closes at the end of this statement, so the PPD is complete
    // on disk before the fork.
    std::ofstream(fDir + "/queue.ppd")
        << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"T.PPD\"\n*Manufacturer: \"Orv\"\n*Product: \"(T)\"\n"
           "*ModelName: \"T\"\n*ShortNickName: \"T\"\n*NickName: \"T\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*cupsVersion: "
        << cupsVersion << "\n"
        << CupsIPPReasonLines(*fInfo);
    std::string scriptPath =
        std::string(ORV_SOURCE_DIR "/tests/printer-sim/scripts/") + script + ".plist";
    std::vector<std::string> args = {
        PRINTER_SIM, "backend",           "--script", scriptPath,
        "--record",  fDir + "/record",    "--",       STATUS_WIRE_PROBE,
        "--ppd",     fDir + "/queue.ppd", "--result", fDir + "/result"};
    if (cancelWhenHeld) args.push_back("--cancel-when-held");
    std::filesystem::remove(fDir + "/record");  // the simulator appends to it
    pid_t pid = ::fork();
    if (pid == 0) {
      FILE* error = std::fopen((fDir + "/stderr").c_str(), "w");
      ::dup2(::fileno(error), 2);
      // Descriptor 2 is a duplicate by now and stays open across execv, so closing the first
      // handle loses nothing.
      std::fclose(error);
      // execv wants a null-terminated array of writable pointers. They point into args, which the
      // child keeps until its image is replaced.
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(PRINTER_SIM, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    JobRun run;
    // A child ended by a signal gives -1 and one whose execv failed gives 127, so neither passes
    // for the 0 of a good run.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lines = Lines(ReadFile(fDir + "/stderr"));
    // "<end> held=<0|1> held-writes=<n> written=<bytes>": no bytes ever go
    // out while a recoverable error is reported.
    std::string result = ReadFile(fDir + "/result");
    std::size_t heldWrites = result.find(" held-writes=");
    // From "completed held=1 held-writes=0 written=1048576" this keeps "completed held=1"; the
    // part between the two marks, " held-writes=0", is checked here for every run, whichever test
    // asked for it.
    run.result = result.substr(0, heldWrites);
    EXPECT_EQ(result.substr(heldWrites, result.find(" written=") - heldWrites), " held-writes=0")
        << script;
    run.record = ReadFile(fDir + "/record");
    return run;
  }

  // Takes the first reason of the model's record. The record must have one, since front() of an
  // empty list is undefined.
  std::string ReasonOf(PrinterState state) {
    return fInfo->GetPrinterStateEvent(state).ippReasons.front().reason.GetCString();
  }
  std::string ReasonOf(OrvInternalError error) {
    return fInfo->GetOrvInternalErrorEvent(error).ippReasons.front().reason.GetCString();
  }
  // The text line of a record ("INFO: <keys>").
  static std::string Text(const char* prefix, const PrinterStatusInfo& record) {
    // Joins the keys with nothing between them: keys "a" and "b" under the prefix "INFO" give
    // "INFO: ab".
    std::string text;
    for (const AOrvString& key : record.messageKeys) text += key.GetCString();
    return std::string(prefix) + ": " + text;
  }
  // Counts whole lines only, so a reason that begins a longer one is not counted for it.
  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // Every reason set is removed again.
  static void ExpectNoReasonLeft(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.rfind("STATE: + ", 0) != 0) continue;
      // The prefix "STATE: + " is 9 characters long, so the reason starts at index 9.
      std::string reason = line.substr(9);
      // Compares counts, not order: a reason set twice has to be removed twice.
      EXPECT_EQ(Count(lines, "STATE: + " + reason), Count(lines, "STATE: - " + reason)) << reason;
    }
  }
  // The bytes of a job that nothing disturbed.
  const std::string& Undisturbed() {
    // The first call in the process runs a whole job and later calls reuse its bytes. That run
    // overwrites the files in fDir, so a test takes its own JobRun first. The comparison works
    // because the probe fills its job from a generator with a fixed seed.
    static std::string const bytes = RunJob("status-ink-low", "2.4").record;
    return bytes;
  }

  // Has to stay above fInfo, which is made from *fMgr; members are initialized in the order of
  // declaration.
  orv_test::MgrPtr fMgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr fInfo = orv_test::MakeInfo(*fMgr, "Tessel_H840");
  std::string fDir;
};

TEST_F(StatusWire, ARecoveredErrorIsAReasonThatHoldsTheJobUntilItIsRemoved) {
  struct Case {
    const char* script;
    PrinterState state;
  };
  for (Case c : {Case{"status-out-of-paper-recovered", kOutOfPaperState},
                 Case{"status-cover-open-recovered", kCoverOpenStatus}}) {
    SCOPED_TRACE(c.script);
    JobRun run = RunJob(c.script, "2.4");
    std::string const reason = ReasonOf(c.state);
    EXPECT_EQ(Count(run.lines, "STATE: + " + reason), 1);
    EXPECT_EQ(Count(run.lines, "STATE: - " + reason), 1);
    // This is the line the old CUPS version gets below; with 2.4 the reason takes its place, so it
    // must not appear as well.
    EXPECT_EQ(Count(run.lines, Text("INFO: recoverable", fInfo->GetPrinterStateEvent(c.state))), 0);
    ExpectNoReasonLeft(run.lines);
    EXPECT_EQ(run.result, "completed held=1");
    EXPECT_EQ(run.exitStatus, 0);
    // Compared inside EXPECT_TRUE so that a mismatch prints a size, not two recordings of a
    // megabyte each.
    EXPECT_TRUE(run.record == Undisturbed()) << run.record.size() << " bytes";
  }
}

TEST_F(StatusWire, InkLowIsItsInfoTextAndDoesNotHold) {
  JobRun run = RunJob("status-ink-low", "2.4");
  AArray colors;
  colors.Append(CFSTR("kPenColorK"));
  PrinterStatusInfo low = fInfo->GetMultipleCartridgeStatus(
      AOrvString("kCartridgeTypeInkSupply"), AOrvString("kCartridgeStateLowOnInk"), colors);
  EXPECT_GE(Count(run.lines, Text("INFO", low)), 1);
  EXPECT_EQ(run.result, "completed held=0");
  EXPECT_EQ(run.record.size(), 1024u * 1024u);
}

TEST_F(StatusWire, OutOfPaperUnderAnOldCupsVersionIsTextOnly) {
  JobRun run = RunJob("status-out-of-paper-recovered", "1.1");
  EXPECT_EQ(
      Count(run.lines, Text("INFO: recoverable", fInfo->GetPrinterStateEvent(kOutOfPaperState))),
      1);
  EXPECT_EQ(Count(run.lines, "STATE: + " + ReasonOf(kOutOfPaperState)), 0);
  // Count compares the full line, so both trailing spaces belong to the expected text.
  EXPECT_GE(Count(run.lines, "WARNING: recovered:  "), 1);
  EXPECT_EQ(run.result, "completed held=1");
  EXPECT_TRUE(run.record == Undisturbed());
}

TEST_F(StatusWire, StatusAnswersThatFailHoldTheJobUntilTheyAnswerAgain) {
  JobRun run = RunJob("status-answers-fail-resume", "2.4");
  std::string const reason = ReasonOf(kCommunicationFailedError);
  EXPECT_EQ(Count(run.lines, "STATE: + " + reason), 1);
  EXPECT_EQ(Count(run.lines, "STATE: - " + reason), 1);
  ExpectNoReasonLeft(run.lines);
  EXPECT_EQ(run.result, "completed held=1");
  EXPECT_TRUE(run.record == Undisturbed());
}

TEST_F(StatusWire, ThePrinterCancellingConsumesTheJob) {
  JobRun run = RunJob("status-printer-cancels", "2.4");
  EXPECT_EQ(run.result, "consumed held=0");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_LT(run.record.size(), 1024u * 1024u);  // nothing more went to the printer
  ExpectNoReasonLeft(run.lines);
}

TEST_F(StatusWire, AHardErrorAbortsTheJobAndIsTheLastLine) {
  JobRun run = RunJob("status-hard-error", "2.4");
  // back() of an empty vector is undefined, so the test stops here if nothing was written.
  ASSERT_FALSE(run.lines.empty());
  // The probe calls ReportFatalError after CloseIO, which is why this line can be expected after
  // those of the teardown.
  EXPECT_EQ(run.lines.back(), Text("ERROR", fInfo->GetPrinterStateEvent(kHardErrorState)));
  EXPECT_EQ(run.result, "aborted held=0");
  EXPECT_NE(run.exitStatus, 0);
}

TEST_F(StatusWire, CancelledWhileOutOfPaperLeavesNoReason) {
  // The third argument makes the probe raise SIGTERM on itself once it sees the recoverable error;
  // the reason set by then must still be taken back.
  JobRun run = RunJob("status-out-of-paper", "2.4", true);
  EXPECT_EQ(Count(run.lines, "STATE: + " + ReasonOf(kOutOfPaperState)), 1);
  ExpectNoReasonLeft(run.lines);
  EXPECT_EQ(run.result, "canceled held=1");
  EXPECT_EQ(run.exitStatus, 0);
}

// The same scripts serve a queue whose device is the simulator's AppSocket
// printer: the job's request for unsolicited status gets the status block
// at once and again at each change, on the job's own connection.
TEST(StatusWireAppSocket, UnsolicitedStatusComesOnTheJobsConnection) {
  char pattern[] = "/tmp/status-wire-XXXXXX";
  std::string dir = ::mkdtemp(pattern);
  std::string const script =
      std::string(ORV_SOURCE_DIR "/tests/printer-sim/scripts/status-out-of-paper.plist");
  std::string const port = dir + "/port", record = dir + "/record";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(PRINTER_SIM, PRINTER_SIM, "appsocket", "--script", script.c_str(), "--record",
            record.c_str(), "--port-file", port.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits up to about 5 seconds, 5000 rounds of 1 ms, for the simulator to make the file that
  // names its port.
  for (int i = 0; i < 5000 && !std::filesystem::exists(port); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(ReadFile(port))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval guard{10, 0};  // only against a hang
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  std::string answers;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string job = "\x1b%-12345X@PJL USTATUS DEVICE=ON\r\n" + std::string(70000, 'a');
    // send may accept only part of the data, so at moves on by what was taken. MSG_NOSIGNAL makes
    // a closed connection a failed call where SIGPIPE would end the test process.
    for (std::size_t at = 0; at < job.size();) {
      ssize_t sent = ::send(fd, job.data() + at, job.size() - at, MSG_NOSIGNAL);
      if (sent <= 0) break;
      at += static_cast<std::size_t>(sent);
    }
    char buffer[4096];
    ssize_t got;
    // A form feed ends each status block, so two of them mean the first status and one change. A
    // closed connection or the receive time-out also ends the loop.
    while (std::count(answers.begin(), answers.end(), '\f') < 2 &&
           (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      answers.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  // Comes after waitpid, so the simulator no longer writes into the directory.
  std::filesystem::remove_all(dir);
  std::size_t first = answers.find('\f');
  ASSERT_NE(first, std::string::npos) << answers;
  EXPECT_EQ(answers.rfind("@PJL USTATUS DEVICE\r\n", 0), 0u) << answers;
  // Text before the first form feed is the first block, which must show printing; what follows has
  // to show the change to out of paper.
  EXPECT_NE(answers.substr(0, first).find("printer-state=kPrintingState\r\n"), std::string::npos);
  EXPECT_NE(answers.substr(first).find("printer-state=kOutOfPaperState\r\n"), std::string::npos)
      << answers;
}

}  // namespace
