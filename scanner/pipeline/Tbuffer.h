#pragma once
// A block of lines over a TransformMap, through which lines are handed down
// a pipe. The buffer reads width, type, bytes per pixel and bytes per row
// from its map at every use: the map must outlive it. Its data is its own
// unless it was given at construction.

#include <cstdint>

struct TransformMap;

class Tbuffer {
 public:
  // The largest block a buffer allocates: 256 GiB.
  static constexpr std::int64_t kMaxBytes = std::int64_t(1) << 38;

  // No data.
  explicit Tbuffer(const TransformMap* map);
  // Over `lines` lines of someone else's `data`.
  Tbuffer(const TransformMap* map, std::int32_t lines, void* data);
  Tbuffer(const Tbuffer&) = delete;
  Tbuffer& operator=(const Tbuffer&) = delete;
  ~Tbuffer();

  bool resize(std::int32_t lines) { return resize(lines, 0); }
  // Room for `lines` lines of the map's bytes per row (filled with 0xFF)
  // and `extra` bytes more. True at once when the buffer already has that
  // room; false for a negative count, an outside buffer, a block that does
  // not fit 64 bits or kMaxBytes, or no memory. 0 lines frees the data.
  bool resize(std::int32_t lines, std::int64_t extra);

  // The address of pixel x of line y, both clamped into the buffer: for
  // the one-bit types the byte holding the pixel, for the four-bit types
  // likewise; null without data.
  std::uint8_t* buf8(std::int32_t x, std::int32_t y) const;
  std::uint16_t* buf16(std::int32_t x, std::int32_t y) const;

  std::uint8_t* data() const { return fData; }
  std::int32_t capacity() const { return fCapacity; }
  bool external() const { return fExternal; }
  const TransformMap* map() const { return fMap; }

 private:
  std::uint8_t* Line(std::int32_t y) const;

  const TransformMap* fMap;
  std::uint8_t* fData = nullptr;
  bool fExternal = false;
  std::int32_t fCapacity = 0;
  std::int32_t fBytesPerRow = 0;
};

// Copies `bytes` bytes from `source` to `destination` (they may overlap);
// returns `destination`.
void* TmemCopy(const void* source, void* destination, std::int64_t bytes);
