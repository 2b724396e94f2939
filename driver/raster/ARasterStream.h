#pragma once
// CUPS::ARasterStream reads a CUPS raster stream (versions 1, 2 and 3, in
// either byte order) and decodes its rows straight into the caller's
// buffer: a run of repeated pixels is filled in place, literal pixels are
// copied from the read buffer in one piece, and a repeated row is copied
// once per repeat.  It gives the same headers and pixels as the raster
// library's cupsRasterReadHeader and cupsRasterReadPixels (whole rows), and
// takes a header and a row exactly where the library would: a header it
// refuses is the library's refusal (no bits per pixel or colour, more than
// 240 or 16 of them, no bytes per line, bytes per line not a whole number of
// pixels, no rows), and the next header is read after it.
//
// The stream is read through a callback of the raster library's form: a
// coded stream in pieces of up to 64 KiB, a plain one (versions 1 and 3)
// header by header and row by row straight into the caller's memory.  One
// thread.

#include <cups/raster.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace CUPS {

// A header field as the stream holds it: the enumerated fields may hold any
// 32-bit value.
template <typename E>
unsigned Raw(const E& field) {
  static_assert(sizeof(E) == sizeof(unsigned));
  unsigned value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

class ARasterStream {
 public:
  using ReadFunction = ssize_t (*)(void* context, unsigned char* buffer, std::size_t length);

  // A stream over `read`, null when the stream does not begin with a raster
  // sync word.
  static std::unique_ptr<ARasterStream> Open(ReadFunction read, void* context);

  // The next page's header; false at the end of the stream or for a header
  // the raster library refuses.
  bool ReadHeader(cups_page_header_t& header);
  // The next row of the page, cupsBytesPerLine bytes; false when the page
  // has no row left or the stream ends inside the row.
  bool ReadRow(unsigned char* row);
  // The same, with `white` true for a row coded white from its start (its
  // bytes are then left as they were), for a row given more than once
  // whose pixels are all white (its copies are not written) and for an
  // uncompressed row whose pixels are all white.
  bool ReadRow(unsigned char* row, bool& white);

  ARasterStream(ReadFunction read, void* context, bool compressed, bool swapped);

 private:
  // At least `count` bytes in the read buffer, unless the stream ends first.
  bool Want(std::size_t count) { return fEnd - fBegin >= count || Refill(count); }
  bool Refill(std::size_t count);
  bool ReadBytes(unsigned char* out, std::size_t count);
  bool ReadRow(unsigned char* row, bool leaveWhite, bool& white);
  bool DecodeRow(unsigned char* row, bool leaveWhite);
  bool DecodeBufferedRow(unsigned char* row, bool leaveWhite);
  unsigned char WhiteByte() const { return fWhiteIsOnes ? 0xFF : 0x00; }
  void FillWhite(unsigned char* out, std::size_t count) const {
    std::memset(out, WhiteByte(), count);
  }
  void SwapSamples(unsigned char* row) const;

  ReadFunction fRead;
  void* fContext;
  bool fCompressed;
  bool fSwapped;
  bool fEnded = false;
  std::vector<unsigned char> fBuffer;
  std::size_t fBegin = 0;
  std::size_t fEnd = 0;

  cups_page_header2_t fHeader{};
  std::size_t fPixelBytes = 1;          // a run's unit: one pixel of a chunked row
  std::uint32_t fRowsLeft = 0;          // rows of the page not yet given
  std::uint32_t fRepeats = 0;           // further copies of fLastRow to give
  bool fSwapSamples = false;            // 16-bit samples in the other byte order
  bool fChunked = false;                // the colours of a pixel side by side
  bool fWhiteIsOnes = false;            // the colour space's white
  bool fRowWhite = false;               // the row decoded last is white (see ReadRow)
  std::vector<unsigned char> fLastRow;  // the row decoded last, when repeated and not white
};

}  // namespace CUPS
