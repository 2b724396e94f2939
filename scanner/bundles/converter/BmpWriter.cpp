// Windows bitmaps, written by hand: BITMAPFILEHEADER and BITMAPINFOHEADER,
// rows bottom-up and padded to 4 bytes; 24-bit blue-green-red, 8-bit grey
// with a grey palette, 1-bit with black at index 0 and white at 1 (the raw
// file's line art as it is). Each row goes to its place as it is read.
#include <cstring>
#include <vector>

#include "scanner/bundles/converter/PixelRows.h"
#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;

void Put16(std::uint8_t*& p, std::uint32_t v) {
  *p++ = static_cast<std::uint8_t>(v);
  *p++ = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t*& p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p, v >> 16);
}

}  // namespace

std::int32_t WriteBmp(RawReader& reader, ByteSink& sink) {
  const RawLayout& layout = reader.Layout();
  const std::uint32_t bitCount = layout.kind == PixelKind::kLineArt ? 1
                                 : ChannelsOf(layout.kind) == 3     ? 24
                                                                    : 8;
  const std::uint32_t colours = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
  const std::uint64_t stride = (std::uint64_t{layout.width} * bitCount + 31) / 32 * 4;
  const std::uint32_t pixelOffset = kFileHeader + kInfoHeader + colours * 4;
  const std::uint64_t imageSize = stride * layout.rows;
  if (pixelOffset + imageSize > 0xFFFFFFFFu) return kOrvConvertImageNotWritable;
  reader.Reserve(1);

  std::vector<std::uint8_t> header(pixelOffset);
  std::uint8_t* p = header.data();
  *p++ = 'B';
  *p++ = 'M';
  Put32(p, static_cast<std::uint32_t>(pixelOffset + imageSize));
  Put32(p, 0);  // two reserved words
  Put32(p, pixelOffset);
  Put32(p, kInfoHeader);
  Put32(p, layout.width);
  Put32(p, layout.rows);  // positive: bottom-up
  Put16(p, 1);            // planes
  Put16(p, bitCount);
  Put32(p, 0);  // BI_RGB
  Put32(p, static_cast<std::uint32_t>(imageSize));
  const std::uint32_t ppm = PixelsPerMetre(ResolutionOf(layout));
  Put32(p, ppm);
  Put32(p, ppm);
  Put32(p, colours);
  Put32(p, 0);  // every colour important
  for (std::uint32_t i = 0; i < colours; ++i) {
    const auto level = static_cast<std::uint8_t>(colours == 2 ? i * 255 : i);
    *p++ = level;
    *p++ = level;
    *p++ = level;
    *p++ = 0;
  }
  if (!sink.Write(header.data(), header.size())) return kOrvConvertTargetNotWritten;

  std::vector<std::uint8_t> out(stride, 0);
  std::vector<std::uint8_t> row8(std::size_t{ChannelsOf(layout.kind)} * layout.width);
  for (std::uint32_t y = 0; reader.RowsLeft() > 0; ++y) {
    std::uint32_t delivered = 0;
    std::int32_t error = 0;
    const std::uint8_t* row = reader.Rows(1, &delivered, &error);
    if (row == nullptr) return error;
    if (bitCount == 1) {
      std::memcpy(out.data(), row, layout.rowBytes);
    } else if (bitCount == 8) {
      RowTo8(layout.kind, row, layout.width, out.data());
    } else {
      RowTo8(layout.kind, row, layout.width, row8.data());
      SwapRedBlue(row8.data(), out.data(), layout.width);
    }
    const std::uint64_t at = pixelOffset + stride * (layout.rows - 1 - y);
    if (!sink.WriteAt(at, out.data(), out.size())) return kOrvConvertTargetNotWritten;
  }
  return kOrvConvertOK;
}

}  // namespace orv::converter
