// Feeds arbitrary bytes as the preferences domain's file: whatever is
// loaded must be savable, and once saved files are read back they must save
// the same file again. One round may still change the file: a file without
// some keys keeps an empty resolution list, which the saved file (every key
// now there) reads back as the default list.
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"
#include "tests/support/FileBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/orv-chassis-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    unsetenv("ORV_PREFS_ROOT");
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return pattern;
  }();
  return folder;
}

std::string Saved(const std::string& file) {
  CChassisPrefs prefs(nullptr, {}, OCRSupport::Instance());
  if (prefs.fDeviceName.size() > 255) std::abort();
  prefs.SaveToPlist();
  return orv_test::ReadFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = Folder() + "/com.orv.scanwise.plist";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  Saved(file);
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  const std::string settled = Saved(file);
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  if (Saved(file) != settled) std::abort();
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  return 0;
}
