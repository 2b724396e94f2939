#pragma once
// Statistics of decoded pages for tests of halftoned and contone output:
// the ink density per tile of each plane, and the dots that fall where a
// reference image is white.  The text form is in tools/pcldecode/README.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLPages.h"
#include "tools/pcldecode/PCLPlanes.h"

namespace pcldecode {

// One plane of a page as ink: a 1-bit plane (a set bit is a dot of full
// ink) or one byte channel of contone pixels (ink is 255 - value, in 255ths;
// any value below 255 is a dot).
struct InkPlane {
  enum Kind { kBits, kChannel };
  std::string name;
  std::size_t width = 0;  // pixels
  std::size_t height = 0;
  Kind kind = kBits;
  const std::uint8_t* data = nullptr;
  std::size_t rowBytes = 0;
  std::size_t step = 0;     // channel: bytes a pixel
  std::size_t offset = 0;   // channel: the channel's byte in a pixel
  std::uint8_t orMask = 0;  // channel: bits that are not carried (read as set)

  unsigned Ink(std::size_t x, std::size_t y) const {  // 0 … 255
    if (kind == kBits) return (data[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return 255u - (data[y * rowBytes + x * step + offset] | orMask);
  }
};

// A row renderer's page as planes K, R, G, B (bit 0 of B is not carried).
std::vector<InkPlane> InkPlanes(const RowPage& page);
// A halftoned page's planes, named 1, 2, … in row order; each as wide as
// its rows' bits.
std::vector<InkPlane> InkPlanes(const PlanePage& page);

// Where a reference image of the page is white: an 8-bit PNM (P5 grey or P6
// colour, maxval 255), white where every sample is 255.
struct WhiteReference {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<bool> white;  // row-major
};
// Throws std::runtime_error naming the file when it is no such image.
WhiteReference ReadWhiteReference(const std::string& path);

struct PlaneStatistics {
  std::string name;
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t tile = 0;
  std::size_t columns = 0;      // tiles across
  std::size_t rows = 0;         // tiles down
  std::vector<double> density;  // per tile, row-major: ink / (255 × pixels of the tile)
  double mean = 0;              // over the whole plane
  bool whiteChecked = false;
  std::size_t whitePixels = 0;  // plane pixels whose reference pixel is white
  std::size_t dotsOnWhite = 0;  // of them, those with a dot
};

// Tiles of `tile` × `tile` pixels from the top left (the last column and row
// may be narrower).  With a reference, plane pixel (x, y) is checked against
// reference pixel (x × its width / plane width, y × its height / plane
// height), so a reference at another resolution maps onto the plane.
PlaneStatistics Measure(const InkPlane& plane, std::size_t tile,
                        const WhiteReference* reference = nullptr);

// The text of one page's statistics.
std::string FormatStatistics(std::size_t page, const std::vector<PlaneStatistics>& planes);

}  // namespace pcldecode
