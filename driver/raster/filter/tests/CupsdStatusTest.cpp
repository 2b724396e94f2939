// The printer's status end to end: Tessel1 under a private cupsd
// (tests/cupsd/run-job.sh) prints on a queue whose device is the simulated
// printer (socket://), which plays one status script of tests/printer-sim
// while the job runs.  Checked, as the queue shows them while the job
// prints: the queue's state reasons (lpstat -l -p), its message (IPP), the
// bytes the printer received, then the job's end state, and no reason of
// the driver left on the queue once the job has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

// What the queue showed at one moment of the job.
struct Sample {
  std::string reasons;  // blank-separated keywords, or "none"
  std::string message;
  std::string job;
  long bytes = 0;  // bytes the printer had received
};

std::vector<Sample> Samples(const std::string& watch) {
  std::vector<Sample> samples;
  std::istringstream in(watch);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() != 5) continue;
    auto value = [](const std::string& field) { return field.substr(field.find('=') + 1); };
    Sample sample{value(fields[1]), value(fields[2]), value(fields[3]), 0};
    std::string const bytes = value(fields[4]);
    sample.bytes = bytes == "-" ? 0 : std::atol(bytes.c_str());
    samples.push_back(sample);
  }
  return samples;
}

bool HasReason(const Sample& sample, const std::string& reason) {
  return (" " + sample.reasons + " ").find(" " + reason + " ") != std::string::npos;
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
    std::string const uri =
        fPrinter
            .emplace(orv_test::Simulator::ScriptFile{ORV_SOURCE_DIR "/tests/printer-sim/scripts/" +
                                                     std::string(c.script) + ".plist"})
            .URI();
    std::vector<std::string> args = {"/bin/bash",  ORV_SOURCE_DIR "/tests/cupsd/run-job.sh",
                                     "--bundle",   ORV_DRIVER_BUNDLE_DIR,
                                     "--out",      out,
                                     "--base-ppd", BasePPD(fFolder, model, c.oldCups),
                                     "--device",   uri,
                                     "--document", kDocument,
                                     "--watch",    "--device-bytes",
                                     Received(),   "--timeout",
                                     "60"};
    if (c.cancelOnReason) {
      args.push_back("--cancel-on-reason");
      args.push_back(c.reason);
    }
    ASSERT_EQ(0, RunProgram(args)) << ReadFile(out + "/error_log");
    fPrinter->Stop();
  }

  std::string Received() const { return fPrinter->Path("record"); }

  // The scheduler's filters read the job's files: a folder lp can read.
  std::optional<orv_test::TempFolder> fTemp;
  std::string fFolder;
  std::optional<orv_test::Simulator> fPrinter;
};

TEST_P(CupsdStatus, TheQueueShowsThePrintersStatusAndTheJobEndsAsTheRowSays) {
  const StatusCase& c = GetParam();
  std::string const out = fFolder + "/out";
  PrintJob(c, kModel, out);
  std::string const log = ReadFile(out + "/job-log");
  std::string const watch = ReadFile(out + "/watch");
  const std::vector<Sample> samples = Samples(watch);
  ASSERT_FALSE(samples.empty()) << log;

  // The status as the queue shows it while the job prints.
  std::string const reason = c.reason;
  std::string const message = c.message;
  // A held job shows its reason, or under an old cupsVersion its text, for
  // as long as it is held.
  auto shows = [&](const Sample& s) {
    return !reason.empty() ? HasReason(s, reason)
                           : c.held && s.message.find(message) != std::string::npos;
  };
  std::size_t first = samples.size(), last = samples.size();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!shows(samples[i])) continue;
    if (first == samples.size()) first = i;
    last = i;
  }
  // A job cancelled on its reason may end before a sample sees the reason.
  if ((!reason.empty() || c.held) && !c.cancelOnReason) {
    ASSERT_LT(first, samples.size()) << "never shown: " << reason << message << "\n" << watch;
  }
  // The driver's text reaches the scheduler at its level: an INFO text
  // becomes the queue's message, an ERROR is logged as an error (the
  // rasteriser's progress lines may replace either before a sample sees
  // it).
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
  // The driver's reasons on the queue: the row's, and the one it shows
  // while it opens the printer connection.  Under an old cupsVersion, text
  // only.
  for (const Sample& s : samples) {
    std::istringstream keywords(s.reasons);
    for (std::string keyword; keywords >> keyword;) {
      if (keyword.rfind(kDriverReasons, 0) != 0) continue;
      EXPECT_FALSE(c.oldCups) << keyword << "\n" << watch;
      EXPECT_TRUE(keyword == reason || keyword == kOpeningReason) << keyword << "\n" << watch;
    }
  }
  if (first < samples.size()) {
    if (!reason.empty()) {
      EXPECT_EQ(samples[first].message.find("recoverable"), std::string::npos) << watch;
    }
    // Held: the bytes stop once the status shows (the first sample may
    // still see the last of the bytes on their way, and the last one the
    // first bytes after the recovery, which the scheduler may learn of
    // before it takes the reason away).
    if (c.held) {
      EXPECT_LT(first + 1, last) << watch;
      for (std::size_t i = first + 1; i < last; ++i) {
        EXPECT_EQ(samples[first + 1].bytes, samples[i].bytes) << "sample " << i << "\n" << watch;
      }
    } else if (!c.cancelOnReason) {
      EXPECT_LT(samples[first].bytes, samples.back().bytes) << watch;
    }
    EXPECT_EQ(c.recovered, last + 1 < samples.size() && samples[last + 1].job == "processing")
        << watch;
  }

  // The printer got the whole job unless it discarded the rest.
  const long whole = 76000000;  // twelve pages of noise on this model: 79 MB
  EXPECT_EQ(c.consumed, samples.back().bytes < whole) << samples.back().bytes;

  // The job's end, and no reason of the driver left on the queue.
  EXPECT_EQ(std::string(c.jobState) + "\n", ReadFile(out + "/job-state")) << watch << log;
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
    {"PrinterCancels", "status-printer-cancels", false, "", "", "", false, false, "completed",
     false, true},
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
