/*
 * Encodes one row of bytes or pixels in three compressed forms and gives back the number of bytes
 * written. Mode 2 looks at the row alone, while Mode 9 and Tamsel compare it with a seed row of
 * equal length and send what differs. Each loop walks from left to right, picks a run or a
 * literal, writes its command and then moves past it. No loop checks the end of the output, so the
 * caller must provide room for the worst case. Tamsel alters the last pixel of its row while it
 * works and restores it before returning.
 */
#pragma once
// The encoders' loops in their first, byte-at-a-time form, kept as the
// reference that the faster loops of the driver must match byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace reference_encoders {

// Returns false with outLength 0 for an empty or all-zero row. Otherwise a control byte n from 0
// to 127 precedes n + 1 literal bytes, and a negative n repeats the next byte 1 - n times: {1, 2,
// 3, 3, 3, 4} becomes 1 1 2, then 0xFE 3, then 0 4.
inline bool EncodeLineMode2(const unsigned char* input, unsigned char* output, std::size_t length,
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
    // The look-ahead is held to the row and not to limit, so three equal bytes that straddle the
    // 128-byte limit still end the literal.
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
inline std::size_t Mode9Compress(const unsigned char* row, const unsigned char* seed,
                                 std::size_t length, unsigned char* out) {
  unsigned char* const start = out;
  // Continues a full field of the command byte: 255 means that more follows and a smaller byte
  // ends the value. An excess of 0 therefore still takes one byte, and an excess of 255 is written
  // as 255, 0.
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
    // The rest equals the seed, and a decoder that starts from the seed already holds it.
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
        const unsigned char next = row[count];
        if (next == seed[count]) {
          break;
        }
        // The repeated byte goes to the next run. Since row[1] differs from row[0] here, count is
        // at least 2 before it drops, so the literal never becomes empty.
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
      // The seed is not consulted: a run continues through bytes that the seed holds too.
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

// Tamsel as its per-pixel loop wrote it: `row` holds `n` pixels of 3 bytes,
// `out` at least 4 × n bytes.  The row is left unchanged.
inline std::size_t TamselCompress(unsigned char* row, const unsigned char* seed, std::size_t n,
                                  unsigned char* out) {
  if (n == 0) return 0;
  constexpr std::uint32_t kMask = 0xFEFFFF00u;
  // Clears bit 0 of the third byte, so pixels that differ in that bit alone compare equal.
  auto pixelAt = [](const unsigned char* pixels, std::size_t index) {
    unsigned char const* p = pixels + 3 * index;
    return (std::uint32_t{p[2]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 8) &
           kMask;
  };
  unsigned char* const start = out;
  auto extension = [&](std::size_t value) {
    while (value >= 255) {
      *out++ = 255;
      value -= 255;
    }
    *out++ = static_cast<unsigned char>(value);
  };
  auto colour = [&](std::uint32_t pixel, std::uint32_t seedPixel) {
    int const p0 = static_cast<int>((pixel >> 8) & 0xFF);
    int const p1 = static_cast<int>((pixel >> 16) & 0xFF);
    int const p2 = static_cast<int>(pixel >> 24);
    int const dr = p0 - static_cast<int>((seedPixel >> 8) & 0xFF);
    int const dg = p1 - static_cast<int>((seedPixel >> 16) & 0xFF);
    int const db = p2 - static_cast<int>(seedPixel >> 24);
    // Masked third bytes are even, so db / 2 is exact and -32 to 30 fits 5 signed bits. The first
    // byte's top bit separates the forms: set for a difference, clear for a full colour, which is
    // shifted right by one bit.
    if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -32 && db <= 30) {
      unsigned const v = 0x8000u | static_cast<unsigned>(dr & 0x1F) << 10 |
                         static_cast<unsigned>(dg & 0x1F) << 5 |
                         static_cast<unsigned>((db / 2) & 0x1F);
      *out++ = static_cast<unsigned char>(v >> 8);
      *out++ = static_cast<unsigned char>(v);
    } else {
      *out++ = static_cast<unsigned char>(p0 >> 1);
      *out++ = static_cast<unsigned char>((p0 << 7 | p1 >> 1) & 0xFF);
      *out++ = static_cast<unsigned char>((p1 << 7 | p2 >> 1) & 0xFF);
    }
  };
  auto command = [&](bool run, unsigned source, std::size_t offset, std::size_t countField) {
    *out++ = static_cast<unsigned char>((run ? 0x80 : 0) | source << 5 |
                                        (offset < 3 ? offset : 3) << 3 | countField);
    if (offset >= 3) extension(offset - 3);
  };
  std::size_t const L = n - 1;
  unsigned char saved[3];
  // The raw bytes are kept because last is masked and could not bring back bit 0 of the third
  // byte.
  std::memcpy(saved, row + 3 * L, 3);
  std::uint32_t const last = pixelAt(row, L);
  auto restore = [&] { std::memcpy(row + 3 * L, saved, 3); };
  // The last pixel is made to differ from its left neighbour and the seed.
  while ((L > 0 && pixelAt(row, L) == pixelAt(row, L - 1)) || pixelAt(row, L) == pixelAt(seed, L)) {
    // At most two values of the middle byte are ruled out, so this ends within two steps. The
    // altered pixel then stops the run scan before it can read past the row.
    std::uint32_t v = pixelAt(row, L);
    v = (v & 0xFF00FFFFu) | ((v + 0x10000u) & 0x00FF0000u);
    row[3 * L + 1] = static_cast<unsigned char>(v >> 16);
  }
  std::uint32_t cached = kMask;  // white
  // Returns 3 for the cached colour, 2 for the seed pixel to the right, 1 for the pixel to the
  // left and 0 for a colour that must be sent and is then cached. It needs x < L, as it reads seed
  // pixel x + 1.
  auto chooseSource = [&](std::uint32_t c, std::size_t x) -> unsigned {
    if (c == cached) return 3;
    if (c == pixelAt(seed, x + 1)) return 2;
    if (x > 0 && c == pixelAt(row, x - 1)) return 1;
    cached = c;
    return 0;
  };
  std::size_t p = 0;
  while (p <= L) {
    std::size_t x = p;
    while (x < L && pixelAt(row, x) == pixelAt(seed, x)) ++x;
    std::size_t const offset = x - p;
    if (x == L) {
      restore();
      if (last != pixelAt(seed, L)) {
        command(false, 0, offset, 0);
        colour(last, pixelAt(seed, L));
      }
      break;
    }
    std::uint32_t const c0 = pixelAt(row, x);
    if (pixelAt(row, x + 1) == c0) {
      std::size_t end = x + 1;
      while (pixelAt(row, end + 1) == c0) ++end;
      // The scan stopped at the altered pixel, whose true colour may still belong to the run.
      if (end + 1 == L && last == c0) {
        restore();
        end = L;
      }
      const unsigned source = chooseSource(c0, x);
      std::size_t const count = end - x + 1;
      command(true, source, offset, count - 2 < 7 ? count - 2 : 7);
      if (source == 0) colour(c0, pixelAt(seed, x));
      if (count >= 9) extension(count - 9);
      p = end + 1;
      continue;
    }
    const unsigned source = chooseSource(c0, x);
    unsigned char* const commandByte = out;
    command(false, source, offset, 0);
    if (source == 0) colour(c0, pixelAt(seed, x));
    std::size_t count = 1;
    std::size_t untilCountByte = 7;
    unsigned char* countByte = nullptr;
    auto add = [&](std::uint32_t c, std::uint32_t s) {
      colour(c, s);
      ++count;
      // A count byte sits among the colours: the first after pixel 8, another after each further
      // 255 pixels. Its place is reserved here and filled once the count is known.
      if (--untilCountByte == 0) {
        if (countByte != nullptr) *countByte = 255;
        countByte = out++;
        untilCountByte = 255;
      }
    };
    std::size_t i = x + 1;
    for (;;) {
      if (i == L) {
        restore();
        add(last, pixelAt(seed, L));
        ++i;
        break;
      }
      std::uint32_t const c = pixelAt(row, i);
      // A pixel equal to its left neighbour needs no test, because the literal would have ended
      // one pixel earlier.
      if (c == pixelAt(row, i + 1) || c == pixelAt(seed, i) || c == pixelAt(seed, i + 1) ||
          c == cached) {
        break;
      }
      add(c, pixelAt(seed, i));
      ++i;
    }
    *commandByte |= static_cast<unsigned char>(count - 1 < 7 ? count - 1 : 7);
    // For 263 pixels the first count byte is already 255 and the second becomes (263 - 8) % 255 =
    // 0.
    if (countByte != nullptr) *countByte = static_cast<unsigned char>((count - 8) % 255);
    p = i;
  }
  restore();
  return static_cast<std::size_t>(out - start);
}

}  // namespace reference_encoders
