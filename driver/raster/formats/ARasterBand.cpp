/*
 * Gives a movable window onto raster rows held in storage attached from outside, and cuts a page's
 * bands down to a requested rectangle. Trimming a band copies no pixels: it moves the start
 * pointer and bit offset or lowers the height and width, while the row stride stays the same.
 * ARasterBandProvider pulls bands from its source, trims each by counters set in BeginPage and
 * passes over those left empty. BeginPage has to come before the fills, and EndPage reads what
 * remains of the page.
 */
#include "driver/raster/formats/ARasterBand.h"

#include <algorithm>
#include <cstring>

#include "platform/orvutils/AOrvException.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace bytebit {

namespace {
// Bits [from, to) of one byte, bit 0 the most significant.
inline unsigned char BitRange(unsigned from, unsigned to) {
  // `to` is exclusive, so 8 reaches the end of the byte: (2, 5) gives 0x3F & ~0x07 = 0x38.
  unsigned mask = (0xFFu >> from) & ~(0xFFu >> to);
  return static_cast<unsigned char>(mask);
}
inline void Merge(unsigned char& byte, unsigned char mask, unsigned char filler) {
  byte = static_cast<unsigned char>((byte & ~mask) | (filler & mask));
}
}  // namespace

// `len` is the distance in bytes from the first byte to the one holding the end bit; at 0 both
// ends fall in the same byte and one mask must cover them.
void FillBytesWithMasks(unsigned char* p, unsigned long len, unsigned char filler,
                        unsigned char startBit, unsigned char endBit, unsigned long step,
                        unsigned long count) {
  for (unsigned long row = 0; row < count; ++row, p += step) {
    if (len == 0) {
      if (startBit < endBit) Merge(p[0], BitRange(startBit, endBit), filler);
      continue;
    }
    Merge(p[0], BitRange(startBit, 8), filler);
    if (len > 1) std::memset(p + 1, filler, len - 1);
    // An end on a byte boundary leaves p[len] untouched, as that byte may lie beyond the row or
    // the buffer.
    if (endBit != 0) Merge(p[len], BitRange(0, endBit), filler);
  }
}

void FillBits(unsigned char* p, unsigned long fromBit, unsigned long toBit, unsigned char filler,
              unsigned long step, unsigned long count) {
  if (toBit <= fromBit || count == 0) return;
  // Bits 5 to 18 become len 2, startBit 5, endBit 2: the last three bits of byte 0, all of byte 1
  // and the first two of byte 2.
  unsigned long first = fromBit / 8;
  FillBytesWithMasks(p + first, toBit / 8 - first, filler, static_cast<unsigned char>(fromBit % 8),
                     static_cast<unsigned char>(toBit % 8), step, count);
}

}  // namespace bytebit

ARasterBand::ARasterBand(unsigned long width, unsigned long height, unsigned long components,
                         unsigned long bitsPerComponent, unsigned long rowBytes)
    : fWidth(width),
      fHeight(height),
      fComponents(components),
      fBitsPerComponent(bitsPerComponent),
      fBitsPerPixel(components * bitsPerComponent),
      fRowBytes(rowBytes) {
  // Zero asks for the tightest row of whole bytes: 10 one-bit pixels take (10 + 7) / 8 = 2.
  if (fRowBytes == 0) fRowBytes = (fWidth * fBitsPerPixel + 7) / 8;
  if (fRowBytes * 8 < fWidth * fBitsPerPixel)
    throw util::AOrvBadParameterException(
        "Row bytes does not correspond to other band characteristics");
}

// The pointer is kept, not the contents, so the storage must outlive the band's use of it. The
// bits right of the last pixel are set to the filler in each row: with 10 one-bit pixels in 2
// bytes, bits 10 to 15.
void ARasterBand::AttachStorage(unsigned char* data, unsigned char filler) {
  fBytes = data;
  unsigned long used = fBitOffset + fWidth * fBitsPerPixel;
  if (data && used < fRowBytes * 8)
    bytebit::FillBits(data, used, fRowBytes * 8, filler, fRowBytes, fHeight);
}

void ARasterBand::RequireStorage() const {
  if (!fBytes) throw util::AOrvNotReadyException("Storage is not set");
}

