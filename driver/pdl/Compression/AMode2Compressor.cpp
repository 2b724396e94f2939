#include "driver/pdl/Compression/AMode2Compressor.h"

#include <cstring>

using com_orv_cups_tessel1_util_1_0::ABufferRef;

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
  while (length > 0 && input[length - 1] == 0) {
    --length;
  }
  unsigned char* out = output;
  std::size_t i = 0;
  std::size_t literalStart = 0;
  std::size_t literalLength = 0;
  auto flushLiteral = [&] {
    if (literalLength > 0) {
      *out++ = static_cast<unsigned char>(literalLength - 1);
      std::memcpy(out, input + literalStart, literalLength);
      out += literalLength;
      literalLength = 0;
    }
  };
  while (i < length) {
    std::size_t run = 1;
    while (i + run < length && run < 128 && input[i + run] == input[i]) {
      ++run;
    }
    if (run >= 3 || (run == 2 && literalLength == 0)) {
      flushLiteral();
      *out++ = static_cast<unsigned char>(-static_cast<int>(run - 1));
      *out++ = input[i];
      i += run;
      continue;
    }
    // One byte, or a pair inside a literal, joins the literal.
    for (std::size_t k = 0; k < run; ++k) {
      if (literalLength == 0) {
        literalStart = i;
      }
      ++literalLength;
      ++i;
      if (literalLength == 128) {
        flushLiteral();
      }
    }
  }
  flushLiteral();
  outLength = static_cast<std::size_t>(out - output);
  return outLength > 0;
}
