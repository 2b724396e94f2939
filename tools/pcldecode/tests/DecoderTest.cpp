// Our decoders on streams the encoders never write: every bad stream is
// reported with its reason, and nothing outside the row is touched.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLRowDecoders.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the message of the DecodeError, or an empty string when the data decodes, so a case that
// wrongly decodes fails the comparison with its expected text. Method letters other than '9' and
// '2' go to Tamsel, which takes the row width from the seed; hence row and seed are made equally
// long.
std::string ErrorOf(char method, const Bytes& data, std::size_t width) {
  Bytes row(width, 0);
  const Bytes seed(width, 0);
  try {
    switch (method) {
      case '9':
        pcldecode::DecodeMode9(data.data(), data.size(), row);
        break;
      case '2':
        pcldecode::DecodeMode2(data.data(), data.size(), row);
        break;
      default:
        pcldecode::DecodeTamsel(data.data(), data.size(), seed, row);
        break;
    }
  } catch (const pcldecode::DecodeError& error) {
    return error.what();
  }
  return "";
}

// The byte number in a message counts the data consumed when the error is found, command byte
// included. For {0x82, 1} in a row of 3, the command is a run at offset 0 of 2 + 2 = 4 bytes,
// refused at byte 1, before its value is read. For {0x78, 255, 255, 255} the offset is 15 + 3 *
// 255 = 780, past a row of 600, while two bytes of 255 give only 525 and still ask for another.
TEST(DecoderTest, ReportsBadStreams) {
  struct Case {
    char method;
    Bytes data;
    std::size_t width;
    const char* error;
  } const cases[] = {
      {'9', {0x00}, 4, "method 9: data ends inside a literal (data byte 1)"},
      {'9', {0x01, 5}, 4, "method 9: data ends inside a literal (data byte 1)"},
      {'9', {0x80}, 4, "method 9: data ends inside a run (data byte 1)"},
      {'9', {0x78}, 40, "method 9: data ends inside a literal offset (data byte 1)"},
      {'9', {0x78, 255, 255}, 600, "method 9: data ends inside a literal offset (data byte 3)"},
      {'9', {0x9F}, 40, "method 9: data ends inside a run count (data byte 1)"},
      {'9', {0x78, 0, 1}, 3, "method 9: a command runs past the row of 3 bytes (data byte 2)"},
      {'9', {0x82, 1}, 3, "method 9: a command runs past the row of 3 bytes (data byte 1)"},
      {'9',
       {0x08, 1, 0x08, 1},
       3,
       "method 9: a command runs past the row of 3 bytes (data byte 3)"},
      {'9',
       {0x78, 255, 255, 255},
       600,
       "method 9: a literal offset runs past the row (data byte 4)"},
      {'2', {0x03, 1, 2}, 8, "method 2: data ends inside a literal (data byte 1)"},
      {'2', {0xFF}, 8, "method 2: data ends inside a repeat (data byte 1)"},
      {'2', {0x81, 1}, 8, "method 2: a run runs past the row of 8 bytes (data byte 1)"},
      {'2', {0x01, 1, 2}, 1, "method 2: a run runs past the row of 1 bytes (data byte 1)"},
      {'t', {0x00}, 6, "Tamsel: data ends inside a colour (data byte 1)"},
      {'t', {0x00, 0x80}, 6, "Tamsel: data ends inside a colour (data byte 2)"},
      {'t', {0x20}, 6, "Tamsel: a west colour at the row's first pixel (data byte 1)"},
      {'t', {0x48}, 6, "Tamsel: a north-east colour at the row's last pixel (data byte 1)"},
      {'t', {0x10}, 6, "Tamsel: a command starts past the row of 2 pixels (data byte 1)"},
      {'t', {0xE0}, 3, "Tamsel: a run runs past the row of 1 pixels (data byte 1)"},
      {'t', {0xE7, 0}, 24, "Tamsel: a run runs past the row of 8 pixels (data byte 2)"},
      {'t', {0x61}, 3, "Tamsel: a literal runs past the row of 1 pixels (data byte 1)"},
      {'t', {0x18, 255}, 1200, "Tamsel: data ends inside an offset (data byte 2)"},
      {'t', {0x00}, 0, "Tamsel: a command starts past the row of 0 pixels (data byte 1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.method, c.data, c.width), c.error)
        << c.method << " " << c.data.size() << " bytes";
  }
}

TEST(DecoderTest, DecodesWhatTheFormatSays) {
  // The 9s show which bytes method 9 leaves alone: the literal writes bytes 1 and 2, the run skips
  // byte 3 and fills 4 and 5, so bytes 0 and 3 keep the seed's value.
  Bytes row = {9, 9, 9, 9, 9, 9};
  // Literal at offset 1, then a run of 2 at offset 1.
  const Bytes mode9 = {0x09, 1, 2, 0xA0, 7};
  pcldecode::DecodeMode9(mode9.data(), mode9.size(), row);
  EXPECT_EQ(row, (Bytes{9, 1, 2, 9, 7, 7}));

  // 0x80 does nothing, 0x01 is a literal of 2 and 0xFE (-2) repeats the 6 three times.
  const Bytes mode2 = {0x80, 0x01, 4, 5, 0xFE, 6};
  // Filled with 0xEE so that the zeros expected in the last three bytes must come from the
  // decoder.
  Bytes packed(8, 0xEE);
  pcldecode::DecodeMode2(mode2.data(), mode2.size(), packed);
  EXPECT_EQ(packed, (Bytes{4, 5, 6, 6, 6, 0, 0, 0}));

  // A literal of 8 + 1 pixels whose first colour is the cached white, the
  // others differences of +1 in b0; a byte of 1 after the 8th pixel.
  const Bytes seed(27, 0x10);
  Bytes tamsel = {0x67};
  // The differences are against the seed pixel above, not the pixel before: each of these pixels
  // is 0x11, 0x10, 0x10 instead of growing by 1.
  for (int i = 0; i < 7; ++i) {
    tamsel.push_back(0x84);
    tamsel.push_back(0x00);
  }
  tamsel.push_back(1);
  tamsel.insert(tamsel.end(), {0x84, 0x00});
  Bytes decoded;
  pcldecode::DecodeTamsel(tamsel.data(), tamsel.size(), seed, decoded);
  // The cached white ends in 0xFE because bit 0 of a pixel's third byte is not carried.
  Bytes expected = {0xFF, 0xFF, 0xFE};
  for (int i = 1; i < 9; ++i) expected.insert(expected.end(), {0x11, 0x10, 0x10});
  EXPECT_EQ(decoded, expected);
}

}  // namespace