// Rows count from the current top, so row 0 moves down after SkipHeadLines. After SkipLeftPixels
// the first pixel may start inside the byte returned, at the bit offset.
const unsigned char* ARasterBand::GetBytesPtr(unsigned long row) const {
  RequireStorage();
  if (row >= fHeight) throw util::AOrvBadParameterException("Exceeding available height");
  return fBytes + row * fRowBytes;
}

unsigned char* ARasterBand::GetMutableBytesPtr(unsigned long row) {
  RequireStorage();
  if (row >= fHeight) throw util::AOrvBadParameterException("Exceeding available height");
  return fBytes + row * fRowBytes;
}

const unsigned char* ARasterBand::GetWhiteInfoPtr(unsigned long row) const {
  if (!fWhiteInfo) throw util::AOrvNotReadyException("White Info Storage is not set");
  if (row >= fHeight) throw util::AOrvBadParameterException("Exceeding available height");
  return fWhiteInfo + row;
}

unsigned char* ARasterBand::GetMutableWhiteInfoPtr(unsigned long row) {
  if (!fWhiteInfo) throw util::AOrvNotReadyException("White Info Storage is not set");
  if (row >= fHeight) throw util::AOrvBadParameterException("Exceeding available height");
  return fWhiteInfo + row;
}

RowExtent ARasterBand::GetExtent(unsigned long row) const {
  if (!fExtents) return RowExtent{0, fWidth};
  if (row >= fHeight) throw util::AOrvBadParameterException("Exceeding available height");
  const RowExtent& e = fExtents[row];
  // Clamped on reading because LimitWidth narrows the band without touching the stored extents: 10
  // to 90 reads as 10 to 60 once the width is 60.
  return RowExtent{std::min(e.from, fWidth), std::min(e.to, fWidth)};
}

void ARasterBand::SetExtent(unsigned long row, RowExtent extent) {
  if (!fExtents) return;
  if (row >= fHeight) throw util::AOrvBadParameterException("Exceeding available height");
  fExtents[row] = extent;
}

// Positions are 0 first, 1 neither, 2 last, 3 both first and last. Each mark adds its own property
// and keeps the other, so marking 2 as first gives 3.
void ARasterBand::MarkAsFirst() { fPosition = (fPosition == 0 || fPosition == 1) ? 0 : 3; }

void ARasterBand::MarkAsLast() { fPosition = (fPosition == 0 || fPosition == 3) ? 3 : 2; }

namespace {
unsigned long Magnitude(long count) {
  // Negating in unsigned arithmetic stays defined for the smallest long, where -count would
  // overflow.
  return count < 0 ? 0ul - static_cast<unsigned long>(count) : static_cast<unsigned long>(count);
}
}  // namespace

// The sign of `count` is a switch: negative also paints the rows given up with the filler. With -3
// on 10 rows, rows 0 to 2 are painted, 7 remain and 3 is returned. White info of the dropped rows
// becomes 0xFF with either sign.
long ARasterBand::SkipHeadLines(long count, unsigned char filler) {
  RequireStorage();
  unsigned long k = std::min(Magnitude(count), fHeight);
  if (k > 0) {
    if (count < 0)
      bytebit::FillBits(fBytes, fBitOffset, fBitOffset + fWidth * fBitsPerPixel, filler, fRowBytes,
                        k);
    fBytes += k * fRowBytes;
    fHeight -= k;
    if (fWhiteInfo) {
      std::memset(fWhiteInfo, 0xFF, k);
      fWhiteInfo += k;
    }
    if (fExtents) fExtents += k;
  }
  return static_cast<long>(k);
}

long ARasterBand::LimitHeight(long count, unsigned char filler) {
  RequireStorage();
  unsigned long k = std::min(Magnitude(count), fHeight);
  // Painting comes before the height changes, since it needs the old height to know how many rows
  // are cut off.
  if (count < 0 && k < fHeight)
    bytebit::FillBits(fBytes + k * fRowBytes, fBitOffset, fBitOffset + fWidth * fBitsPerPixel,
                      filler, fRowBytes, fHeight - k);
  fHeight = k;
  return static_cast<long>(k);
}

