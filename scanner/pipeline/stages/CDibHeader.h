#pragma once
// The description of an image as a device-independent bitmap: the 40-byte
// BITMAPINFOHEADER and the colour table of a map, rows bottom-up. The
// header-only DIB (CDibHeader) has no pixels: the display destination hands
// the pipeline's own lines on.

#include "scanner/pipeline/TransformMap.h"

#include <cstdint>
#include <vector>

struct ThtPalette;

struct BITMAPINFOHEADER {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

struct RGBQUAD {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
};

// The colour-table entries a map of `type` needs (256, 16, 2 or 0).
std::int32_t NumColorEntriesNeeded(IMAGE_TYPE type);

class CDibBase {
 public:
  virtual ~CDibBase() = default;
  // Row n counted from the top (rows are stored bottom-up); none without
  // pixels.
  virtual std::uint8_t* GetLine(std::int32_t n);
  virtual std::uint8_t* GetBits() { return nullptr; }

  std::int64_t BytesPerLine() const;
  // The header from the map; the table from the palette (none: gray).
  static void InitInfo(const TransformMap& map, BITMAPINFOHEADER& header,
                       std::vector<RGBQUAD>& table, const ThtPalette* palette);
  static void InitColorTable(std::vector<RGBQUAD>& table, const ThtPalette* palette);

 protected:
  BITMAPINFOHEADER fHeader;
};

class CDibHeader : public CDibBase {
 public:
  // Sizes the table for the map's type and fills header and table: true.
  bool Create(const TransformMap& map);
  const BITMAPINFOHEADER* GetBitmapInfoHeader() const { return &fHeader; }
  // None when the table is empty.
  const RGBQUAD* GetColorTable() const { return fTable.empty() ? nullptr : fTable.data(); }
  std::size_t colorCount() const { return fTable.size(); }

 private:
  std::vector<RGBQUAD> fTable;
};
