#include "TestSupport.h"
#include "driver/process/DriverMain.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kDriver = ORV_DRIVER_EXECUTABLE;

struct DriverRun {
  int exitCode;
  std::string out;
  std::string err;
};

enum class Broken { kNone, kOut, kErr };

// Runs the real executable with `args` and the given environment; a broken
// stream is a pipe whose reader is gone before the driver starts.
DriverRun RunDriver(const std::vector<const char*>& args, const std::vector<std::string>& env,
                    Broken broken = Broken::kNone) {
  int out[2], err[2];
  EXPECT_EQ(0, ::pipe(out));
  EXPECT_EQ(0, ::pipe(err));
  if (broken == Broken::kOut) {
    ::close(out[0]);
    out[0] = ::open("/dev/null", O_RDONLY);
  }
  if (broken == Broken::kErr) {
    ::close(err[0]);
    err[0] = ::open("/dev/null", O_RDONLY);
  }
  std::vector<const char*> argv = {kDriver};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  for (const std::string& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(kDriver, const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  DriverRun run;
  run.out = testsupport::ReadAll(out[0]);
  run.err = testsupport::ReadAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> CupsEnvironment() {
  std::vector<std::string> env;
  for (const auto& [name, value] : testsupport::CupsVariables())
    env.push_back(std::string(name) + "=" + value);
  return env;
}

struct ModeCase {
  std::vector<const char*> args;
  RunMode mode;
  int exitCode;
  const char* errBegins;  // first text on stderr
  // The server's start-up errors after it has pointed stderr at its reply
  // pipe (standard output) come there.
  bool onReplyPipe = false;
};

// The mode table on the real executable: each mode answers in its own way.
// The server and kext generator rows answer with their own start-up errors,
// never the not-available fallback: a dropped mode registration fails here.
TEST(DriverModes, SelectionTable) {
  const std::string usage =
      "ERROR: Usage: printer-id jobId userName jobTitle copies options [file]\n";
  const ModeCase cases[] = {
      {{}, RunMode::kFilter, 1, usage.c_str()},
      {{"server"},
       RunMode::kServer,
       255,
       "ERR Invalid command line arguments in ARepositoryServer::ARepositoryServer\n"},
      {{"server", "x"}, RunMode::kServer, 255, "ERR Model folder x/Printers cannot be read", true},
      {{"server", "x", "y"}, RunMode::kServer, 255, "ERR Invalid command line arguments.\n"},
      {{"serverx"}, RunMode::kFilter, 1, usage.c_str()},
      {{"kextGen", "a", "b"},
       RunMode::kKextGenerator,
       255,
       "ERR Unable to read the property list b\n"},
      {{"KEXTGEN", "a", "b"}, RunMode::kFilter, 1, usage.c_str()},
      // The argument count decides before the word: kextGen is a tool only
      // with argc 4.
      {{"kextGen", "a"}, RunMode::kPPDGenerator, 255, "ERR Cannot open the PPD file.\n"},
      {{"kextGen", "a", "b", "c"}, RunMode::kFilter, 1, usage.c_str()},
      {{"usb://Orv/Model", "base.ppd"},
       RunMode::kPPDGenerator,
       255,
       "ERR Cannot open the PPD file.\n"},
      {{"-h", "x"}, RunMode::kPPDGenerator, 255, "ERR Cannot open the PPD file.\n"},
      {{"1", "u", "t", "1", ""},
       RunMode::kFilter,
       1,
       "ERROR: ARasterFilter - the CUPS filter object is not available yet\n"},
      {{"1", "u", "t", "1", "", "/tmp/f"},
       RunMode::kFilter,
       1,
       "ERROR: ARasterFilter - the CUPS filter object is not available yet\n"},
  };
  for (const ModeCase& c : cases) {
    std::vector<const char*> argv = {kDriver};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(nullptr);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(c.mode, SelectRunMode(static_cast<int>(argv.size() - 1), argv.data())) << label;
    const DriverRun run = RunDriver(c.args, CupsEnvironment());
    EXPECT_EQ(c.exitCode, run.exitCode) << label;
    const std::string& errors = c.onReplyPipe ? run.out : run.err;
    EXPECT_EQ(0u, errors.find(c.errBegins)) << label << ": " << errors;
    EXPECT_EQ("", c.onReplyPipe ? run.err : run.out) << label;
  }
}

// A filter call with a variable missing fails with the reason on an ERROR
// line, never silently.
TEST(DriverModes, FilterModeReportsMissingEnvironment) {
  std::vector<std::string> env = CupsEnvironment();
  std::erase_if(env, [](const std::string& e) { return e.rfind("DEVICE_URI=", 0) == 0; });
  const DriverRun run = RunDriver({"1", "u", "t", "1", ""}, env);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("ERROR: no Device URI set\n", run.err);
}

// PPD mode: a base PPD that names no model, or one the driver does not
// know, ends with exit status 255, one ERR line and nothing on stdout.
TEST(DriverModes, PPDModeFailuresWriteOneErrorLine) {
  char folder[] = "/tmp/driver-ppd-XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(folder));
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"*PPD-Adobe: \"4.3\"\n*cupsVersion: 1.2\n",
       "ERR Model name is not found in base ppd file.\n"},
      {"*PPD-Adobe: \"4.3\"\n*OrvProductName: \"Nope\"\n",
       "ERR Model Nope is not supported by this driver.\n"},
  };
  const std::string path = std::string(folder) + "/base.ppd";
  for (const auto& c : cases) {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs(c.body, file);
    std::fclose(file);
    const DriverRun run = RunDriver({"usb://Orv/Model", path.c_str()}, CupsEnvironment());
    EXPECT_EQ(255, run.exitCode) << c.body;
    EXPECT_EQ(c.error, run.err) << c.body;
    EXPECT_EQ("", run.out) << c.body;
  }
  ::unlink(path.c_str());
  ::rmdir(folder);
}

// With its log or its output a pipe nobody reads, the driver ends with its
// error status, never killed by SIGPIPE; what it can still write says why.
TEST(DriverModes, BrokenPipeIsAnErrorNotASignal) {
  struct Case {
    std::vector<const char*> args;
    Broken broken;
    int exitCode;
    const char* err;
  };
  const Case cases[] = {
      {{"1", "u", "t", "1", ""}, Broken::kErr, 1, ""},
      {{"server"}, Broken::kErr, 255, ""},
      {{"1", "u", "t", "1", ""},
       Broken::kOut,
       1,
       "ERROR: ARasterFilter - the CUPS filter object is not available yet\n"},
  };
  for (const Case& c : cases) {
    const DriverRun run = RunDriver(c.args, CupsEnvironment(), c.broken);
    EXPECT_EQ(c.exitCode, run.exitCode) << c.args[0] << " (128 + 13 is SIGPIPE)";
    EXPECT_EQ(c.err, run.err);
  }
}

}  // namespace
