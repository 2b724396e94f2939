// The all-in-one model opened on the simulated scanner with a 64 KB stored
// profile: the dispatch, initDriver (the device's records, the profile read
// from the device and loaded as scan attributes) and closeDriver; beside
// the scan attributes built from the same text alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scanner/device/IKembra.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "scanner/device/profile/ScanAttrib.h"

namespace {

constexpr std::uint16_t kAllInOne = 0x0501;

// A 64 KB profile: the defaults, and a destreak table filling the rest.
const std::string& StoredProfile() {
  static const std::string text = [] {
    std::string t = "VERSION\r\n9\r\nDEFAULTS\r\n175 300 1 0\r\n2 1100 900 0 1\r\n240 230\r\n";
    std::string rows;
    int entries = 0;
    while (t.size() + rows.size() + 64 < std::size_t(64) * 1024) {
      for (int v = 0; v < 5; ++v) rows += std::to_string((entries * 37 + v * 11) % 5000) + " ";
      rows += "\r\n";
      ++entries;
    }
    return t + "FB_DESTREAK\r\n" + std::to_string(entries) + "\r\n" + rows;
  }();
  return text;
}

struct Setting {
  Setting() {
    char pattern[] = "/tmp/orv-model-bench.XXXXXX";
    path = ::mkdtemp(pattern);
    const std::string script = path + "/script.plist";
    std::ofstream(script) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">"
                             "<dict><key>products</key><dict><key>"
                          << kAllInOne
                          << "</key><dict><key>device-info</key><dict><key>model</key>"
                             "<string>mf1001</string></dict><key>entries</key><dict>"
                             "<key>deviceProfile</key><dict><key>text</key><string>"
                          << StoredProfile()
                          << "</string></dict></dict></dict></dict></dict></plist>";
    ::setenv("ORV_ROOT", ORV_SIM_ROOT, 1);
    ::setenv("ORV_PREFS_ROOT", (path + "/prefs").c_str(), 1);
    ::setenv("TMPDIR", path.c_str(), 1);
    ::setenv("ORV_SCANNER_SIM_SCRIPT", script.c_str(), 1);
    // The journal writes a line per call.
    ::unsetenv("ORV_SCANNER_SIM_RECORD");
  }
  ~Setting() { std::filesystem::remove_all(path); }
  std::string path;
};

void aio_open_64KB(benchmark::State& state) {
  static Setting setting;
  std::uint8_t id[16] = {std::uint8_t(kAllInOne), std::uint8_t(kAllInOne >> 8)};
  for (auto _ : state) {
    KembraPtr driver;
    TScanMacKembra().OpenMacKembra(kAllInOne, &driver);
    if (driver->initDriver(id, L"Scanvela", 6, L"Scanvela") != 0)
      state.SkipWithError("the all-in-one did not open");
    _DEFAULTS defaults{};
    driver->getDefaults(&defaults);
    if (defaults.defaultPhotoResolution != 175) state.SkipWithError("no stored profile");
    driver->closeDriver();
  }
  // The line bench.sh prints under the figure.
  state.SetLabel("goal ratio 1.25 or less (a profile of " + std::to_string(StoredProfile().size()) +
                 " bytes)");
}
BENCHMARK(aio_open_64KB);

void aio_open_64KB_reference(benchmark::State& state) {
  static Setting setting;
  const std::string& text = StoredProfile();
  const unsigned char model[] = "mf1001t";
  for (auto _ : state) {
    const CScanAttrib attributes(model, "", reinterpret_cast<const unsigned char*>(text.c_str()),
                                 static_cast<unsigned long>(text.size() + 1), std::string());
    _DEFAULTS defaults{};
    attributes.GetDefaults(&defaults);
    benchmark::DoNotOptimize(defaults);
  }
}
BENCHMARK(aio_open_64KB_reference);

}  // namespace
