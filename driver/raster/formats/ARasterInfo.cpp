/*
 * Turns a clipping rectangle, paddings and a resolution ratio into the row layout of one plane.
 * The constructor and the first Compute only gather inputs from the set-up; the second Compute
 * does the arithmetic in 64 bits and fills the fields, leaving both step fields untouched.
 */
#include "driver/raster/formats/ARasterInfo.h"

#include <cmath>

#include "driver/raster/formats/IRasterDataSourceSetup.h"

namespace {
std::uint32_t Saturate(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0xFFFFFFFFu;
  if (value <= 0) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}
std::uint32_t Level(double scale) {
  // A scale of 0.5 gives level 2; scales above 2 round to 0 and become 1.
  long level = std::lround(1.0 / scale);
  return level < 1 ? 1u : static_cast<std::uint32_t>(level);
}
}  // namespace

std::uint32_t SaturatingCeil(double value) { return Saturate(std::ceil(value)); }
std::uint32_t SaturatingFloor(double value) { return Saturate(std::floor(value)); }

ARasterInfo::ARasterInfo(const IRasterDataSourceSetup& setup, const PMResolution& scale,
                         std::uint8_t pixelSizeInBits) {
  Compute(setup, scale, pixelSizeInBits);
}

void ARasterInfo::Compute(const IRasterDataSourceSetup& setup, const PMResolution& scale,
                          std::uint32_t pixelSizeInBits) {
  PMRect clip = setup.GetClippingRectInPixels(scale);
  PMRect padding = setup.GetPaddingSizesInPixels(scale);
  std::uint32_t multiply = setup.GetOutputBandWidthMultiply();
  Compute(clip, padding, multiply, pixelSizeInBits, scale);
}

void ARasterInfo::Compute(const PMRect& clip, const PMRect& padding, std::uint32_t widthMultiply,
                          std::uint32_t pixelSizeInBits, const PMResolution& scale) {
  const std::uint64_t b = pixelSizeInBits;
  // A multiple of 0 counts as 1, since the rounding below divides by it.
  const std::uint64_t m = widthMultiply ? widthMultiply : 1;
  fPixelSizeInBits = pixelSizeInBits;
  fVSubsamplingLevel = Level(scale.vRes);
  fHSubsamplingLevel = Level(scale.hRes);
  std::uint64_t w0 = SaturatingCeil(clip.right - clip.left + padding.left + padding.right);
  std::uint64_t a = m * ((m + w0 - 1) / m);
  // Sub-byte pixels widen the row to whole bytes: at 1 bit, 108 pixels become 112, or 14 bytes.
  if (b != 0 && b % 8 != 0) a = ((a * b + 7) & ~std::uint64_t{7}) / b;
  std::uint64_t left = SaturatingCeil(padding.left);
  std::uint64_t right = SaturatingCeil(padding.right);
  // The right padding absorbs all rounding: with w0 = 105, a = 112 and right = 3 it becomes 10.
  right = a + right - w0;
  // Paddings wider than the padded row leave no content; they are cut so
  // that the row still holds exactly its padded width.
  if (left > a) left = a;
  // Keeps the unsigned subtraction for the width from wrapping.
  if (left + right > a) right = a - left;
  fLeftPadding = static_cast<std::uint32_t>(left);
  fRightPadding = static_cast<std::uint32_t>(right);
  fLeftBitsToPadd = static_cast<std::uint32_t>(left * b);
  fRightBitsToPadd = static_cast<std::uint32_t>(right * b);
  fWidth = static_cast<std::uint32_t>(a - left - right);
  fFullWidth = fWidth + fLeftPadding + fRightPadding;
  fRowBytes = static_cast<std::uint32_t>(a * b / 8);
}
