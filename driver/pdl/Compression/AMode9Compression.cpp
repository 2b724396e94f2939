/*
 * Encodes one row as offset-plus-literal or offset-plus-run commands against a seed row. The main
 * loop skips bytes equal to the seed, then hands the position to one of two command writers,
 * chosen by whether the next two row bytes are equal. Both writers share the cursors held in the
 * object: they read the skipped distance from fOffset, append at fOut, and advance row, seed and
 * remaining count together, so the next scan starts just past their command.
 */
#include "driver/pdl/Compression/AMode9Compression.h"

#include <cstdint>
#include <cstring>

#include "driver/pdl/Compression/SeedScan.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;

void AMode9Compression::Mode9Compress(const unsigned char* row, std::size_t length,
                                      std::size_t& outLength, const ABuffer& seed,
                                      ABuffer& output) {
  Mode9Compress(row, length, outLength, seed.data(), seed.size(), output);
}

void AMode9Compression::Mode9Compress(const unsigned char* row, std::size_t length,
                                      std::size_t& outLength, const unsigned char* seed,
                                      std::size_t seedLength, ABuffer& output) {
  outLength = 0;
  if (length == 0) {
    return;
  }
  if (seed == nullptr || seedLength < length) {
    throw AOrvBadParameterException("Seed row shorter than the row in AMode9Compression");
  }
  if (output.size() < MaxMode9Size(length)) {
    output.resize(MaxMode9Size(length), false);
  }
  output.MakeUnique();
  unsigned char* const start = output.data();
  fRow = row;
  fSeed = seed;
  fOut = start;
  fRemaining = length;
  while (fRemaining > 0) {
    fOffset = pdl_compression::CountEqualBytes(fRow, fSeed, fRemaining);
    // The tail equal to the seed gets no command, so a row identical to its seed gives outLength
    // 0.
    if (fOffset == fRemaining) {
      break;
    }
    fRow += fOffset;
    fSeed += fOffset;
    fRemaining -= fOffset;
    // Testing for a single remaining byte first keeps fRow[1] inside the row.
    if (fRemaining == 1 || fRow[0] != fRow[1]) {
      Mode0Compression();
    } else {
      Mode1Compression();
    }
  }
  outLength = static_cast<std::size_t>(fOut - start);
}

// The closing byte is written even when it is 0, since only a byte below 255 ends the value: 254
// gives 254, 255 gives 255 0, and 600 gives 255 255 90.
void AMode9Compression::WriteExtension(std::size_t value) {
  while (value >= 255) {
    *fOut++ = 255;
    value -= 255;
  }
  *fOut++ = static_cast<unsigned char>(value);
}

void AMode9Compression::Mode0Compression() {
  const unsigned char* const literal = fRow;
  fCount = 1;
  fLast = literal[0];
  // Eight bytes at a time: the first that equals its seed byte or the byte
  // before it ends the literal, as in the byte loop below.
  bool ended = false;
  while (!ended && fCount + pdl_compression::kWord <= fRemaining) {
    std::uint64_t const bytes = pdl_compression::LoadWord(literal + fCount);
    std::uint64_t const stops =
        pdl_compression::ZeroBytes(bytes ^ pdl_compression::LoadWord(fSeed + fCount)) |
        pdl_compression::ZeroBytes(bytes ^ pdl_compression::LoadWord(literal + fCount - 1));
    if (stops == 0) {
      fCount += pdl_compression::kWord;
      continue;
    }
    fCount += pdl_compression::FirstSetByte(stops);
    // Equality with the seed wins when both tests hit. The count cannot drop to 0, because the
    // caller ensures that bytes 0 and 1 differ.
    if (literal[fCount] != fSeed[fCount]) {
      // The last byte starts the run that follows.
      --fCount;
    }
    ended = true;
  }
  fLast = literal[fCount - 1];
  while (!ended && fCount < fRemaining) {
    const unsigned char next = literal[fCount];
    if (next == fSeed[fCount]) {
      break;
    }
    if (next == fLast) {
      // The last byte starts the run that follows.
      --fCount;
      break;
    }
    fLast = next;
    ++fCount;
  }
  // Offset 20 with 10 literals gives 0x7F, then 5, then 2, then the ten bytes.
  fCommand = static_cast<unsigned char>((fOffset < 15 ? fOffset : 15) << 3);
  fCommand |= static_cast<unsigned char>(fCount - 1 < 7 ? fCount - 1 : 7);
  *fOut++ = fCommand;
  if (fOffset >= 15) {
    WriteExtension(fOffset - 15);
  }
  if (fCount >= 8) {
    WriteExtension(fCount - 8);
  }
  std::memcpy(fOut, literal, fCount);
  fOut += fCount;
  fRow += fCount;
  fSeed += fCount;
  fRemaining -= fCount;
}

void AMode9Compression::Mode1Compression() {
  fLast = fRow[0];
  // Only the row is compared, so a run continues across bytes that equal the seed.
  fCount = 2 + pdl_compression::CountBytesEqualTo(fRow + 2, fLast, fRemaining - 2);
  // Offset 1 with a run of 40 gives 0xBF, then 7, then the repeated byte.
  fCommand = static_cast<unsigned char>(0x80 | (fOffset < 3 ? fOffset : 3) << 5);
  fCommand |= static_cast<unsigned char>(fCount - 2 < 31 ? fCount - 2 : 31);
  *fOut++ = fCommand;
  if (fOffset >= 3) {
    WriteExtension(fOffset - 3);
  }
  if (fCount >= 33) {
    WriteExtension(fCount - 33);
  }
  *fOut++ = fLast;
  fRow += fCount;
  fSeed += fCount;
  fRemaining -= fCount;
}
