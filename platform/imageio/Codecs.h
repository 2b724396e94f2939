#pragma once
// The codecs behind ImageSource and ImageDestination (one file each), and
// the EXIF orientation reader and writer they share. Every decoder checks
// its header against the limits of ImageIO.h before it allocates.

#include "platform/imageio/ImageIO.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::imageio::detail {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
};

// The orientation tag (274) of IFD0 of a TIFF structure ("II*\0" or
// "MM\0*" first); 0 when there is none, or when an offset, count or type
// is wrong. Nothing outside the bytes is read.
int ReadTiffOrientation(Bytes tiff);
// A big-endian TIFF structure with IFD0 holding the orientation alone.
std::vector<std::uint8_t> MakeOrientationTiff(int orientation);

// The size checks of every decoder: false, with the reason, when a side is
// not positive or over the limits.
bool CheckSize(std::int64_t width, std::int64_t height, const std::string& where, std::string* why);
bool Fail(std::string* why, const std::string& text);

// Headers: properties only, no pixels.
bool JpegProperties(Bytes in, ImageProperties& p, std::string* why);
bool PngProperties(Bytes in, ImageProperties& p, std::string* why);
bool TiffProperties(Bytes in, ImageProperties& p, std::string* why);
bool BmpProperties(Bytes in, ImageProperties& p, std::string* why);

// Full decodes to 8-bit RGB, as stored (not turned).
bool JpegDecode(Bytes in, RGBImage& out, std::string* why);
bool PngDecode(Bytes in, RGBImage& out, std::string* why);
bool TiffDecode(Bytes in, RGBImage& out, std::string* why);
bool BmpDecode(Bytes in, RGBImage& out, std::string* why);

// Encoders into a byte vector.
bool JpegEncode(const RGBView& in, const DestinationProperties& p, std::vector<std::uint8_t>& out,
                std::string* why);
bool PngEncode(const RGBView& in, const DestinationProperties& p, std::vector<std::uint8_t>& out,
               std::string* why);
bool TiffEncode(const RGBView& in, const DestinationProperties& p, std::vector<std::uint8_t>& out,
                std::string* why);
bool BmpEncode(const RGBView& in, std::vector<std::uint8_t>& out, std::string* why);

// Sample conversions of ImageIO.h.
inline std::uint8_t From16(unsigned v) {
  return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u);
}
inline std::uint8_t OverWhite(unsigned c, unsigned a) {
  return static_cast<std::uint8_t>((c * a + 255u * (255u - a) + 127u) / 255u);
}

}  // namespace orv::imageio::detail
