// The printer's status end to end: Tessel1 under a private cupsd
// (tests/cupsd/run-job.sh) prints on a queue whose device is the simulated
// printer (socket://), which plays one status script of tests/printer-sim
// while the job runs.  Checked from the scheduler's log of the job, which
// holds, in the order the scheduler read them, each filter's lines: the
// reasons the driver adds and removes (what the queue shows), its
// messages, its progress lines, and the back end's writes to the printer.
// Then the bytes the printer received, the job's end state, and no reason
// of the driver left on the queue once the job has ended.  No check reads
// the queue at a moment of its own: each follows the events as logged.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/raster/filter/tests/TestPrograms.h"
#include "tests/support/PrinterSimulator.h"
#include "tests/support/TempFolder.h"

namespace {

using orv_filter_test::ReadFile;
using orv_filter_test::WriteFile;

// Runs `args` with its standard output discarded; the exit status.
int RunProgram(const std::vector<std::string>& args) {
  orv_filter_test::ProgramIO io;
  io.out = "/dev/null";
  return orv_filter_test::RunProgram(args, io);
}

// The job's log, line by line.
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text a filter wrote, as the scheduler logs it ("D [date] [Job N] text").
std::string Text(const std::string& line) {
  std::size_t const job = line.find("] [Job ");
  std::size_t const end = job == std::string::npos ? job : line.find("] ", job + 2);
  return end == std::string::npos ? std::string() : line.substr(end + 2);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A reason line of a filter ("STATE: + a,b" or "STATE: -a"): the sign and
// the keywords.
bool ReasonLine(const std::string& text, char& sign, std::vector<std::string>& keywords) {
  if (!StartsWith(text, "STATE: ")) return false;
  std::string rest = text.substr(7);
  sign = rest.empty() ? ' ' : rest[0];
  if (sign == '+' || sign == '-') rest = rest.substr(1);
  keywords.clear();
  std::istringstream in(rest);
  for (std::string keyword; std::getline(in, keyword, ',');) {
    keyword.erase(0, keyword.find_first_not_of(' '));
    keyword.erase(keyword.find_last_not_of(' ') + 1);
    if (!keyword.empty()) keywords.push_back(keyword);
  }
  return true;
}

bool AddsOrRemoves(const std::string& text, char wanted, const std::string& reason) {
  char sign = ' ';
  std::vector<std::string> keywords;
  return ReasonLine(text, sign, keywords) && sign == wanted &&
         std::find(keywords.begin(), keywords.end(), reason) != keywords.end();
}

// The driver's progress line for a page.
bool Progress(const std::string& text) { return StartsWith(text, "Printing page "); }
// The scheduler's record of a write of the socket back end to the printer.
bool DeviceWrite(const std::string& text) {
  return StartsWith(text, "Wrote ") && text.find(" bytes of print data") != std::string::npos;
}

// The driver's reasons: the model's keywords, all under this prefix.
constexpr char kDriverReasons[] = "com.orv.";
constexpr char kOpeningReason[] = "com.orv.e.8";

// Twelve Letter pages of coarse colour noise (the printer receives well
// over the 64 KiB after which every script changes the status, and the job
// lasts well beyond the driver's 2 s between status polls even on a fast,
// idle machine, where three pages print in about 1.3 s): made once, when
// the test is built, from tests/status-noise.ps.
constexpr char kDocument[] = STATUS_DOCUMENT;

// The base PPD of a model, or a copy of it whose "cupsVersion" is 1.1 and
// that declares no reasons.
std::string BasePPD(const std::string& folder, const std::string& model, bool oldCups) {
  std::string const base = ORV_SOURCE_DIR "/resources/ppd/base/" + model + ".ppd";
  if (!oldCups) return base;
  std::istringstream in(ReadFile(base));
  std::string copy;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("*cupsIPPReason", 0) == 0) continue;
    copy += (line.rfind("*cupsVersion:", 0) == 0 ? "*cupsVersion: 1.1" : line) + "\n";
  }
  std::string const path = folder + "/" + model + "-cups11.ppd";
  WriteFile(path, copy);
  return path;
}

