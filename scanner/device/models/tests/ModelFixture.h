#pragma once
// The model classes' test fixture: a driver object made by the dispatch and
// opened on the simulated scanner through the scanner-access holder, with
// the product's script written from its parts, the journal and the driver
// log in a private folder.

#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "scanner/device/tests/LogFixture.h"
#include "tests/scanner-sim/SimBundle.h"

#include <cstdint>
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

class ModelFixture : public orv_scandevice_test::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    fEnv.Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"))
        .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"));
  }
  void TearDown() override {
    fDriver.reset();
    LogFixture::TearDown();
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

  // The driver object's own operations.
  CKembra& Kembra() { return *static_cast<CKembra*>(fDriver.get()); }

  KembraPtr fDriver;
};

}  // namespace orv_models_test
