// The entry as a TWAIN application sees it: the bundle's executable loaded
// by the fake source manager, its own answers, states and condition codes
// (read through DAT_STATUS), the refused open while 'ovSc' runs, and the
// port's callback into DSM_Entry.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/carbon/Clock.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFMessagePort.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/launch/Processes.h"
#include "platform/twain/TwainWire.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/twain-host/FakeSourceManager.h"
#include "tests/twain-host/GoldenBytes.h"
#include "tests/twain-host/LaunchTablePlist.h"

extern char** environ;

namespace {

using orv_test::FakeSourceManager;

class EntryTest : public ::testing::Test {
 protected:
  EntryTest() {
    fEnvironment.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("TMPDIR", fFolder.Path())
        .Set("STUB_STAY", "1")
        .Unset("STUB_RECORD");
    fProgram = fFolder.PathOf("programs/scanwise");
    std::filesystem::create_directories(fFolder.PathOf("programs"));
    std::filesystem::copy_file(ORV_LAUNCH_STUB, fProgram);
    fFolder.Write("prefs/User/com.orv.launchservices.plist", orv_test::LaunchTablePlist(fProgram));
    orv_test::ClearSourceManagerCalls();
    // A copy of its own for each case: once loaded, a source stays, and
    // each case starts from a freshly loaded one.
    fSource = fFolder.PathOf("twainsource");
    std::filesystem::copy_file(ORV_TWAIN_SOURCE_EXECUTABLE, fSource);
  }
  ~EntryTest() override { Quit(); }

  // Starts the table's 'ovSc' program with `arguments`; it runs once this
  // returns.
  void Start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), fProgram);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(0, ::posix_spawn(&fPid, fProgram.c_str(), nullptr, nullptr, argv.data(), environ));
    // posix_spawn returns once the program has been executed.
  }
  void Quit() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
    fPid = 0;
  }

  orv_test::TempFolder fFolder{"orv-twainsource"};
  orv_test::EnvironmentScope fEnvironment;
  std::string fProgram;
  std::string fSource;
  pid_t fPid = 0;
};

// The lines a command writes (each without its line end), and whether it
// ended with 0.
bool OutputLines(const std::string& command, std::vector<std::string>* lines) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[1024];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines->push_back(text);
  }
  return ::pclose(pipe) == 0;
}

// The names `nm --defined-only OPTIONS FILE` lists whose kind is one of
// `kinds` (any kind when empty).
std::vector<std::string> Defined(const std::string& options, const std::string& file,
                                 const std::string& kinds = "") {
  std::vector<std::string> lines;
  EXPECT_TRUE(OutputLines("nm --defined-only " + options + " '" + file + "'", &lines)) << file;
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (!(fields >> address >> kind >> name)) continue;
    if (kinds.empty() || kinds.find(kind) != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(EntryTest, TheBundleExportsDSEntryAlone) {
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  EXPECT_EQ(std::vector<std::string>{"DS_Entry"}, Defined("-D", ORV_TWAIN_SOURCE_EXECUTABLE));
}

// The source has no Core Foundation layer of its own: it needs the shared
// one, finds it relative to itself, and defines none of its functions or
// data (only weak template copies, which every object may hold, are in
// both).
TEST_F(EntryTest, TheBundleUsesTheApplicationsCoreFoundation) {
  const std::string bundle = ORV_TWAIN_SOURCE_EXECUTABLE;
  std::vector<std::string> dynamic;
  ASSERT_TRUE(OutputLines("readelf -d '" + bundle + "'", &dynamic));
  bool needed = false;
  std::string runpath;
  for (const std::string& line : dynamic) {
    const std::string value = line.substr(line.find('[') + 1, line.rfind(']') - line.find('[') - 1);
    if (line.find("(NEEDED)") != std::string::npos && value == "liborv_cf.so.1") needed = true;
    if (line.find("(RUNPATH)") != std::string::npos) runpath = value;
  }
  EXPECT_TRUE(needed);
  const std::string origin = "$ORIGIN/";
  ASSERT_EQ(0u, runpath.rfind(origin, 0)) << runpath;
  const std::filesystem::path library = std::filesystem::path(bundle).parent_path() /
                                        runpath.substr(origin.size()) / "liborv_cf.so.1";
  ASSERT_TRUE(std::filesystem::exists(library)) << library;
  EXPECT_TRUE(
      std::filesystem::equivalent(library, std::string(ORV_BUILD_ROOT) + "/lib/liborv_cf.so.1"));

  const std::vector<std::string> layer = Defined("-D", library.string(), "TDBR");
  ASSERT_FALSE(layer.empty());
  const std::vector<std::string> own = Defined("", bundle);
  std::vector<std::string> both;
  std::set_intersection(layer.begin(), layer.end(), own.begin(), own.end(),
                        std::back_inserter(both));
  EXPECT_EQ(std::vector<std::string>{}, both);
}

// The clock a host installs is the one the shared run loop waits by: a
// timer a minute ahead fires at once on a fake clock.
TEST_F(EntryTest, TheRunLoopReadsTheClockTheApplicationInstalls) {
  orv_test::FakeClock clock;
  bool fired = false;
  CFRunLoopTimerContext context{0, &fired, nullptr, nullptr, nullptr};
  orv::cf::CFHolder<CFRunLoopTimerRef> timer(CFRunLoopTimerCreate(
      nullptr, double(clock.WallMicroseconds()) / 1e6 - kCFAbsoluteTimeIntervalSince1970 + 60, 0, 0,
      0, [](CFRunLoopTimerRef, void* info) { *static_cast<bool*>(info) = true; }, &context));
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer.get(), kCFRunLoopDefaultMode);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 120, true);
  CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), timer.get(), kCFRunLoopDefaultMode);
  EXPECT_TRUE(fired);
  EXPECT_GE(clock.MonotonicMicroseconds(), 60 * 1000000);
  EXPECT_GT(clock.Sleeps(), 0);
}