struct StatusCase {
  const char* name;
  const char* script;    // tests/printer-sim/scripts/<script>.plist
  bool oldCups;          // the queue's PPD has cupsVersion 1.1, no reasons
  const char* reason;    // the reason the queue shows while the job prints; "": none
  const char* message;   // a text the driver makes the queue's message; "": none
  const char* level;     // the level of that message
  bool held;             // no byte goes out while the reason (or message) shows
  bool cancelOnReason;   // the user cancels the job once the reason shows
  const char* jobState;  // the job's end state
  bool recovered;        // the reason (or message) goes again before the job ends
  bool consumed;         // the printer gets less than the whole job
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

// The model whose status the scripts tell: four ink supplies.
constexpr char kModel[] = "Tessel_H840";

class CupsdStatus : public testing::TestWithParam<StatusCase> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd that runs filters as lp needs root";
    fFolder =
        fTemp.emplace("orv-cupsd-status", orv_test::TempFolder::Access::kReadableByAll).Path();
  }
  void TearDown() override {
    fPrinter.reset();
    fTemp.reset();
  }

  // Prints the document on `model`'s queue while the printer plays
  // `script`; the results are in Result().
  void PrintJob(const StatusCase& c, const std::string& model, const std::string& out) {
    // Where the script holds the job until it has seen the status, the
    // printer watches the scheduler's log for the row's reason or text.
    std::string const seen =
        *c.reason != '\0' ? "STATE: + " + std::string(c.reason) : std::string(c.message);
    std::vector<std::string> options;
    if (!seen.empty()) options = {"--seen-in", out + "/live-log", "--seen", seen};
    std::string const uri =
        fPrinter
            .emplace(orv_test::Simulator::ScriptFile{
                ORV_SOURCE_DIR "/tests/printer-sim/scripts/" + std::string(c.script) + ".plist",
                options})
            .URI();
    std::vector<std::string> args = {"/bin/bash",  ORV_SOURCE_DIR "/tests/cupsd/run-job.sh",
                                     "--bundle",   ORV_DRIVER_BUNDLE_DIR,
                                     "--out",      out,
                                     "--base-ppd", BasePPD(fFolder, model, c.oldCups),
                                     "--device",   uri,
                                     "--document", kDocument,
                                     "--timeout",  "60"};
    if (c.cancelOnReason) {
      args.push_back("--cancel-on-reason");
      args.push_back(c.reason);
    }
    ASSERT_EQ(0, RunProgram(args)) << ReadFile(out + "/error_log");
    fPrinter->Stop();
    fReceived = static_cast<long>(std::filesystem::file_size(fPrinter->Path("record")));
  }

  // The scheduler's filters read the job's files: a folder lp can read.
  std::optional<orv_test::TempFolder> fTemp;
  std::string fFolder;
  std::optional<orv_test::Simulator> fPrinter;
  long fReceived = 0;  // the bytes the printer received
};

