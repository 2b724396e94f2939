// What the tests of the SANE bundles share: the bundles' paths, PNM files,
// and (tests/support/scan/SaneDecode.h) the documented gamma decode written
// out on its own.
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

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/SaneDecode.h"

namespace orv_sane_test {

inline std::string DriverBundlePath() { return std::string(ORV_SANE_LIB) + "/OrvSane.bundle"; }
inline std::string AccessBundlePath() { return std::string(ORV_SANE_LIB) + "/orvAccess.bundle"; }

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
    throw std::runtime_error("scanimage failed: " +
                             orv_test::ReadFile(folder.PathOf("scanimage.pnm.log")));
  return orv_test::ReadFile(folder.PathOf("scanimage.pnm"));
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

// The top left `bytes` of each of the first `lines` lines of a PNM's
// payload (whose lines are as long as the payload says).
inline std::string Corner(const Pnm& pnm, std::size_t bytes, std::size_t lines) {
  if (pnm.height == 0) return "";
  const std::size_t line = pnm.payload.size() / pnm.height;
  std::string out;
  for (std::size_t l = 0; l < lines && l < pnm.height; ++l)
    out += pnm.payload.substr(l * line, std::min(bytes, line));
  return out;
}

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
