#include "driver/raster/ARasterStream.h"

#include <algorithm>
#include <cstring>

#include "driver/raster/formats/RowScanning.h"

namespace CUPS {

namespace {

constexpr std::uint32_t kSyncV1 = 0x52615374;  // "RaSt"
constexpr std::uint32_t kSyncV2 = 0x52615332;  // "RaS2": rows run-length coded
constexpr std::uint32_t kSyncV3 = 0x52615333;  // "RaS3"
constexpr std::size_t kReadPiece = std::size_t{64} << 10;
// The header's 32-bit words, from AdvanceDistance to the end of the numbers
// (cupsMarkerType and the names after it are text).
constexpr std::size_t kHeaderWordsOffset = offsetof(cups_page_header2_t, AdvanceDistance);
constexpr std::size_t kHeaderWords = 81;

std::uint32_t Swapped(std::uint32_t v) { return __builtin_bswap32(v); }

// White for a colour space whose zero is black.
bool WhiteIsOnes(unsigned space) {
  switch (space) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SW:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_RGBW:
    case CUPS_CSPACE_ADOBERGB:
      return true;
    default:
      return false;
  }
}

// One pixel of `unit` bytes; the usual sizes as fixed copies.
inline void CopyUnit(unsigned char* out, const unsigned char* from, std::size_t unit) {
  switch (unit) {
    case 1:
      *out = *from;
      break;
    case 3:
      std::memcpy(out, from, 3);
      break;
    case 4:
      std::memcpy(out, from, 4);
      break;
    default:
      std::memcpy(out, from, unit);
  }
}

// `count` bytes at `out` (a multiple of `unit`) repeating the `unit` bytes
// before them.
void RepeatUnit(unsigned char* out, std::size_t unit, std::size_t count) {
  const unsigned char* from = out - unit;
  if (count <= 4 * unit) {
    // A few pixels, each a fixed copy.
    for (std::size_t i = 0; i < count; i += unit) CopyUnit(out + i, from, unit);
    return;
  }
  // A pixel of equal bytes (white, black, a grey) is one fill.
  std::size_t same = 1;
  while (same < unit && from[same] == from[0]) ++same;
  if (same == unit) {
    std::memset(out, from[0], count);
    return;
  }
  // Doubling copies: the filled part grows by itself each time.
  std::size_t filled = unit;
  unsigned char* start = out - unit;
  const std::size_t total = count + unit;
  while (filled < total) {
    const std::size_t n = std::min(filled, total - filled);
    std::memcpy(start + filled, start, n);
    filled += n;
  }
}

}  // namespace

std::unique_ptr<ARasterStream> ARasterStream::Open(ReadFunction read, void* context) {
  auto stream = std::make_unique<ARasterStream>(read, context, false, false);
  unsigned char sync[4];
  if (!stream->ReadBytes(sync, sizeof sync)) return nullptr;
  std::uint32_t word;
  std::memcpy(&word, sync, sizeof word);
  for (const bool swapped : {false, true}) {
    const std::uint32_t v = swapped ? Swapped(word) : word;
    if (v == kSyncV1 || v == kSyncV2 || v == kSyncV3) {
      stream->fCompressed = v == kSyncV2;
      stream->fSwapped = swapped;
      return stream;
    }
  }
  return nullptr;
}

ARasterStream::ARasterStream(ReadFunction read, void* context, bool compressed, bool swapped)
    : fRead(read),
      fContext(context),
      fCompressed(compressed),
      fSwapped(swapped),
      fBuffer(kReadPiece) {}

bool ARasterStream::Refill(std::size_t count) {
  if (fBegin > 0) {
    std::memmove(fBuffer.data(), fBuffer.data() + fBegin, fEnd - fBegin);
    fEnd -= fBegin;
    fBegin = 0;
  }
  if (fBuffer.size() < count) fBuffer.resize(count);
  while (fEnd < count && !fEnded) {
    const ssize_t got = fRead(fContext, fBuffer.data() + fEnd, fBuffer.size() - fEnd);
    if (got <= 0) {
      fEnded = true;
      break;
    }
    fEnd += static_cast<std::size_t>(got);
  }
  return fEnd - fBegin >= count;
}

