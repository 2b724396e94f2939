// Every tool run with a wrong command line: nothing on standard output, the
// usage error on standard error (what is wrong, then the usage; orv-dminfo
// and orv-devices give the usage alone for a wrong word) and exit status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

struct Ran {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string out, err;
};

// Runs `program` with `arguments`, standard input empty, and waits for its
// end.
Ran RunTool(const std::string& program, std::vector<std::string> arguments) {
  const orv_test::TempFolder folder("orv-tools-usage");
  const std::string out = folder.PathOf("out"), err = folder.PathOf("err");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Ran ran;
  if (spawned != 0) return ran;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  ran.out = orv_test::ReadFile(out);
  ran.err = orv_test::ReadFile(err);
  return ran;
}

TEST(ToolsUsage, AWrongCommandLineExits2InEveryTool) {
  struct Row {
    const char* tool;
    const char* program;
    std::vector<std::string> arguments;
    const char* message;  // the line before the usage; none: the usage alone
  };
  const Row rows[] = {
      {"orv-bundlescan",
       ORV_TOOL_BUNDLESCAN,
       {"a.bundle", "--bogus", "x"},
       "unknown option --bogus"},
      {"orv-bundlescan",
       ORV_TOOL_BUNDLESCAN,
       {"a.bundle", "out.pnm", "--mode"},
       "--mode needs a value"},
      {"orv-devices", ORV_TOOL_DEVICES, {"--bogus"}, nullptr},
      {"orv-devices",
       ORV_TOOL_DEVICES,
       {"--resolve", "usb://Orv/T", "--timeout", "never"},
       "the time-out must be a number of seconds above 0"},
      {"orv-dminfo", ORV_TOOL_DMINFO, {"Model", "--bogus"}, nullptr},
      {"orv-dminfo", ORV_TOOL_DMINFO, {"Model", "--table"}, nullptr},
      {"orv-modelcheck", ORV_TOOL_MODELCHECK, {"--bogus"}, "unknown option --bogus"},
      {"orv-modelcheck", ORV_TOOL_MODELCHECK, {"-"}, "a path may not start with \"-\""},
      {"orv-pcldecode",
       ORV_TOOL_PCLDECODE,
       {"--method", "9", "--width", "3", "--bogus"},
       "unknown option --bogus"},
      {"orv-pcldecode", ORV_TOOL_PCLDECODE, {"--png"}, "--png needs a DIR"},
      {"orv-rawconvert",
       ORV_TOOL_RAWCONVERT,
       {"--bogus", "a.raw", "b.tif"},
       "unknown option --bogus"},
      {"orv-rawconvert", ORV_TOOL_RAWCONVERT, {"a.raw", "b.tif", "--type"}, "--type needs a value"},
      {"orv-scan", ORV_TOOL_SCAN, {"--preview", "--bogus"}, "unknown option \"--bogus\""},
      {"orv-scan", ORV_TOOL_SCAN, {"--preview", "--save"}, "--save needs a value"},
      {"orv-scanbed", ORV_TOOL_SCANBED, {"photos", "bed.png", "--bogus"}, "unknown option --bogus"},
      {"orv-scanbed", ORV_TOOL_SCANBED, {"photos", "bed.png", "--seed"}, "--seed needs a value"},
      {"orv-scanbed", ORV_TOOL_SCANBED, {"photos"}, "a kind and an output file are needed"},
      {"orv-spfpack", ORV_TOOL_SPFPACK, {"--bogus"}, "unknown command --bogus"},
      {"orv-spfpack", ORV_TOOL_SPFPACK, {"pack", "profile.txt"}, "pack takes two files"},
      {"orv-twainhost",
       ORV_TOOL_TWAINHOST,
       {"--source", "ds", "--bogus"},
       "unknown option --bogus"},
      {"orv-twainhost", ORV_TOOL_TWAINHOST, {"--source"}, "--source needs a value"},
  };
  for (const Row& row : rows) {
    std::string line = row.tool;
    for (const std::string& a : row.arguments) line += " " + a;
    SCOPED_TRACE(line);
    const Ran ran = RunTool(row.program, row.arguments);
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_EQ(ran.out, "");
    const std::string start =
        (row.message != nullptr ? std::string(row.tool) + ": " + row.message + "\n"
                                : std::string()) +
        "usage: " + row.tool + " ";
    EXPECT_EQ(ran.err.rfind(start, 0), 0u) << ran.err;
    EXPECT_TRUE(!ran.err.empty() && ran.err.back() == '\n') << ran.err;
  }
}

}  // namespace
