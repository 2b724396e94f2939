// The picture files the simulated scanner scans (README.md, "Images"):
// PNG or TIFF, grey or RGB, 8 or 16 bits a sample, decoded once when the
// script is read.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orv_scanner_sim {

// The most a picture file may decode to.
inline constexpr std::uint64_t kFileImageLimit = 256ull << 20;
// The resolution of a file that states none, in dots per inch.
inline constexpr std::uint32_t kFileDefaultDpi = 300;

// A decoded picture: its rows top first, the samples of a pixel together,
// 16-bit samples in the machine's byte order.
struct FileImage {
  std::uint32_t width = 0, height = 0;
  std::uint32_t samples = 0;  // 1 grey, 3 red, green, blue
  std::uint32_t depth = 0;    // 8 or 16
  std::uint32_t xdpi = kFileDefaultDpi, ydpi = kFileDefaultDpi;
  std::vector<std::uint8_t> data;

  // Sample c of pixel (x, y) at the file's depth; a grey file answers its
  // grey for every c.
  std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int c) const {
    const std::size_t index =
        (std::size_t{y} * width + x) * samples + (samples == 3 ? static_cast<std::size_t>(c) : 0);
    if (depth == 8) return data[index];
    std::uint16_t v;
    std::memcpy(&v, data.data() + 2 * index, 2);
    return v;
  }
};

// Decodes `path`; null with the reason in `error` ("cannot be opened", "is
// no PNG or TIFF file", "decodes to 300000000 bytes, more than 268435456").
// Nothing beyond the limit is allocated: the size is checked from the
// file's header first.
std::shared_ptr<const FileImage> DecodeImageFile(const std::string& path, std::string* error);

}  // namespace orv_scanner_sim
