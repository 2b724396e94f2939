#pragma once
// Test fixtures: CUPS raster streams written in memory by libcups, and a
// reader over such bytes.

#include <cups/raster.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv_test {

struct PageSpec {
  unsigned width = 8;
  unsigned height = 4;
  cups_cspace_t colorSpace = CUPS_CSPACE_RGB;
  cups_order_t order = CUPS_ORDER_CHUNKED;
  unsigned bitsPerColor = 8;
  unsigned bitsPerPixel = 24;
  unsigned bytesPerLine = 0;  // 0: derived
  unsigned duplex = 0, tumble = 0;
  unsigned resolution = 72;
  std::vector<unsigned char> pixels;  // height × bytes per line; empty: a pattern
};

// Bytes per line of the page.
unsigned BytesPerLine(const PageSpec& page);
// The pixels written for the page (its own, or a deterministic pattern).
std::vector<unsigned char> PagePixels(const PageSpec& page);

// A raster stream of the pages; `compressed` picks the compressed write
// mode.  `cutAfter` keeps only that many bytes of the stream.
std::vector<unsigned char> WriteRaster(const std::vector<PageSpec>& pages, bool compressed,
                                       std::size_t cutAfter = static_cast<std::size_t>(-1));

// Bytes read through a callback of the raster library's form, over bytes
// it keeps or over bytes of the caller's that outlive it.
class MemoryBytes {
 public:
  explicit MemoryBytes(std::vector<unsigned char> bytes);
  MemoryBytes(const unsigned char* bytes, std::size_t size);
  MemoryBytes(const MemoryBytes&) = delete;
  MemoryBytes& operator=(const MemoryBytes&) = delete;
  // `context` is a MemoryBytes.
  static ssize_t Read(void* context, unsigned char* buffer, size_t length);

 private:
  std::vector<unsigned char> fOwned;
  const unsigned char* fBytes = nullptr;
  std::size_t fSize = 0;
  std::size_t fPosition = 0;
};

// A raster opened for reading with the raster library over such bytes.
class MemoryRaster {
 public:
  explicit MemoryRaster(std::vector<unsigned char> bytes);
  MemoryRaster(const unsigned char* bytes, std::size_t size);
  ~MemoryRaster();
  MemoryRaster(const MemoryRaster&) = delete;
  MemoryRaster& operator=(const MemoryRaster&) = delete;
  cups_raster_t* get() const { return fRaster; }

 private:
  MemoryBytes fBytes;
  cups_raster_t* fRaster = nullptr;
};

}  // namespace orv_test
