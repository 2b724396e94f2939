/*
 * Measures the ink on decoded pages. The two InkPlanes overloads describe a page of either kind as
 * InkPlane views, Measure adds up their ink per tile and, given a WhiteReference, counts dots
 * where the reference is white, and FormatStatistics prints the results. The views point into the
 * page's own buffers, so the page must stay alive and unchanged while they are in use.
 */
#include "tools/pcldecode/PCLStatistics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pcldecode {

std::vector<InkPlane> InkPlanes(const RowPage& page) {
  std::vector<InkPlane> planes;
  InkPlane k;
  k.name = "K";
  k.width = page.width;
  k.height = page.height;
  k.kind = InkPlane::kBits;
  k.data = page.k.data();
  k.rowBytes = page.KRowBytes();
  planes.push_back(k);
  static const char* const kNames[] = {"R", "G", "B"};
  for (std::size_t i = 0; i < 3; ++i) {
    InkPlane c;
    c.name = kNames[i];
    c.width = page.width;
    c.height = page.height;
    c.kind = InkPlane::kChannel;
    // The three colour planes share one interleaved buffer and differ in the offset of their byte.
    c.data = page.rgb.data();
    c.rowBytes = 3 * page.width;
    c.step = 3;
    c.offset = i;
    // Without the mask a decoded white of 0xFE in blue would count as ink of 1/255 and as a dot.
    c.orMask = i == 2 ? 1 : 0;
    planes.push_back(c);
  }
  return planes;
}

std::vector<InkPlane> InkPlanes(const PlanePage& page) {
  std::vector<InkPlane> planes;
  for (std::size_t i = 0; i < page.planes.size(); ++i) {
    InkPlane p;
    p.name = std::to_string(i + 1);
    // Padding bits count as pixels: a row of 20 pixels takes 3 bytes and is measured as 24 wide.
    p.width = 8 * page.planeBytes[i];
    p.height = page.height;
    p.kind = InkPlane::kBits;
    p.data = page.planes[i].data();
    p.rowBytes = page.planeBytes[i];
    planes.push_back(p);
  }
  return planes;
}

// Loads the whole file, reads width, height and maxval from the header and reduces each pixel to
// white or not white. Bytes after the last sample are ignored.
WhiteReference ReadWhiteReference(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  auto fail = [&](const char* why) -> WhiteReference {
    throw std::runtime_error(path + ": " + why);
  };
  // A file that opens but is empty gets past this test and fails the next one.
  if (!file && bytes.empty()) return fail("cannot be read");
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
    return fail("not an 8-bit PNM image (P5 or P6)");
  }
  std::size_t const channels = bytes[1] == '6' ? 3 : 1;
  std::size_t pos = 2;
  std::size_t fields[3] = {};
  for (std::size_t& field : fields) {
    // Blanks and comments, then digits.
    while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else {
        ++pos;
      }
    }
    std::size_t const start = pos;
    // The limit of 9 digits keeps each field below 1000000000, so the accumulation cannot
    // overflow.
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos - start < 9) {
      field = field * 10 + (bytes[pos] - '0');
      ++pos;
    }
    if (pos == start) return fail("a bad PNM header");
  }
  if (pos >= bytes.size() || !std::isspace(bytes[pos])) return fail("a bad PNM header");
  // Exactly one blank separates the header from the samples; skipping more could swallow samples
  // whose value looks like a blank.
  ++pos;
  if (fields[2] != 255) return fail("only 8-bit PNM images (maxval 255) are read");
  WhiteReference reference;
  reference.width = fields[0];
  reference.height = fields[1];
  std::size_t const samples = reference.width * reference.height * channels;
  if (reference.width == 0 || reference.height == 0 || bytes.size() - pos < samples) {
    return fail("fewer pixels than the header says");
  }
  reference.white.resize(reference.width * reference.height);
  for (std::size_t i = 0; i < reference.white.size(); ++i) {
    bool white = true;
    for (std::size_t c = 0; c < channels; ++c)
      white = white && bytes[pos + i * channels + c] == 255;
    reference.white[i] = white;
  }
  return reference;
}

// Makes one pass over the pixels and then divides. The tile size must be at least 1, as it is a
// divisor.
PlaneStatistics Measure(const InkPlane& plane, std::size_t tile, const WhiteReference* reference) {
  PlaneStatistics s;
  s.name = plane.name;
  s.width = plane.width;
  s.height = plane.height;
  s.tile = tile;
  // Rounds up: a width of 100 with tiles of 32 gives 4 columns, the last one 4 pixels wide.
  s.columns = (plane.width + tile - 1) / tile;
  s.rows = (plane.height + tile - 1) / tile;
  std::vector<std::uint64_t> ink(s.columns * s.rows, 0);
  std::uint64_t total = 0;
  s.whiteChecked = reference != nullptr;
  for (std::size_t y = 0; y < plane.height; ++y) {
    std::uint64_t* tiles = ink.data() + (y / tile) * s.columns;
    // Integer scaling that rounds down: with a plane 600 rows high and a reference of 300, row 5
    // looks at reference row 2. As y is below the plane's height, ry stays below the reference's.
    std::size_t const ry = reference ? y * reference->height / plane.height : 0;
    for (std::size_t x = 0; x < plane.width; ++x) {
      const unsigned value = plane.Ink(x, y);
      tiles[x / tile] += value;
      total += value;
      if (reference &&
          reference->white[ry * reference->width + x * reference->width / plane.width]) {
        ++s.whitePixels;
        if (value > 0) ++s.dotsOnWhite;
      }
    }
  }
  s.density.resize(ink.size());
  for (std::size_t r = 0; r < s.rows; ++r) {
    for (std::size_t c = 0; c < s.columns; ++c) {
      // Edge tiles are divided by their real area, so a fully inked narrow tile still has density
      // 1.
      std::size_t const w = std::min(tile, plane.width - c * tile);
      std::size_t const h = std::min(tile, plane.height - r * tile);
      s.density[r * s.columns + c] = double(ink[r * s.columns + c]) / (255.0 * double(w * h));
    }
  }
  std::size_t const pixels = plane.width * plane.height;
  // A plane without pixels has a mean of 0 instead of a division by zero.
  s.mean = pixels > 0 ? double(total) / (255.0 * double(pixels)) : 0;
  return s;
}

std::string FormatStatistics(std::size_t page, const std::vector<PlaneStatistics>& planes) {
  std::string out;
  char number[32];
  for (const PlaneStatistics& s : planes) {
    std::snprintf(number, sizeof number, "%.4f", s.mean);
    out += "page " + std::to_string(page) + " plane " + s.name + " size " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " tile " +
           std::to_string(s.tile) + " tiles " + std::to_string(s.columns) + "x" +
           std::to_string(s.rows) + " density " + number + "\n";
    for (std::size_t r = 0; r < s.rows; ++r) {
      out += "  row " + std::to_string(r) + ":";
      for (std::size_t c = 0; c < s.columns; ++c) {
        std::snprintf(number, sizeof number, " %.4f", s.density[r * s.columns + c]);
        out += number;
      }
      out += "\n";
    }
    // Absent when no reference was given, which differs from a reference without white, printed as
    // 0.
    if (s.whiteChecked) {
      out += "page " + std::to_string(page) + " plane " + s.name + " white " +
             std::to_string(s.whitePixels) + " dots-on-white " + std::to_string(s.dotsOnWhite) +
             "\n";
    }
  }
  return out;
}

}  // namespace pcldecode
