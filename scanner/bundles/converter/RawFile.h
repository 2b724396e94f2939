// The raw scan file the pipeline's file branch writes: a 20-byte
// little-endian header (length, colour code, samples per pixel, bits per
// sample, resolution, width, rows) followed by the rows, top first. The
// header is checked against the file's size before anything is allocated
// for the image (docs/scanner-plugins.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanner/bundles/converter/Streams.h"

namespace orv::converter {

// The images a raw file holds, by colour code.
enum class PixelKind : std::uint8_t {
  kRgb8,     // code 1
  kRgb16,    // code 9
  kGray8,    // code 2
  kGray16,   // code 17
  kLineArt,  // code 16: eight pixels a byte, most significant bit first, 1 white
};

std::uint32_t ChannelsOf(PixelKind kind);
std::uint32_t BitsOf(PixelKind kind);

inline constexpr std::size_t kRawHeaderLength = 20;
inline constexpr std::uint32_t kRawMaxDimension = 1000000;

struct RawLayout {
  PixelKind kind = PixelKind::kGray8;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::uint32_t dpi = 0;         // as stored (0: not stated)
  std::size_t rowBytes = 0;      // one row's pixel bytes, unpadded
  std::size_t fileRowBytes = 0;  // the stride in the file: unpadded or padded to 4
};

// Checks the header (the first `available` bytes of the file) against the
// size of the whole file: 0 with the layout, kOrvConvertNotRawFile for a
// short file or a field outside its limits, kOrvConvertSizeMismatch when the
// size does not agree with the rows.
std::int32_t CheckRawHeader(const std::uint8_t* header, std::size_t available,
                            std::uint64_t fileSize, RawLayout* layout);

// Reads the rows of a raw file in order, unpadded, 16-bit samples in the
// host's order. The source must outlive the reader.
class RawReader {
 public:
  explicit RawReader(ByteSource& source) : fSource(source) {}

  // Reads and checks the header: 0, kOrvConvertNotRawFile,
  // kOrvConvertSizeMismatch.
  std::int32_t Open();
  const RawLayout& Layout() const { return fLayout; }

  // Makes room to hand out up to `count` rows a call (allocates; may throw
  // std::bad_alloc). Call before the first Rows; Rows itself never
  // allocates.
  void Reserve(std::uint32_t count);
  // The next rows, at most `count` (no more than reserved; fewer only at
  // the end), rowBytes apart and valid until the next call; *delivered is
  // their number, 0 after the last row. Null with *error set
  // (kOrvConvertSizeMismatch) when reading fails or the file ends early.
  const std::uint8_t* Rows(std::uint32_t count, std::uint32_t* delivered, std::int32_t* error);
  std::uint32_t RowsLeft() const { return fLayout.rows - fRowsHanded; }

 private:
  bool Fill(std::uint32_t wanted);

  ByteSource& fSource;
  RawLayout fLayout;
  std::vector<std::uint8_t> fBuffer;  // rows read, unpadded
  std::uint32_t fCapacity = 0;        // rows the buffer holds
  std::uint32_t fBufferedRows = 0;    // rows in the buffer not yet handed out
  std::uint32_t fFirstRow = 0;        // index in the buffer of the first of them
  std::uint32_t fRowsRead = 0;
  std::uint32_t fRowsHanded = 0;
};

}  // namespace orv::converter
