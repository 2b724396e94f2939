#pragma once
// Byte-run scanners, an inverter and pixel copies over raw rows.  32-bit
// elements are read as little-endian words, so a mask selects bytes by their
// place in memory: 0x000000FF the first byte of each 4-byte group,
// 0xFF000000 the fourth.  A count of 0 finds nothing and copies nothing.
// Pointers need no alignment.

#include <cstddef>
#include <cstdint>

// The scanners and copies with the wide vector paths that they choose at
// run time, where the processor has them, left out; `mask` is one of the five masks
// above (any other finds nothing).  For tests that compare the two.
bool PlainFindIfNotUint8(const unsigned char* bytes, unsigned char value, std::size_t count);
bool PlainFindIfNotUint32(const void* elements, std::uint32_t value, std::uint32_t mask,
                          std::size_t count);
void PlainCopyRGBAToRGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels);
void PlainCopyARGBToRGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels);
void PlainCopyRGBToARGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels);
void PlainCopyRGBToXRGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels);

// Whether a band carries ink enough for its filtering or coding to pay for
// a split over threads: at least a quarter of a sparse sample of its
// pixels (every 8th row, every 16th pixel) not white.  The band has
// `height` rows `stride` bytes apart of `pixels` pixels, `pixelSize` bytes
// each with the three colour bytes from byte `colour`; a row whose byte in
// `whiteFlags` (when not null: one a row) is 0xFF counts as white unread.
bool InkedEnoughToSplit(const unsigned char* rows, std::size_t stride, std::size_t pixels,
                        unsigned pixelSize, unsigned colour, std::size_t height,
                        const unsigned char* whiteFlags = nullptr);

extern "C" {
// True when some of the `count` bytes differs from `value`.
bool find_if_not_uint8(const unsigned char* bytes, unsigned char value, std::size_t count);
// True when some of the `count` 32-bit elements differs from `value` (under
// the mask for the masked forms).
bool find_if_not_uint32(const void* elements, std::uint32_t value, std::size_t count);
bool find_if_not_uint32_by_mask_0x000000FF(const void* elements, std::uint32_t value,
                                           std::size_t count);
bool find_if_not_uint32_by_mask_0xFF000000(const void* elements, std::uint32_t value,
                                           std::size_t count);
bool find_if_not_uint32_by_mask_0x00FFFFFF(const void* elements, std::uint32_t value,
                                           std::size_t count);
bool find_if_not_uint32_by_mask_0xFFFFFF00(const void* elements, std::uint32_t value,
                                           std::size_t count);
// Number of leading bytes in which a and b agree.
std::size_t count_while_equal_uint8(const unsigned char* a, const unsigned char* b,
                                    std::size_t count);
void invert_uint8(unsigned char* bytes, std::size_t count);
// 4-byte pixels to their first three bytes.
void copy_RGBA_to_RGB(unsigned char* destination, const unsigned char* source, std::size_t pixels);
// 4-byte pixels to their last three bytes.
void copy_ARGB_to_RGB(unsigned char* destination, const unsigned char* source, std::size_t pixels);
// 3-byte pixels into the last three bytes of 4-byte pixels; the first byte
// of each destination pixel is left as it was.
void copy_RGB_to_ARGB(unsigned char* destination, const unsigned char* source, std::size_t pixels);
// The same with the first byte of each destination pixel 0xFF.
void copy_RGB_to_XRGB(unsigned char* destination, const unsigned char* source, std::size_t pixels);
}
