#pragma once
// A model ready for a final of a 0.5 x 0.4 inch area at 100 dpi (50 x 40
// pixels), with a private temporary folder of its own and a save target,
// and the file helpers of the save tests. Given a pattern or a step at the
// source's end, its scanner is a PatternScanner.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/pipeline/model/tests/ModelFixture.h"
#include "scanner/services/UtilsQRN.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/PatternScanner.h"

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv_test {

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.push_back(e->d_name);
      }
    }
    ::closedir(dir);
  }
  return names;
}

struct SaveBoard {
  explicit SaveBoard(ScanPattern pattern = {}, std::function<void()> atEnd = {})
      : tmp(), environment("TMPDIR", tmp.Path()) {
    b = std::make_unique<ModelBoard>();
    if (pattern || atEnd) patterned.emplace(std::move(pattern), std::move(atEnd));
    b->engine.Startup();
    b->engine.CoPutValue(kIMfinalResolution, 100);
    b->engine.CoPutValue(kIMbedWidth, DoubleToFix(0.5));
    b->engine.CoPutValue(kIMbedHeight, DoubleToFix(0.4));
    const Trect area(0, 0, 120, 150);
    b->engine.CoPutValue(kIMscanRect, static_cast<const TrectBase&>(area));
    rawPath = Path(orv::cf::CFHolder<CFURLRef>(UtilsQRN::GetRawFileURL()).get());
    privateFolder = rawPath.substr(0, rawPath.rfind('/'));
  }
  ~SaveBoard() {
    patterned.reset();
    b.reset();
  }
  static std::string Path(CFURLRef url) {
    UInt8 buffer[4096] = {};
    CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
  }
  // Saves as `fileType` into `name` of the temporary folder; the error.
  std::int32_t Save(std::int32_t fileType, const std::string& name = "scan.out") {
    targetPath = tmp.PathOf(name);
    heldTarget.reset(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(targetPath.c_str()), CFIndex(targetPath.size()),
        false));
    target = heldTarget.get();
    b->engine.SaveToFile(fileType, CollabAddress(&target));
    return b->Read(kIMerrorCode);
  }

  orv_test::TempFolder tmp;
  orv_test::EnvironmentScope environment;
  std::unique_ptr<ModelBoard> b;
  std::optional<PatternScannerMaker> patterned;
  orv::cf::CFHolder<CFURLRef> heldTarget;
  CFURLRef target = nullptr;  // the one held: the board is given its address
  std::string targetPath;
  std::string rawPath;
  std::string privateFolder;
};

// A final of a 2 x 3 inch area at 300 dpi (600 x 900 pixels) instead.
inline void TwoByThreeInchesAt300(SaveBoard& s) {
  s.b->engine.CoPutValue(kIMfinalResolution, 300);
  s.b->engine.CoPutValue(kIMbedWidth, DoubleToFix(2.0));
  s.b->engine.CoPutValue(kIMbedHeight, DoubleToFix(3.0));
  const Trect area(0, 0, 900, 600);
  s.b->engine.CoPutValue(kIMscanRect, static_cast<const TrectBase&>(area));
}

}  // namespace orv_test
