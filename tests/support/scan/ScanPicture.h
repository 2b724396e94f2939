// The pictures of generated beds: samples in memory, the seeded noise that
// makes them, the PNG writer, a scan's view of a picture at a lower
// resolution and the lid bitmap written from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv_scan_images {

// A picture of 1 (grey) or 3 (red, green, blue) channels, 8- or 16-bit
// samples (kept in 16-bit cells), `resolution` dpi in x and y.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  int depth = 8;
  double resolution = 300.0;
  std::vector<std::uint16_t> samples;  // row by row, channels interleaved

  Picture() = default;
  Picture(int w, int h, int c, int d, double dpi)
      : width(w),
        height(h),
        channels(c),
        depth(d),
        resolution(dpi),
        samples(static_cast<std::size_t>(w) * h * c, 0) {}
  std::uint16_t& at(int x, int y, int c) {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
  std::uint16_t at(int x, int y, int c) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
  int maxValue() const { return depth == 16 ? 65535 : 255; }
  // Pixel centre in 1/300 inch.
  double centreX(int x) const { return (x + 0.5) * 300.0 / resolution; }
  double centreY(int y) const { return (y + 0.5) * 300.0 / resolution; }
};

// Pixels covering `units` 1/300 inch at `dpi`, rounded up.
int PixelsFor(double units, double dpi);

// Seeded noise: the same (seed, x, y, channel) gives the same value on every
// run and in every order.
double Uniform(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c);   // [0, 1)
double Gaussian(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c);  // σ 1

// Stores a value given on the 0 … 255 scale at the picture's depth, rounded and clamped.
std::uint16_t Level(const Picture& p, double value255);

// Writes a PNG (grey or RGB, 8 or 16 bits, the resolution in pHYs); false
// when the file cannot be written.
bool WritePng(const std::string& path, const Picture& picture);

// What a scan at `dpi` gives of a picture covering the bed from its origin:
// a scan pixel is the mean of the picture's pixels whose centres lie in its
// footprint (at the picture's depth, rounded half up), else the picture's
// pixel under its centre; white where the picture has none. 8-bit samples.
// Covers ⌈width × dpi / resolution⌉ × ⌈height × dpi / resolution⌉ pixels.
Picture ScanView(const Picture& picture, double dpi);

// A lid bitmap: 24 bits, the 54-byte header, blue, green and red, rows padded
// to 4 bytes, the top row first with a positive height, each sample passed
// through `curve` (256 entries; empty: unchanged). `scan` is 8-bit.
std::vector<std::uint8_t> LidBitmap(const Picture& scan, const std::vector<std::uint8_t>& curve);

}  // namespace orv_scan_images
