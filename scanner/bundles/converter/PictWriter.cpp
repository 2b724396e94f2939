// Picture files, written by hand (docs/scanner-plugins.md): the 512-byte
// zero header, the version-2 picture's frame and header, one
// DirectBitsRect (RGB, 32-bit, the components coded apart) or PackBitsRect
// (grey with its 256-entry table, index 0 white; line art with black and
// white) of PackBits rows, the end opcode, then the picture's size.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "scanner/bundles/converter/PackBits.h"
#include "scanner/bundles/converter/Picture.h"
#include "scanner/bundles/converter/PixelRows.h"
#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

// Collects big-endian values: 0x1234 is stored as 0x12, 0x34 on any machine.
class Bytes {
 public:
  void U16(std::uint32_t v) {
    fData.push_back(static_cast<std::uint8_t>(v >> 8));
    fData.push_back(static_cast<std::uint8_t>(v));
  }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  // A rectangle in the order top, left, bottom, right, with its origin at 0, 0.
  void Frame(std::uint32_t height, std::uint32_t width) {
    U16(0);
    U16(0);
    U16(height);
    U16(width);
  }
  std::vector<std::uint8_t>& Data() { return fData; }

 private:
  std::vector<std::uint8_t> fData;
};

// 16.16 fixed point with the fraction dropped: 300 becomes 0x012C0000, and 72.5 is written as 72.
std::uint32_t Fixed(double dpi) { return static_cast<std::uint32_t>(dpi) << 16; }

}  // namespace