bool ARasterStream::ReadBytes(unsigned char* out, std::size_t count) {
  if (!fCompressed) {
    // A plain stream (and every stream's sync word) straight from the
    // stream into `out`, copied once: the read buffer holds none of it.
    while (count > 0) {
      const ssize_t got = fEnded ? 0 : fRead(fContext, out, count);
      if (got <= 0) {
        fEnded = true;
        return false;
      }
      out += got;
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }
  while (count > 0) {
    if (fBegin == fEnd && !Want(1)) return false;
    const std::size_t n = std::min(count, fEnd - fBegin);
    std::memcpy(out, fBuffer.data() + fBegin, n);
    fBegin += n;
    out += n;
    count -= n;
  }
  return true;
}

bool ARasterStream::ReadHeader(cups_page_header_t& header) {
  fRowsLeft = 0;
  fRepeats = 0;
  std::memset(&fHeader, 0, sizeof fHeader);
  if (!ReadBytes(reinterpret_cast<unsigned char*>(&fHeader), sizeof fHeader)) return false;
  if (fSwapped) {
    auto* base = reinterpret_cast<unsigned char*>(&fHeader) + kHeaderWordsOffset;
    for (std::size_t i = 0; i < kHeaderWords; ++i) {
      std::uint32_t v;
      std::memcpy(&v, base + 4 * i, 4);
      v = Swapped(v);
      std::memcpy(base + 4 * i, &v, 4);
    }
  }
  const cups_page_header2_t& h = fHeader;
  fChunked = Raw(h.cupsColorOrder) == CUPS_ORDER_CHUNKED;
  fWhiteIsOnes = WhiteIsOnes(Raw(h.cupsColorSpace));
  const unsigned bits = fChunked ? h.cupsBitsPerPixel : h.cupsBitsPerColor;
  fPixelBytes = std::max(1u, (bits + 7) / 8);
  fSwapSamples = fSwapped &&
                 (h.cupsBitsPerColor == 16 || h.cupsBitsPerPixel == 12 || h.cupsBitsPerPixel == 16);
  std::memcpy(&header, &fHeader, sizeof header);
  const bool good = h.cupsBitsPerPixel > 0 && h.cupsBitsPerPixel <= 240 && h.cupsBitsPerColor > 0 &&
                    h.cupsBitsPerColor <= 16 && h.cupsBytesPerLine > 0 &&
                    h.cupsBytesPerLine <= 0x7fffffff && h.cupsHeight != 0 &&
                    h.cupsBytesPerLine % fPixelBytes == 0 &&
                    (Raw(h.cupsColorSpace) <= CUPS_CSPACE_DEVICEF || h.cupsNumColors != 0);
  if (good) fRowsLeft = h.cupsHeight;
  return good;
}

void ARasterStream::SwapSamples(unsigned char* row) const {
  for (std::size_t i = 0; i + 1 < fHeader.cupsBytesPerLine; i += 2) std::swap(row[i], row[i + 1]);
}

bool ARasterStream::ReadRow(unsigned char* row) {
  bool white = false;
  return ReadRow(row, false, white);
}

bool ARasterStream::ReadRow(unsigned char* row, bool& white) { return ReadRow(row, true, white); }

bool ARasterStream::ReadRow(unsigned char* row, bool leaveWhite, bool& white) {
  white = false;
  if (fRowsLeft == 0 || !fChunked) return false;
  const std::size_t bpl = fHeader.cupsBytesPerLine;
  if (!fCompressed) {
    if (!ReadBytes(row, bpl)) return false;
    if (leaveWhite) white = !find_if_not_uint8(row, WhiteByte(), bpl);
    if (fSwapSamples && !white) SwapSamples(row);
  } else if (fRepeats > 0) {
    white = fRowWhite;
    if (!white)
      std::memcpy(row, fLastRow.data(), bpl);
    else if (!leaveWhite)
      FillWhite(row, bpl);
    --fRepeats;
  } else {
    if (!DecodeRow(row, leaveWhite)) return false;
    // A row given again is looked at once: white, its copies are white too.
    if (fRepeats > 0 && !fRowWhite) fRowWhite = !find_if_not_uint8(row, WhiteByte(), bpl);
    white = fRowWhite;
    if (fRepeats > 0 && !white) fLastRow.assign(row, row + bpl);
  }
  --fRowsLeft;
  return true;
}

// A coded row: a repeat count for the row, then runs until the row is full.
// A run's byte n is n + 1 copies of the next pixel (n < 128), 257 - n
// literal pixels (n > 128), or white to the end of the row (n = 128).  Runs
// longer than the row are cut at its end.
//
// A row whose first run is white to its end is white: with `leaveWhite`,
// it is not written.
bool ARasterStream::DecodeRow(unsigned char* row, bool leaveWhite) {
  // A row whose code is surely in the read buffer already (a repeat byte
  // and a run of one pixel for every pixel, with 32 bytes more for the
  // short literals' fixed copies) goes without the buffer's checks; the
  // buffer is not refilled for it, so that no row waits for more than the
  // stream's next read would bring.
  const std::size_t most = 1 + fHeader.cupsBytesPerLine / fPixelBytes * (fPixelBytes + 1) + 32;
  if (fEnd - fBegin >= most) return DecodeBufferedRow(row, leaveWhite);
  fRowWhite = false;
  if (!Want(1)) return false;
  fRepeats = fBuffer[fBegin++];
  const std::size_t unit = fPixelBytes;
  unsigned char* out = row;
  std::size_t left = fHeader.cupsBytesPerLine;
  while (left > 0) {
    if (!Want(1)) return false;
    const unsigned code = fBuffer[fBegin++];
    if (code == 128) {
      fRowWhite = out == row;
      if (!fRowWhite || !leaveWhite) FillWhite(out, left);
      out += left;
      left = 0;
    } else if (code > 128) {
      const std::size_t count = std::min<std::size_t>((257 - code) * unit, left);
      if (count <= 32 && left >= 32 && fEnd - fBegin >= 32) {
        // A short literal, buffered, with room in the row: copied as 32
        // bytes, of which those past it are written again by what follows.
        std::memcpy(out, fBuffer.data() + fBegin, 16);
        if (count > 16) std::memcpy(out + 16, fBuffer.data() + fBegin + 16, 16);
        fBegin += count;
      } else if (!ReadBytes(out, count)) {
        return false;
      }
      out += count;
      left -= count;
    } else {
      const std::size_t count = std::min<std::size_t>((code + 1) * unit, left);
      left -= count;
      if (!Want(unit)) return false;
      CopyUnit(out, fBuffer.data() + fBegin, unit);
      fBegin += unit;
      RepeatUnit(out + unit, unit, count - unit);
      out += count;
    }
  }
  if (fSwapSamples) SwapSamples(row);
  return true;
}

// The same for a row whose code is all in the read buffer, with 32 bytes
// after it.
bool ARasterStream::DecodeBufferedRow(unsigned char* row, bool leaveWhite) {
  const unsigned char* in = fBuffer.data() + fBegin;
  fRowWhite = false;
  fRepeats = *in++;
  const std::size_t unit = fPixelBytes;
  unsigned char* out = row;
  std::size_t left = fHeader.cupsBytesPerLine;
  while (left > 0) {
    const unsigned code = *in++;
    if (code == 128) {
      fRowWhite = out == row;
      if (!fRowWhite || !leaveWhite) FillWhite(out, left);
      break;
    }
    std::size_t count;
    if (code > 128) {
      count = std::min<std::size_t>((257 - code) * unit, left);
      if (count <= 32 && left >= 32) {
        // Copied as 32 bytes, of which those past the literal are written
        // again by what follows.
        std::memcpy(out, in, 16);
        std::memcpy(out + 16, in + 16, 16);
      } else {
        std::memcpy(out, in, count);
      }
      in += count;
    } else {
      count = std::min<std::size_t>((code + 1) * unit, left);
      CopyUnit(out, in, unit);
      in += unit;
      RepeatUnit(out + unit, unit, count - unit);
    }
    out += count;
    left -= count;
  }
  fBegin = static_cast<std::size_t>(in - fBuffer.data());
  if (fSwapSamples) SwapSamples(row);
  return true;
}

}  // namespace CUPS
