/*
 * Maps packed three-byte RGB images between their stored layout and the upright one, and shrinks
 * images by averaging blocks. Orient and Unorient both run Map, which walks the upright pixels and
 * asks StoredAt for each stored counterpart; sharing that one table is what makes the two undo
 * each other. ScaleToFit is independent of them. Each returns a new image and leaves its input
 * alone.
 */
#include "platform/imageio/ImageIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::imageio {

namespace {

// These orientations swap the axes, so a stored 3 x 2 image is 2 x 3 upright.
bool Turned(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored pixel (sx, sy) that shows at upright (x, y); stored w x h.
void StoredAt(int orientation, int x, int y, int w, int h, int& sx, int& sy) {
  switch (orientation) {
    case 2:
      sx = w - 1 - x;
      sy = y;
      break;
    case 3:
      sx = w - 1 - x;
      sy = h - 1 - y;
      break;
    case 4:
      sx = x;
      sy = h - 1 - y;
      break;
    case 5:
      sx = y;
      sy = x;
      break;
    case 6:
      // For stored 3 x 2, upright (0, 0) gives sx 0 and sy 1, which is stored pixel 3.
      sx = y;
      sy = h - 1 - x;
      break;
    case 7:
      sx = w - 1 - y;
      sy = h - 1 - x;
      break;
    case 8:
      sx = w - 1 - y;
      sy = x;
      break;
    default:
      sx = x;
      sy = y;
      break;
  }
}

// Copies between an upright image and its stored form, either way.
RGBImage Map(const RGBImage& from, int orientation, bool toUpright) {
  // Orientation 0, 1 and values out of range give a plain copy.
  if (orientation < 2 || orientation > 8) return from;
  RGBImage to;
  to.width = Turned(orientation) ? from.height : from.width;
  to.height = Turned(orientation) ? from.width : from.height;
  to.pixels.resize(from.pixels.size());
  // StoredAt needs the stored size, which belongs to the source on the way upright and to the
  // result on the way back.
  const int uw = toUpright ? to.width : from.width, uh = toUpright ? to.height : from.height;
  const int sw = toUpright ? from.width : to.width, sh = toUpright ? from.height : to.height;
  for (int y = 0; y < uh; ++y)
    for (int x = 0; x < uw; ++x) {
      int sx = 0, sy = 0;
      StoredAt(orientation, x, y, sw, sh, sx, sy);
      const std::size_t u = (static_cast<std::size_t>(y) * uw + x) * 3;
      const std::size_t s = (static_cast<std::size_t>(sy) * sw + sx) * 3;
      if (toUpright)
        std::memcpy(&to.pixels[u], &from.pixels[s], 3);
      else
        std::memcpy(&to.pixels[s], &from.pixels[u], 3);
    }
  return to;
}

}  // namespace

RGBImage Orient(const RGBImage& stored, int orientation) { return Map(stored, orientation, true); }
RGBImage Unorient(const RGBImage& upright, int orientation) {
  return Map(upright, orientation, false);
}

RGBImage ScaleToFit(const RGBImage& image, int maxPixelSize) {
  const int longer = std::max(image.width, image.height);
  // A limit of 0 or less means no limit.
  if (maxPixelSize <= 0 || longer <= maxPixelSize) return image;
  const double f = static_cast<double>(maxPixelSize) / longer;
  RGBImage out;
  // A 1000 x 1 image fitted to 100 would round to height 0, so each side is kept at 1 or more.
  out.width = std::max(1, static_cast<int>(std::lround(image.width * f)));
  out.height = std::max(1, static_cast<int>(std::lround(image.height * f)));
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // Each output pixel averages the source pixels whose centres fall in it.
  for (int y = 0; y < out.height; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / out.height);
    const int y1 = std::max(
        y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / out.height));
    for (int x = 0; x < out.width; ++x) {
      // Neighbouring ranges meet without gap or overlap: 8 columns into 3 give 0-1, 2-4 and 5-7.
      const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / out.width);
      const int x1 = std::max(
          x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / out.width));
      unsigned long sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c)
            sum[c] += image.pixels[(static_cast<std::size_t>(sy) * image.width + sx) * 3 + c];
      const unsigned long n =
          static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
      for (int c = 0; c < 3; ++c)
        out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] =
            static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace orv::imageio
