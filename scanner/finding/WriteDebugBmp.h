#pragma once
// The debug bitmaps: 24-bit Windows bitmaps with the 54-byte header, rows
// padded to 4 bytes, the top row first with a positive height (a viewer
// shows them upside down). Written into the private temporary folder only
// while the registry switch "bitmaps" is on (maps also need
// EnableWriteMaps(1)). Single-threaded.

#include <cstdint>
#include <string>
#include <vector>

namespace orv::finding {

// The 54 header bytes of a 24-bit bitmap.
std::vector<std::uint8_t> BitmapHeader(std::int32_t width, std::int32_t height,
                                       std::int32_t resolution);

class WriteDebugBmp {
 public:
  WriteDebugBmp() = default;
  ~WriteDebugBmp();
  WriteDebugBmp(const WriteDebugBmp&) = delete;
  WriteDebugBmp& operator=(const WriteDebugBmp&) = delete;

  // Creates the file (the path cleaned as CleanName does) and writes the
  // headers; 0 when it cannot be created, 1 otherwise.
  int Open(const char* path, std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel,
           std::int32_t resolution);
  // Writes pixel bytes; a completed row is padded with copies of the first
  // byte of this call.
  void WriteBytes(const std::uint8_t* bytes, std::size_t count);
  void Close();

 private:
  int m_fd = -1;
  std::size_t m_rowBytes = 0;
  std::size_t m_paddedRow = 0;
  std::size_t m_bytesThisLine = 0;
};

// `name` in the private folder: depth 24 pixels red, green, blue (written
// blue, green, red); depth 8 each byte three times; any other depth the
// headers alone.
void WriteDebugImage(const char* name, const std::uint8_t* pixels, std::int32_t width,
                     std::int32_t height, std::int32_t resolution, std::int32_t depth);
// One byte per cell: white when non-zero, black when zero.
void WriteDebugMap(const char* name, const std::uint8_t* map, std::int32_t width,
                   std::int32_t height, std::int32_t resolution);
std::int32_t EnableWriteMaps(std::int32_t value);
std::int32_t WriteMapsEnabled();

}  // namespace orv::finding
