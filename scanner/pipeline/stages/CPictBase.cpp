/*
 * Describes a map's pixels as a QuickDraw PixMap. FillFields writes the plain fields for both ways
 * in: InitInfo allocates the pixel memory and adds a colour table, while SetPixMapInfo points the
 * PixMap at lines the caller supplies. NewColorTable builds each table through InitColorTable, and
 * SetPalette uses it to swap the table later. XRGB8 is direct colour and gets no table.
 */
#include "scanner/pipeline/stages/CPictBase.h"

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/stages/CDibHeader.h"

#include <algorithm>

namespace {

void FillFields(const TransformMap& map, PixMap& pm, const Rect& bounds) {
  const bool direct = map.fType == kTypeXRGB8;
  const std::int32_t bits = direct ? 32 : map.fBitsPerPixel;
  pm.rowBytes = static_cast<SInt16>(map.fBytesPerRow);
  // The flag shares the field with the line length and marks a pixmap as against a one-bit bitmap,
  // so readers of the length must mask it off.
  if (bits > 1) pm.rowBytes = SInt16(pm.rowBytes | kPixMapFlag);
  pm.bounds = bounds;
  pm.pmVersion = pm.packType = 0;
  pm.packSize = 0;
  pm.hRes = DoubleToFix(map.fXResolution);
  pm.vRes = DoubleToFix(map.fYResolution);
  pm.pixelType = direct ? RGBDirect : 0;
  pm.pixelSize = static_cast<SInt16>(bits);
  // A direct pixel takes 32 bits but has three components of 8; the fourth byte is not counted.
  pm.cmpCount = direct ? 3 : 1;
  pm.cmpSize = static_cast<SInt16>(direct ? 8 : map.fBitsPerPixel);
  pm.planeBytes = 0;
  pm.pmReserved = 0;
}

}  // namespace

std::uint8_t* CPictBase::GetLine(std::int32_t n) {
  std::uint8_t* bits = GetBits();
  if (bits == nullptr || fPixMap == nullptr) return nullptr;
  // Rows are stored top-down here, unlike in a DIB. Without the mask the flag would count as part
  // of the line length.
  return bits + std::int64_t(n) * ((*fPixMap)->rowBytes & kRowBytesMask);
}

void CPictBase::Record(const TransformMap& map) {
  fHeight = map.fHeight;
  fWidth = map.fWidth;
  fBitsPerPixel = map.fType == kTypeXRGB8 ? 32 : map.fBitsPerPixel;
}

void CPictBase::SetPalette(const TransformMap& map, const ThtPalette* palette) {
  if (fPixMap == nullptr) return;
  CTabHandle table = NewColorTable(map, palette);
  // The old table is disposed of only once a new one exists, so a failure leaves the PixMap with
  // the table it had.
  if (table == nullptr) return;
  DisposeCTable((*fPixMap)->pmTable);
  (*fPixMap)->pmTable = table;
}

CTabHandle CPictBase::NewColorTable(const TransformMap& map, const ThtPalette* palette) {
  if (map.fType == kTypeXRGB8) return nullptr;
  const std::int32_t entries = NumColorEntriesNeeded(map.fType);
  // The id is 32 plus the depth in bits: 40 for 8, 36 for 4 and 33 for 1. The table loaded
  // supplies the size, and InitColorTable then writes the colours.
  const SInt16 id = entries == 256 ? 40 : entries == 16 ? 36 : entries == 2 ? 33 : 0;
  CTabHandle table = GetCTable(id);
  if (table == nullptr) return nullptr;
  (*table)->ctSeed = GetCTSeed();
  (*table)->ctFlags = 0;
  InitColorTable(table, palette);
  return table;
}

bool CPictBase::InitInfo(const TransformMap& map, PixMapHandle pm, const ThtPalette* palette) {
  // A Rect runs top, left, bottom, right, so the height comes before the width.
  const Rect bounds{0, 0, static_cast<SInt16>(map.fHeight), static_cast<SInt16>(map.fWidth)};
  FillFields(map, **pm, bounds);
  (*pm)->baseAddr = NewPtr(Size(map.fBytesPerRow) * map.fHeight);
  if ((*pm)->baseAddr == nullptr) return false;
  if (map.fType == kTypeXRGB8) return true;
  CTabHandle table = NewColorTable(map, palette);
  if (table == nullptr) return false;
  DisposeCTable((*pm)->pmTable);
  (*pm)->pmTable = table;
  return true;
}

// The lines are neither copied nor allocated, so they must outlive the use of the PixMap. Its
// colour table is left as it is.
void CPictBase::SetPixMapInfo(const TransformMap& map, PixMapHandle pm, std::uint8_t* lines,
                              const Rect& bounds) {
  FillFields(map, **pm, bounds);
  (*pm)->baseAddr = reinterpret_cast<Ptr>(lines);
}

void CPictBase::InitColorTable(CTabHandle handle, const ThtPalette* palette) {
  ColorTable& table = **handle;
  // ctSize holds the last index, not the count: 255 for 256 entries.
  const int n = table.ctSize + 1;
  if (n == 2) {
    table.ctTable[0] = ColorSpec{0, RGBColor{0, 0, 0}};
    table.ctTable[1] = ColorSpec{1, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}};
    return;
  }
  if (n != 16 && n != 256) return;
  std::fill(table.ctTable, table.ctTable + n, ColorSpec{0, RGBColor{0, 0, 0}});
  if (palette != nullptr) {
    const int count = std::min<int>(palette->count, n);
    for (int i = 0; i < count; ++i) {
      const ThtPaletteEntry& e = palette->entries[i];
      table.ctTable[i] = ColorSpec{
          SInt16(i), RGBColor{UInt16(e.red << 8), UInt16(e.green << 8), UInt16(e.blue << 8)}};
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    // With 256 entries the ramp falls from white at 0 to black at 255, so entry 1 is 0xFE00. With
    // 16 it rises from black, so entry 1 is 0x1100 and entry 15 is 0xFF00.
    const auto v = static_cast<UInt16>((n == 256 ? 255 - i : 17 * i) << 8);
    table.ctTable[i] = ColorSpec{SInt16(i), RGBColor{v, v, v}};
  }
}
