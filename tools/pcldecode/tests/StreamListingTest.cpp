// The stream listing: each kind of line, the lossless way back, decoded
// plane rows with the renderer's seed resets, and bad streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/pdl/Compression/AMode9Compression.h"
#include "driver/pdl/Compression/TamselCompress.h"
#include "tools/pcldecode/PCLStreamListing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using com_orv_cups_tessel1_util_1_0::ABuffer;

// A literal passed here becomes a std::string only up to its first NUL, so zero bytes have to be
// added to the Bytes afterwards, as the data tests below do.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string List(const Bytes& stream, pcldecode::ListingOptions options = {}) {
  return pcldecode::ListStream(stream.data(), stream.size(), options);
}

// A stream that is wrongly accepted gives "no error", so the comparison in the test fails and
// shows it. An exception of another type passes through and fails the test by itself.
std::string ErrorOf(const Bytes& stream) {
  try {
    List(stream);
  } catch (const pcldecode::DecodeError& error) {
    return error.what();
  }
  return "no error";
}

TEST(StreamListingTest, ListsEachKindOfUnitAndGivesTheStreamBack) {
  // Some literals are split in two because a \x escape takes each hexadecimal digit after it:
  // "\x1b" directly followed by E, or "\x07" by 2, would be read as one longer escape.
  struct Case {
    const char* name;
    std::string stream;
    std::string listing;
  } const cases[] = {
      {"UEL and PJL lines", "\x1b%-12345X@PJL JOB NAME=\"a\\b\"\r\n@PJL X\n",
       "UEL\nPJL @PJL JOB NAME=\"a\\\\b\"\nPJL-LF @PJL X\n"},
      {"ENTER LANGUAGE ends PJL", "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n@PJL EOJ\r\n",
       "UEL\nPJL @PJL ENTER LANGUAGE=PCL\nTEXT @PJL EOJ\\x0d\\x0a\n"},
      {"PJL only after a UEL", "@PJL EOJ\r\n", "TEXT @PJL EOJ\\x0d\\x0a\n"},
      {"two-character escape",
       "\x1b"
       "E\x1b"
       "E",
       "ESC E\nESC E\n"},
      {"parameterized escapes", "\x1b&l+002A\x1b*rC\x1b*t600R\x1b%-1B",
       "ESC &l +002A\nESC *r C\nESC *t 600R\nESC % -1B\n"},
      {"a combined escape", "\x1b*p+12y-3.5X", "ESC *p +12y -3.5X\n"},
      {"data counted by the value",
       "\x1b*o2W\x0d\x03\x1b*b1v\x07"
       "2w\x01\x02",
       "ESC *o 2W\n  = 0d 03\nESC *b 1v 2w\n  = 07\n  = 01 02\n"},
      {"an escape ends before another", "\x1b*b3y\x1b*b0W", "ESC *b 3y\nESC *b 0W\n"},
      {"a parameter without character ends the escape", "\x1b*b3y12", "ESC *b 3y\nTEXT 12\n"},
      {"a lone escape is text", "\x1b\x01\x1b*\x1b", "TEXT \\x1b\\x01\\x1b*\\x1b\n"},
      {"a trailing blank is escaped", "\x0c ", "TEXT \\x0c\\x20\n"},
  };
  // Both directions are checked. Values such as +002A and -3.5X come back byte for byte only if
  // the listing keeps a number's sign, leading zeros and fraction as they were written.
  for (const Case& c : cases) {
    std::string const listing = List(B(c.stream));
    EXPECT_EQ(listing, c.listing) << c.name;
    EXPECT_EQ(pcldecode::EncodeListing(listing), B(c.stream)) << c.name;
  }
}

TEST(StreamListingTest, DataLinesHold32Bytes) {
  Bytes stream = B("\x1b*b40W");
  // The data bytes equal their own index, so the listing shows where a line breaks: 00 to 1f fill
  // the first line and 20 to 27, the other eight, the second.
  for (int i = 0; i < 40; ++i) stream.push_back(static_cast<std::uint8_t>(i));
  std::string const listing = List(stream);
  EXPECT_EQ(listing.substr(0, 10), "ESC *b 40W");
  // The text searched for spans the line break, so the test fails if the first line ends earlier
  // or later than at byte 1f.
  EXPECT_NE(listing.find(" 1e 1f\n  = 20 21 22 23 24 25 26 27\n"), std::string::npos) << listing;
  EXPECT_EQ(pcldecode::EncodeListing(listing), stream);
}

TEST(StreamListingTest, ShowsConfigureRasterFields) {
  Bytes stream = B("\x1b*g8W");
  // Two bytes for format and component count, then six for the one component, high byte first:
  // 0x0258 is 600, 0x012C is 300 and 0x0002 is 2 levels. That makes the 8 bytes the escape counts.
  const Bytes payload = {2, 1, 0x02, 0x58, 0x01, 0x2C, 0x00, 0x02};
  stream.insert(stream.end(), payload.begin(), payload.end());
  EXPECT_EQ(List(stream),
            "ESC *g 8W\n  = 02 01 02 58 01 2c 00 02\n  : format 2 components 1\n"
            "  : component 0 600x300 dpi 2 levels\n");
}

