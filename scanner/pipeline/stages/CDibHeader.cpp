/*
 * Describes an image map as a device-independent bitmap. Create sizes the colour table by image
 * type, then InitInfo fills the header and passes the table to InitColorTable, which goes by the
 * table's size alone. GetLine and BytesPerLine turn a row counted from the top into its place in
 * bottom-up storage.
 */
#include "scanner/pipeline/stages/CDibHeader.h"

#include "scanner/pipeline/Palette.h"

#include <algorithm>

std::int32_t NumColorEntriesNeeded(IMAGE_TYPE type) {
  switch (type) {
    case kTypeGray8Aligned:
    case kTypeIndexed8:
    case kTypeIndexed8Aligned:
      return 256;
    case kTypeGray4:
    case kTypeGray4Aligned:
      return 16;
    case kTypeLineArtAligned:
    case kTypeThresholded:
    case kTypeThresholdedAligned:
      return 2;
    default:
      return 0;
  }
}

std::uint8_t* CDibBase::GetLine(std::int32_t n) {
  std::uint8_t* bits = GetBits();
  if (bits == nullptr) return nullptr;
  // In a bitmap 40 rows high, row 0 is the last one stored, 39 lines in. n must lie between 0 and
  // the height less one.
  return bits + std::int64_t(fHeader.biHeight - 1 - n) * BytesPerLine();
}

std::int64_t CDibBase::BytesPerLine() const {
  const std::int64_t bits = fHeader.biBitCount;
  // Lines of 16 and 48 bits a pixel carry no padding: 5 pixels at 48 bits take 30 bytes. Other
  // depths round up to four bytes, so 5 pixels at 24 bits take 16.
  if (bits == 16 || bits == 48) return bits / 8 * fHeader.biWidth;
  return (bits * fHeader.biWidth + 31) / 32 * 4;
}

void CDibBase::InitInfo(const TransformMap& map, BITMAPINFOHEADER& header,
                        std::vector<RGBQUAD>& table, const ThtPalette* palette) {
  header = BITMAPINFOHEADER{};
  header.biWidth = map.fWidth;
  header.biHeight = map.fHeight;
  header.biBitCount = static_cast<std::uint16_t>(map.fBitsPerPixel);
  header.biSizeImage = static_cast<std::uint32_t>(
      (std::int64_t(header.biBitCount) * map.fWidth + 31) / 32 * 4 * map.fHeight);
  // Dots per inch become pixels per metre, rounded to the nearest: 300 gives 11811.
  header.biXPelsPerMeter = header.biYPelsPerMeter =
      static_cast<std::int32_t>(map.fXResolution * 39.37 + 0.5);
  const std::uint32_t colours = header.biBitCount == 4   ? 16
                                : header.biBitCount == 8 ? 256
                                : header.biBitCount == 1 ? 2
                                                         : 0;
  header.biClrUsed = header.biClrImportant = colours;
  InitColorTable(table, palette);
}

void CDibBase::InitColorTable(std::vector<RGBQUAD>& table, const ThtPalette* palette) {
  const std::size_t n = table.size();
  if (n == 2) {
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
    return;
  }
  if (n != 16 && n != 256) return;
  // Entries past the end of a short palette stay black.
  std::fill(table.begin(), table.end(), RGBQUAD{});
  if (palette != nullptr) {
    const std::size_t count = std::min<std::size_t>(palette->count, n);
    for (std::size_t i = 0; i < count; ++i) {
      const ThtPaletteEntry& e = palette->entries[i];
      table[i] = RGBQUAD{std::uint8_t(e.blue), std::uint8_t(e.green), std::uint8_t(e.red), 0};
    }
    return;
  }
  // Steps of 17 spread 16 grays over the full range, as 15 * 17 is 255.
  const int step = n == 256 ? 1 : 17;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(i * step);
    table[i] = RGBQUAD{v, v, v, 0};
  }
}

bool CDibHeader::Create(const TransformMap& map) {
  // The table must have its size before InitInfo runs, since an empty one is left unfilled.
  fTable.assign(std::size_t(NumColorEntriesNeeded(map.fType)), RGBQUAD{});
  InitInfo(map, fHeader, fTable, map.fPalette);
  return true;
}
