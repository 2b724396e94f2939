#pragma once
// The QuickDraw records of pixel maps and colour tables, and the calls
// that make them. Drawing itself does not exist here: the scanner turns
// pixel maps into image files of its own.
//
// Pixel maps and colour tables live in relocatable blocks (MacMemory.h);
// every allocation asks the allocation gate. A colour table holds at most
// 256 entries; ctSize is the number of entries less one, as in QuickDraw.
// The standard tables that GetCTable knows are 33 (2 entries: white, then
// black), 36 (16 entries) and 40 (256 entries); the entries of 36 and 40
// carry their index as value and black as colour, for their users rewrite
// them.

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/MacTypes.h"

#include <cstdint>

typedef SInt32 Fixed;

struct Rect {
  SInt16 top;
  SInt16 left;
  SInt16 bottom;
  SInt16 right;
};

struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
};

struct ColorSpec {
  SInt16 value;
  RGBColor rgb;
};

inline constexpr int kMaxColorTableEntries = 256;

struct ColorTable {
  SInt32 ctSeed;
  SInt16 ctFlags;
  SInt16 ctSize;  // entries - 1
  ColorSpec ctTable[kMaxColorTableEntries];
};
typedef ColorTable* CTabPtr;
typedef CTabPtr* CTabHandle;

struct PixMap {
  Ptr baseAddr;
  SInt16 rowBytes;  // bytes per row; 0x8000 marks a pixel map
  Rect bounds;
  SInt16 pmVersion;
  SInt16 packType;
  SInt32 packSize;
  Fixed hRes;
  Fixed vRes;
  SInt16 pixelType;  // 0 indexed, 16 direct RGB
  SInt16 pixelSize;
  SInt16 cmpCount;
  SInt16 cmpSize;
  SInt32 planeBytes;
  CTabHandle pmTable;
  SInt32 pmReserved;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

inline constexpr SInt16 kPixMapFlag = SInt16(0x8000);
inline constexpr SInt16 kRowBytesMask = 0x7FFF;
inline constexpr SInt16 RGBDirect = 16;

// A pixel map without pixels (baseAddr null) and with an empty colour
// table of its own, or null with MemError memFullErr.
PixMapHandle NewPixMap();
// Frees the pixel map and its colour table, not its pixels.
void DisposePixMap(PixMapHandle pm);
// A new copy of a standard table (33, 36 or 40), or null for another id or
// when it cannot be had.
CTabHandle GetCTable(SInt16 id);
void DisposeCTable(CTabHandle table);
// A seed no colour table had before.
SInt32 GetCTSeed();
