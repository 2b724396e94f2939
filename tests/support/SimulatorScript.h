#pragma once
// The simulated scanner's script of the application tests: product 0x0401
// connected, its device with the convolution and dither entries its model
// class sends before each scan, the image of coordinate codes; the device
// applies the tone tables it is sent, as the scanner does.

#include <string>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv_test {

inline constexpr const char* kSimulatedScannerScript =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>connected</key><array><integer>1025</integer></array>"
    "<key>products</key><dict><key>1025</key><dict><key>entries</key><dict>"
    "<key>convolution</key><dict/><key>dither</key><dict/></dict>"
    "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>"
    "</dict></dict></dict></plist>\n";

// A window test's private folders below `folder` (preferences "config",
// temporary files "tmp", home the folder itself) on the simulated scanner
// of the installation `root` with the script above.
inline void UseSimulatedScanner(TempFolder& folder, EnvironmentScope& env,
                                const std::string& root) {
  folder.MakeFolder("config");
  folder.MakeFolder("tmp");
  folder.Write("script.plist", kSimulatedScannerScript);
  env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
      .Set("HOME", folder.Path())
      .Set("TMPDIR", folder.PathOf("tmp"))
      .Set("ORV_ROOT", root)
      .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"))
      .Unset("ORV_PREFS_ROOT");
}

}  // namespace orv_test
