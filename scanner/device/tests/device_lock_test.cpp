// The device lock guard on the simulated scanner: a conversation, an early
// return, a failed lock, a refused unlock and a lock handed on, each as the
// journal's lock and unlock calls after the session's own first lock.
#include <gtest/gtest.h>

#include "scanner/device/kembra/DeviceLock.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

namespace {

using orv::scandevice::DeviceLock;
using orv_scanner_sim::DriverBundle;
using orv_scanner_sim::OpenScanner;

constexpr std::uint16_t kProduct = 1025;

DriverBundle& Driver() {
  static DriverBundle driver(std::string(ORV_SIM_SUPPORT) + "/Scanwise/LIB/OrvScanSim.bundle");
  return driver;
}

// The nth call of the operation fails with the TERR.
std::string Fault(const char* operation, int call, int terr) {
  return "<key>faults</key><array><dict><key>operation</key><string>" + std::string(operation) +
         "</string><key>call</key><integer>" + std::to_string(call) +
         "</integer><key>terr</key><integer>" + std::to_string(terr) + "</integer></dict></array>";
}

TEST(DeviceLockTest, EveryLockHasItsUnlockUnlessHandedOn) {
  enum Use { kConversation, kEarlyReturn, kKept };
  struct Row {
    const char* what;
    std::string script;
    Use use;
    bool locked;
    bool unlocked;  // what Unlock answered
    std::uint32_t error;
    std::vector<std::string> journal;
  };
  const std::string lockLine = "scanner.lock s=1 lock=2 flags=0 wait=30000 -> 0 terr=0";
  const std::string unlockLine = "scanner.unlock s=1 lock=1 -> 0 terr=0";
  const Row rows[] = {
      {"a conversation", "", kConversation, true, true, 0, {lockLine, unlockLine}},
      {"an early return", "", kEarlyReturn, true, false, 12, {lockLine, unlockLine}},
      {"a failed lock",
       Fault("scanner.lock", 2, 5),
       kConversation,
       false,
       true,
       5,
       {"scanner.lock s=1 lock=1 flags=0 wait=30000 -> -1 terr=5"}},
      {"a refused unlock",
       Fault("scanner.unlock", 1, 12),
       kConversation,
       true,
       false,
       12,
       {lockLine, "scanner.unlock s=1 lock=2 -> -1 terr=12"}},
      {"handed on", "", kKept, true, false, 0, {lockLine}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    orv_test::TempFolder folder{"scandevice-lock"};
    orv_test::EnvironmentScope env;
    env.Set("ORV_SCANNER_SIM_RECORD", folder.PathOf("journal"))
        .Set("ORV_SCANNER_SIM_SCRIPT",
             folder.Write("script.plist", orv_scanner_sim::ScriptText(row.script, kProduct)));
    OpenScanner scanner(Driver(), kProduct);
    std::uint32_t error = 0;
    bool unlocked = false;
    {
      DeviceLock lock(scanner.scanner(), scanner.session(), &error);
      EXPECT_EQ(lock.Locked(), row.locked);
      if (row.use == kConversation) unlocked = lock.Unlock();
      if (row.use == kEarlyReturn) error = TERR_SCANNER_COMMUNICATION_FAILED;
      if (row.use == kKept) lock.Keep();
    }
    EXPECT_EQ(unlocked, row.unlocked);
    EXPECT_EQ(error, row.error);
    std::vector<std::string> calls;
    bool first = true;
    for (const auto& line : orv_scanner_sim::JournalLines(folder.PathOf("journal"))) {
      if (line.rfind("scanner.lock", 0) != 0 && line.rfind("scanner.unlock", 0) != 0) continue;
      if (first) {
        first = false;  // the session's own lock
        continue;
      }
      calls.push_back(line);
    }
    EXPECT_EQ(calls, row.journal);
  }
}

}  // namespace
