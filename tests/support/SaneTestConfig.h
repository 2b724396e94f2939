// A private SANE configuration for one test: a folder holding dll.conf
// (the test backend alone, or nothing) and the test backend's test.conf,
// named by SANE_CONFIG_DIR, with SANE_DEFAULT_DEVICE=test:0 (unset without
// the test backend). Each fault of
// the test backend is a row of test.conf. The machine's /etc/sane.d is
// never read.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv_sane_test {

// The test backend's options as Debian ships test.conf (its file names
// every key; a key left out would be 0).
inline std::vector<std::pair<std::string, std::string>> DefaultTestConf() {
  return {{"number_of_devices", "2"},
          {"mode", "Gray"},
          {"depth", "8"},
          {"hand-scanner", "false"},
          {"three-pass", "false"},
          {"three-pass-order", "RGB"},
          {"resolution_min", "1.0"},
          {"resolution_max", "1200.0"},
          {"resolution_quant", "1.0"},
          {"resolution", "50.0"},
          {"test-picture", "\"Solid black\""},
          {"invert-endianess", "false"},
          {"read-limit", "false"},
          {"read-limit-size", "1"},
          {"read-delay", "false"},
          {"read-delay-duration", "1000"},
          {"read-status-code", "\"Default\""},
          {"fuzzy-parameters", "false"},
          {"ppl-loss", "0"},
          {"non-blocking", "false"},
          {"select-fd", "false"},
          {"enable-test-options", "false"},
          {"geometry_min", "0.0"},
          {"geometry_max", "200.0"},
          {"geometry_quant", "1.0"},
          {"tl_x", "0.0"},
          {"tl_y", "0.0"},
          {"br_x", "80.0"},
          {"br_y", "100.0"}};
}

class SaneConfig {
 public:
  // `rows` replace the defaults of their keys; dll.conf lists the test
  // backend, or nothing.
  explicit SaneConfig(const std::map<std::string, std::string>& rows = {},
                      bool testBackend = true) {
    std::string conf;
    for (const auto& [key, value] : DefaultTestConf()) {
      auto row = rows.find(key);
      conf += key + " " + (row != rows.end() ? row->second : value) + "\n";
    }
    fFolder.Write("test.conf", conf);
    fFolder.Write("dll.conf", testBackend ? "test\n" : "");
    fEnv.Set("SANE_CONFIG_DIR", fFolder.Path());
    // SANE loads a backend a device name names even when dll.conf does not
    // list it: without the test backend, no device is named either.
    if (testBackend) {
      fEnv.Set("SANE_DEFAULT_DEVICE", "test:0");
    } else {
      fEnv.Unset("SANE_DEFAULT_DEVICE");
    }
  }

  const std::string& Path() const { return fFolder.Path(); }
  std::string PathOf(const std::string& name) const { return fFolder.PathOf(name); }
  const orv_test::TempFolder& Folder() const { return fFolder; }

 private:
  orv_test::TempFolder fFolder{"orv-sane"};
  orv_test::EnvironmentScope fEnv;
};

}  // namespace orv_sane_test
