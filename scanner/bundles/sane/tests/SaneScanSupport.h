// What the tests of the SANE bundles share: the bundles' paths, PNM files,
// and the documented gamma decode written out on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "scanner/pipeline/Ttonemap.h"
#include "tests/support/TempFolder.h"

namespace orv_sane_test {

inline std::string DriverBundlePath() { return std::string(ORV_SANE_LIB) + "/OrvSane.bundle"; }
inline std::string AccessBundlePath() { return std::string(ORV_SANE_LIB) + "/orvAccess.bundle"; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command line (the tests' own words only) with its output to
// `output` in `folder`; its exit status.
inline int Run(const orv_test::TempFolder& folder, const std::string& command,
               const std::string& output) {
  const std::string line =
      command + " > '" + folder.PathOf(output) + "' 2> '" + folder.PathOf(output + ".log") + "'";
  return std::system(line.c_str());
}

// scanimage -d test:0 with `options` (its configuration from the
// environment); the PNM it wrote.
inline std::string RunScanimage(const orv_test::TempFolder& folder, const std::string& options) {
  // scanimage cancels the backend's reader as the bundles would: with the
  // same guard (SaneHost.cpp) preloaded, lest it hang now and then.
  if (Run(folder,
          "LD_PRELOAD='" ORV_SANE_HOST_PRELOAD "' scanimage -d test:0 --format=pnm " + options,
          "scanimage.pnm") != 0)
    throw std::runtime_error("scanimage failed: " + ReadFile(folder.PathOf("scanimage.pnm.log")));
  return ReadFile(folder.PathOf("scanimage.pnm"));
}

// A PNM file: its header and its payload as it is (scanimage writes the
// bytes SANE sent, even where its lines hold more than the width says).
struct Pnm {
  std::string magic;
  std::uint32_t width = 0, height = 0, maxval = 0;
  std::string payload;
};

inline Pnm ParsePnm(const std::string& bytes) {
  Pnm pnm;
  std::size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    std::string t;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at])))
      t += bytes[at++];
    return t;
  };
  pnm.magic = token();
  pnm.width = static_cast<std::uint32_t>(std::stoul(token()));
  pnm.height = static_cast<std::uint32_t>(std::stoul(token()));
  if (pnm.magic != "P4") pnm.maxval = static_cast<std::uint32_t>(std::stoul(token()));
  pnm.payload = bytes.substr(at + 1);
  return pnm;
}

// The device layer's base table: its curve E (gamma 2.2, toe of slope 4)
// every 16 entries.
inline const std::vector<std::uint16_t>& BaseTable() {
  static const std::vector<std::uint16_t> table = [] {
    Ttonemap curve(65536, kGammaFormulaPlain);
    curve.gamma(2.2, 4.0);
    std::vector<std::uint16_t> t(4096);
    for (int k = 0; k < 4096; ++k) t[static_cast<std::size_t>(k)] = curve[16 * k];
    return t;
  }();
  return table;
}

// A table's value at linear value L (16 bits), interpolated.
inline int TableAt(const std::vector<std::uint16_t>& t, int L) {
  const int i = L / 16, f = L % 16;
  const int here = t[static_cast<std::size_t>(i)];
  const int next =
      i < 4095 ? t[static_cast<std::size_t>(i) + 1] : std::clamp(2 * here - int{t[4094]}, 0, 65535);
  return static_cast<int>(std::floor(here + (next - here) * f / 16.0 + 0.5));
}

// linear(S): the least L whose base value is nearest S (a binary search
// over the rising base curve).
inline int Linear(int s) {
  static const std::vector<int> curve = [] {
    std::vector<int> c(65536);
    for (int L = 0; L < 65536; ++L) c[static_cast<std::size_t>(L)] = TableAt(BaseTable(), L);
    return c;
  }();
  auto above = std::lower_bound(curve.begin(), curve.end(), s);
  auto best = above == curve.end() ? above - 1 : above;
  if (above != curve.begin() && (above == curve.end() || s - *(above - 1) <= *above - s))
    best = above - 1;
  best = std::lower_bound(curve.begin(), curve.end(), *best);  // the first of its run
  return static_cast<int>(best - curve.begin());
}

inline int Map8(const std::vector<std::uint16_t>& t, int s) {
  return t[static_cast<std::size_t>(std::min(4095, (Linear(257 * s) + 8) / 16))] >> 8;
}
inline int Map16(const std::vector<std::uint16_t>& t, int s) { return TableAt(t, Linear(s)); }

// Three tables written as orv-bundlescan --gamma reads them.
inline std::string TablesFile(const std::vector<std::uint16_t> (&tables)[3]) {
  std::string bytes;
  for (const auto& t : tables) {
    for (std::uint16_t v : t) {
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>(v >> 8);
    }
  }
  return bytes;
}

}  // namespace orv_sane_test
