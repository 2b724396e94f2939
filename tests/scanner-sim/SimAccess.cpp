// The simulated scanner's scanner-access bundle (orvAccess): which product
// ids are on the bus, from the script's "connected" list (README.md).

#include <cstdio>

#include "scanner/abi/ScannerDriverABI.h"
#include "tests/scanner-sim/SimJournal.h"
#include "tests/scanner-sim/SimScript.h"

extern "C" std::int32_t orvUSBFindScanner(std::uint16_t productId) {
  // It scans nothing: the script's picture files are not decoded.
  orv_scanner_sim::LoadResult loaded = orv_scanner_sim::LoadScriptFromEnvironment(false);
  std::int32_t found = 0;
  if (!loaded.script) {
    std::fprintf(stderr, "orv-scanner-sim: %s\n", loaded.error.c_str());
  } else {
    for (std::uint16_t id : loaded.script->connected) {
      if (id == productId) found = 1;
    }
  }
  orv_scanner_sim::Journal().Write("orvUSBFindScanner" + orv_scanner_sim::Field("pid", productId) +
                                   " -> " + std::to_string(found));
  return found;
}
