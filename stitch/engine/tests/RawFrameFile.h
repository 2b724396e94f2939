#pragma once
// A frame file of the engine's tests: "ORVRAW1\n", then width, height,
// colour planes, bits per pixel and data format code (32-bit, native
// order), the byte count (32-bit) and the samples as they are stored. The
// file reader of the tests and the stand-in enhancement tool share it.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orv::stitch::test {

struct RawFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t planes = 0;
  std::int32_t bitsPerPixel = 0;
  std::int32_t format = 0;
  std::vector<unsigned char> data;
};

inline constexpr char kRawMagic[8] = {'O', 'R', 'V', 'R', 'A', 'W', '1', '\n'};

inline bool WriteRawFrame(const std::string& path, const RawFrame& f) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::int32_t head[5] = {f.width, f.height, f.planes, f.bitsPerPixel, f.format};
  const std::uint32_t bytes = static_cast<std::uint32_t>(f.data.size());
  out.write(kRawMagic, sizeof kRawMagic);
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  out.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
  out.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(bytes));
  return static_cast<bool>(out);
}

inline bool ReadRawFrame(const std::string& path, RawFrame& f) {
  std::ifstream in(path, std::ios::binary);
  char magic[8] = {};
  std::int32_t head[5] = {};
  std::uint32_t bytes = 0;
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kRawMagic, sizeof magic) != 0)
    return false;
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) ||
      !in.read(reinterpret_cast<char*>(&bytes), sizeof bytes) || bytes > (1u << 28))
    return false;
  f.width = head[0];
  f.height = head[1];
  f.planes = head[2];
  f.bitsPerPixel = head[3];
  f.format = head[4];
  f.data.resize(bytes);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(f.data.data()), bytes));
}

}  // namespace orv::stitch::test
