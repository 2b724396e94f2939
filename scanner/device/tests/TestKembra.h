#pragma once
// The driver object's tests: a model class of their own (its profile
// "sv" + the device's model, its state open to the test) and a fixture that
// opens it on the simulated scanner through the scanner-access holder, with
// the simulator's script, its journal and the driver log in a private
// folder and the test clock.

#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/profile/ScanAttrib.h"
#include "scanner/device/tests/LogFixture.h"
#include "tests/scanner-sim/SimBundle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orv_scandevice_test {

class CKembraTestModel : public CKembra {
 public:
  Result loadScanAttrib() override {
    ++fLoads;
    const std::string name =
        "sv" + std::string(fDeviceInfo.model, strnlen(fDeviceInfo.model, sizeof fDeviceInfo.model));
    fScanAttrib = std::make_unique<CScanAttrib>(
        reinterpret_cast<const unsigned char*>(name.c_str()), "", L"", nullptr, 0);
    return 0;
  }

  using CKembra::CurrentResolutionKind;
  using CKembra::f6Color;
  using CKembra::fAdapter;
  using CKembra::fAdapterInfo;
  using CKembra::fBornOnDate;
  using CKembra::fColorMatrix;
  using CKembra::fCompressionType;
  using CKembra::fCurrentLamp;
  using CKembra::fDeviceInfo;
  using CKembra::fDeviceProfile;
  using CKembra::fDriverOpen;
  using CKembra::fDuplex;
  using CKembra::fError;
  using CKembra::fEventNotify;
  using CKembra::fEventsInfo;
  using CKembra::fFeeder;
  using CKembra::fFeederDetail;
  using CKembra::fGeom;
  using CKembra::fGeomSet;
  using CKembra::fHWDS;
  using CKembra::fModelValue;
  using CKembra::fNetworkReserved;
  using CKembra::fResCCD;
  using CKembra::fResCCDInterface;
  using CKembra::fResolution;
  using CKembra::fResolutionInterface;
  using CKembra::fScanAttrib;
  using CKembra::fScanCount;
  using CKembra::fScanParams;
  using CKembra::fScanProps;
  using CKembra::fScanPropsValid;
  using CKembra::fTemplateCount;
  using CKembra::fTemplateInfo;
  using CKembra::fTemplates;
  int fLoads = 0;
};

// The simulator's product id the tests open.
inline constexpr std::uint16_t kDriverProduct = 0x0401;

inline std::string Int(long long value) {
  return "<integer>" + std::to_string(value) + "</integer>";
}
// A fault: the nth call of the operation fails with the TERR.
inline std::string FaultItem(const std::string& operation, int call, int terr) {
  return "<dict><key>operation</key><string>" + operation + "</string><key>call</key>" + Int(call) +
         "<key>terr</key>" + Int(terr) + "</dict>";
}

class DriverFixture : public LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    fEnv.Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"))
        .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"));
    Product("");
  }
  void TearDown() override {
    fDriver.reset();
    LogFixture::TearDown();
  }
  // The product's script (the inside of its dictionary) and more top-level
  // keys.
  void Product(const std::string& product, const std::string& top = "") {
    fFolder.Write("script.plist", orv_scanner_sim::ScriptText(product, kDriverProduct, top));
  }
  CKembraTestModel& Driver() {
    if (!fDriver) fDriver = std::make_unique<CKembraTestModel>();
    return *fDriver;
  }
  IKembra::Result Open(std::uint16_t kind = 6, std::uint16_t product = kDriverProduct) {
    std::uint8_t id[16] = {};
    id[0] = std::uint8_t(product);
    id[1] = std::uint8_t(product >> 8);
    return Driver().initDriver(id, L"Scanvela", kind, L"Scanvela");
  }
  std::vector<std::string> Journal() const {
    return orv_scanner_sim::JournalLines(fFolder.PathOf("journal"));
  }
  // The journal's lines of the driver's own session (the second one).
  std::vector<std::string> DriverCalls() const {
    std::vector<std::string> lines;
    for (const std::string& line : Journal())
      if (line.find(" s=2 ") != std::string::npos) lines.push_back(line);
    return lines;
  }
  // The lock count the driver's session was left with ("final s=2 lock=N").
  int FinalDepth() const {
    for (const std::string& line : Journal())
      if (line.rfind("final s=2 lock=", 0) == 0) return std::stoi(line.substr(15));
    const auto calls = DriverCalls();
    if (calls.empty()) return -1;
    const std::string& last = calls.back();
    const auto at = last.find(" lock=");
    return std::stoi(last.substr(at + 6));
  }
  bool Called(const std::string& operation) const {
    const auto calls = DriverCalls();
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& line) {
      return line.rfind(operation + " ", 0) == 0;
    });
  }

  std::unique_ptr<CKembraTestModel> fDriver;
};

}  // namespace orv_scandevice_test
