#pragma once
// PCL compression method 9: replacement delta row against a seed row.
//
// Commands (bytes compared by unsigned value throughout):
//   literal: bit 7 = 0, bits 6-3 offset (15: offset - 15 follows), bits 2-0
//            count - 1 (7: count - 8 follows after the offset bytes), then the
//            literal bytes;
//   run:     bit 7 = 1, bits 6-5 offset (3: offset - 3 follows), bits 4-0
//            count - 2 (31: count - 33 follows after the offset bytes), then
//            the repeated byte.
// A value that does not fit its field is written as 255-steps ending in a
// byte below 255.  The bytes after the last command repeat the seed.
//
// Worst case: MaxMode9Size(n) = n + (n + 2) / 3 bytes for a row of n bytes
// (2 for one byte).  Proof: a literal with offset 0 and one byte (2 bytes out)
// comes only at the row's start, after a run or before the row's end, and a
// literal ends before an equal pair (a run of at least 2, which costs 2 bytes)
// or before a byte equal to the seed (an offset, which costs nothing below 15
// bytes and at most one byte per 15 above).  So, past the row's last command,
// every 3 bytes cost at most 4 ("a" literal, "b b" run); longer literals cost
// count + 1 (+1 per 255 from 8 on) and longer runs 2 (+1 per 255 from 33 on).
//
// Threads: one object per thread; the state lives only during one call.

#include <cstddef>

#include "platform/orvutils/ABuffer.h"

constexpr std::size_t MaxMode9Size(std::size_t length) { return length + (length + 2) / 3; }

class AMode9Compression {
 public:
  AMode9Compression() = default;
  virtual ~AMode9Compression() = default;

  // Encodes `length` bytes of `row` against `seed` (the previous row, at
  // least `length` bytes) into `output` from its start and sets `outLength`
  // to the number of bytes written.  An output smaller than
  // MaxMode9Size(length) is grown first; nothing is written past its size.
  // The seed is not changed: the caller copies the row into it afterwards.
  // A seed shorter than the row throws AOrvBadParameterException.
  void Mode9Compress(const unsigned char* row, std::size_t length, std::size_t& outLength,
                     const com_orv_cups_tessel1_util_1_0::ABuffer& seed,
                     com_orv_cups_tessel1_util_1_0::ABuffer& output);
  // The same against the `seedLength` bytes at `seed` (the previous row
  // where it lies, without a copy).
  void Mode9Compress(const unsigned char* row, std::size_t length, std::size_t& outLength,
                     const unsigned char* seed, std::size_t seedLength,
                     com_orv_cups_tessel1_util_1_0::ABuffer& output);

 private:
  void Mode0Compression();
  void Mode1Compression();
  void WriteExtension(std::size_t value);

  const unsigned char* fRow = nullptr;   // read position in the row
  const unsigned char* fSeed = nullptr;  // read position in the seed row
  unsigned char* fOut = nullptr;         // write position
  std::size_t fRemaining = 0;            // bytes of the row still to encode
  std::size_t fOffset = 0;
  std::size_t fCount = 0;
  unsigned char fLast = 0;     // the byte repeated or last copied
  unsigned char fCommand = 0;  // the command byte under construction
};
