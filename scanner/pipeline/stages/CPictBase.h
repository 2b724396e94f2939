#pragma once
// The description of an image as a QuickDraw pixel map, rows top-down:
// height, width and bits per pixel (32 for pixel-map colour, else the
// map's). The section (CPictSection) owns its pixels; the printer's pixel
// map points at each band in turn.

#include "platform/carbon/QuickDraw.h"
#include "scanner/pipeline/TransformMap.h"

#include <cstdint>

struct ThtPalette;

class CPictBase {
 public:
  CPictBase() = default;
  CPictBase(const CPictBase&) = delete;
  CPictBase& operator=(const CPictBase&) = delete;
  virtual ~CPictBase() = default;

  // Row n from the top; none without pixels.
  virtual std::uint8_t* GetLine(std::int32_t n);
  virtual PixMapHandle GetPixMapHandle() { return fPixMap; }
  virtual void LockBits() {}
  virtual void UnlockBits() {}
  virtual std::uint8_t* GetBits() { return nullptr; }

  // Replaces the pixel map's colour table as InitInfo makes it.
  void SetPalette(const TransformMap& map, const ThtPalette* palette);

  // Fills the pixel map from the map with a new pixel buffer of the map's
  // bytes per row x height and, for indexed types, a new standard table
  // rewritten from the palette: false when either cannot be had.
  static bool InitInfo(const TransformMap& map, PixMapHandle pm, const ThtPalette* palette);
  // Fills the pixel map from the map over the caller's lines and bounds;
  // the colour table stays.
  static void SetPixMapInfo(const TransformMap& map, PixMapHandle pm, std::uint8_t* lines,
                            const Rect& bounds);
  // Rewrites the entries of a table of 2, 16 or 256 entries.
  static void InitColorTable(CTabHandle table, const ThtPalette* palette);
  // The standard table for a map's type, fresh seed and flags 0; none for
  // pixel-map colour or when it cannot be had.
  static CTabHandle NewColorTable(const TransformMap& map, const ThtPalette* palette);

  std::int32_t height() const { return fHeight; }
  std::int32_t width() const { return fWidth; }
  std::int32_t bitsPerPixel() const { return fBitsPerPixel; }

 protected:
  void Record(const TransformMap& map);

  std::int32_t fHeight = 0;
  std::int32_t fWidth = 0;
  std::int32_t fBitsPerPixel = 0;
  PixMapHandle fPixMap = nullptr;
};
