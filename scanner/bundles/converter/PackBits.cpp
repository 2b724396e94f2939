/*
 * Codes bytes as PackBits runs and literals, and decodes them again. The coder goes forward once,
 * taking a run of 3 to 128 equal bytes or else a literal that stops where such a run begins. The
 * decoder checks both buffers before each copy, so a false return can leave the output partly
 * filled.
 */
#include "scanner/bundles/converter/PackBits.h"

#include <cstring>

namespace orv::converter {

namespace {

constexpr std::size_t kLongest = 128;

// The length of the repeat of in[i] starting there, at most kLongest.
std::size_t RepeatAt(const std::uint8_t* in, std::size_t count, std::size_t i) {
  std::size_t n = 1;
  while (i + n < count && n < kLongest && in[i + n] == in[i]) ++n;
  return n;
}

}  // namespace

void PackBits(const std::uint8_t* in, std::size_t count, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < count) {
    const std::size_t repeat = RepeatAt(in, count, i);
    if (repeat >= 3) {
      // A run of 3 gives 254 and one of 128 gives 129, so 128, which the decoder skips, does not
      // come out.
      out.push_back(static_cast<std::uint8_t>(257 - repeat));
      out.push_back(in[i]);
      i += repeat;
      continue;
    }
    // A literal up to the next repeat of 3 or the longest literal.
    std::size_t end = i;
    while (end < count && end - i < kLongest && RepeatAt(in, count, end) < 3) ++end;
    out.push_back(static_cast<std::uint8_t>(end - i - 1));
    out.insert(out.end(), in + i, in + end);
    i = end;
  }
}

bool UnpackBits(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t count) {
  std::size_t at = 0;
  std::size_t made = 0;
  while (at < size) {
    const std::uint8_t n = in[at++];
    if (n == 128) continue;
    if (n < 128) {
      const std::size_t literal = std::size_t{n} + 1;
      // at stays within size and made within count, so these subtractions cannot wrap.
      if (size - at < literal || count - made < literal) return false;
      std::memcpy(out + made, in + at, literal);
      at += literal;
      made += literal;
    } else {
      const std::size_t repeat = 257 - std::size_t{n};
      if (at == size || count - made < repeat) return false;
      std::memset(out + made, in[at++], repeat);
      made += repeat;
    }
  }
  return made == count;
}

}  // namespace orv::converter
