// The gamma tables of the SANE bundle (docs/scanner-driver-abi.md, "The
// SANE bundle"). The device layer treats scanner data as linear and sends
// the pipe's tone curves as tables T of 4096 16-bit entries, each table
// value at linear value L being
//   T(L) = T[i] + floor(((T[i+1] - T[i]) f + 8) / 16),  i = L / 16, f = L mod 16,
// with T[4096] = 2 T[4095] - T[4094] clamped to 0 ... 65535. SANE delivers
// display-encoded (sRGB) samples: a sample is decoded with the inverse of
// the sRGB curve, the base table B (B[k] = E[16 k], E the curve of
// Ttonemap::sRGBgamma over 65536 entries), and looked up, so that the
// pipe's default output curve (sRGB) gives SANE's sample back:
//   linear(S) = the least L whose B(L) is nearest S (S a 16-bit sample)
//   8 bits:  i = min(4095, (linear(257 s) + 8) / 16); out = T[i] >> 8
//   16 bits: out = T(linear(S))
#pragma once

#include <cstdint>
#include <vector>

namespace orv_sane {

// The base table B: the sRGB curve as the device layer's tables carry it.
const std::vector<std::uint16_t>& BaseTable();
// linear(S) of every 16-bit sample (built once, on first use).
const std::vector<std::uint16_t>& LinearOfSample();

// The three tables of one scan turned into look-ups for its samples.
class LineMapper {
 public:
  // `tables`: red, green and blue, 4096 entries each; `channels` 3 (RGB
  // interleaved) or 1 (grey, through the green table); `depth` 8 or 16.
  LineMapper(const std::vector<std::uint16_t> (&tables)[3], int channels, int depth);

  // Maps the samples of `bytes` bytes starting at a pixel boundary in place
  // (16-bit samples little-endian).
  void Apply(std::uint8_t* data, std::size_t bytes) const;

  // One sample of a channel, as Apply maps it.
  static std::uint8_t Map8(const std::vector<std::uint16_t>& table, std::uint8_t sample);
  static std::uint16_t Map16(const std::vector<std::uint16_t>& table, std::uint16_t sample);

 private:
  int fChannels;
  int fDepth;
  std::vector<std::uint8_t> fLut8[3];
  std::vector<std::uint16_t> fLut16[3];
};

}  // namespace orv_sane
