// The picture files of the native transfer (docs/scanner-plugins.md): a
// version-2 picture behind a 512-byte header of zeros, one DirectBitsRect
// (RGB) or PackBitsRect (grey, line art) of PackBits rows. The constants
// of that form, shared by the converter's writer and the reader, which is
// the scanning application's graphics importer: it decodes exactly the
// form written, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::converter {

inline constexpr std::size_t kPictFileHeader = 512;
inline constexpr std::uint16_t kPictOpVersion = 0x0011;
inline constexpr std::uint16_t kPictVersion2 = 0x02FF;
inline constexpr std::uint16_t kPictOpHeader = 0x0C00;
inline constexpr std::uint16_t kPictHeaderVersion = 0xFFFE;  // -2: the extended header
inline constexpr std::uint16_t kPictOpPackBitsRect = 0x0098;
inline constexpr std::uint16_t kPictOpDirectBitsRect = 0x009A;
inline constexpr std::uint16_t kPictOpEnd = 0x00FF;
inline constexpr std::uint32_t kPictDirectBaseAddress = 0x000000FF;
inline constexpr std::uint16_t kPictPixMapFlag = 0x8000;
inline constexpr std::uint16_t kPictPackComponents = 4;
inline constexpr std::uint16_t kPictDirectPixels = 16;
// Rows of fewer bytes are stored as they are; rows of more than this many
// have a two-byte coded length.
inline constexpr std::uint32_t kPictPackedRowMinimum = 8;
inline constexpr std::uint32_t kPictShortCountRow = 250;
// The frame's coordinates are 16-bit; QuickDraw's rows at most 16383 bytes.
inline constexpr std::uint32_t kPictMaxDimension = 32767;
inline constexpr std::uint32_t kPictMaxRowBytes = 16383;
inline constexpr std::uint32_t kPictMaxDpi = 32767;

// A picture's image as read: samples top row first, pixel by pixel, three
// (red, green, blue) or one (grey) 8-bit samples a pixel, or line art one
// 0 (black) or 1 (white) a pixel.
struct PictImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 3 or 1
  std::uint32_t bits = 0;      // 8, or 1 for line art
  double xDpi = 0;
  double yDpi = 0;
  std::vector<std::uint8_t> samples;
};

// Decodes the `size` bytes of a picture, the file without its 512-byte
// header: true with the image, false when they are not a picture of the
// form written (nothing is read outside them). Decodes at most
// `maxSamples` samples (a picture larger than that is refused before
// anything is allocated for it).
bool ReadPicture(const std::uint8_t* picture, std::size_t size, PictImage* image,
                 std::size_t maxSamples = std::size_t{1} << 31);

}  // namespace orv::converter
