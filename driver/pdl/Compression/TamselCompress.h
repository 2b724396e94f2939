#pragma once
// The Tamsel row compression: 3-byte RGB pixels (b0 b1 b2 in memory order)
// coded against a seed row.  Two pixels are equal when their values
// b2 << 24 | b1 << 16 | b0 << 8 agree under kTamselPixelMask: the lowest
// bit of b2 is never compared nor sent.
//
// Command byte: bit 7 run (1) or literal (0); bits 6-5 the source of the
// (first) colour: 0 new, 1 west, 2 north-east, 3 cached; bits 4-3 the
// offset in pixels (3: offset - 3 follows); bits 2-0 count - 2 for a run
// (7: count - 9 follows after the colour) or count - 1 for a literal (7: 8 or
// more, with a byte of "pixels still to come" after the 8th pixel and after
// every further 255).  Colours are a 2-byte difference from the seed pixel
// (top bit 1) or the 3-byte 23-bit colour (top bit 0).  The cached colour
// starts as white (FF FF FE) at each row.  Values that do not fit a field
// are written as 255-steps ending in a byte below 255.
//
// Worst case: MaxTamselSize(n) = 4 bytes a pixel.  Proof: every command
// costs one command byte and at most 3 colour bytes per pixel it covers;
// the first offset extension byte stands for at least 3 skipped pixels and
// each further one for 255; a run's count bytes come from 9 pixels on (one
// per 255), and a literal's from 8 on (one per 255), so no command exceeds
// 4 bytes for each pixel it covers or skips.
//
// Speed: a literal is scanned eight pixels a block, with AVX2 where the
// processor has it and a pixel at a time elsewhere.  With AVX2, a row after
// a dense one (photographs: commands of a few pixels each) is encoded from
// facts found for the whole row first, eight pixels at a time (bit masks of
// the pixels that differ from their seed, from their right neighbour, that
// equal the seed's right neighbour, and their colours' bytes); each
// command's bounds are then the next set bits of those masks, not a loop
// over its pixels.  Every path gives the same bytes.
//
// Threads: one row per call; only the choice of path carries over from a
// thread's row to its next.

#include <cstddef>
#include <cstdint>

#include "platform/orvutils/ABuffer.h"

constexpr std::uint32_t kTamselPixelMask = 0xFEFFFF00u;

constexpr std::size_t MaxTamselSize(std::size_t pixels) { return 4 * pixels; }

// Writes pixel `index` of `row` from a 32-bit value.  Three bytes a pixel:
// b0 = bits 8-15, b1 = bits 16-23, b2 = bits 24-31 with its lowest bit
// cleared.  Any other width: 4-byte pixels, byte 0 kept, bytes 1-3 from
// bits 8-31.  Neighbouring bytes are untouched.
void putPixel(unsigned char* row, std::size_t index, std::size_t bytesPerPixel,
              std::uint32_t value);

// Encodes the `length` bytes of `row` (length / 3 pixels) against `seed`
// (at least as long) into `output` from its start and returns the number of
// bytes written.  An output smaller than MaxTamselSize(pixels) is grown
// first; nothing is written past that bound, but the bytes between the
// result's end and the bound may be overwritten.  The row's last pixel is
// changed while encoding and restored exactly before the call returns; the
// seed is not changed.  A row of 0 pixels gives nothing, one of 1 pixel nothing or
// one literal.  Only 3 bytes a pixel are coded: any other `bytesPerPixel`,
// or a seed shorter than the row, throws AOrvBadParameterException.
std::size_t TamselCompress(unsigned char* row, const com_orv_cups_tessel1_util_1_0::ABuffer& seed,
                           com_orv_cups_tessel1_util_1_0::ABuffer& output, std::size_t length,
                           std::size_t bytesPerPixel);

// TamselCompress against the `seedLength` bytes at `seed` (the previous row
// where it lies, without a copy).
std::size_t TamselCompress(unsigned char* row, const unsigned char* seed, std::size_t seedLength,
                           com_orv_cups_tessel1_util_1_0::ABuffer& output, std::size_t length,
                           std::size_t bytesPerPixel);

// TamselCompress with the pixel-at-a-time block scans, whatever the
// processor has: the same bytes, so that tests hold both scans to them.
std::size_t TamselCompressPlainScans(unsigned char* row,
                                     const com_orv_cups_tessel1_util_1_0::ABuffer& seed,
                                     com_orv_cups_tessel1_util_1_0::ABuffer& output,
                                     std::size_t length, std::size_t bytesPerPixel);

// The widest row the facts path takes; wider rows take the block scans.
constexpr std::size_t kTamselFactsPixels = std::size_t{1} << 14;

// TamselCompress from the row's facts found first (the path of rows after a
// dense one of at most kTamselFactsPixels pixels) where the processor has
// AVX2 and its bit instructions, else with the pixel-at-a-time block scans:
// the same bytes, so that tests hold both paths to them.
std::size_t TamselCompressFromFacts(unsigned char* row,
                                    const com_orv_cups_tessel1_util_1_0::ABuffer& seed,
                                    com_orv_cups_tessel1_util_1_0::ABuffer& output,
                                    std::size_t length, std::size_t bytesPerPixel);