// A page as the row renderer sends it: K rows (method 9 against the K
// seed) and RGB rows (Tamsel against the RGB seed), a white run between
// them that resets both seeds.
TEST(StreamListingTest, DecodesPlanesWithTheRenderersSeeds) {
  std::size_t const kBytes = 2;
  std::size_t const pixels = 3;
  // Row 1 repeats row 0 in both planes, so it is coded against a seed equal to itself, while row 2
  // follows the reset.
  const std::vector<Bytes> k = {{0x80, 0x01}, {0x80, 0x01}, {0x00, 0xFF}};
  const std::vector<Bytes> rgb = {{10, 20, 30, 40, 50, 60, 70, 80, 90},
                                  {10, 20, 30, 40, 50, 60, 70, 80, 90},
                                  {255, 255, 254, 1, 2, 4, 255, 255, 254}};
  Bytes stream = B("\x1b*r1A");
  ABuffer kSeed(Bytes(kBytes, 0).data(), kBytes);
  ABuffer rgbSeed(Bytes(3 * pixels, 0xFF).data(), 3 * pixels);
  AMode9Compression mode9;
  // Appends row i as two parameters, K with 'v' and RGB with 'w', each a decimal count followed by
  // that many data bytes. The lower-case letters leave the escape open, so several rows can follow
  // one "\x1b*b".
  auto row = [&](std::size_t i) {
    ABuffer out;
    std::size_t length = 0;
    mode9.Mode9Compress(k[i].data(), kBytes, length, kSeed, out);
    std::string const kCount = std::to_string(length);
    stream.insert(stream.end(), kCount.begin(), kCount.end());
    stream.push_back('v');
    stream.insert(stream.end(), out.data(), out.data() + length);
    // The next row's seed is the plain row, not its compressed bytes, because the plain row is
    // what a decoder holds after this one.
    kSeed = ABuffer(k[i].data(), kBytes);
    Bytes pixelsIn = rgb[i];
    ABuffer rgbOut;
    std::size_t const rgbLength = TamselCompress(pixelsIn.data(), rgbSeed, rgbOut, 3 * pixels, 3);
    std::string const rgbCount = std::to_string(rgbLength);
    stream.insert(stream.end(), rgbCount.begin(), rgbCount.end());
    stream.push_back('w');
    stream.insert(stream.end(), rgbOut.data(), rgbOut.data() + rgbLength);
    // The seed comes from the working copy that was handed to TamselCompress, read after the call.
    rgbSeed = ABuffer(pixelsIn.data(), pixelsIn.size());
  };
  const Bytes band = B("\x1b*b");
  stream.insert(stream.end(), band.begin(), band.end());
  row(0);
  row(1);
  // Y is upper case and ends the escape, which is why the band prefix is sent again before row 2.
  // The five skipped rows count: rows 0 and 1 are sent, 2 to 6 are skipped, and the next one is
  // row 7.
  const Bytes skip = B("\x1b*b5Y");
  stream.insert(stream.end(), skip.begin(), skip.end());
  // The encoder's seeds go back to their starting values, zeros for K and 0xFF for RGB. The
  // listing has to do the same at the skip, or row 7 would decode to other bytes.
  kSeed = ABuffer(Bytes(kBytes, 0).data(), kBytes);
  rgbSeed = ABuffer(Bytes(3 * pixels, 0xFF).data(), 3 * pixels);
  stream.insert(stream.end(), band.begin(), band.end());
  row(2);

  // The K width is given in bytes and the RGB width in pixels, so 3 here stands for rows of 9
  // bytes.
  std::string const listing = List(stream, {kBytes, pixels});
  EXPECT_EQ(pcldecode::EncodeListing(listing), stream);
  auto expectRow = [&](const char* plane, std::size_t n, const char* hex) {
    std::string const line = std::string("  ") + plane + " row " + std::to_string(n) + ": " + hex;
    // The line break is part of the search, so a row with extra bytes at its end does not match.
    EXPECT_NE(listing.find(line + "\n"), std::string::npos) << line << "\n" << listing;
  };
  expectRow("K", 0, "80 01");
  expectRow("RGB", 0, "0a 14 1e 28 32 3c 46 50 5a");
  expectRow("K", 1, "80 01");
  expectRow("RGB", 1, "0a 14 1e 28 32 3c 46 50 5a");
  expectRow("K", 7, "00 ff");
  // The first pixel equals the reset seed under the mask: the seed's bit 0
  // of its third byte stays.
  expectRow("RGB", 7, "ff ff ff 01 02 04 ff ff fe");
}

TEST(StreamListingTest, ReportsBadStreamsAndListings) {
  // The stream byte in the message is the offset just after the parameter's letter: ESC, *, b, 5
  // and W are bytes 0 to 4, so the data would start at 5.
  EXPECT_EQ(ErrorOf(B("\x1b*b5W\x01\x02")),
            "the data of a parameter runs past the stream's end (stream byte 5)");
  EXPECT_EQ(ErrorOf(B("\x1b*b-1W")),
            "a data parameter whose value is no byte count (stream byte 6)");
  // The count has 23 digits, more than 64 bits hold. It must be reported as data past the end and
  // not wrap to a small count that fits.
  EXPECT_EQ(ErrorOf(B("\x1b*b99999999999999999999999W")),
            "the data of a parameter runs past the stream's end (stream byte 27)");
  auto encodeError = [](const std::string& listing) {
    try {
      pcldecode::EncodeListing(listing);
    } catch (pcldecode::DecodeError const& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // The escape counts two bytes and the listing ends after one; the message names the last line
  // read.
  EXPECT_EQ(encodeError("ESC *b 2W\n  = 01\n"), "listing line 2: data lines missing");
  EXPECT_EQ(encodeError("ESC *b 1W\n  = 01 02\n"),
            "listing line 2: more data than the escape counts");
  EXPECT_EQ(encodeError("ESC *b 1W\n  = 0x\n"), "listing line 2: a bad data byte");
  EXPECT_EQ(encodeError("TEXT \\q\n"), "listing line 1: a bad escape in a text");
  EXPECT_EQ(encodeError("HELLO\n"), "listing line 1: a line of no known kind");
}

}  // namespace
