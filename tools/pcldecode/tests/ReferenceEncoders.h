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

// Method 9 as its first loops wrote it: `out` holds MaxMode9Size(length).
inline std::size_t Mode9Compress(unsigned char const* row, unsigned char const* seed,
                                 std::size_t length, unsigned char* out) {
  unsigned char* const start = out;
  auto extension = [&](std::size_t value) {
    while (value >= 255) {
      *out++ = 255;
      value -= 255;
    }
    *out++ = static_cast<unsigned char>(value);
  };
  std::size_t remaining = length;
  while (remaining > 0) {
    std::size_t offset = 0;
    while (offset < remaining && row[offset] == seed[offset]) {
      ++offset;
    }
    if (offset == remaining) {
      break;
    }
    row += offset;
    seed += offset;
    remaining -= offset;
    std::size_t count;
    if (remaining == 1 || row[0] != row[1]) {
      count = 1;
      unsigned char last = row[0];
      while (count < remaining) {
        unsigned char const next = row[count];
        if (next == seed[count]) {
          break;
        }
        if (next == last) {
          --count;
          break;
        }
        last = next;
        ++count;
      }
      *out++ = static_cast<unsigned char>((offset < 15 ? offset : 15) << 3 |
                                          (count - 1 < 7 ? count - 1 : 7));
      if (offset >= 15) {
        extension(offset - 15);
      }
      if (count >= 8) {
        extension(count - 8);
      }
      std::memcpy(out, row, count);
      out += count;
    } else {
      count = 2;
      while (count < remaining && row[count] == row[0]) {
        ++count;
      }
      *out++ = static_cast<unsigned char>(0x80 | (offset < 3 ? offset : 3) << 5 |
                                          (count - 2 < 31 ? count - 2 : 31));
      if (offset >= 3) {
        extension(offset - 3);
      }
      if (count >= 33) {
        extension(count - 33);
      }
      *out++ = row[0];
    }
    row += count;
    seed += count;
    remaining -= count;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace reference_encoders