TEST_F(EntryTest, TheIdentityEqualsItsGoldenBytes) {
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  EXPECT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, nullptr));
  TW_IDENTITY identity;
  std::memset(&identity, 0xee, sizeof(identity));
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity));
  const std::vector<std::uint8_t> golden = orv_test::GoldenBytes("TW_IDENTITY");
  ASSERT_EQ(sizeof(identity), golden.size());
  EXPECT_EQ(0, std::memcmp(golden.data(), &identity, sizeof(identity)));
  // The open answers the same identity.
  std::memset(&identity, 0xee, sizeof(identity));
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
  EXPECT_EQ(0, std::memcmp(golden.data(), &identity, sizeof(identity)));
}

// One session's triplets in order, each with its answer and, after a
// failure, the condition code DAT_STATUS then reads.
struct Step {
  const char* what;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_UINT16 result;
  TW_UINT16 code;  // read after a failure
};

TEST_F(EntryTest, StatesAndConditionCodes) {
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  const Step steps[] = {
      {"close while closed", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_FAILURE, TWCC_SEQERROR},
      {"forwardable while closed", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, TWRC_FAILURE,
       TWCC_SEQERROR},
      {"unknown identity message", DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, TWRC_FAILURE,
       TWCC_BADPROTOCOL},
      {"open", DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_SUCCESS, 0},
      {"open while open", DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, TWCC_SEQERROR},
      {"close", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_SUCCESS, 0},
      {"open again", DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_SUCCESS, 0},
      {"close again", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_SUCCESS, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    TW_PENDINGXFERS pending{};
    TW_IDENTITY identity{};
    void* data = step.dat == DAT_IDENTITY ? static_cast<void*>(&identity) : &pending;
    ASSERT_EQ(step.result, host.Call(step.dg, step.dat, step.msg, data));
    if (step.result == TWRC_FAILURE) {
      // The source's own code, in any state.
      EXPECT_EQ(step.code, host.Status());
    }
  }
  // Nothing reached the source manager.
  EXPECT_TRUE(orv_test::SourceManagerCalls().empty());
}

TEST_F(EntryTest, OpeningWhileTheApplicationRunsFailsUntilItQuits) {
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  Start();
  TW_IDENTITY identity{};
  ASSERT_EQ(TWRC_FAILURE, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
  EXPECT_EQ(TWCC_BUMMER, host.Status());
  ASSERT_EQ(TWRC_FAILURE, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
  EXPECT_EQ(TWCC_BUMMER, host.Status());
  Quit();
  EXPECT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
}

// The program counts as 'ovSc' when it runs as the table's row starts it:
// another run of it (a scan from the command line) refuses no open.
TEST_F(EntryTest, OnlyTheProgramStartedAsTheRowRefusesTheOpen) {
  fFolder.Write("prefs/User/com.orv.launchservices.plist",
                orv_test::LaunchTablePlist(fProgram, {"--twain"}));
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  TW_IDENTITY identity{};
  Start({"--save", "scan.png"});
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity));
  Quit();

  // A fresh source, whose first open looks again: the row's run refuses it.
  const std::string again = fFolder.PathOf("twainsource-again");
  std::filesystem::copy_file(ORV_TWAIN_SOURCE_EXECUTABLE, again);
  FakeSourceManager second(again);
  ASSERT_TRUE(second.Loaded()) << second.Error();
  Start({"--twain"});
  ASSERT_EQ(TWRC_FAILURE, second.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
  EXPECT_EQ(TWCC_BUMMER, second.Status());
}

// Sends `id` to the port "orvswds" as the scanning application does; false
// when no port of that name accepts.
bool SendToPort(SInt32 id) {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, "orvswds", kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFMessagePortRef> remote(CFMessagePortCreateRemote(nullptr, name.get()));
  if (!remote) return false;
  const SInt32 sent = CFMessagePortSendRequest(remote.get(), id, nullptr, 0, 0, nullptr, nullptr);
  return sent == kCFMessagePortSuccess;
}

// The port through the bundle loaded by path, served by the run loop the
// host pumps: each open that finds no port makes one, each close removes
// it, and each message becomes one callback in the host's DSM_Entry from
// the source's identity.
TEST_F(EntryTest, EveryOpenServesThePort) {
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  const std::vector<std::uint8_t> identity = orv_test::GoldenBytes("TW_IDENTITY");
  const struct {
    SInt32 id;
    TW_UINT16 message;
  } rows[] = {{5, MSG_XFERREADY}, {4, MSG_CLOSEDSREQ}, {0, MSG_CLOSEDSREQ}, {6, MSG_CLOSEDSREQ}};
  TW_IDENTITY opened{};
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    EXPECT_FALSE(SendToPort(5));
    ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &opened));
    for (const auto& row : rows) {
      SCOPED_TRACE(row.id);
      orv_test::ClearSourceManagerCalls();
      ASSERT_TRUE(SendToPort(row.id));
      ASSERT_TRUE(host.WaitForCalls(1, 10));
      const auto calls = orv_test::SourceManagerCalls();
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ(DG_CONTROL, calls[0].dg);
      EXPECT_EQ(DAT_CALLBACK, calls[0].dat);
      EXPECT_EQ(MSG_INVOKE_CALLBACK, calls[0].msg);
      EXPECT_FALSE(calls[0].destination);
      EXPECT_EQ(row.message, calls[0].callbackMessage);
      ASSERT_EQ(sizeof(TW_IDENTITY), identity.size());
      EXPECT_EQ(0, std::memcmp(identity.data(), &calls[0].origin, sizeof(TW_IDENTITY)));
    }
    ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &opened));
  }
  EXPECT_FALSE(SendToPort(5));
}

