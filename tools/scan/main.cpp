// orv-scan (README.md): previews, selects and saves a scan through the
// scan engine without a user interface.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/cf/OrvRoot.h"
#include "platform/launch/LaunchTable.h"
#include "scanner/engine/ReadIris.h"
#include "scanner/services/StateValues.h"
#include "tools/scan/ScanOptions.h"
#include "tools/scan/ScanSession.h"

namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) {
  gInterrupted.store(true);
  ReadIris::Interrupt();
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Copies `from` (when there) to `to`, its folder made.
void CopyIfThere(const std::string& from, const std::string& to) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(from, ignored)) return;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ignored);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ignored);
}

// The run's own preferences folder (the user's are never read or
// written), removed at the end.
class PrivatePreferences {
 public:
  PrivatePreferences() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/orv-scan-prefs.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    fPath = pattern;
    // The launch tables (the installation's and the user's) are read, so
    // that the hand-offs find the programs the user has.
    const std::string table = std::string(orv::launch::kLaunchTableDomain) + ".plist";
    const std::string config = Environment("XDG_CONFIG_HOME");
    CopyIfThere(orv::GetOrvRoot() + "/Library/Preferences/" + table,
                fPath + "/Library/Preferences/" + table);
    const std::string user = config.empty() ? Environment("HOME") + "/.config" : config;
    CopyIfThere(user + "/" + table, fPath + "/User/" + table);
    // The photo studio's preferences, whose JPEG quality the scanning
    // application starts with.
    const std::string studio = std::string(orv::scantool::kPhotoStudioDomain) + ".plist";
    CopyIfThere(user + "/" + studio, fPath + "/User/" + studio);
    ::setenv("ORV_PREFS_ROOT", fPath.c_str(), 1);
  }
  ~PrivatePreferences() {
    std::error_code ignored;
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
  }
  PrivatePreferences(const PrivatePreferences&) = delete;
  PrivatePreferences& operator=(const PrivatePreferences&) = delete;

  bool Made() const { return !fPath.empty(); }

  // Makes `id` the active scanner.
  static bool SetActiveScanner(std::uint16_t id) {
    orv::cf::CFHolder<CFStringRef> domain(
        CFStringCreateWithCString(nullptr, kScannerPrefsDomain, kCFStringEncodingUTF8));
    const std::int32_t value = id;
    orv::cf::CFHolder<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    CFPreferencesSetAppValue(CFSTR("activeScannerID"), number.get(), domain.get());
    const bool written = CFPreferencesAppSynchronize(domain.get());
    return written;
  }

 private:
  std::string fPath;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  orv::scantool::ScanOptions options;
  const std::string fault = orv::scantool::ParseOptions(args, &options);
  if (!fault.empty()) return orv::scantool::UsageError(std::cerr, fault);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // An end asked by the user, the system or a closed terminal: the same
  // cancel, so that every folder and file of the run is removed.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  PrivatePreferences preferences;
  if (!preferences.Made()) {
    std::fprintf(stderr, "orv-scan: no private preferences folder\n");
    return 1;
  }
  if (options.device && !PrivatePreferences::SetActiveScanner(*options.device)) {
    std::fprintf(stderr, "orv-scan: the active scanner could not be set\n");
    return 1;
  }
  const int status = orv::scantool::RunScan(options, gInterrupted, stdout, stderr);
  std::fflush(stdout);
  return status;
}
