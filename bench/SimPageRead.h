// For the benchmarks that read a page of the simulated scanner through the
// read-ahead thread: one started scan read whole by ScanThreadMac::Scan, or
// an A4 page started on a driver object and read whole by its scan2.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scanner/device/IKembra.h"
#include "scanner/device/ScanThreadMac.h"
#include "tests/scanner-sim/SimBundle.h"

namespace orv_bench {

// Points the process at the simulator's installation `root`, with
// preferences in a new folder named from `folderTemplate` (mkdtemp's form)
// and, when `script` is not empty, that script text in the same folder as
// the simulator's script (else none); false when a file cannot be made.
inline bool UseSimulator(const char* root, std::string folderTemplate, const std::string& script) {
  if (mkdtemp(folderTemplate.data()) == nullptr) return false;
  const std::string folder = folderTemplate.c_str();
  setenv("ORV_ROOT", root, 1);
  setenv("ORV_PREFS_ROOT", folder.c_str(), 1);
  unsetenv("ORV_SCANNER_SIM_RECORD");
  if (script.empty()) {
    unsetenv("ORV_SCANNER_SIM_SCRIPT");
    return true;
  }
  const std::string path = folder + "/script.plist";
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fputs(script.c_str(), out);
  std::fclose(out);
  setenv("ORV_SCANNER_SIM_SCRIPT", path.c_str(), 1);
  return true;
}

// Reads the scan `info` describes into `destination` (sized to it) through
// a new ScanThreadMac, waiting `waitMs` at a time: the seconds the reading
// took, or a negative value when it failed.
inline double ReadWithScanThread(const orv_scanner_sim::OpenScanner& scanner,
                                 const OrvScanInfo& info, std::vector<std::uint8_t>& destination,
                                 std::uint32_t waitMs = 250) {
  const std::size_t total = std::size_t{info.bytesPerLine} * info.lines;
  destination.resize(total);
  ScanThreadMac thread;
  const auto start = std::chrono::steady_clock::now();
  std::size_t got = 0;
  std::int16_t phase = 2, status = 0;
  bool failed = false;
  while (got < total) {
    std::uint32_t delivered = 0;
    bool timedOut = false;
    const auto wanted = static_cast<std::uint32_t>(total - got);
    if (!thread.Scan(phase, destination.data() + got, wanted, delivered, status, info.bytesPerLine,
                     info.lines, scanner.scanner(), scanner.session(), waitMs, timedOut) ||
        (status != 0 && status != TERR_SCANNER_END_OF_PAGE && !timedOut)) {
      failed = true;
      break;
    }
    phase = 0;
    got += delivered;
  }
  thread.Stop(true);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed ? -1 : seconds;
}

// Starts an A4 300 dpi RGB page (2550 x 3508 pixels) on an opened driver
// object, the page rendered into the simulator's memory: its bytes per
// line and lines, or false when the scan cannot start.
inline bool StartA4Scan(IKembra& driver, std::uint32_t* bytesPerLine, std::uint32_t* lines) {
  _SCAN_PROPS_4 props{};
  _GEOM_CONTROL g{};
  std::uint8_t scaled = 0, filter = 0;
  _IMAGE_TYPE type{kColorChannelRGB, 8, 0};
  if (driver.firstScanInit4(&props) < 0 || driver.getGeomControl(&g) < 0) return false;
  g.extentX = 2550;
  g.extentY = 3508;
  g.width = 2550;
  g.height = 3508;
  return driver.initGeom(&g, 0, &scaled, &filter) >= 0 && driver.initImtyp(&type) >= 0 &&
         driver.secondScanInit(bytesPerLine, lines) >= 0 && driver.finalScanInit() >= 0;
}

// Reads the started scan whole into `destination` (sized to it) through the
// driver's scan2, waiting `waitMs` at a time: the seconds the reading took,
// or a negative value when it failed.
inline double ReadWithScan2(IKembra& driver, std::vector<std::uint8_t>& destination,
                            std::uint32_t bytesPerLine, std::uint32_t lines,
                            std::uint32_t waitMs = 250) {
  const std::size_t total = std::size_t{bytesPerLine} * lines;
  destination.resize(total);
  const auto start = std::chrono::steady_clock::now();
  std::size_t got = 0;
  std::int32_t phase = 2;
  while (got < total) {
    auto read = std::uint32_t(total - got);
    const IKembra::Result r =
        driver.scan2(phase, destination.data() + got, read, &read, bytesPerLine, waitMs);
    phase = 0;
    if (r < 0 || (r == 0 && read == 0)) return -1;
    got += read;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orv_bench
