#pragma once
// The model classes' test fixture: a driver object made by the dispatch and
// opened on the simulated scanner through the scanner-access holder, with
// the product's script written from its parts, the journal and the driver
// log in a private folder.

#include <gtest/gtest.h>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/log/Log.h"
#include "scanner/device/log/LogSettings.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv_models_test {

inline std::string Key(const std::string& key) { return "<key>" + key + "</key>"; }
inline std::string Int(long long value) {
  return "<integer>" + std::to_string(value) + "</integer>";
}
inline std::string Text(const std::string& value) { return "<string>" + value + "</string>"; }
inline std::string Dict(const std::string& inside) { return "<dict>" + inside + "</dict>"; }

// The parts of a product's script.
struct Device {
  std::string model = "ScanSim";
  std::string deviceInfo;  // more fields of the device information
  std::string entries;     // the entries' keys and dictionaries
  std::string more;        // more keys of the product
};

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fEnv.Set("ORV_PREFS_ROOT", fFolder.Path() + "/prefs").Set("TMPDIR", fFolder.Path());
    ResetLog();
    fEnv.Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"))
        .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"));
  }
  void TearDown() override {
    fDriver.reset();
    ResetLog();
  }
  static void ResetLog() {
    CLogSettings::ResetForTesting();
    CLog::ResetSharedStateForTesting();
  }
  // The driver log's settings as the registry emulation reads them.
  void LogSettings(DWORD enabled, DWORD level, DWORD destination) {
    const std::pair<const char*, DWORD> values[] = {
        {"LogEnabled", enabled}, {"LogLevel", level}, {"LogDestination", destination}};
    const CFStringRef domain = CFSTR("com.orv.scanvela.registry");
    for (const auto& [name, value] : values) {
      const std::int64_t wide = value;
      const orv::cf::CFHolder<CFNumberRef> number(
          CFNumberCreate(nullptr, kCFNumberSInt64Type, &wide));
      const orv::cf::CFHolder<CFStringRef> key(
          CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
      CFPreferencesSetAppValue(key.get(), number.get(), domain);
    }
    CFPreferencesAppSynchronize(domain);
  }
  // The default driver log's text.
  static std::string DefaultLogText() {
    char folder[MAX_PATH] = {};
    GetTempPath(sizeof folder, folder);
    std::ifstream in(std::string(folder) + "zorla.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Makes the id's driver object and opens it on `device`.
  IKembra::Result Open(std::uint16_t productId, const Device& device = {}) {
    Script(productId, device);
    fDriver.reset();
    TScanMacKembra().OpenMacKembra(productId, &fDriver);
    return OpenDriver(productId);
  }
  // The same with an object of the test's making; null when opening fails.
  template <class Model>
  Model* OpenAs(std::uint16_t productId, const Device& device = {}) {
    Script(productId, device);
    Model* model = new Model;
    fDriver.reset(model);
    return OpenDriver(productId) == 0 ? model : nullptr;
  }
  void Script(std::uint16_t productId, const Device& device) {
    fFolder.Write(
        "script.plist",
        orv_scanner_sim::ScriptText(
            Key("device-info") + Dict(Key("model") + Text(device.model) + device.deviceInfo) +
                Key("entries") + Dict(device.entries) + device.more,
            productId));
  }
  IKembra::Result OpenDriver(std::uint16_t productId) {
    if (!fDriver) return -1;
    std::uint8_t id[16] = {};
    id[0] = std::uint8_t(productId);
    id[1] = std::uint8_t(productId >> 8);
    return fDriver->initDriver(id, L"Scanvela", 6, L"Scanvela");
  }
  // The journal's lines of the driver's own session (the second one).
  std::vector<std::string> DriverCalls() const {
    std::vector<std::string> lines;
    for (const std::string& line : orv_scanner_sim::JournalLines(fFolder.PathOf("journal")))
      if (line.find(" s=2 ") != std::string::npos) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Calls(const std::string& operation) const {
    std::vector<std::string> lines;
    for (const std::string& line : DriverCalls())
      if (line.rfind(operation + " ", 0) == 0) lines.push_back(line);
    return lines;
  }

  // A scan made ready as the source stage makes it: the first init, the
  // geometry of an area at `x` by `y` dpi from the top left, the image type
  // and the parameters sent to the device.
  IKembra::Result Prepare(_SCAN_PROPS_4 properties, _IMAGE_TYPE type, std::int32_t x = 100,
                          std::int32_t y = 100) {
    IKembra::Result r = fDriver->firstScanInit4(&properties);
    _GEOM_CONTROL g{};
    if (r < 0 || (r = fDriver->getGeomControl(&g)) < 0) return r;
    g.extentX = g.extentY = 300;
    g.width = x;
    g.height = y;
    std::uint8_t scaled = 0, filter = 0;
    if ((r = fDriver->initGeom(&g, 0, &scaled, &filter)) < 0 || (r = fDriver->initImtyp(&type)) < 0)
      return r;
    std::uint32_t bytesPerLine = 0, lines = 0;
    return fDriver->secondScanInit(&bytesPerLine, &lines);
  }

  // The driver object's own operations.
  CKembra& Kembra() { return *static_cast<CKembra*>(fDriver.get()); }

  orv_test::TempFolder fFolder{"scandevice-models"};
  orv_test::EnvironmentScope fEnv;
  orv_test::FakeClock fClock;
  KembraPtr fDriver;
};

}  // namespace orv_models_test
