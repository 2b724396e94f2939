#pragma once
// For the end-to-end tests: a final the engine's stand-in asks the image
// model for, saved as a raw scan file for the caller, and that file read
// back.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/services/UtilsQRN.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/EngineDouble.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orv_stages_test {

// A raw scan file: its header's size and sample layout, its lines at the
// stride the file's size gives.
struct RawScan {
  std::uint32_t width = 0, height = 0, channels = 0, bits = 0;
  std::size_t stride = 0;
  std::vector<std::uint8_t> lines;

  // Sample `i` of line `y` (16-bit samples little-endian).
  int Sample(std::uint32_t y, std::uint32_t i) const {
    const std::uint8_t* p = &lines[y * stride + i * (bits / 8)];
    return bits == 16 ? p[0] | p[1] << 8 : p[0];
  }
};

inline RawScan ReadRawScan(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  RawScan r;
  if (b.size() < 20) return r;
  auto le32 = [&](std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
  };
  r.channels = b[4];
  r.bits = b[6];
  r.width = le32(12);
  r.height = le32(16);
  if (r.height != 0) r.stride = (b.size() - 20) / r.height;
  r.lines.assign(b.begin() + 20, b.end());
  return r;
}

// A final of `area` (1/300 inch) at `resolution`, saved raw for the caller
// (its path into `rawPath`); the engine error.
inline std::int32_t SaveRawFinal(orv_test::EngineDouble& engine, const orv_test::TempFolder& folder,
                                 const TrectBase& area, std::int32_t resolution,
                                 std::string* rawPath) {
  engine.CoPutValue(kIMfinalResolution, resolution);
  engine.CoPutValue(kIMbedWidth, DoubleToFix(area.Width() / 300.0));
  engine.CoPutValue(kIMbedHeight, DoubleToFix(area.Height() / 300.0));
  engine.CoPutValue(kIMscanRect, area);
  const orv::cf::CFHolder<CFURLRef> raw(UtilsQRN::GetRawFileURL());
  UInt8 buffer[4096] = {};
  CFURLGetFileSystemRepresentation(raw.get(), true, buffer, sizeof buffer);
  *rawPath = reinterpret_cast<const char*>(buffer);
  const std::string target = folder.PathOf("scan.out");
  const orv::cf::CFHolder<CFURLRef> held(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(target.c_str()), CFIndex(target.size()), false));
  CFURLRef url = held.get();  // the board is given its address
  engine.SaveToFile(20, CollabAddress(&url));
  return CollabInt(engine.CoGetValue(kIMerrorCode));
}

}  // namespace orv_stages_test
