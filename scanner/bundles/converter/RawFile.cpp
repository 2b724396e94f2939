/*
 * Checks a raw file's header against the file's size and then hands out its rows in order from a
 * buffer. Open must succeed before Reserve, which divides by the stride, and Reserve must come
 * before Rows. Rows serves what is buffered and calls Fill when that is too little; Fill moves the
 * leftover rows to the front, reads more at the file's stride and closes the gaps. The counters
 * are kept in rows, and fRowsRead is ahead of fRowsHanded by fBufferedRows.
 */
#include "scanner/bundles/converter/RawFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "scanner/bundles/converter/OrvImageConvertor.h"

namespace orv::converter {

namespace {

// Reads are gathered to about this many bytes.
constexpr std::size_t kReadBatch = 1024 * 1024;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as an int, p[3] << 24 could run into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct ColourCode {
  std::uint16_t code;
  PixelKind kind;
  std::uint16_t samples;
  std::uint16_t bits;
};

constexpr ColourCode kColourCodes[] = {
    {1, PixelKind::kRgb8, 3, 8},     {9, PixelKind::kRgb16, 3, 16},   {2, PixelKind::kGray8, 1, 8},
    {17, PixelKind::kGray16, 1, 16}, {16, PixelKind::kLineArt, 1, 1},
};

}  // namespace

std::uint32_t ChannelsOf(PixelKind kind) {
  return kind == PixelKind::kRgb8 || kind == PixelKind::kRgb16 ? 3 : 1;
}

std::uint32_t BitsOf(PixelKind kind) {
  switch (kind) {
    case PixelKind::kRgb16:
    case PixelKind::kGray16:
      return 16;
    case PixelKind::kLineArt:
      return 1;
    default:
      return 8;
  }
}

std::int32_t CheckRawHeader(const std::uint8_t* header, std::size_t available,
                            std::uint64_t fileSize, RawLayout* layout) {
  if (available < kRawHeaderLength || fileSize < kRawHeaderLength) return kOrvConvertNotRawFile;
  if (Le16(header) != kRawHeaderLength) return kOrvConvertNotRawFile;
  const std::uint16_t code = Le16(header + 2);
  const auto* colour = std::find_if(std::begin(kColourCodes), std::end(kColourCodes),
                                    [code](const ColourCode& c) { return c.code == code; });
  if (colour == std::end(kColourCodes)) return kOrvConvertNotRawFile;
  if (Le16(header + 4) != colour->samples || Le16(header + 6) != colour->bits) {
    return kOrvConvertNotRawFile;
  }
  RawLayout out;
  out.kind = colour->kind;
  out.dpi = Le32(header + 8);
  out.width = Le32(header + 12);
  out.rows = Le32(header + 16);
  if (out.width < 1 || out.width > kRawMaxDimension || out.rows < 1 ||
      out.rows > kRawMaxDimension) {
    return kOrvConvertNotRawFile;
  }
  // Grey of width 10 has 10 bytes unpadded and 12 padded. With 3 rows a body of 30 or 36 bytes
  // passes, 33 gives stride 11 and fails, and 31 already fails the remainder test.
  const std::uint64_t bits = std::uint64_t{colour->samples} * colour->bits * out.width;
  const std::uint64_t unpadded = (bits + 7) / 8;
  const std::uint64_t padded = (unpadded + 3) / 4 * 4;
  const std::uint64_t body = fileSize - kRawHeaderLength;
  if (body % out.rows != 0) return kOrvConvertSizeMismatch;
  const std::uint64_t stride = body / out.rows;
  if (stride != unpadded && stride != padded) return kOrvConvertSizeMismatch;
  out.rowBytes = static_cast<std::size_t>(unpadded);
  out.fileRowBytes = static_cast<std::size_t>(stride);
  *layout = out;
  return kOrvConvertOK;
}

std::int32_t RawReader::Open() {
  std::uint8_t header[kRawHeaderLength];
  const std::int64_t n = fSource.ReadAt(0, header, sizeof header);
  if (n < 0) return kOrvConvertSizeMismatch;
  return CheckRawHeader(header, static_cast<std::size_t>(n), fSource.Size(), &fLayout);
}

void RawReader::Reserve(std::uint32_t count) {
  // A stride of 3000 gives 349 rows a batch; a stride above 1 MiB would give 0, hence the minimum
  // of 1.
  const std::size_t batch = std::max<std::size_t>(1, kReadBatch / fLayout.fileRowBytes);
  const std::uint32_t capacity = static_cast<std::uint32_t>(
      std::min<std::size_t>(fLayout.rows, std::max<std::size_t>(count, batch)));
  if (capacity <= fCapacity) return;
  // Rows are read at the file's stride and packed in place, so a row
  // needs room for its padding.
  fBuffer.resize(std::size_t{capacity} * fLayout.fileRowBytes);
  // Set after resize, so an exception there leaves the old capacity, which still fits the buffer.
  fCapacity = capacity;
}

bool RawReader::Fill(std::uint32_t wanted) {
  const std::size_t row = fLayout.rowBytes;
  // With capacity 4 and requests of 3, the first call leaves one row over; the next moves it to
  // the front here and reads 3 more behind it.
  if (fBufferedRows > 0 && fFirstRow > 0) {
    std::memmove(fBuffer.data(), fBuffer.data() + std::size_t{fFirstRow} * row,
                 std::size_t{fBufferedRows} * row);
  }
  fFirstRow = 0;
  const std::uint32_t room = fCapacity - fBufferedRows;
  const std::uint32_t toRead = std::min(room, fLayout.rows - fRowsRead);
  if (toRead == 0) return fBufferedRows >= wanted;
  std::uint8_t* at = fBuffer.data() + std::size_t{fBufferedRows} * row;
  const std::size_t bytes = std::size_t{toRead} * fLayout.fileRowBytes;
  const std::uint64_t offset = kRawHeaderLength + std::uint64_t{fRowsRead} * fLayout.fileRowBytes;
  // The file may have shrunk since its size was checked.
  if (fSource.ReadAt(offset, at, bytes) != static_cast<std::int64_t>(bytes)) return false;
  if (fLayout.fileRowBytes != row) {
    // Going upwards, each row lands before its source and clear of rows not yet moved: with 10
    // bytes in a stride of 12, row 1 goes from 12 to 10 and row 2 from 24 to 20. Row 0 is already
    // in place.
    for (std::uint32_t i = 1; i < toRead; ++i) {
      std::memmove(at + std::size_t{i} * row, at + std::size_t{i} * fLayout.fileRowBytes, row);
    }
  }
  if constexpr (std::endian::native == std::endian::big) {
    if (BitsOf(fLayout.kind) == 16) {
      for (std::size_t i = 0; i + 1 < std::size_t{toRead} * row; i += 2)
        std::swap(at[i], at[i + 1]);
    }
  }
  // Counted only after the whole read came in, so a failed Fill leaves the rows still buffered
  // intact.
  fRowsRead += toRead;
  fBufferedRows += toRead;
  return fBufferedRows >= wanted;
}

const std::uint8_t* RawReader::Rows(std::uint32_t count, std::uint32_t* delivered,
                                    std::int32_t* error) {
  *delivered = 0;
  if (count == 0 || RowsLeft() == 0) return fBuffer.data();
  if (fCapacity == 0) {  // Reserve was not called
    *error = kOrvConvertImageNotWritable;
    return nullptr;
  }
  // A request above the capacity is cut down instead of refused, so callers must go by *delivered.
  const std::uint32_t wanted = std::min({count, RowsLeft(), fCapacity});
  if (fBufferedRows < wanted && !Fill(wanted)) {
    *error = kOrvConvertSizeMismatch;
    return nullptr;
  }
  const std::uint8_t* rows = fBuffer.data() + std::size_t{fFirstRow} * fLayout.rowBytes;
  fFirstRow += wanted;
  fBufferedRows -= wanted;
  fRowsHanded += wanted;
  *delivered = wanted;
  return rows;
}

}  // namespace orv::converter
