#pragma once
// Little-endian fields at fixed offsets of a byte buffer: the one way this
// layer writes and reads the bridge's wire forms. Callers size the buffer
// before they write or read; an access beyond it is a fault of the caller
// and is refused (a write does nothing, a read answers 0).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orv::twain {

class WireWriter {
 public:
  WireWriter(std::uint8_t* bytes, std::size_t size) : fBytes(bytes), fSize(size) {}

  void U16(std::size_t at, std::uint16_t value) {
    if (!Fits(at, 2)) return;
    fBytes[at] = static_cast<std::uint8_t>(value);
    fBytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void U32(std::size_t at, std::uint32_t value) {
    if (!Fits(at, 4)) return;
    for (std::size_t i = 0; i < 4; ++i)
      fBytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  void Raw(std::size_t at, const void* data, std::size_t size) {
    if (size > 0 && Fits(at, size)) std::memcpy(fBytes + at, data, size);
  }

 private:
  bool Fits(std::size_t at, std::size_t size) const { return at <= fSize && size <= fSize - at; }

  std::uint8_t* fBytes;
  std::size_t fSize;
};

class WireReader {
 public:
  WireReader(const std::uint8_t* bytes, std::size_t size) : fBytes(bytes), fSize(size) {}

  std::uint16_t U16(std::size_t at) const {
    if (!Fits(at, 2)) return 0;
    return static_cast<std::uint16_t>(fBytes[at] | (fBytes[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    if (!Fits(at, 4)) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(fBytes[at + i]) << (8 * i);
    return value;
  }
  void Raw(std::size_t at, void* data, std::size_t size) const {
    if (size == 0) return;
    if (Fits(at, size))
      std::memcpy(data, fBytes + at, size);
    else
      std::memset(data, 0, size);
  }

 private:
  bool Fits(std::size_t at, std::size_t size) const { return at <= fSize && size <= fSize - at; }

  const std::uint8_t* fBytes;
  std::size_t fSize;
};

}  // namespace orv::twain