long ARasterBand::SkipLeftPixels(long count, unsigned char filler) {
  RequireStorage();
  unsigned long k = std::min(Magnitude(count), fWidth);
  if (k == 0) return 0;
  // The new start is split into whole bytes and leftover bits: offset 3 plus 10 one-bit pixels is
  // 13, so the pointer moves 1 byte and the offset becomes 5.
  unsigned long c = fBitOffset + k * fBitsPerPixel;
  if (count < 0) bytebit::FillBits(fBytes, fBitOffset, c, filler, fRowBytes, fHeight);
  fWidth -= k;
  fBytes += c / 8;
  fBitOffset = c % 8;
  return static_cast<long>(k);
}

long ARasterBand::LimitWidth(long count, unsigned char filler) {
  RequireStorage();
  unsigned long k = std::min(Magnitude(count), fWidth);
  // Zero leaves the width as it is, whereas LimitHeight(0) drops every row.
  if (k == 0) return 0;
  if (count < 0)
    bytebit::FillBits(fBytes, fBitOffset + k * fBitsPerPixel, fBitOffset + fWidth * fBitsPerPixel,
                      filler, fRowBytes, fHeight);
  fWidth = k;
  return static_cast<long>(k);
}

void ARasterBand::Empty() noexcept {
  if (IsEmpty()) return;
  try {
    // The positive count moves past the rows without painting them. Without storage the call
    // throws, and the catch keeps that from ending the program through noexcept.
    SkipHeadLines(static_cast<long>(fHeight), 0xFF);
  } catch (...) {
  }
}

// --- ARasterBandProvider -------------------------------------------------

void ARasterBandProvider::BeginPage(unsigned top, unsigned left, unsigned height, unsigned width,
                                    unsigned period) {
  fDone = false;
  fPreviousPhase = fPhase = 0;
  fLinesToSkip = top;
  // Counted from the top of the page, skipped rows included, because RefillNextBand limits the
  // height before it skips. Top 100 and height 50 give 150; bands of 64 rows then yield 0, 28 and
  // 22 rows.
  fLinesToTake = static_cast<long>(top) + height;
  fLeftPixels = left;
  fWidth = width;
  // At least 1, as the phase is taken modulo the period.
  fPeriod = period ? period : 1;
}

void ARasterBandProvider::RefillNextBand(ARasterBand& band) {
  if (fDone) {
    band = ARasterBand();
    return;
  }
  fSource->FillNextBand(band);
  long h = 0, s = 0;
  if (band.HasStorage()) {
    // Held at zero or above because LimitHeight would take a negative count as a size and paint.
    h = band.LimitHeight(std::max(fLinesToTake, 0l), 0xFF);
    if (fLinesToSkip != 0) s = band.SkipHeadLines(fLinesToSkip, 0xFF);
  }
  fPreviousPhase = fPhase;
  fPhase = (fPhase + 1) % fPeriod;
  // The counters move only once per period, so all fills of one period are trimmed by the same
  // values. The page ends with the source's last band, not when the wanted rows run out.
  if (fPhase == 0) {
    fLinesToSkip -= s;
    fLinesToTake -= h;
    fDone = band.IsLast();
  }
}

void ARasterBandProvider::FillNextBand(ARasterBand& band) {
  RefillNextBand(band);
  unsigned firstPosition = band.GetPosition();
  while (band.IsEmpty() && !fDone) {
    RefillNextBand(band);
    // If the band passed over opened the page, its replacement must take on that mark, or no band
    // would be seen as the first.
    if (firstPosition == 0 || firstPosition == 3) band.MarkAsFirst();
  }
  if (!band.IsEmpty()) {
    band.SkipLeftPixels(fLeftPixels, 0xFF);
    band.LimitWidth(fWidth, 0xFF);
  }
}

// Unless aborted, the source is read through to its last band, which is what ends the loop; an
// AOrvException stops it early and goes no further.
void ARasterBandProvider::EndPage(bool abort) {
  if (abort) return;
  try {
    ARasterBand scratch;
    while (!fDone) FillNextBand(scratch);
  } catch (const util::AOrvException&) {
  }
}
