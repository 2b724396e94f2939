#pragma once
// A scanner's non-volatile memory block as the tests need it: the
// calibration text at 1040 (26 rows of three numbers and an extra digit),
// the two de-echo values at 43, zeros elsewhere.

#include "scanner/device/models/NvramCalibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orv::scandevice::models::testing {

struct NvramBlockContent {
  std::array<double, 78> numbers{};  // three per row, row by row
  std::array<char, 26> extras{};     // the extra character of each row ('0' when 0)
  std::uint8_t deEcho[2] = {0, 0};
};

// "+1000" for 1.0, "-0125" for -0.125.
inline std::string NvramNumberText(double value) {
  char text[8];
  const long thousandths = std::lround(std::fabs(value) * 1000);
  std::snprintf(text, sizeof text, "%c%04ld", value < 0 ? '-' : '+', thousandths % 10000);
  return text;
}

inline std::vector<std::uint8_t> WriteNvramBlock(const NvramBlockContent& content,
                                                 std::size_t size = 2048) {
  std::vector<std::uint8_t> block(size, 0);
  std::string text;
  for (std::size_t row = 0; row < kNvramRows; ++row) {
    for (std::size_t n = 0; n < 3; ++n) text += NvramNumberText(content.numbers[row * 3 + n]);
    text += content.extras[row] == 0 ? '0' : content.extras[row];
  }
  for (std::size_t i = 0; i < text.size() && kNvramTextOffset + i < size; ++i)
    block[kNvramTextOffset + i] = static_cast<std::uint8_t>(text[i]);
  if (size > kNvramDeEchoOffset + 1) {
    block[kNvramDeEchoOffset] = content.deEcho[0];
    block[kNvramDeEchoOffset + 1] = content.deEcho[1];
  }
  return block;
}

// A block as the simulator's script carries it (base64).
inline std::string NvramBlockBase64(const std::uint8_t* bytes, std::size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t n = std::uint32_t{bytes[i]} << 16 |
                            (i + 1 < size ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < size ? bytes[i + 2] : 0);
    text += kDigits[n >> 18 & 63];
    text += kDigits[n >> 12 & 63];
    text += i + 1 < size ? kDigits[n >> 6 & 63] : '=';
    text += i + 2 < size ? kDigits[n & 63] : '=';
  }
  return text;
}

// A believable block: number n is 1 + n / 1000 (the first 1.0), the
// extras "4", "7" (47), the de-echo values 5 and 9.
inline NvramBlockContent SampleNvram() {
  NvramBlockContent content;
  for (std::size_t n = 0; n < content.numbers.size(); ++n) content.numbers[n] = 1.0 + n / 1000.0;
  content.extras.fill('0');
  content.extras[0] = '4';
  content.extras[1] = '7';
  content.deEcho[0] = 5;
  content.deEcho[1] = 9;
  return content;
}

// The sample with an extra digit of its own in every row: the dark-tuning
// pairs 47, 12, 34, 56, 78, 90, 21, 43, the exposure slope 125 and the
// density step 0.069.
inline NvramBlockContent SampleNvramWithExtras() {
  NvramBlockContent content = SampleNvram();
  const char extras[] = "4712345678902143125900698";
  std::copy(extras, extras + 25, content.extras.begin());
  content.extras[25] = '8';
  return content;
}

}  // namespace orv::scandevice::models::testing
