// The simulated all-in-one finder (devicefinder): the device the script's
// "all-in-one" names (README.md).

#include <cstdio>
#include <cstring>

#include "scanner/abi/ScannerDriverABI.h"
#include "tests/scanner-sim/SimJournal.h"
#include "tests/scanner-sim/SimScript.h"

extern "C" std::uint8_t GetAiOZorlaDevice(DeviceID* device) {
  // It scans nothing: the script's picture files are not decoded.
  orv_scanner_sim::LoadResult loaded = orv_scanner_sim::LoadScriptFromEnvironment(false);
  std::uint8_t found = 0;
  std::string fields;
  if (!loaded.script) {
    std::fprintf(stderr, "orv-scanner-sim: %s\n", loaded.error.c_str());
  } else if (device != nullptr && loaded.script->allInOne) {
    const auto& [uri, model] = *loaded.script->allInOne;
    std::memset(device, 0, sizeof *device);
    std::memcpy(device->deviceURI, uri.data(), uri.size());
    std::memcpy(device->modelName, model.data(), model.size());
    fields = orv_scanner_sim::Field("uri", uri) + orv_scanner_sim::Field("model", model);
    found = 1;
  }
  orv_scanner_sim::Journal().Write("GetAiOZorlaDevice -> " + std::to_string(found) + fields);
  return found;
}
