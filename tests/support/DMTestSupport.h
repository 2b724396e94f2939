#pragma once
// The fixture of the base layer's tests: a private folder for the user's
// logs (XDG_STATE_HOME) and for roots, every shared object of the framework
// reset before and after, and helpers for the level file and the log.

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/ADMPlugInManager.h"
#include "devicemodel/base/ADMSecureData.h"
#include "platform/cf/CFPreferences.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/PrintPlistValue.h"
#include "tests/support/TempFolder.h"

namespace dmbase_test {

// The build's test root, with the test secure-data plug-in.
inline const std::string kFixtureRoot = DM_TEST_ROOT;

// Whether `line` has the form ^([DEWI] |\(null\)) \[\d{8}T\d\d:\d\d:\d\d\.\d{3}\] ;
// *message gets what follows.
inline bool IsLogLine(const std::string& line, std::string* message) {
  std::size_t at;
  if (line.compare(0, 6, "(null)") == 0) {
    at = 6;
  } else if (line.size() >= 2 && std::string("DEWI").find(line[0]) != std::string::npos &&
             line[1] == ' ') {
    at = 2;
  } else {
    return false;
  }
  const std::string shape =
      " [dddddddd"
      "Tdd:dd:dd.ddd] ";
  if (line.size() < at + shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = line[at + i];
    if (shape[i] == 'd' ? !(c >= '0' && c <= '9') : c != shape[i]) return false;
  }
  *message = line.substr(at + shape.size());
  return true;
}

inline void ResetFramework() {
  ADMLogger::ResetForTesting();
  ADMPlugInManager::ResetForTesting();
  ADMSecureData::ResetForTesting();
  NSResetClassesForTesting();
}

class DMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(LogsFolder());
    fEnvironment.Set("XDG_STATE_HOME", fFolder.PathOf("state"))
        .Set("ORV_ROOT", fFolder.PathOf("empty-root"))
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"));
    ResetFramework();
  }
  void TearDown() override {
    ResetFramework();
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
    CFPreferencesAppSynchronize(kCFPreferencesAnyApplication);
  }

  std::string LogsFolder() const { return fFolder.PathOf("state/Logs"); }
  std::string LogFile() const {
    return LogsFolder() + "/ZMF_" + program_invocation_short_name + ".log";
  }
  void SetLevel(const std::string& text) { fFolder.Write("state/Logs/ZMFLogLevel", text); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string LogText() const { return Read(LogFile()); }
  // A copy of the test root that the test may change; ORV_ROOT points at it.
  std::string UseRootCopy() {
    const std::string root = fFolder.PathOf("root");
    std::filesystem::copy(kFixtureRoot, root, std::filesystem::copy_options::recursive);
    fEnvironment.Set("ORV_ROOT", root);
    return root;
  }
  std::string PlugInsOf(const std::string& root) const {
    return root + "/Library/Frameworks/Core.framework/Contents/Resources/PlugIns";
  }

  orv_test::TempFolder fFolder{"dmbase"};
  orv_test::EnvironmentScope fEnvironment;
};

}  // namespace dmbase_test
