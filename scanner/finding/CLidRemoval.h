#pragma once
// Turns the pixels of the 24-bit analysis image that match the stored
// picture of the empty lid into a flat background level, so the flatbed
// finders see photos on a uniform background. The lid pictures are 24-bit
// uncompressed Windows bitmaps in the support folder (named by model and
// analysis resolution); rows are used in stored order. A lid bitmap is
// checked against its bytes before use: anything else leaves the image
// unchanged.
//
// Methods (the configuration's lid record, parameter 44): 1 the new one
// (difference from the lid, inverted, levels stretched by the record's
// numbers), below 1 the legacy one (the tone map, then each pixel matched
// against a 13 × 19 window of the lid), 2 the high-gain enhancement (which
// CheckForRemoval never lets a scan reach).

#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::finding {

// A lid bitmap read from its bytes.
struct LidBitmap {
  static constexpr std::int32_t kMaxSide = 16384;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t stride = 0;
  std::vector<std::uint8_t> pixels;  // rows of blue, green, red, `stride` apart

  // The bitmap, or none unless: "BM", the pixel offset within the file and
  // past the headers, 24 bits, uncompressed, a positive width and height of
  // at most kMaxSide, every row present.
  static std::optional<LidBitmap> FromBytes(const std::uint8_t* bytes, std::size_t size);
  const std::uint8_t* Row(std::int32_t y) const { return pixels.data() + std::size_t(y) * stride; }
};

class CLidRemoval : public cDataCollab {
 public:
  bool CheckForRemoval();
  void doLidRemoval(std::uint8_t* image, std::int32_t rows);

  bool init();
  bool term();
  void RemoveLid(std::uint8_t* image, std::int32_t rows);
  bool doLegacyLidRemoval(std::uint8_t* image, std::int32_t rows);
  void DifferenceFromLid(std::uint8_t* image, std::int32_t rows);
  void InvertImage(std::uint8_t* image, std::int32_t rows);
  void HighGain(std::uint8_t* image, std::int32_t rows);

  // The lid file's name for the current parameters ("" when none).
  std::string LidFileName() const;
  const std::optional<LidBitmap>& lid() const { return m_lid; }
  std::int32_t comparedWidth() const { return m_comparedWidth; }
  std::int32_t comparedRows() const { return m_comparedRows; }

 private:
  std::optional<LidBitmap> m_lid;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_comparedWidth = 0;
  std::int32_t m_extraWidth = 0;
  std::int32_t m_comparedRows = 0;
  std::int32_t m_rowsDone = 0;
  std::int32_t m_depth = 24;
  std::int32_t m_resolution = 75;
  std::int32_t m_adfScan = 0;
  bool m_adfTypeZero = false;
  std::int32_t m_lidLevel = 0;
  std::string m_scannerModel;
  std::string m_xpaModel;
};

}  // namespace orv::finding