// Writes the head in one piece, then one row at a time, then the end opcode, and last goes back to
// fill in the size. The sink therefore has to allow WriteAt on bytes already written.
std::int32_t WritePict(RawReader& reader, ByteSink& sink) {
  const RawLayout& layout = reader.Layout();
  const bool direct = ChannelsOf(layout.kind) == 3;
  const bool lineArt = layout.kind == PixelKind::kLineArt;
  const std::uint32_t width = layout.width;
  const std::uint32_t height = layout.rows;
  // Line art and grey rows are rounded up to an even number of bytes: 10 pixels take 2 bytes as
  // line art, 11 take 12 as grey; in RGB, 10 take 40.
  const std::uint64_t rowBytes = direct    ? std::uint64_t{width} * 4
                                 : lineArt ? (std::uint64_t{width} + 15) / 16 * 2
                                           : (std::uint64_t{width} + 1) / 2 * 2;
  const double dpi = ResolutionOf(layout);
  // Checked before the first write, so a picture beyond the limits leaves the sink untouched.
  if (width > kPictMaxDimension || height > kPictMaxDimension || rowBytes > kPictMaxRowBytes ||
      dpi > kPictMaxDpi) {
    return kOrvConvertImageNotWritable;
  }
  reader.Reserve(1);

  Bytes head;
  head.Data().assign(kPictFileHeader, 0);
  head.U16(0);  // the picture's size, once known
  head.Frame(height, width);
  head.U16(kPictOpVersion);
  head.U16(kPictVersion2);
  head.U16(kPictOpHeader);
  head.U16(kPictHeaderVersion);
  head.U16(0);
  head.U32(Fixed(dpi));
  head.U32(Fixed(dpi));
  head.Frame(height, width);
  head.U32(0);
  head.U16(direct ? kPictOpDirectBitsRect : kPictOpPackBitsRect);
  if (direct) head.U32(kPictDirectBaseAddress);
  // The flag shares the 16-bit field with the row length, so the length must stay clear of the
  // flag's bit.
  head.U16(static_cast<std::uint32_t>(rowBytes) | kPictPixMapFlag);
  head.Frame(height, width);
  head.U16(0);                                 // version
  head.U16(direct ? kPictPackComponents : 0);  // pack type
  head.U32(0);                                 // pack size
  head.U32(Fixed(dpi));
  head.U32(Fixed(dpi));
  head.U16(direct ? kPictDirectPixels : 0);  // pixel type
  head.U16(direct ? 32 : lineArt ? 1 : 8);   // pixel size
  head.U16(direct ? 3 : 1);                  // components
  head.U16(direct ? 8 : lineArt ? 1 : 8);    // component size
  head.U32(0);                               // plane bytes
  head.U32(0);                               // colour table
  head.U32(0);                               // reserved
  if (!direct) {
    const std::uint32_t entries = lineArt ? 2 : 256;
    head.U32(0);  // seed
    head.U16(0);  // flags
    // The table states its last index and not its number of entries: 255 for grey, 1 for line art.
    head.U16(entries - 1);
    for (std::uint32_t i = 0; i < entries; ++i) {
      // Line art has 0 as black and 1 as white (0xFFFF). Grey runs the other way, from 0xFF00 at
      // index 0 to 0 at index 255, and the grey samples are inverted below to fit.
      const std::uint32_t level = lineArt ? i * 0xFFFF : (255 - i) * 256;
      head.U16(i);
      head.U16(level);
      head.U16(level);
      head.U16(level);
    }
  }
  head.Frame(height, width);  // source
  head.Frame(height, width);  // destination
  head.U16(0);                // source copy
  if (!sink.Write(head.Data().data(), head.Data().size())) return kOrvConvertTargetNotWritten;
  // Counts every byte sent to the sink, for the padding and the size at the end.
  std::uint64_t written = head.Data().size();

  // The stored row: short rows as they are (RGB 0, red, green, blue a
  // pixel), longer ones coded (RGB as its red, green and blue planes).
  const std::size_t stored = rowBytes < kPictPackedRowMinimum ? rowBytes
                             : direct                         ? std::size_t{3} * width
                                                              : rowBytes;
  std::vector<std::uint8_t> samples(std::size_t{ChannelsOf(layout.kind)} * width);
  // Starts as zeros, so the padding byte of a grey row of odd width stays 0 in each row.
  std::vector<std::uint8_t> row(std::max<std::size_t>(stored, rowBytes), 0);
  std::vector<std::uint8_t> coded;
  // Room for the longest coded row and its count of up to 2 bytes, so the buffer need not grow
  // from row to row.
  coded.reserve(PackBitsBound(stored) + 2);
  while (reader.RowsLeft() > 0) {
    std::uint32_t delivered = 0;
    std::int32_t error = 0;
    const std::uint8_t* in = reader.Rows(1, &delivered, &error);
    if (in == nullptr) return error;
    if (lineArt) {
      std::copy(in, in + layout.rowBytes, row.begin());  // the rest stays 0
      // Clears the bits past the last pixel: with a width of 10 the mask is 0xC0, which keeps the
      // top 2 bits of the last byte.
      if (width % 8 != 0)
        row[layout.rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    } else {
      RowTo8(layout.kind, in, width, samples.data());
      for (std::uint32_t x = 0; x < width; ++x) {
        if (!direct) {
          // A white sample of 255 becomes index 0, the lightest entry of the table.
          row[x] = static_cast<std::uint8_t>(255 - samples[x]);
        } else if (rowBytes < kPictPackedRowMinimum) {
          row[4 * x] = 0;
          for (std::uint32_t c = 0; c < 3; ++c) row[4 * x + 1 + c] = samples[3 * x + c];
        } else {
          // With a width of 100, pixel 5 has its red at 5, its green at 105 and its blue at 205.
          for (std::uint32_t c = 0; c < 3; ++c) row[c * width + x] = samples[3 * x + c];
        }
      }
    }
    coded.clear();
    if (rowBytes < kPictPackedRowMinimum) {
      coded.assign(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(stored));
    } else {
      // Leaves room for the count, which is known only after PackBits has appended the coded row
      // behind it.
      coded.resize(rowBytes > kPictShortCountRow ? 2 : 1);
      // The three planes are coded as one stretch, so a run may cross from one plane into the
      // next.
      PackBits(row.data(), stored, coded);
      // The count leaves out its own bytes: 300 coded bytes are written as 0x01, 0x2C.
      const std::size_t length = coded.size() - (rowBytes > kPictShortCountRow ? 2 : 1);
      if (rowBytes > kPictShortCountRow) {
        coded[0] = static_cast<std::uint8_t>(length >> 8);
        coded[1] = static_cast<std::uint8_t>(length);
      } else {
        coded[0] = static_cast<std::uint8_t>(length);
      }
    }
    if (!sink.Write(coded.data(), coded.size())) return kOrvConvertTargetNotWritten;
    written += coded.size();
  }

  Bytes tail;
  // Coded rows can have any length; the zero byte brings the end opcode to an even offset.
  if (written % 2 != 0) tail.Data().push_back(0);
  tail.U16(kPictOpEnd);
  if (!sink.Write(tail.Data().data(), tail.Data().size())) return kOrvConvertTargetNotWritten;
  written += tail.Data().size();
  Bytes size;
  // Leaves out the file header and keeps the low 16 bits: a picture of 70000 bytes is stored as
  // 4464.
  size.U16(static_cast<std::uint32_t>((written - kPictFileHeader) & 0xFFFF));
  // Overwrites the zero that was put right behind the file header as a placeholder.
  if (!sink.WriteAt(kPictFileHeader, size.Data().data(), 2)) return kOrvConvertTargetNotWritten;
  return kOrvConvertOK;
}

}  // namespace orv::converter
