// Feeds arbitrary bytes as the profiles file: no more records are listed
// than the file holds, and the file written from what was read reads back
// as the same records and writes the same bytes again.
#include "scanner/engine/CSettings.h"
#include "tests/support/FileBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ProfilesFile() {
  static const std::string file = [] {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/orv-profiles-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    unsetenv("ORV_PREFS_ROOT");
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return CSettings::FilePath();
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = ProfilesFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CSettings read(nullptr, nullptr);
  const std::size_t held = size < 4 ? 0 : (size - 4) / CSettings::kRecordSize;
  if (static_cast<std::size_t>(read.Count()) > held) std::abort();
  read.SaveSettings();
  const std::string written = orv_test::ReadFile(file);
  if (written.size() != 4 + CSettings::kRecordSize * static_cast<std::size_t>(read.Count()))
    std::abort();
  CSettings again(nullptr, nullptr);
  if (again.Count() != read.Count()) std::abort();
  for (std::int32_t i = 0; i < read.Count(); ++i)
    if (CSettings::Encode(again.Stored(i)) != CSettings::Encode(read.Stored(i))) std::abort();
  again.SaveSettings();
  if (orv_test::ReadFile(file) != written) std::abort();
  return 0;
}
