// Scanwise: the scan application. `--script FILE` runs a developer's script
// of steps against the running window (docs/scanwise-script.md).
#include <cstring>

#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanwiseScript.h"

int main(int argc, const char** argv) {
  RegisterScanwiseClasses();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--script") == 0) {
      if (!StartScanwiseScript(argv[i + 1])) return 1;
    }
  }
  const int status = NSApplicationMain(argc, argv);
  return status != 0 ? status : ScanwiseScriptStatus();
}
