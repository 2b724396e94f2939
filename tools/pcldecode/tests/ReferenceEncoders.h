#pragma once
// The encoders' loops in their first, byte-at-a-time form, kept as the
// reference that the faster loops of the driver must match byte for byte.

#include <cstddef>
#include <cstring>

namespace reference_encoders {

inline bool EncodeLineMode2(unsigned char const* input, unsigned char* output, std::size_t length,
                            std::size_t& outLength) {
  while (length > 0 && input[length - 1] == 0) {
    --length;
  }
  unsigned char* out = output;
  std::size_t i = 0;
  while (i < length) {
    // No literal is open here: two equal bytes start a repeat.
    std::size_t run = 1;
    while (i + run < length && run < 128 && input[i + run] == input[i]) {
      ++run;
    }
    if (run >= 2) {
      *out++ = static_cast<unsigned char>(-static_cast<int>(run - 1));
      *out++ = input[i];
      i += run;
      continue;
    }
    // A literal: a pair stays in it; it ends before three equal bytes, at
    // 128 bytes or at the row's end.
    std::size_t const start = i;
    std::size_t const limit = length - start < 128 ? length : start + 128;
    std::size_t j = start + 1;
    while (j < limit && !(j + 2 < length && input[j] == input[j + 1] && input[j] == input[j + 2])) {
      ++j;
    }
    std::size_t const literal = j - start;
    *out++ = static_cast<unsigned char>(literal - 1);
    std::memcpy(out, input + start, literal);
    out += literal;
    i = j;
  }
  outLength = static_cast<std::size_t>(out - output);
  return outLength > 0;
}

}  // namespace reference_encoders
