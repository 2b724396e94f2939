/*
 * Builds a throwaway installation in a temporary folder and points the environment at it, so that
 * code under test reads only what the test wrote there. Plist and Dict produce the property list
 * text, and the writers of ServicesRoot put it at the paths the services look in. The object must
 * be created before the code under test reads its environment, and kept until that code is done.
 * Stub programs installed through it are remembered, and those still running are killed at the
 * end.
 */
#pragma once
// A private installation root for the services' tests: the scanner-info
// bundle with the "Devices", "Tasks" and "Destinations" a test writes, the
// devices folder, the preferences (ORV_PREFS_ROOT), the user's folders
// (HOME, XDG_*) and a PATH whose first folder the test fills.

#include <signal.h>

#include <string>
#include <vector>

#include "platform/launch/Processes.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"

namespace services_test {

inline const char* kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";

inline std::string Plist(const std::string& body) { return kPlistHead + body + "</plist>\n"; }

// <key>k</key><string>v</string> for each pair.
inline std::string Dict(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text = "<dict>";
  for (const auto& [key, value] : pairs) {
    text += "<key>" + key + "</key>";
    // A value that starts with < goes in as it is, so Dict({{"n", "<integer>5</integer>"}}) holds
    // a number, and another Dict can be nested. Other values become strings. Nothing is escaped,
    // so a caller must escape markup characters in keys and values.
    text += value.rfind('<', 0) == 0 ? value : "<string>" + value + "</string>";
  }
  return text + "</dict>";
}

// One application in the launch table. An empty kind or desktopEntry leaves that key out of the
// table altogether.
struct LaunchRow {
  std::string creator;
  std::string program;
  std::string kind = "";
  std::string desktopEntry = "";
};

class ServicesRoot {
 public:
  ServicesRoot() {
    fEnvironment.Set("ORV_ROOT", fFolder.PathOf("root"))
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("HOME", fFolder.PathOf("home"))
        .Set("XDG_DOCUMENTS_DIR", fFolder.PathOf("home/Documents"))
        .Set("XDG_DESKTOP_DIR", fFolder.PathOf("home/Desktop"))
        .Set("TMPDIR", fFolder.PathOf("tmp"))
        .Set("PATH", fFolder.PathOf("bin") + ":/usr/bin:/bin")
        .Unset("STUB_STAY");
    fFolder.MakeFolder("bin");
    fFolder.MakeFolder("tmp");
    fFolder.MakeFolder("home");
  }
  // Kills whatever still runs from a stub's path. This body runs before the members are destroyed,
  // so the list of stubs and the folder are still there.
  ~ServicesRoot() {
    for (const std::string& program : fStubs)
      for (pid_t pid : orv::launch::ProcessesRunning(program)) ::kill(pid, SIGKILL);
  }
  // A copy would hold the same stub paths, and its destructor would kill programs the first object
  // still needs.
  ServicesRoot(const ServicesRoot&) = delete;
  ServicesRoot& operator=(const ServicesRoot&) = delete;

  // Relative to the temporary folder, for use with its Write; the leading root/ is the folder that
  // ORV_ROOT names.
  std::string Support() const { return "root/Library/Application Support/Orvane/"; }
  std::string Bundle() const { return Support() + "Orv Scanvela Scanner/ScannerInfo.bundle/"; }
  // A resource of the scanner-info bundle ("Devices.plist" ...).
  void Resource(const std::string& name, const std::string& content) {
    // The bundle comes into being with the first resource, so a test that writes none runs without
    // a scanner-info bundle.
    if (!fHasInfo) {
      fFolder.Write(Bundle() + "Contents/Info.plist",
                    Plist(Dict({{"CFBundleIdentifier", "com.orv.test.scannerinfo"}})));
      fHasInfo = true;
    }
    fFolder.Write(Bundle() + "Contents/Resources/" + name, content);
  }
  void DeviceFile(const std::string& name, const std::string& content) {
    fFolder.Write(Support() + "Devices/" + name, content);
  }
  // Writes the whole table in one go, so a test passes all its rows in a single call.
  void LaunchTable(const std::vector<LaunchRow>& rows) {
    std::string body = "<dict><key>Applications</key><array>";
    for (const LaunchRow& row : rows) {
      std::vector<std::pair<std::string, std::string>> pairs{{"creator", row.creator},
                                                             {"program", row.program}};
      if (!row.kind.empty()) pairs.emplace_back("kind", row.kind);
      if (!row.desktopEntry.empty()) pairs.emplace_back("desktopEntry", row.desktopEntry);
      body += Dict(pairs);
    }
    fFolder.Write("prefs/Library/Preferences/com.orv.launchservices.plist",
                  Plist(body + "</array></dict>"));
  }
  // Installs the stub program under the given name and returns its path, the same one the
  // destructor later looks for among the running processes.
  std::string Stub(const std::string& name) {
    fStubs.push_back(orv_test::InstallStub(ORV_LAUNCH_STUB, fFolder, name));
    return fStubs.back();
  }
  orv_test::TempFolder& Folder() { return fFolder; }
  std::string Path(const std::string& relative) const { return fFolder.PathOf(relative); }

 private:
  // First member, so the environment scope below can use its paths and is destroyed before it.
  orv_test::TempFolder fFolder{"orv-services"};
  orv_test::EnvironmentScope fEnvironment;
  std::vector<std::string> fStubs;
  bool fHasInfo = false;
};

}  // namespace services_test
