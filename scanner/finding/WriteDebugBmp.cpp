/*
 * Writes debug pictures as 24-bit BMP files. WriteDebugImage uses one WriteDebugBmp per picture,
 * which writes the header in Open, pads each row in WriteBytes and closes the file when destroyed.
 * WriteDebugMap turns a map into black and white and passes it on as an 8-bit image. Both
 * functions write nothing while the "bitmaps" registry value is 0, and maps also need the
 * process-wide switch set by EnableWriteMaps.
 */
#include "scanner/finding/WriteDebugBmp.h"

#include "platform/win32compat/Win32Files.h"
#include "scanner/finding/DebugLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace orv::finding {
namespace {

std::int32_t& WriteMaps() {
  static std::int32_t value = 0;
  return value;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

std::size_t PaddedRow(std::int32_t width) {
  // BMP rows end on a four-byte boundary: 5 pixels are 120 bits, which round up to 128 bits, or 16
  // bytes.
  return ((std::size_t(width < 0 ? 0 : width) * 24 + 31) / 32) * 4;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> BitmapHeader(std::int32_t width, std::int32_t height,
                                       std::int32_t resolution) {
  std::vector<std::uint8_t> h(54, 0);
  const auto image = std::uint32_t(PaddedRow(width) * std::size_t(height < 0 ? 0 : height));
  // BMP stores the resolution in pixels per metre: 75 dpi is 2952.75, rounded to 2953.
  const auto perMetre = std::uint32_t(std::int32_t(resolution * 39.37 + 0.5));
  h[0] = 'B';
  h[1] = 'M';
  Put32(h, 2, 54 + image);
  Put32(h, 10, 54);
  Put32(h, 14, 40);
  Put32(h, 18, std::uint32_t(width));
  Put32(h, 22, std::uint32_t(height));
  Put16(h, 26, 1);
  Put16(h, 28, 24);
  Put32(h, 34, image);
  Put32(h, 38, perMetre);
  Put32(h, 42, perMetre);
  return h;
}

WriteDebugBmp::~WriteDebugBmp() { Close(); }

int WriteDebugBmp::Open(const char* path, std::int32_t width, std::int32_t height,
                        std::int32_t bytesPerPixel, std::int32_t resolution) {
  Close();
  // The buffer holds the path and its terminator, so this relies on the cleaned name being no
  // longer than the path.
  std::string cleaned(std::strlen(path) + 1, '\0');
  CleanName(cleaned.data(), path);
  cleaned.resize(std::strlen(cleaned.c_str()));
  RemoveOwnFile(cleaned);
  // O_EXCL makes the open fail if something still has this name after the removal, so an existing
  // file is not overwritten.
  m_fd = ::open(cleaned.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m_fd < 0) return 0;
  m_rowBytes = std::size_t(width < 0 ? 0 : width) * std::size_t(bytesPerPixel);
  m_paddedRow = PaddedRow(width);
  m_bytesThisLine = 0;
  const std::vector<std::uint8_t> header = BitmapHeader(width, height, resolution);
  WriteAll(m_fd, header.data(), header.size());
  return 1;
}

void WriteDebugBmp::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (m_fd < 0 || count == 0) return;
  WriteAll(m_fd, bytes, count);
  m_bytesThisLine += count;
  // The count restarts at zero, so a call must not run past the end of its row: the excess would
  // not count towards the next one.
  if (m_bytesThisLine >= m_rowBytes) {
    // A 5-pixel row has 15 bytes and gets 1 of padding, filled with the first byte of this call.
    // The subtraction needs m_rowBytes no larger than m_paddedRow, which holds at 3 bytes a pixel.
    const std::vector<std::uint8_t> pad(m_paddedRow - m_rowBytes, bytes[0]);
    WriteAll(m_fd, pad.data(), pad.size());
    m_bytesThisLine = 0;
  }
}

void WriteDebugBmp::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void WriteDebugImage(const char* name, const std::uint8_t* pixels, std::int32_t width,
                     std::int32_t height, std::int32_t resolution, std::int32_t depth) {
  if (GetRegistryDWord("bitmaps") == 0) return;
  WriteDebugBmp bmp;
  if (bmp.Open(TempFilePath(name).c_str(), width, height, 3, resolution) == 0) return;
  if (depth != 24 && depth != 8) return;
  const std::size_t w = std::size_t(width < 0 ? 0 : width);
  std::vector<std::uint8_t> row(w * 3);
  for (std::int32_t y = 0; y < height && pixels != nullptr; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      if (depth == 24) {
        const std::uint8_t* p = pixels + (std::size_t(y) * w + x) * 3;
        // BMP stores blue first, so the first and third channels change places.
        row[x * 3] = p[2];
        row[x * 3 + 1] = p[1];
        row[x * 3 + 2] = p[0];
      } else {
        const std::uint8_t v = pixels[std::size_t(y) * w + x];
        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
      }
    }
    bmp.WriteBytes(row.data(), row.size());
  }
}

void WriteDebugMap(const char* name, const std::uint8_t* map, std::int32_t width,
                   std::int32_t height, std::int32_t resolution) {
  // The switch must be exactly 1; any other value writes no map.
  if (GetRegistryDWord("bitmaps") == 0 || WriteMaps() != 1) return;
  std::vector<std::uint8_t> pixels(std::size_t(width < 0 ? 0 : width) *
                                   std::size_t(height < 0 ? 0 : height));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = map[i] != 0 ? 255 : 0;
  WriteDebugImage(name, pixels.data(), width, height, resolution, 8);
}

std::int32_t EnableWriteMaps(std::int32_t value) { return WriteMaps() = value; }

std::int32_t WriteMapsEnabled() { return WriteMaps(); }

}  // namespace orv::finding
