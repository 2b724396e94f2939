// Each decoder on arbitrary bytes: a bad stream is reported, nothing is
// read or written outside the data and the row.  The first two bytes give
// the row width.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pcldecode/PCLRowDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  std::size_t const width = (std::size_t{data[0]} << 8 | data[1]) % 4096;
  data += 2;
  size -= 2;
  std::vector<std::uint8_t> row(width, 0x55);
  try {
    pcldecode::DecodeMode9(data, size, row);
  } catch (const pcldecode::DecodeError&) {
  }
  try {
    pcldecode::DecodeMode2(data, size, row);
  } catch (const pcldecode::DecodeError&) {
  }
  const std::vector<std::uint8_t> seed(width / 3 * 3, 0xAA);
  std::vector<std::uint8_t> decoded;
  try {
    pcldecode::DecodeTamsel(data, size, seed, decoded);
    if (decoded.size() != seed.size()) {
      __builtin_trap();
    }
  } catch (const pcldecode::DecodeError&) {
  }
  return 0;
}
