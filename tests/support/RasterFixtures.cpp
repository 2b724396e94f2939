/*
 * Turns page descriptions into CUPS raster streams held in memory and reads such bytes back
 * through libcups. WriteRaster takes line size and pixels from BytesPerLine and PagePixels and
 * collects the library's output through a callback that appends to a vector. MemoryRaster opens
 * bytes for reading with MemoryBytes::Read as its callback. Calling PagePixels with the same page
 * tells a test which pixels were written.
 */
#include "tests/support/RasterFixtures.h"

#include <algorithm>
#include <cstring>

namespace orv_test {

unsigned BytesPerLine(const PageSpec& page) {
  if (page.bytesPerLine) return page.bytesPerLine;
  // Rounds up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2. The 64-bit product keeps a
  // large width from wrapping.
  return static_cast<unsigned>((std::uint64_t{page.width} * page.bitsPerPixel + 7) / 8);
}

std::vector<unsigned char> PagePixels(const PageSpec& page) {
  if (!page.pixels.empty()) return page.pixels;
  const unsigned bpl = BytesPerLine(page);
  std::vector<unsigned char> pixels(std::size_t{bpl} * page.height);
  // With 24-byte lines, byte 24 starts row 1 and gets (888 + 11) & 0xFF = 131. A zero bpl leaves
  // the vector empty, so the division is never reached.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>((i * 37 + i / bpl * 11) & 0xFF);
  return pixels;
}

namespace {
ssize_t Write(void* context, unsigned char* buffer, size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  out->insert(out->end(), buffer, buffer + length);
  return static_cast<ssize_t>(length);
}
}  // namespace

std::vector<unsigned char> WriteRaster(const std::vector<PageSpec>& pages, bool compressed,
                                       std::size_t cutAfter) {
  std::vector<unsigned char> bytes;
  cups_raster_t* raster = cupsRasterOpenIO(
      Write, &bytes, compressed ? CUPS_RASTER_WRITE_COMPRESSED : CUPS_RASTER_WRITE);
  for (const PageSpec& page : pages) {
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    header.cupsWidth = page.width;
    header.cupsHeight = page.height;
    header.cupsColorSpace = page.colorSpace;
    header.cupsColorOrder = page.order;
    header.cupsBitsPerColor = page.bitsPerColor;
    header.cupsBitsPerPixel = page.bitsPerPixel;
    header.cupsBytesPerLine = BytesPerLine(page);
    header.HWResolution[0] = header.HWResolution[1] = page.resolution;
    header.Duplex = page.duplex ? CUPS_TRUE : CUPS_FALSE;
    header.Tumble = page.tumble ? CUPS_TRUE : CUPS_FALSE;
    header.PageSize[0] = page.width;
    header.PageSize[1] = page.height;
    cupsRasterWriteHeader2(raster, &header);
    std::vector<unsigned char> pixels = PagePixels(page);
    const unsigned bpl = header.cupsBytesPerLine;
    for (unsigned row = 0; row < page.height && bpl; ++row)
      cupsRasterWritePixels(raster, pixels.data() + std::size_t{row} * bpl, bpl);
  }
  cupsRasterClose(raster);
  // Cut only after the close, when libcups makes no more writes; the default cutAfter keeps
  // everything.
  if (cutAfter < bytes.size()) bytes.resize(cutAfter);
  return bytes;
}

// fOwned is declared before fBytes and fSize, so it already holds the bytes when they are taken
// from it.
MemoryBytes::MemoryBytes(std::vector<unsigned char> bytes)
    : fOwned(std::move(bytes)), fBytes(fOwned.data()), fSize(fOwned.size()) {}

MemoryBytes::MemoryBytes(const unsigned char* bytes, std::size_t size)
    : fBytes(bytes), fSize(size) {}

ssize_t MemoryBytes::Read(void* context, unsigned char* buffer, size_t length) {
  auto* self = static_cast<MemoryBytes*>(context);
  const std::size_t n = std::min(length, self->fSize - self->fPosition);
  if (n > 0) std::memcpy(buffer, self->fBytes + self->fPosition, n);
  self->fPosition += n;
  return static_cast<ssize_t>(n);
}

MemoryRaster::MemoryRaster(std::vector<unsigned char> bytes) : fBytes(std::move(bytes)) {
  fRaster = cupsRasterOpenIO(MemoryBytes::Read, &fBytes, CUPS_RASTER_READ);
}

MemoryRaster::MemoryRaster(const unsigned char* bytes, std::size_t size) : fBytes(bytes, size) {
  fRaster = cupsRasterOpenIO(MemoryBytes::Read, &fBytes, CUPS_RASTER_READ);
}

// Closes while fBytes still exists, since the library was given its address as the read context.
MemoryRaster::~MemoryRaster() {
  if (fRaster) cupsRasterClose(fRaster);
}

}  // namespace orv_test
