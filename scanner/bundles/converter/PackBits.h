// PackBits, the run-length coding of a picture's rows: a byte n of 0 ... 127
// is followed by n + 1 bytes as they are, n of 129 ... 255 by one byte
// repeated 257 - n times (128 is not written and is skipped when read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::converter {

// The most bytes `count` bytes code into.
constexpr std::size_t PackBitsBound(std::size_t count) { return count + (count + 127) / 128; }

// Codes `count` bytes, appending to `out`: a repeat of 3 bytes or more as a
// run, the rest as literals; runs and literals at most 128 bytes.
void PackBits(const std::uint8_t* in, std::size_t count, std::vector<std::uint8_t>& out);

// Decodes exactly `count` bytes from the `size` coded bytes at `in`: true
// when the coded bytes make exactly `count` bytes and are used up, nothing
// read or written outside either.
bool UnpackBits(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t count);

}  // namespace orv::converter
