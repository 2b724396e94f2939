/*
 * Streams an image to disk as a PNG while holding one row of pixels at a time. WritePNG refuses
 * impossible sizes, then sends the signature, IHDR, an optional pHYs, the IDAT chunks and IEND
 * through PNGFile in the order the format demands. Rows pass from the callback into a line buffer,
 * through a single deflate stream that spans the image, and out as IDAT chunks. Failures throw,
 * and the two deleters then release the file and the zlib state.
 */
#include "tools/pcldecode/PNGWriter.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pcldecode {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

class PNGFile {
 public:
  explicit PNGFile(const std::string& path) : fPath(path), fFile(std::fopen(path.c_str(), "wb")) {
    if (!fFile) Fail();
  }

  void Raw(const void* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, fFile.get()) != size) Fail();
  }

  void Chunk(const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    Put32(head, static_cast<std::uint32_t>(size));
    std::copy_n(type, 4, head + 4);
    Raw(head, 8);
    Raw(data, size);
    // The CRC covers the type and the data but not the length, hence the start at head + 4. IEND
    // has null data, for which zlib's crc32 returns its initial value and would lose the CRC of
    // the type.
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    std::uint8_t tail[4];
    Put32(tail, static_cast<std::uint32_t>(crc));
    Raw(tail, 4);
  }

  void Close() {
    // Ownership is released first so that the deleter cannot close the file again. The result
    // matters because buffered bytes may fail to be written only now.
    if (std::fclose(fFile.release()) != 0) Fail();
  }

  // Most significant byte first, as PNG stores its integers: 600 becomes 00 00 02 58.
  static void Put32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
  }

 private:
  [[noreturn]] void Fail() const { throw std::runtime_error("cannot write " + fPath); }

  std::string fPath;
  std::unique_ptr<std::FILE, CloseFile> fFile;
};

struct EndDeflate {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};

}  // namespace

void WritePNG(const std::string& path, std::size_t width, std::size_t height, unsigned xdpi,
              unsigned ydpi, const std::function<void(std::size_t, std::uint8_t*)>& row) {
  // At the largest width, 715827882, a line of 1 + 3 * width bytes is 2147483647, which still fits
  // zlib's 32-bit avail_in.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF / 3 || height > 0x7FFFFFFF) {
    throw std::runtime_error("cannot write " + path + ": no PNG has a size of " +
                             std::to_string(width) + "x" + std::to_string(height));
  }
  PNGFile file(path);
  static std::uint8_t const kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.Raw(kSignature, 8);
  // The last three bytes stay 0: deflate compression, the standard filter set, no interlace.
  std::uint8_t header[13] = {};
  PNGFile::Put32(header, static_cast<std::uint32_t>(width));
  PNGFile::Put32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  file.Chunk("IHDR", header, sizeof header);
  if (xdpi > 0 && ydpi > 0) {
    std::uint8_t physical[9];
    // An inch is 0.0254 metres, so 600 dpi is stored as 23622 pixels per metre.
    PNGFile::Put32(physical, static_cast<std::uint32_t>(std::lround(xdpi / 0.0254)));
    PNGFile::Put32(physical + 4, static_cast<std::uint32_t>(std::lround(ydpi / 0.0254)));
    physical[8] = 1;  // per metre
    file.Chunk("pHYs", physical, sizeof physical);
  }

  z_stream zs{};
  if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit failed");
  const std::unique_ptr<z_stream, EndDeflate> end(&zs);
  std::vector<std::uint8_t> line(1 + 3 * width);  // filter byte 0, then the pixels
  std::vector<std::uint8_t> out(1 << 16);
  // Runs deflate until it leaves room in `out`, which means the line is consumed and can be
  // overwritten by the next row. With Z_FINISH it goes on until the stream's end is out as well.
  auto drain = [&](int flush) {
    int status;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      status = deflate(&zs, flush);
      if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      std::size_t const produced = out.size() - zs.avail_out;
      if (produced > 0) file.Chunk("IDAT", out.data(), produced);
    } while (zs.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  };
  for (std::size_t y = 0; y < height; ++y) {
    // The callback writes from the second byte on, so the filter byte keeps its initial 0 (no
    // filter) for each row.
    row(y, line.data() + 1);
    zs.next_in = line.data();
    zs.avail_in = static_cast<uInt>(line.size());
    drain(Z_NO_FLUSH);
  }
  drain(Z_FINISH);
  file.Chunk("IEND", nullptr, 0);
  file.Close();
}

}  // namespace pcldecode
