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
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv_scandevice_test {

class CKembraTestModel : public CKembra {
 public:
  Result loadScanAttrib() override {
    ++fLoads;
    const std::string name = "sv" + ModelString();
    if (!fMakeAttributes) return LoadProfileAttributes(name);
    fScanAttrib = fMakeAttributes(name);
    return 0;
  }

  using CKembra::CurrentResolutionKind;
  using CKembra::f6Color;
  using CKembra::fAdapter;
  using CKembra::fAdapterInfo;
  using CKembra::fADFPageLength;
  using CKembra::fADFPrepared;
  using CKembra::fADFStackActive;
  using CKembra::fBitsPerChannel;
  using CKembra::fBornOnDate;
  using CKembra::fCalibrated;
  using CKembra::fCanCancel;
  using CKembra::fColorChannel;
  using CKembra::fColorMatrix;
  using CKembra::fCompression;
  using CKembra::fCompressionInfo;
  using CKembra::fCompressionType;
  using CKembra::fConnectionKind;
  using CKembra::fCurrentLamp;
  using CKembra::fDeviceInfo;
  using CKembra::fDeviceProfile;
  using CKembra::fDitherThreshold;
  using CKembra::fDriverOpen;
  using CKembra::fDuplex;
  using CKembra::fDuplexEnabled;
  using CKembra::fDuplexInfo;
  using CKembra::fError;
  using CKembra::fEventNotify;
  using CKembra::fEventsInfo;
  using CKembra::fFeeder;
  using CKembra::fFeederDetail;
  using CKembra::fFeederInfo;
  using CKembra::fFrontPanel;
  using CKembra::fGeom;
  using CKembra::fGeomSet;
  using CKembra::fHWDS;
  using CKembra::fHWMatrix;
  using CKembra::fJpegLevel;
  using CKembra::fLampOnTime;
  using CKembra::fLampTimeout;
  using CKembra::fMemoryInfo;
  using CKembra::fModelValue;
  using CKembra::fNetwork;
  using CKembra::fNetworkReserved;
  using CKembra::fProperties;
  using CKembra::fResCCD;
  using CKembra::fResCCDInterface;
  using CKembra::fResolution;
  using CKembra::fResolutionInterface;
  using CKembra::fScanAttrib;
  using CKembra::fScanCount;
  using CKembra::fScanInfo;
  using CKembra::fScanner;
  using CKembra::fScannerLocked;
  using CKembra::fScanParams;
  using CKembra::fScanProps;
  using CKembra::fScanPropsValid;
  using CKembra::fScanStarted;
  using CKembra::fScanThread;
  using CKembra::fSession;
  using CKembra::fTemplateCount;
  using CKembra::fTemplateInfo;
  using CKembra::fTemplates;
  int fLoads = 0;
  // Makes the attributes of the profile name instead (a test's own).
  std::function<std::unique_ptr<CScanAttrib>(const std::string&)> fMakeAttributes;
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

// Script pieces: a dictionary, a key with its value, the optional entries,
// an entry's record, faults.
inline std::string Dict(const std::string& inside) { return "<dict>" + inside + "</dict>"; }
inline std::string Key(const std::string& key, const std::string& value) {
  return "<key>" + key + "</key>" + value;
}
inline std::string Entries(const std::string& inside) { return Key("entries", Dict(inside)); }
inline std::string Info(const std::string& inside) { return Dict(Key("info", Dict(inside))); }
inline std::string Faults(const std::string& items) {
  return Key("faults", "<array>" + items + "</array>");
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
  // The journal's lines since the last Mark().
  std::vector<std::string> Journal() const {
    auto lines = orv_scanner_sim::JournalLines(fFolder.PathOf("journal"));
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(std::min(fMark, lines.size())));
    return lines;
  }
  void Mark() { fMark = orv_scanner_sim::JournalLines(fFolder.PathOf("journal")).size(); }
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
  // The driver session's calls of an operation.
  std::vector<std::string> Calls(const std::string& operation) const {
    std::vector<std::string> found;
    for (const std::string& line : DriverCalls())
      if (line.rfind(operation + " ", 0) == 0) found.push_back(line);
    return found;
  }
  // The lock depth of the driver's session after its last call.
  int DepthNow() const {
    const auto calls = DriverCalls();
    if (calls.empty()) return -1;
    return std::stoi(calls.back().substr(calls.back().find(" lock=") + 6));
  }
  bool Called(const std::string& operation) const {
    const auto calls = DriverCalls();
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& line) {
      return line.rfind(operation + " ", 0) == 0;
    });
  }

  // The first init and the geometry of an inch square at `dpi` from the top
  // left.
  IKembra::Result Geometry(_SCAN_PROPS_4 p, int dpi = 100) {
    IKembra::Result r = Driver().firstScanInit4(&p);
    _GEOM_CONTROL g{};
    if (r < 0 || (r = Driver().getGeomControl(&g)) < 0) return r;
    g.extentX = g.extentY = 300;
    g.width = g.height = dpi;
    std::uint8_t scaled = 0, filter = 0;
    return Driver().initGeom(&g, 0, &scaled, &filter);
  }
  // Then the image type and the parameters sent; the scan's shape.
  IKembra::Result Prepare(_SCAN_PROPS_4 p, _IMAGE_TYPE type = {kColorChannelRGB, 8, 0},
                          int dpi = 100) {
    IKembra::Result r = Geometry(p, dpi);
    if (r < 0 || (r = Driver().initImtyp(&type)) < 0) return r;
    return Driver().secondScanInit(&fBytesPerLine, &fLines);
  }

  std::unique_ptr<CKembraTestModel> fDriver;
  std::size_t fMark = 0;
  std::uint32_t fBytesPerLine = 0, fLines = 0;
};

}  // namespace orv_scandevice_test
