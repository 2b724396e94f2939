// For the tests and benchmarks that drive the simulated scanner: its driver
// bundle loaded through the Core Foundation layer, a script written for it
// and a scan set up on one session.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "scanner/abi/ScannerDriverABI.h"

namespace orv_scanner_sim {

// A bundle of the simulator by path, loaded for the life of the object.
class LoadedBundle {
 public:
  explicit LoadedBundle(const std::string& path) {
    const orv::cf::CFHolder<CFStringRef> text(
        CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
    const orv::cf::CFHolder<CFURLRef> url(
        CFURLCreateWithFileSystemPath(nullptr, text.get(), kCFURLPOSIXPathStyle, true));
    fBundle.reset(CFBundleCreate(nullptr, url.get()));
    if (!fBundle || !CFBundleLoadExecutable(fBundle.get()))
      throw std::runtime_error("cannot load the bundle " + path);
  }
  LoadedBundle(const LoadedBundle&) = delete;
  LoadedBundle& operator=(const LoadedBundle&) = delete;

  template <typename Function>
  Function Get(const char* name) const {
    const orv::cf::CFHolder<CFStringRef> text(
        CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    return reinterpret_cast<Function>(CFBundleGetFunctionPointerForName(fBundle.get(), text.get()));
  }

 private:
  orv::cf::CFHolder<CFBundleRef> fBundle;
};

// The driver bundle's exports.
struct DriverBundle {
  explicit DriverBundle(const std::string& path)
      : bundle(path),
        setProductID(bundle.Get<SetProductIDProc>("SetProductID")),
        openMacZorla(bundle.Get<OpenMacZorlaProc>("OpenMacZorla")),
        closeMacZorla(bundle.Get<CloseMacZorlaProc>("CloseMacZorla")) {
    if (setProductID == nullptr || openMacZorla == nullptr || closeMacZorla == nullptr)
      throw std::runtime_error("the bundle " + path + " lacks the driver exports");
  }
  LoadedBundle bundle;
  SetProductIDProc setProductID;
  OpenMacZorlaProc openMacZorla;
  CloseMacZorlaProc closeMacZorla;
};

#ifdef ORV_SIM_SUPPORT
// The simulator's driver bundle where the build assembles it, loaded once
// (for the tests, which are given ORV_SIM_SUPPORT).
inline DriverBundle& SimDriver() {
  static DriverBundle driver(std::string(ORV_SIM_SUPPORT) + "/Scanwise/LIB/OrvScanSim.bundle");
  return driver;
}
#endif

// A script whose products dictionary holds `product` (the inside of a
// <dict>, XML) for `productId`, with `top` (more top-level keys) beside it.
inline std::string ScriptText(const std::string& product, std::uint16_t productId,
                              const std::string& top = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + top +
         "<key>products</key><dict><key>" + std::to_string(productId) + "</key><dict>" + product +
         "</dict></dict></dict></plist>\n";
}

// Wide text for the ABI.
inline std::vector<std::uint32_t> Wide(const std::string& text) {
  std::vector<std::uint32_t> wide(text.begin(), text.end());
  wide.push_back(0);
  return wide;
}

// The lines of a journal file.
inline std::vector<std::string> JournalLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A table opened on the driver bundle and one session of it, locked.
class OpenScanner {
 public:
  OpenScanner(const DriverBundle& driver, std::uint16_t productId) : fDriver(driver) {
    fDriver.setProductID(productId);
    fTable.version = ORV_SCANNER_ABI_VERSION;
    fTable.entryCount = ORV_INTERFACE_ENTRY_COUNT;
    if (fDriver.openMacZorla(&fTable) != 0 || fTable.scanner == nullptr)
      throw std::runtime_error("OpenMacZorla failed");
    std::vector<std::uint32_t> name = Wide("Scanvela");
    std::uint32_t error = 0;
    if (fTable.scanner->open(name.data(), 0, &fSession, &error) < 0 ||
        fTable.scanner->lock(fSession, 0, 30000, &error) < 0)
      throw std::runtime_error("the session cannot be opened and locked");
  }
  ~OpenScanner() { fDriver.closeMacZorla(); }
  OpenScanner(const OpenScanner&) = delete;
  OpenScanner& operator=(const OpenScanner&) = delete;

  // setParameters, lampOn, calibrate and startScan; the scan information.
  OrvScanInfo StartScan(const SCANNER_PARAMETERS& parameters) {
    OrvScanInfo info{};
    std::uint32_t error = 0;
    if (fTable.scanner->setParameters(fSession, &parameters, &info, &error) < 0 ||
        fTable.scanner->lampOn(fSession, &error) < 0 ||
        fTable.scanner->calibrate(fSession, &error) < 0 ||
        fTable.scanner->startScan(fSession, &parameters, &error) < 0)
      throw std::runtime_error("the scan cannot start: TERR " + std::to_string(error));
    return info;
  }

  const OrvInterfaceTable& table() const { return fTable; }
  const IScanner* scanner() const { return fTable.scanner; }
  std::uint32_t session() const { return fSession; }

 private:
  const DriverBundle& fDriver;
  OrvInterfaceTable fTable{};
  std::uint32_t fSession = 0;
};

// A colour scan of the area (1/300 inch) at the resolution and depth.
inline SCANNER_PARAMETERS ColorScan(std::uint32_t width, std::uint32_t length,
                                    std::uint16_t resolution, std::uint8_t bits = 8) {
  SCANNER_PARAMETERS p{};
  p.PixelWidth = width;
  p.PixelLength = length;
  p.ScanMode = T_COLOR;
  p.BitsPerChannel = bits;
  p.XResolution = resolution;
  p.YResolution = resolution;
  return p;
}

}  // namespace orv_scanner_sim