// Through the bundle: a forwarded triplet starts the table's 'ovSc' (the
// fake scanning application) and comes back answered; once closed, a
// forwardable triplet is refused and never reaches it.
TEST_F(EntryTest, ForwardedTripletsReachTheApplicationOnlyWhileOpen) {
  const TW_PENDINGXFERS answer{2, {0}};
  const std::vector<std::uint8_t> wire = orv::twain::Encode(answer);
  const std::string script = fFolder.Write(
      "script.plist",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
      "<key>Result</key><integer>0</integer><key>DataSize</key><integer>1000</integer>"
      "<key>Data</key><data>" +
          orv_test::PlistData(wire) + "</data></dict></array></plist>\n");
  const std::string log = fFolder.PathOf("peer.log");
  std::filesystem::remove(fProgram);
  std::filesystem::copy_file(ORV_TWAIN_FAKE_PEER, fProgram);
  fFolder.Write("prefs/User/com.orv.launchservices.plist",
                orv_test::LaunchTablePlist(fProgram, {script, log}));
  fEnvironment.Set("ORV_TWAIN_PEER_WAIT_MS", "20000");
  FakeSourceManager host(fSource);
  ASSERT_TRUE(host.Loaded()) << host.Error();
  TW_IDENTITY identity{};
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity));
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending));
  EXPECT_EQ(2, pending.Count);
  ASSERT_EQ(TWRC_SUCCESS, host.Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity));
  EXPECT_EQ(TWRC_FAILURE, host.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending));
  EXPECT_EQ(TWCC_SEQERROR, host.Status());
  for (pid_t pid : orv::launch::ProcessesRunning(fProgram)) ::kill(pid, SIGKILL);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(std::vector<std::string>{"1 5 1 1000 8"}, lines);
}

}  // namespace
