#pragma once
// Small operations on 8-bit images shared by the finders: tone curves, a
// 3×3 convolution, copying and clamping rectangles, and the profile
// analysis that locates a bright or dark blob. Pixels are 1 byte (depth 8)
// or 3 bytes red, green, blue (depth 24); rows lie `stride` bytes apart
// where a function takes one, else width × depth / 8.

#include <cstdint>
#include <vector>

namespace orv::finding {

// Right and bottom are exclusive where a rectangle is walked.
struct tagRECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const tagRECT&) const = default;
};

// Maps [inLow, inHigh] linearly onto [outLow, outHigh], limited to it. An
// empty input range (inLow = inHigh) is a step at inLow: below it outLow,
// from it on outHigh.
void AdjustLevels(std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint16_t depth,
                  std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow,
                  std::int32_t outHigh);
void OrvBrightness(std::int32_t amount, std::uint8_t* image, std::int32_t width,
                   std::int32_t height, std::uint16_t depth);
// Interior pixels of 24-bit `input` filtered into `output`; the border of
// `output` is left as it is.
void Apply3x3Kernel(std::uint8_t* output, const std::uint8_t* input, std::int32_t width,
                    std::int32_t height, std::int32_t stride, const double kernel[9]);
void Apply3x3Kernel(std::uint8_t* image, std::int32_t width, std::int32_t height,
                    std::int32_t stride, const double kernel[9]);
// Copies the rectangle's 3-byte pixels without gaps; the rows copied.
std::int32_t ExtractImage(std::uint8_t* destination, const std::uint8_t* source,
                          const tagRECT& rect, std::int32_t stride);
void ValidateBmpRect(tagRECT& rect, std::int32_t width, std::int32_t height);
// A configured length in pixels (inches × resolution), truncated; NaN is 0
// and lengths stop at ±2^20 pixels, so that sums of a few stay in range.
std::int32_t TruncPixels(float pixels);

// The 5 % level of values in 0 … 256 (others are taken as 256).
void FindLowerThreshold(const std::int32_t* values, std::int32_t count, std::int32_t& threshold);

// Grey profiles with their 5 % level taken off.
void BuildProfileAlongRows(const std::uint8_t* image, std::vector<std::int32_t>& profile,
                           const tagRECT& rect, std::int32_t stride, std::int32_t depth);
void BuildProfileAlongColums(const std::uint8_t* image, std::vector<std::int32_t>& profile,
                             const tagRECT& rect, std::int32_t stride, std::int32_t depth);
// A crossing on an element of value 0 is placed at that element's index.
bool FindCenterOfEnergy(const std::int32_t* profile, std::int32_t length, std::int32_t start,
                        std::int32_t end, double& centre, double& low, double& high);
bool LocateHole(const std::uint8_t* image, const tagRECT& rect, std::int32_t stride,
                std::int32_t depth, std::int32_t& x, std::int32_t& y);

}  // namespace orv::finding
