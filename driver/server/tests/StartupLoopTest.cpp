// Start-up options and the command loop, on the real Tessel1.
#include <gtest/gtest.h>

#include <iostream>

#include "ServerHarness.h"
#include "driver/server/ARepositoryServer.h"

namespace servertest {
namespace {

// The payload of "LIST models" for the sample root, without its status line, so that the
// "-nostatus" tests can compare it as it stands.
const char kModels[] = "Tessel_C620\nTessel_H840\n";

// One start of the driver: the options go between "server" and the root.
struct StartupCase {
  const char* label;
  std::vector<std::string> options;  // before the root
  int exitCode;
  std::string reply;  // standard output and error together
};

// Each row runs its own process, so no option carries over to the next row. In the rows labelled
// "last" no word stands between the option and the root, and the start-up is refused.
TEST(ServerStartup, OptionsTable) {
  const std::string root = SampleRoot();
  const std::string lproj = Fixture("lproj");
  const std::string strings = Fixture("nonlocalizable.plist");
  const std::string listed = std::string(kModels) + "FIN LIST\n";
  // "-nostatus" removes the "FIN LIST" line but keeps the models. The lines of "-d" stand before
  // the listing because the model files are loaded before the first command is read.
  const StartupCase cases[] = {
      {"no option", {}, 0, listed},
      {"-icc-root", {"-icc-root", "/tmp/icc root"}, 0, listed},
      {"-localization-root", {"-localization-root", lproj}, 0, listed},
      {"-non-localizable-strings", {"-non-localizable-strings", strings}, 0, listed},
      {"-nostatus", {"-nostatus"}, 0, kModels},
      {"-kind", {"-kind", "Photo Printer"}, 0, listed},
      {"-d: a line per model file, then the reply",
       {"-d"},
       0,
       "DEBUG: loaded model file " + root + "/Printers/Tessel_C620.xml\nDEBUG: loaded model file " +
           root + "/Printers/Tessel_H840.xml\n" + listed},
      {"-cups-version 1.1", {"-cups-version", "1.1"}, 0, listed},
      {"-cups-version 1.2", {"-cups-version", "1.2"}, 0, listed},
      {"all of them", {"-kind", "K", "-cups-version", "1.2", "-icc-root", "/tmp"}, 0, listed},
      {"-cups-version 1.0", {"-cups-version", "1.0"}, 255, "ERR Invalid CUPS version.\n"},
      {"-kind last", {"-kind"}, 255, "ERR Invalid command line arguments.\n"},
      {"-icc-root last", {"-icc-root"}, 255, "ERR Invalid command line arguments.\n"},
      {"-localization-root last",
       {"-localization-root"},
       255,
       "ERR Invalid command line arguments.\n"},
      {"-non-localizable-strings last",
       {"-non-localizable-strings"},
       255,
       "ERR Invalid command line arguments.\n"},
      {"unknown option", {"-x"}, 255, "ERR Invalid command line arguments.\n"},
      {"option in another case", {"-D"}, 255, "ERR Invalid command line arguments.\n"},
  };
  for (const StartupCase& c : cases) {
    std::vector<std::string> args = {"server"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(root);
    const RunResult run = RunOnce(Driver(), args, "LIST models\nEXIT\n");
    EXPECT_EQ(c.exitCode, run.exitCode) << c.label;
    // Output is put before error, so the table does not say which stream carries a start-up error.
    // The "-d" lines must still be on standard output, since on standard error they would follow
    // the listing.
    EXPECT_EQ(c.reply, run.out + run.err) << c.label;
  }
}

TEST(ServerStartup, CupsVersionTakesTheRootAsItsValue) {
  // "-cups-version" takes the next word whatever it is: here the root.
  const RunResult run = RunOnce(Driver(), {"server", "-cups-version", "1.2"}, "EXIT\n");
  EXPECT_EQ(255, run.exitCode);
  // "1.2" is the last word and serves twice, as the version and as the root, so the version passes
  // and the model folder is what fails. Only the start of the message is compared.
  EXPECT_EQ(0u, run.out.find("ERR Model folder 1.2/Printers cannot be read")) << run.out;
  const RunResult rooted = RunOnce(Driver(), {"server", "-cups-version", SampleRoot()}, "EXIT\n");
  EXPECT_EQ(255, rooted.exitCode);
  // The version is refused on standard error, whereas the unreadable model folder above is
  // reported on the reply pipe.
  EXPECT_EQ("ERR Invalid CUPS version.\n", rooted.err);
}

TEST(ServerStartup, RootWithAndWithoutSlashAndMissingRoot) {
  for (const std::string& root : {SampleRoot(), SampleRoot() + "/"}) {
    // There is no EXIT here: the end of the input ends the loop with status 0.
    const RunResult run = RunOnce(Driver(), {"server", root}, "LIST models\n");
    EXPECT_EQ(0, run.exitCode) << root;
    EXPECT_EQ(std::string(kModels) + "FIN LIST\n", run.out) << root;
  }
  // Only "server": no root, never "server/".
  const RunResult bare = RunOnce(Driver(), {"server"}, "LIST models\n");
  EXPECT_EQ(255, bare.exitCode);
  EXPECT_EQ("ERR Invalid command line arguments in ARepositoryServer::ARepositoryServer\n",
            bare.err);
  EXPECT_EQ("", bare.out);
  // A root without models fails the start-up on the reply pipe.
  TempDir empty;
  // The folder exists but is empty, so the error comes from reading the models, not from the
  // arguments.
  const RunResult none = RunOnce(Driver(), {"server", empty.path()}, "LIST models\n");
  EXPECT_EQ(255, none.exitCode);
  EXPECT_EQ(0u, none.out.find("ERR ")) << none.out;
}

// Runs inside the test process, unlike the other start-up tests, so standard output has to be
// captured around the call. The word after "-v" is not opened as a root: the call prints the
// version and returns 0.
TEST(ServerStartup, VersionForm) {
  const char* argv[] = {"Tessel1", "-v", "x"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, ARepositoryServer::RunDeviceServer(3, argv));
  EXPECT_EQ("8.0\n", testing::internal::GetCapturedStdout());
}

TEST(ServerStartup, NoStatusDiscardsStatusLinesAndCreatesNothing) {
  // With "-nostatus", errors are not seen and /dev/null is only opened.
  const RunResult run = RunOnce(Driver(), {"server", "-nostatus", SampleRoot()},
                                "FOO\nLIST regions -m\nLIST models\n");
  // Two of the three commands fail, yet the status is 0 because the last one succeeds.
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ(kModels, run.out);
  EXPECT_EQ("", run.err);
}

// A refused command has no payload, so a row holds just the expected status line.
struct LoopCase {
  const char* label;
  std::string line;
  std::string status;
};

// One process serves all rows. The "LIST models" after each bad line proves that the loop still
// runs and that the replies are in step with the commands.
TEST(ServerLoop, EveryLineIsAnsweredAndTheNextCommandServed) {
  // A line of blanks counts as a command with an empty name and gets an error, unlike an entirely
  // empty line, which gets no reply.
  const LoopCase cases[] = {
      {"blank line", "   ", "ERR Unknow command :"},
      {"tab line", "\t", "ERR Unknow command :"},
      {"unknown word", "FOO bar", "ERR Unknow command FOO:"},
      {"case matters", "list models", "ERR Unknow command list:"},
      {"restart", "RESTART", "ERR RESTART command is not implemented"},
      {"unclosed quote", "GETJS \"Tessel_C620", "ERR Unclosed quote in argument"},
      {"missing argument", "GETDPN", "ERR Missing argument"},
  };
  // The harness puts the word "server" in front itself; with RunOnce the caller has to pass it.
  ServerProcess server(Driver(), {SampleRoot()});
  for (const LoopCase& c : cases) {
    const Reply reply = server.Send(c.line);
    EXPECT_EQ("", reply.payload) << c.label;
    EXPECT_EQ(c.status, reply.status) << c.label;
    const Reply next = server.Send("LIST models");
    // Anything left over from the refused command would show up at the front of this payload.
    EXPECT_EQ(kModels, next.payload) << c.label;
    EXPECT_EQ("FIN LIST", next.status) << c.label;
  }
  // GETPPD runs the generator through its hook; the loop goes on after it.
  const Reply ppd = server.Send("GETPPD Tessel_C620");
  EXPECT_EQ("FIN GETPPD", ppd.status);
  // Looks for a single line of the PPD: this test is about the loop, not about the generator's
  // text.
  EXPECT_NE(std::string::npos, ppd.payload.find("*PPD-Adobe: \"4.3\""));
  const Reply next = server.Send("LIST models");
  EXPECT_EQ(kModels, next.payload);
  EXPECT_EQ(0, server.Close());
}

TEST(ServerLoop, ExitStatusIsTheLastCommands) {
  struct Case {
    const char* label;
    std::string input;
    int exitCode;
    std::string out;
  };
  // EXIT does not count as a command with a status of its own: after "FOO" the process still ends
  // with 255, and the "LIST models" behind EXIT is not run. With no command at all the status is
  // 0.
  const Case cases[] = {
      {"EXIT first", "EXIT\nLIST models\n", 0, ""},
      {"end of input", "", 0, ""},
      {"empty lines only", "\n\n", 0, ""},
      {"failure last", "LIST models\nFOO\n", 255,
       std::string(kModels) + "FIN LIST\nERR Unknow command FOO:\n"},
      {"success after failure", "FOO\nLIST regions -m\nLIST models\n", 0,
       "ERR Unknow command FOO:\nERR Invalid arguments for LIST command: use \"-m\" option only "
       "with \"models\"\n" +
           std::string(kModels) + "FIN LIST\n"},
      {"EXIT keeps the failure", "FOO\nEXIT\nLIST models\n", 255, "ERR Unknow command FOO:\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunOnce(Driver(), {"server", SampleRoot()}, c.input);
    EXPECT_EQ(c.exitCode, run.exitCode) << c.label;
    EXPECT_EQ(c.out, run.out) << c.label;
    // Errors of the loop belong to the reply pipe; standard error stays empty even when a command
    // fails.
    EXPECT_EQ("", run.err) << c.label;
  }
}

}  // namespace
}  // namespace servertest
