#pragma once
// PCL compression method 2 (PackBits): a control byte 0..127 is followed by
// that many + 1 literal bytes; a control byte -1..-127 (as a signed byte)
// repeats the following byte 2..128 times.  The encoder never writes -128.
//
// Choices within the method: at the row's start, right after a repeat and
// after a full literal, two equal bytes start a repeat; inside a literal a
// pair stays literal and only three equal bytes end it.  Trailing zero bytes
// are not encoded (the row ends at its last non-zero byte), so the decoder
// needs the row width and an all-zero row encodes to nothing.
//
// Worst case: MaxMode2Size(n) = n + n / 128 + 1 bytes.  Proof: a repeat of
// r >= 2 bytes costs 2 <= r; a literal of L bytes costs L + 1.  A literal ends
// at 128 bytes, at the row's end, or before a repeat of at least 3 bytes (a
// pair inside a literal stays in it), which costs one byte less than it
// covers and so pays for that literal's control byte.
//
// Speed: repeats and literal ends are found from bit masks of equal
// neighbouring bytes, 64 bytes a word (SSE2 where the processor has it), and
// literal bytes are copied 16 at a time; the bytes are those of a plain
// byte-at-a-time loop.
//
// Threads: one object per thread.

#include <cstddef>

#include "platform/orvutils/ABuffer.h"

constexpr std::size_t MaxMode2Size(std::size_t length) { return length + length / 128 + 1; }

class AMode2Compressor {
 public:
  AMode2Compressor() = default;
  virtual ~AMode2Compressor() = default;

  // Encodes `input` into the compressor's own buffer, which grows to at
  // least twice the input length and never shrinks.  True: `output` points
  // at the encoded bytes, valid until the next call.  False (the row encodes
  // to nothing): `output` is null with length 0.
  bool CompressRow(const com_orv_cups_tessel1_util_1_0::ABufferRef& input,
                   com_orv_cups_tessel1_util_1_0::ABufferRef& output);

  // Encodes `length` bytes of `input` into `output`, which holds at least
  // MaxMode2Size(length) bytes; true when at least one byte was written.
  static bool EncodeLineMode2(const unsigned char* input, unsigned char* output, std::size_t length,
                              std::size_t& outLength);

 private:
  void ResizeCompressBuffer(std::size_t length);

  com_orv_cups_tessel1_util_1_0::ABuffer fBuffer;
};
