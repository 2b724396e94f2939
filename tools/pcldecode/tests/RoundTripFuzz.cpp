// Encode, then decode with our decoders, fuzzed row and seed pairs: the
// first half of the input is the row, the second half the seed.  Every
// encoder must stay within its stated worst case and give the row back
// (Tamsel under its pixel mask) and leave the row it was given unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/pdl/Compression/AMode2Compressor.h"
#include "driver/pdl/Compression/AMode9Compression.h"
#include "driver/pdl/Compression/TamselCompress.h"
#include "tools/pcldecode/PCLRowDecoders.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using Bytes = std::vector<std::uint8_t>;

namespace {

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

// An output of exactly `bound` bytes (plus a guard) that must not grow.
struct Guarded {
  explicit Guarded(std::size_t bound) : bound(bound), buffer(bound + 1) { buffer[bound] = 0xA5; }
  void Verify(std::size_t written) const {
    Check(written <= bound && buffer.size() == bound + 1 && buffer[bound] == 0xA5);
  }
  std::size_t bound;
  ABuffer buffer;
};

Bytes Masked(Bytes row) {
  for (std::size_t i = 2; i < row.size(); i += 3) {
    row[i] &= 0xFE;
  }
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t const n = size / 2;
  Bytes row(data, data + n);
  const Bytes seed(data + n, data + 2 * n);

  {
    Guarded out(MaxMode9Size(n));
    std::size_t written = 0;
    AMode9Compression().Mode9Compress(row.data(), n, written, ABuffer(seed.data(), n), out.buffer);
    out.Verify(written);
    Bytes decoded = seed;
    pcldecode::DecodeMode9(out.buffer.data(), written, decoded);
    Check(decoded == row);
  }
  {
    Guarded out(MaxMode2Size(n));
    std::size_t written = 0;
    AMode2Compressor::EncodeLineMode2(row.data(), out.buffer.data(), n, written);
    out.Verify(written);
    Bytes decoded(n);
    pcldecode::DecodeMode2(out.buffer.data(), written, decoded);
    Check(decoded == row);
  }
  {
    std::size_t const length = n / 3 * 3;
    Bytes pixels(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(length));
    const Bytes given = pixels;
    const Bytes pixelSeed(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length));
    Guarded out(MaxTamselSize(length / 3));
    std::size_t const written =
        TamselCompress(pixels.data(), ABuffer(pixelSeed.data(), length), out.buffer, length, 3);
    out.Verify(written);
    Check(pixels == given);
    Bytes decoded;
    pcldecode::DecodeTamsel(out.buffer.data(), written, pixelSeed, decoded);
    Check(Masked(decoded) == Masked(pixels));
  }
  return 0;
}