TEST_P(CupsdStatus, TheQueueShowsThePrintersStatusAndTheJobEndsAsTheRowSays) {
  const StatusCase& c = GetParam();
  std::string const out = fFolder + "/out";
  PrintJob(c, kModel, out);
  std::string const log = ReadFile(out + "/job-log");
  std::vector<std::string> texts;
  for (const std::string& line : Lines(log)) texts.push_back(Text(line));
  ASSERT_FALSE(texts.empty());

  std::string const reason = c.reason;
  std::string const message = c.message;
  // While the status shows: from the driver's line that adds the row's
  // reason (or, under an old cupsVersion, writes its text) to the line that
  // takes it away (the reason's removal, or the next message the scheduler
  // sets in its place).
  std::size_t const none = texts.size();
  std::size_t first = none, last = none;
  if (!reason.empty() || c.held) {
    for (std::size_t i = 0; i < texts.size() && first == none; ++i) {
      if (!reason.empty() ? AddsOrRemoves(texts[i], '+', reason) : texts[i] == message) first = i;
    }
    for (std::size_t i = first + 1; i < texts.size() && last == none; ++i) {
      if (!reason.empty() ? AddsOrRemoves(texts[i], '-', reason)
                          : StartsWith(texts[i], "Set job-printer-state-message to ")) {
        last = i;
      }
    }
  }
  // A job cancelled on its reason is cancelled only once the queue showed
  // it; every other row with a status shows it.
  if (!reason.empty() || c.held) {
    ASSERT_LT(first, none) << "never shown: " << reason << message << "\n" << log;
  }
  // The driver's text reaches the scheduler at its level: an INFO text
  // becomes the queue's message, an ERROR is logged as an error.
  if (*c.level != '\0') {
    bool logged = false;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line) && !logged;) {
      if (std::string(c.level) == "ERROR") {
        // "E [date] [Job N] ... message"
        logged = line.rfind("E [", 0) == 0 && line.find("] [Job ") != std::string::npos &&
                 line.find(message) != std::string::npos;
      } else {
        // Set job-printer-state-message to "...message...", current level=LEVEL
        std::string const set = "Set job-printer-state-message to \"";
        std::string const level = "\", current level=" + std::string(c.level);
        std::size_t const from = line.find(set);
        std::size_t const to = line.find(level, from == std::string::npos ? 0 : from);
        logged = from != std::string::npos && to != std::string::npos &&
                 line.substr(from + set.size(), to - from - set.size()).find(message) !=
                     std::string::npos;
      }
    }
    EXPECT_TRUE(logged) << message << " at " << c.level << "\n" << log;
  }
  // The reason the driver shows while it opens the printer connection goes
  // as soon as the connection is open, before the sub-filters start (not
  // at the reporter's next poll).
  if (!c.oldCups) {
    std::size_t const shown = log.find("STATE: + " + std::string(kOpeningReason));
    std::size_t const gone = log.find("STATE: - " + std::string(kOpeningReason));
    std::size_t const started = log.find("] Started filter: ");
    EXPECT_NE(shown, std::string::npos) << log;
    EXPECT_LT(gone, started) << log;
  }
  // Every reason of the driver the queue was given: the row's, and the one
  // it shows while it opens the printer connection.  Under an old
  // cupsVersion, text only.
  for (const std::string& text : texts) {
    char sign = ' ';
    std::vector<std::string> keywords;
    if (!ReasonLine(text, sign, keywords)) continue;
    for (const std::string& keyword : keywords) {
      if (keyword.rfind(kDriverReasons, 0) != 0) continue;
      EXPECT_FALSE(c.oldCups) << text;
      EXPECT_TRUE(keyword == reason || keyword == kOpeningReason) << text;
    }
  }
  if (first < none) {
    // The printer's own text is not replaced by the scheduler's.
    for (std::size_t i = first; i < std::min(last, none); ++i) {
      EXPECT_EQ(texts[i].find("recoverable"), std::string::npos) << texts[i];
    }
    // Held: the job makes no progress while the status shows (the driver
    // waits in its progress section until the printer recovers).
    if (c.held) {
      const auto from = texts.begin() + static_cast<std::ptrdiff_t>(first);
      const auto to = texts.begin() + static_cast<std::ptrdiff_t>(std::min(last, none));
      const auto progress = std::find_if(from, to, Progress);
      EXPECT_EQ(progress, to) << "progress while held: " << *progress << " (after " << *from << ")";
    } else if (!c.cancelOnReason) {
      EXPECT_TRUE(
          std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(first), texts.end(), DeviceWrite))
          << log;
    }
    // Recovered: the status goes, and the job goes on printing.
    EXPECT_EQ(c.recovered,
              last < none && std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(last),
                                         texts.end(), Progress))
        << log;
  }

  // The printer got the whole job unless it discarded the rest.
  const long whole = 76000000;  // twelve pages of noise on this model: 79 MB
  EXPECT_EQ(c.consumed, fReceived < whole) << fReceived;

  // The job's end, and no reason of the driver left on the queue.
  EXPECT_EQ(std::string(c.jobState) + "\n", ReadFile(out + "/job-state")) << log;
  EXPECT_EQ(std::string::npos, ReadFile(out + "/queue-reasons").find(kDriverReasons))
      << ReadFile(out + "/queue-reasons");
}

// A job whose driver exits 1 is stopped by cupsd 2.4 ("Job stopped due to
// filter errors"): processing-stopped, its end after a hard error.
const StatusCase kCases[] = {
    {"OutOfPaperRecovered", "status-out-of-paper-recovered", false, "com.orv.s.9", "", "", true,
     false, "completed", true, false},
    {"CoverOpenRecovered", "status-cover-open-recovered", false, "com.orv.s.79", "", "", true,
     false, "completed", true, false},
    {"InkLow", "status-ink-low", false, "", "ink is low", "INFO", false, false, "completed", false,
     false},
    {"OutOfPaperOldCups", "status-out-of-paper-recovered", true, "", "Out of paper", "", true,
     false, "completed", true, false},
    {"StatusAnswersFailThenResume", "status-answers-fail-resume", false, "com.orv.e.2", "", "",
     true, false, "completed", true, false},
    // The printer's "Canceling" is the driver's last status line before it
    // consumes the rest of the job.
    {"PrinterCancels", "status-printer-cancels", false, "", "Canceling", "INFO", false, false,
     "completed", false, true},
    {"HardError", "status-hard-error", false, "", "Hard", "ERROR", false, false,
     "processing-stopped", false, true},
    // Cancelled as soon as the reason shows: the job ends at once, so no
    // hold can be watched.
    {"CancelledWhileOutOfPaper", "status-out-of-paper", false, "com.orv.s.9", "", "", false, true,
     "canceled", false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, CupsdStatus, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
