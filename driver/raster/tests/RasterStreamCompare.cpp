/*
 * Runs the same bytes through the CUPS raster calls and through the page reader's own stream in
 * lockstep, and returns the first disagreement as text. Each header and row is taken from both
 * readers before the next, so their positions stay together.
 */
#include "driver/raster/tests/RasterStreamCompare.h"

#include <cups/raster.h>

#include <cstring>
#include <vector>

#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"

namespace orv_test {

std::string CompareWithLibrary(const unsigned char* data, std::size_t size) {
  MemoryRaster theirs(data, size);
  MemoryStream ours(data, size);
  // Negation turns both pointers into bool, so that only their being null is compared.
  if (!theirs.get() != !ours.get()) return "the streams open differently";
  if (!theirs.get()) return "";
  constexpr unsigned kMostBytes = 1u << 16, kMostRows = 4096;
  for (int page = 1; page <= 8; ++page) {
    cups_page_header2_t a;
    cups_page_header_t b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    const bool readA = cupsRasterReadHeader2(theirs.get(), &a) == 1;
    const bool readB = ours.get()->ReadHeader(b);
    const std::string at = "header " + std::to_string(page);
    if (readA != readB) return at + ": read by one reader only";
    // Neither read a header. The loop asks again, so a reader that recovers alone is still
    // noticed.
    if (!readA) continue;
    // The library's longer header begins with the fields of the short one, so only that shared
    // part is compared.
    if (std::memcmp(&a, &b, sizeof b) != 0) return at + ": the headers differ";
    // The page reader refuses other orders; huge rows are not read here.
    if (a.cupsColorOrder != CUPS_ORDER_CHUNKED || a.cupsBytesPerLine > kMostBytes ||
        a.cupsHeight > kMostRows)
      return "";
    std::vector<unsigned char> rowA(a.cupsBytesPerLine), rowB(a.cupsBytesPerLine);
    for (unsigned row = 0; row < a.cupsHeight; ++row) {
      const bool gotA =
          cupsRasterReadPixels(theirs.get(), rowA.data(), a.cupsBytesPerLine) == a.cupsBytesPerLine;
      const bool gotB = ours.get()->ReadRow(rowB.data());
      const std::string where = at + " row " + std::to_string(row);
      if (gotA != gotB) return where + ": read by one reader only";
      if (!gotA) return "";  // the stream ends inside the row
      if (rowA != rowB) return where + ": the pixels differ";
    }
  }
  return "";
}

}  // namespace orv_test
