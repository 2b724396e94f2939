// Scanwise: the scan application. `--script FILE` runs a developer's script
// of steps against the running window (docs/scanwise-script.md); `--twain`
// marks a start for a TWAIN client (the launch table's, which the data
// source tells from the user's own window) and changes nothing else; the
// other arguments are documents (the photo software's folders). A second Scanwise
// of the user (the same private folder) hands its documents to the first
// and ends.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/appleevents/HandOver.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanwiseScript.h"

int main(int argc, const char** argv) {
  std::vector<std::string> documents;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--script") == 0) {
      ++i;
    } else if (argv[i][0] != '-') {
      documents.push_back(std::filesystem::absolute(argv[i]).string());
    }
  }
  if (!documents.empty()) {
    // The first instance answers once it has taken them; without one this
    // is the first.
    constexpr long kHandOverTicks = 600;
    const OSErr handed = orv::ae::HandOverDocuments(kScanwiseSignature, documents, kHandOverTicks);
    if (handed == noErr) return 0;
    Controller::SetLaunchDocuments(documents);
  }
  RegisterScanwiseClasses();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--script") == 0) {
      if (!StartScanwiseScript(argv[i + 1])) return 1;
    }
  }
  const int status = NSApplicationMain(argc, argv);
  return status != 0 ? status : ScanwiseScriptStatus();
}
