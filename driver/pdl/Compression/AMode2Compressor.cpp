#include "driver/pdl/Compression/AMode2Compressor.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "driver/pdl/Compression/SeedScan.h"

using com_orv_cups_tessel1_util_1_0::ABufferRef;

namespace {

using pdl_compression::FirstSetByte;
using pdl_compression::kWord;
using pdl_compression::ZeroBytes;
constexpr auto Load = pdl_compression::LoadWord;

// How many bytes from `i` (at least 1, at most 128) equal input[i].
std::size_t RunLength(unsigned char const* input, std::size_t i, std::size_t length) {
  std::size_t run = 1;
  std::uint64_t const pattern = 0x0101010101010101u * input[i];
  while (run + kWord <= 128 && i + run + kWord <= length) {
    std::uint64_t const differ = Load(input + i + run) ^ pattern;
    if (differ != 0) {
      return run + FirstSetByte(differ);
    }
    run += kWord;
  }
  while (i + run < length && run < 128 && input[i + run] == input[i]) {
    ++run;
  }
  return run;
}

// The end of a literal from `start`: before three equal bytes, at 128 bytes
// or at the row's end (a pair stays in it).  Eight positions are tried at
// once while their three words lie inside the row.
std::size_t LiteralEnd(unsigned char const* input, std::size_t start, std::size_t length) {
  std::size_t const limit = length - start < 128 ? length : start + 128;
  std::size_t j = start + 1;
  while (j + kWord <= limit && j + 2 + kWord <= length) {
    std::uint64_t const a = Load(input + j);
    std::uint64_t const b = Load(input + j + 1);
    std::uint64_t const c = Load(input + j + 2);
    std::uint64_t const triples = ZeroBytes((a ^ b) | (b ^ c));
    if (triples != 0) {
      return j + FirstSetByte(triples);
    }
    j += kWord;
  }
  while (j < limit && !(j + 2 < length && input[j] == input[j + 1] && input[j] == input[j + 2])) {
    ++j;
  }
  return j;
}

}  // namespace

void AMode2Compressor::ResizeCompressBuffer(std::size_t length) {
  std::size_t const wanted = 2 * length > MaxMode2Size(length) ? 2 * length : MaxMode2Size(length);
  if (fBuffer.size() < wanted) {
    fBuffer.resize(wanted, false);
  }
}

bool AMode2Compressor::CompressRow(ABufferRef const& input, ABufferRef& output) {
  ResizeCompressBuffer(input.size);
  std::size_t written = 0;
  if (input.size == 0 || !EncodeLineMode2(input.data, fBuffer.data(), input.size, written)) {
    output = ABufferRef();
    return false;
  }
  output = ABufferRef(fBuffer.data(), written);
  return true;
}

bool AMode2Compressor::EncodeLineMode2(unsigned char const* input, unsigned char* output,
                                       std::size_t length, std::size_t& outLength) {
  // Trailing zero bytes are dropped, a word at a time, then byte by byte.
  while (length >= kWord && Load(input + length - kWord) == 0) {
    length -= kWord;
  }
  while (length > 0 && input[length - 1] == 0) {
    --length;
  }
  unsigned char* out = output;
  std::size_t i = 0;
  while (i < length) {
    // No literal is open here: two equal bytes start a repeat.
    std::size_t const run = RunLength(input, i, length);
    if (run >= 2) {
      *out++ = static_cast<unsigned char>(-static_cast<int>(run - 1));
      *out++ = input[i];
      i += run;
      continue;
    }
    std::size_t const end = LiteralEnd(input, i, length);
    std::size_t const literal = end - i;
    *out++ = static_cast<unsigned char>(literal - 1);
    std::memcpy(out, input + i, literal);
    out += literal;
    i = end;
  }
  outLength = static_cast<std::size_t>(out - output);
  return outLength > 0;
}
