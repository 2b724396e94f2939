/*
 * Supplies repeatable noise for drawing pictures, and turns a finished picture into a PNG file, a
 * scan at another resolution or a bitmap in memory. The noise is a pure hash of a seed and three
 * keys, with no generator state, so pixels can be drawn in any order with the same result.
 * ScanView averages a picture down to 8-bit samples, the depth LidBitmap needs, as it keeps only
 * the low byte of each sample.
 */
#include "tests/support/scan/ScanPicture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace orv_scan_images {

// Rounds up so a part pixel still gets its place: 2550 units at 75 dpi is 637.5, hence 638. The
// small allowance stops floating-point error from adding a pixel to an exact size.
int PixelsFor(double units, double dpi) {
  return static_cast<int>(std::ceil(units * dpi / 300.0 - 1e-6));
}

namespace {

// The splitmix64 step. Each operation can be undone, so different inputs give different outputs.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Mixing between keys makes their order count: (1, 2) and (2, 1) hash differently as a rule.
std::uint64_t Hash(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  return Mix(Mix(Mix(Mix(seed) ^ a) ^ b) ^ c);
}

}  // namespace

// The top 53 bits over 2^53, which a double holds exactly, so the result can be 0 but never 1.
double Uniform(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  return static_cast<double>(Hash(seed, a, b, c) >> 11) / 9007199254740992.0;
}

// Box-Muller, with u1 from the top 24 bits and u2 from the low 24. The added 1 keeps u1 above
// zero, so the logarithm is finite and no result passes about 5.8 either way.
double Gaussian(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  const std::uint64_t h = Hash(seed, a, b, c);
  const double u1 = (static_cast<double>(h >> 40) + 1.0) / 16777217.0;
  const double u2 = static_cast<double>(h & 0xFFFFFF) / 16777216.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// 257 takes 255 to 65535 exactly. Values out of range after noise or shading are clamped, not
// wrapped.
std::uint16_t Level(const Picture& p, double value255) {
  const double v = p.depth == 16 ? value255 * 257.0 : value255;
  return static_cast<std::uint16_t>(
      std::clamp(std::lround(v), 0L, static_cast<long>(p.maxValue())));
}

bool WritePng(const std::string& path, const Picture& picture) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const std::size_t rowBytes =
      static_cast<std::size_t>(picture.width) * picture.channels * (picture.depth / 8);
  std::vector<png_byte> row(rowBytes);
  // libpng reports errors by jumping back here. file and row are made earlier, so the jump skips
  // no destructor and both are released on return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, picture.width, picture.height, picture.depth,
               picture.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto perMetre = static_cast<png_uint_32>(std::lround(picture.resolution / 0.0254));
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const std::size_t perRow = static_cast<std::size_t>(picture.width) * picture.channels;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint16_t* s = &picture.samples[y * perRow];
    for (std::size_t i = 0; i < perRow; ++i) {
      // PNG stores 16-bit samples high byte first.
      if (picture.depth == 16) {
        row[2 * i] = static_cast<png_byte>(s[i] >> 8);
        row[2 * i + 1] = static_cast<png_byte>(s[i] & 0xFF);
      } else {
        row[i] = static_cast<png_byte>(s[i]);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The closing fclose result is dropped, so flushing here is what reveals a late write error such
  // as a full disk.
  return std::fflush(file.get()) == 0;
}

namespace {

// The picture's pixels whose centres lie in scan pixel k's footprint
// [k / dpi, (k + 1) / dpi): first and one past the last; when none, the one
// under the scan pixel's centre.
std::pair<int, int> Footprint(int k, double dpi, double fileDpi, int count) {
  // Centre (i + ½) / fileDpi ≥ k / dpi  ⇔  i ≥ k fileDpi / dpi − ½.
  int first = static_cast<int>(std::ceil(k * fileDpi / dpi - 0.5 - 1e-9));
  // The same formula as first, taken for k + 1, so neighbouring footprints meet without gap or
  // overlap. From 300 to 75 dpi, k = 1 covers pixels 4 to 7.
  int last = static_cast<int>(std::ceil((k + 1) * fileDpi / dpi - 0.5 - 1e-9));
  first = std::max(first, 0);
  last = std::min(last, count);
  if (first < last) return {first, last};
  // Reached when the scan is finer than the picture: from 75 to 300 dpi, k = 0 holds no pixel
  // centre and takes pixel 0.
  const int under = static_cast<int>(std::floor((k + 0.5) * fileDpi / dpi));
  if (under < count) return {under, under + 1};
  return {0, 0};
}

}  // namespace

Picture ScanView(const Picture& picture, double dpi) {
  const int w = static_cast<int>(std::ceil(picture.width * dpi / picture.resolution - 1e-9));
  const int h = static_cast<int>(std::ceil(picture.height * dpi / picture.resolution - 1e-9));
  Picture scan(w, h, picture.channels, 8, dpi);
  std::vector<std::pair<int, int>> columns(w);
  for (int x = 0; x < w; ++x) columns[x] = Footprint(x, dpi, picture.resolution, picture.width);
  for (int y = 0; y < h; ++y) {
    const auto [y0, y1] = Footprint(y, dpi, picture.resolution, picture.height);
    for (int x = 0; x < w; ++x) {
      const auto [x0, x1] = columns[x];
      for (int c = 0; c < picture.channels; ++c) {
        // A scan pixel past the picture's edge has an empty footprint; white also avoids dividing
        // by zero.
        if (y0 == y1 || x0 == x1) {
          scan.at(x, y, c) = 255;
          continue;
        }
        std::uint64_t sum = 0;
        for (int yy = y0; yy < y1; ++yy) {
          for (int xx = x0; xx < x1; ++xx) sum += picture.at(xx, yy, c);
        }
        const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
        std::uint64_t mean = (sum + n / 2) / n;
        // Averaging at full depth first means rounding to 8 bits comes last: 32896 becomes 128.
        if (picture.depth == 16) mean = (mean + 128) / 257;
        scan.at(x, y, c) = static_cast<std::uint16_t>(mean);
      }
    }
  }
  return scan;
}

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> LidBitmap(const Picture& scan, const std::vector<std::uint8_t>& curve) {
  // Bitmap rows are padded to four bytes: 3 pixels take 9 bytes, so the stride is 12. The buffer
  // starts zeroed, which fills the padding and the header fields not set below.
  const std::uint32_t stride = ((24u * scan.width + 31u) / 32u) * 4u;
  const std::uint32_t pixels = stride * scan.height;
  std::vector<std::uint8_t> b(54 + pixels, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(scan.width));
  Put32(b, 22, static_cast<std::uint32_t>(scan.height));
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  Put32(b, 34, pixels);
  const auto perMetre = static_cast<std::uint32_t>(std::lround(scan.resolution / 0.0254));
  Put32(b, 38, perMetre);
  Put32(b, 42, perMetre);
  for (int y = 0; y < scan.height; ++y) {
    std::uint8_t* row = &b[54 + static_cast<std::size_t>(y) * stride];
    for (int x = 0; x < scan.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        auto v = static_cast<std::uint8_t>(scan.at(x, y, scan.channels == 3 ? c : 0));
        // A curve that is not empty needs an entry for every level that occurs, up to 256.
        if (!curve.empty()) v = curve[v];
        // Bitmaps store blue, green, red, so the channel order is reversed.
        row[3 * x + (2 - c)] = v;
      }
    }
  }
  return b;
}

}  // namespace orv_scan_images
