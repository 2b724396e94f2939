// TIFF files: the layouts the codec writes (pinned byte for byte), round
// trips over compression, samples, depth and byte order read back by the
// codec and by libtiff alone, rows from the middle of compressed strips,
// Modified Huffman's bit sense, a short write as tiffinfo sees it, the
// directory table, and bad files refused with their codes.
#include <gtest/gtest.h>

#include "scanner/pipeline/TIFFFile.h"
#include "tests/support/TempFolder.h"

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tables below fill this struct by position, so a change in the order of the fields silently
// changes their meaning. The orders 0x4949 and 0x4D4D are the letters II and MM, the TIFF marks
// for low byte first and high byte first.
struct Image {
  std::uint16_t compression = 1;
  std::uint16_t samples = 1;
  std::uint16_t bits = 8;
  std::uint16_t photometric = 1;
  std::uint16_t order = 0x4949;
  std::uint32_t width = 13;
  std::uint32_t height = 10;
  std::int32_t rowsPerStrip = -1;  // one strip
  bool predictor = false;

  // Rounds up to whole bytes, as TIFF rows do: 45 one-bit pixels give (45 + 7) / 8 = 6 bytes, the
  // last of which has 3 padding bits.
  std::uint32_t RowBytes() const { return (std::uint32_t(samples) * bits * width + 7) / 8; }
  std::string Name() const {
    return "compression " + std::to_string(compression) + (predictor ? "+predictor" : "") +
           " samples " + std::to_string(samples) + " bits " + std::to_string(bits) +
           " photometric " + std::to_string(photometric) + (order == 0x4D4D ? " MM" : " II") +
           " rows/strip " + std::to_string(rowsPerStrip);
  }
};

// Rows with runs and noise, so that every coder has work.
Bytes Rows(const Image& image) {
  Bytes rows(std::size_t(image.RowBytes()) * image.height);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes on
    // every run, so a failure can be repeated.
    state = state * 1103515245u + 12345u;
    // Bytes come in blocks of seven: one block of a single value, then two of noise. Bytes 0 to 6
    // are 0, 7 to 20 are noise and 21 to 27 are 1.
    rows[i] = (i / 7) % 3 == 0 ? std::uint8_t(i / 21) : std::uint8_t(state >> 24);
  }
  return rows;
}

// Fills the description, writes the directory and the rows (three at a
// time) and closes the file; the first failure's text.
std::string Write(TIFFFile& file, const Image& image, const Bytes& rows) {
  // The reference taken below points into the codec, so filling it in is what PutSubfile then
  // writes. The directory goes out before any row, which is why the height must be known or
  // corrected later.
  cTiffLibrary* codec = file.codec();
  if (codec == nullptr) return "no codec";
  cTiffLibrary::Subfile& s = codec->fSubfile;
  s.imageWidth = image.width;
  s.imageLength = image.height;
  s.samplesPerPixel = image.samples;
  for (int i = 0; i < image.samples; ++i) s.bitsPerSample[i] = image.bits;
  s.compression = image.compression;
  s.photometricInterpretation = image.photometric;
  s.rowsPerStrip = image.rowsPerStrip;
  s.xResolution[0] = 600;
  // Tag 317 with the value 2 asks for horizontal differencing. It has to be in the table before
  // PutSubfile writes the directory.
  if (image.predictor && codec->MakeEntry(317, cTiffLibrary::kShort, 2, 1) != 0) return "predictor";
  if (const std::int16_t r = codec->PutSubfile(); r != 0) return "PutSubfile " + std::to_string(r);
  // Ten rows are written from rows 0, 3, 6 and 9. The last call names three rows though one is
  // left, and relies on writeLines dropping what lies past the image. With strips of 4 rows the
  // blocks also cross strip borders.
  for (std::uint32_t row = 0; row < image.height; row += 3) {
    if (!file.writeLines(rows.data() + row * image.RowBytes(), std::int32_t(row), 3)) {
      return "writeLines " + std::to_string(row);
    }
  }
  if (const std::int16_t r = file.closeFile(); r != 0) return "closeFile " + std::to_string(r);
  return "";
}

// A file that cannot be opened gives an empty result, which then fails the caller's comparison.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// What libtiff alone reads.
Bytes ReadWithLibtiff(const std::string& path, std::string* error) {
  // These handlers are global to the process and are not put back, so libtiff stays quiet in later
  // tests too.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) {
    *error = "libtiff cannot open it";
    return {};
  }
  std::uint32_t height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  const tmsize_t rowBytes = TIFFScanlineSize(tiff);
  Bytes rows(std::size_t(rowBytes) * height);
  for (std::uint32_t row = 0; row < height; ++row) {
    // A bad row is noted but does not end the loop, so the rows after it are still read for the
    // comparison.
    if (TIFFReadScanline(tiff, rows.data() + row * rowBytes, row, 0) < 0) *error = "libtiff row";
  }
  TIFFClose(tiff);
  return rows;
}

// GoogleTest makes a new fixture for each test, so files of the same name in two tests do not
// meet.
class TiffTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return fFolder.PathOf(name); }
  orv_test::TempFolder fFolder{"tiff"};
};

// The layouts were checked once with tiffdump: one sample (values at 8 and
// 16, the directory at 24, 13 entries, the strip at 186) and three samples
// (BitsPerSample at 8, resolutions at 14 and 22, the directory at 30, 14
// entries, the strip at 204).
TEST_F(TiffTest, TheLayoutsWrittenArePinned) {
  // The strip offset follows from the directory: a 2-byte count, 12 bytes an entry and a 4-byte
  // link. With 13 entries that is 24 + 2 + 156 + 4 = 186, with 14 it is 30 + 2 + 168 + 4 = 204.
  struct Row {
    Image image;
    std::uint32_t resolution;
    const char* golden;
  };
  const Row rows[] = {
      {{1, 1, 16, 1, 0x4949, 5, 3, 3},
       150,
       "49492a0018000000960000000100000096000000010000000d00fe000400010000000000000000010400010000"
       "0005000000010104000100000003000000020103000100000010000000030103000100000001000000060103000"
       "1"
       "000000010000001101040001000000ba00000015010300010000000100000016010400010000000300000017010"
       "4"
       "00010000001e0000001a01050001000000080000001b01050001000000100000002801030001000000020000000"
       "000"
       "000000070e151c232a31383f464d545b626970777e858c939aa1a8afb6bdc4cb"},
      {{1, 3, 8, 2, 0x4949, 4, 2, 2},
       300,
       "49492a001e0000000800080008002c010000010000002c010000010000000e00fe0004000100000000000000000"
       "1"
       "0400010000000400000001010400010000000200000002010300030000000800000003010300010000000100000"
       "00601"
       "030001000000020000001101040001000000cc00000015010300010000000300000016010400010000000200000"
       "017"
       "01040001000000180000001a010500010000000e0000001b01050001000000160000001c0103000100000001000"
       "000"
       "2801030001000000020000000000000000070e151c232a31383f464d545b626970777e858c939aa1"},
  };
  for (const Row& row : rows) {
    // The name is used again for each row, so the previous file is removed before a new one is
    // created.
    const std::string path = Path("golden.tif");
    ::unlink(path.c_str());
    TIFFFile file(path.c_str(), 0x4949);
    ASSERT_NE(file.codec(), nullptr);
    cTiffLibrary::Subfile& s = file.codec()->fSubfile;
    s.imageWidth = row.image.width;
    s.imageLength = row.image.height;
    s.samplesPerPixel = row.image.samples;
    for (int i = 0; i < row.image.samples; ++i) s.bitsPerSample[i] = row.image.bits;
    s.photometricInterpretation = row.image.photometric;
    s.rowsPerStrip = row.image.rowsPerStrip;
    // Equal resolutions on both axes are stored as two separate values of 8 bytes each, which is
    // why the layouts hold a pair before the directory.
    s.xResolution[0] = s.yResolution[0] = row.resolution;
    ASSERT_EQ(file.codec()->PutSubfile(), 0);
    Bytes data(row.image.RowBytes() * row.image.height);
    // Multiples of 7 show a lost or swapped byte at once. The longest strip has 30 bytes and ends
    // with 29 * 7 = 203, the 0xcb at the end of the first golden text.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7);
    EXPECT_TRUE(file.writeLines(data.data(), 0, std::int32_t(row.image.height)));
    EXPECT_EQ(file.closeFile(), 0);
    EXPECT_EQ(Hex(ReadFile(path)), row.golden) << row.image.Name();
  }
}

TEST_F(TiffTest, RoundTripsOverCompressionSamplesDepthAndByteOrder) {
  // Each pairing of byte order and strip height adds 18 images, 72 in all.
  std::vector<Image> images;
  for (std::uint16_t order : {0x4949, 0x4D4D}) {
    for (std::int32_t rowsPerStrip : {-1, 3}) {
      for (std::uint16_t samples : {1, 3}) {
        for (std::uint16_t bits : {1, 8, 16}) {
          if (bits == 1 && samples != 1) continue;
          // Three samples are stored as RGB, which is 2, and one sample as grey with 0 for black,
          // which is 1.
          const std::uint16_t photometric = samples == 3 ? 2 : 1;
          images.push_back({1, samples, bits, photometric, order, 13, 10, rowsPerStrip});
          images.push_back({32773, samples, bits, photometric, order, 13, 10, rowsPerStrip});
          if (bits != 1)
            images.push_back({5, samples, bits, photometric, order, 13, 10, rowsPerStrip});
          // The predictor is tried with 8-bit samples alone, since the codec refuses to read it
          // with 16-bit ones, as the table of bad files shows.
          if (bits == 8) {
            images.push_back({5, samples, bits, photometric, order, 13, 10, rowsPerStrip, true});
          }
        }
      }
      // Modified Huffman codes one-bit pixels only. The width of 45 leaves 3 padding bits in each
      // row, so the handling of the last byte is tested as well.
      for (std::uint16_t photometric : {0, 1}) {
        images.push_back({2, 1, 1, photometric, order, 45, 10, rowsPerStrip});
      }
    }
  }
  for (const Image& image : images) {
    const std::string path = Path("trip.tif");
    ::unlink(path.c_str());
    const Bytes rows = Rows(image);
    {
      TIFFFile file(path.c_str(), image.order);
      ASSERT_EQ(Write(file, image, rows), "") << image.Name();
    }
    // Opened with 0x4949 even when the file was written as MM: the order then has to come from the
    // file's own header and not from the argument.
    TIFFFile back(path.c_str(), 0x4949);
    ASSERT_NE(back.codec(), nullptr) << image.Name();
    const cTiffLibrary::Subfile& s = back.codec()->fSubfile;
    EXPECT_EQ(s.imageWidth, image.width) << image.Name();
    EXPECT_EQ(s.imageLength, image.height) << image.Name();
    EXPECT_EQ(s.bytesPerRow, image.RowBytes()) << image.Name();
    EXPECT_EQ(s.xResolution[0], 600u) << image.Name();
    Bytes read(rows.size());
    EXPECT_TRUE(back.readLines(read.data(), 0, std::int32_t(image.height))) << image.Name();
    // Modified Huffman codes pixels: the padding bits of a row come back 0.
    Bytes kept = rows;
    if (image.compression == 2 && image.width % 8 != 0) {
      // Starts at the last byte of the first row and steps a whole row at a time. For 45 pixels 5
      // bits of that byte are used, so the mask is 0xFF << 3 = 0xF8.
      for (std::size_t at = image.RowBytes() - 1; at < kept.size(); at += image.RowBytes()) {
        kept[at] &= std::uint8_t(0xFF << (8 - image.width % 8));
      }
    }
    EXPECT_EQ(read, kept) << image.Name();
    // libtiff alone: the same samples, except that Modified Huffman's 1
    // bits are white under any photometric interpretation but 0.
    std::string error;
    Bytes expected = kept;
    if (image.compression == 2 && image.photometric != 0) {
      for (std::size_t at = 0; at < expected.size(); ++at) {
        const bool last = at % image.RowBytes() == image.RowBytes() - 1 && image.width % 8 != 0;
        // Inverts the pixels but not the padding, which libtiff also returns as 0. The last byte
        // of a 45-pixel row is therefore flipped with 0xF8 and the others with 0xFF.
        expected[at] ^= last ? std::uint8_t(0xFF << (8 - image.width % 8)) : 0xFF;
      }
    }
    EXPECT_EQ(ReadWithLibtiff(path, &error), expected) << image.Name();
    EXPECT_EQ(error, "") << image.Name();
  }
}

TEST_F(TiffTest, MemoryFilesRoundTripAndBigEndianSamplesAreSwapped) {
  // The buffer is shared, so what was written outlives the file object and can be examined and
  // opened again.
  auto bytes = std::make_shared<Bytes>();
  const Image image{1, 3, 16, 2, 0x4D4D, 4, 2};
  Bytes rows(image.RowBytes() * image.height);
  for (std::size_t i = 0; i < rows.size() / 2; ++i) {
    const auto v = std::uint16_t(0x0102 + i);
    // Copies the value in the machine's own byte order, which is how callers hand over 16-bit
    // samples. Any swapping is left to the codec.
    std::memcpy(rows.data() + 2 * i, &v, 2);
  }
  {
    TIFFFile file(std::make_unique<MemoryFileIO>(bytes, false), image.order);
    ASSERT_EQ(Write(file, image, rows), "");
  }
  ASSERT_GE(bytes->size(), 8u);
  EXPECT_EQ((*bytes)[0], 'M');
  // The single strip is uncompressed and stands last in the file, so its start is the file size
  // less the 48 bytes of rows.
  const std::size_t strip = bytes->size() - rows.size();
  EXPECT_EQ((*bytes)[strip], 0x01);  // 0x0102 stands high byte first
  EXPECT_EQ((*bytes)[strip + 1], 0x02);
  TIFFFile back(std::make_unique<MemoryFileIO>(bytes), 0x4949);
  ASSERT_NE(back.codec(), nullptr);
  Bytes read(rows.size());
  EXPECT_TRUE(back.readLines(read.data(), 0, 2));
  // Reading swaps the samples back, so the caller gets the machine's order again whatever the file
  // uses.
  EXPECT_EQ(read, rows);
}

// With strips of 4 rows, rows 5 to 7 begin one row into the second strip; with one strip they
// begin five rows in. Either way the decoder has to pass over rows that were not asked for.
TEST_F(TiffTest, RowsFromTheMiddleOfCompressedStrips) {
  for (std::uint16_t compression : {5, 32773}) {
    for (std::int32_t rowsPerStrip : {-1, 4}) {
      Image image{compression, 3, 8, 2, 0x4949, 17, 10, rowsPerStrip};
      const Bytes rows = Rows(image);
      auto bytes = std::make_shared<Bytes>();
      {
        TIFFFile file(std::make_unique<MemoryFileIO>(bytes, false), 0x4949);
        ASSERT_EQ(Write(file, image, rows), "") << image.Name();
      }
      TIFFFile back(std::make_unique<MemoryFileIO>(bytes), 0x4949);
      ASSERT_NE(back.codec(), nullptr);
      // Each pass reads rows 5 to 7 and then goes back to row 0. The second pass moves forward
      // again, so the result must not depend on what was decoded before.
      for (int pass = 0; pass < 2; ++pass) {
        Bytes read(3 * image.RowBytes());
        EXPECT_TRUE(back.readLines(read.data(), 5, 3)) << image.Name();
        EXPECT_EQ(read,
                  Bytes(rows.begin() + 5 * image.RowBytes(), rows.begin() + 8 * image.RowBytes()))
            << image.Name() << " pass " << pass;
        Bytes first(image.RowBytes());
        EXPECT_TRUE(back.readLines(first.data(), 0, 1));
        EXPECT_EQ(first, Bytes(rows.begin(), rows.begin() + image.RowBytes()));
      }
      Bytes none(image.RowBytes());
      // Reading beyond the last row fails, whereas writing beyond it drops the rows and still
      // succeeds.
      EXPECT_FALSE(back.readLines(none.data(), 10, 1)) << "past the last row";
    }
  }
}

TEST_F(TiffTest, ModifiedHuffmanWhiteIsTheZeroBitOnlyUnderPhotometricZero) {
  // One row: eight black pixels, then white, under each interpretation.
  for (std::uint16_t photometric : {0, 1}) {
    const Image image{2, 1, 1, photometric, 0x4949, 16, 1};
    const Bytes row = {0xFF, 0x00};
    auto bytes = std::make_shared<Bytes>();
    {
      TIFFFile file(std::make_unique<MemoryFileIO>(bytes, false), 0x4949);
      ASSERT_EQ(Write(file, image, row), "");
    }
    // The file is put on disk because libtiff is given a path here; it was written in memory.
    const std::string path = fFolder.Write("mh.tif", std::string(bytes->begin(), bytes->end()));
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint8_t raw[16] = {};
    // Fetches the strip without decoding it, so the codes themselves can be compared and not just
    // the pixels they stand for.
    const tmsize_t n = TIFFReadRawStrip(tiff, 0, raw, sizeof raw);
    TIFFClose(tiff);
    // Under 0 the row starts with a white run of 0 (code 00110101), then
    // black 8 (000101) and white 8 (10011); under 1 with white 8 (10011),
    // then black 8 (000101).
    const Bytes expected = photometric == 0 ? Bytes{0x35, 0x16, 0x60} : Bytes{0x98, 0xa0};
    // The codes take 8 + 6 + 5 = 19 bits in the first case and 5 + 6 = 11 in the second. Zero bits
    // fill the last byte, giving three bytes and two.
    EXPECT_EQ(Bytes(raw, raw + n), expected) << photometric;
    TIFFFile back(std::make_unique<MemoryFileIO>(bytes), 0x4949);
    Bytes read(2);
    EXPECT_TRUE(back.readLines(read.data(), 0, 1));
    // Whichever colour a bit is coded as, the codec gives back the bits it was handed.
    EXPECT_EQ(read, row) << photometric;
  }
}

// The directory is first written for 10 rows, then 4 rows arrive. Lowering imageLength and calling
// updateHeight before closeFile must make the file valid for those 4.
TEST_F(TiffTest, AShortWriteShrinksTheDirectoryToTheRowsWritten) {
  for (std::uint16_t compression : {1, 5}) {
    const std::string path = Path("short.tif");
    ::unlink(path.c_str());
    Image image{compression, 1, 8, 1, 0x4949, 6, 10, 10};
    const Bytes rows = Rows(image);
    {
      TIFFFile file(path.c_str(), 0x4949);
      cTiffLibrary::Subfile& s = file.codec()->fSubfile;
      s.imageWidth = 6;
      s.imageLength = 10;
      s.bitsPerSample[0] = 8;
      s.photometricInterpretation = 1;
      s.rowsPerStrip = 10;
      s.compression = compression;
      ASSERT_EQ(file.codec()->PutSubfile(), 0);
      ASSERT_TRUE(file.writeLines(rows.data(), 0, 4));
      // Changes only the description in memory; updateHeight is what carries it into the directory
      // already written.
      s.imageLength = 4;
      ASSERT_TRUE(file.updateHeight());
      ASSERT_EQ(file.closeFile(), 0);
    }
    // Needs the tiffinfo program on the path. Its error output is merged in, so warnings about the
    // file would upset the comparison below.
    FILE* tool = ::popen(("tiffinfo " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    std::string info;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, tool) != nullptr) info += buffer;
    ASSERT_EQ(::pclose(tool), 0) << info;
    // Drops the heading, which depends on the path. Without the marker find returns npos, and
    // substr then throws instead of giving an empty text.
    std::string body = info.substr(info.find("  Subfile Type"));
    // The height falls to 4 while Rows/Strip stays at 10, which TIFF allows for a last strip. The
    // 300 pixels per inch are the codec's default, as this test sets no resolution.
    EXPECT_EQ(body, std::string("  Subfile Type: (0 = 0x0)\n"
                                "  Image Width: 6 Image Length: 4\n"
                                "  Resolution: 300, 300 pixels/inch\n"
                                "  Bits/Sample: 8\n"
                                "  Compression Scheme: ") +
                        (compression == 1 ? "None" : "LZW") +
                        "\n"
                        "  Photometric Interpretation: min-is-black\n"
                        "  Samples/Pixel: 1\n"
                        "  Rows/Strip: 10\n"
                        "  Planar Configuration: single image plane\n\n")
        << compression;
    std::string error;
    // Four rows of 6 bytes make the 24 bytes expected.
    EXPECT_EQ(ReadWithLibtiff(path, &error), Bytes(rows.begin(), rows.begin() + 24)) << compression;
    EXPECT_EQ(error, "");
    // Only an uncompressed strip has a length known in advance, so the stored numbers are checked
    // for this case alone.
    if (compression == 1) {
      // The byte count is what the strip holds, the strip where it was.
      TIFFFile back(path.c_str(), 0x4949);
      std::uint32_t counts = 0, offset = 0;
      // Tag 279 holds the strip's byte count and tag 273 its offset. The 186 is the same place as
      // in the pinned one-sample layout.
      ASSERT_EQ(back.codec()->GetEntryData(279, 0, 1, 4, nullptr, nullptr, &counts), 0);
      ASSERT_EQ(back.codec()->GetEntryData(273, 0, 1, 4, nullptr, nullptr, &offset), 0);
      EXPECT_EQ(counts, 24u);
      EXPECT_EQ(offset, 186u);
    }
  }
}

TEST_F(TiffTest, DirectoriesTheirTableAndTheirPlaceInTheFile) {
  auto bytes = std::make_shared<Bytes>();
  TIFFFile file(std::make_unique<MemoryFileIO>(bytes, false), 0x4949);
  cTiffLibrary* codec = file.codec();
  ASSERT_NE(codec, nullptr);
  // Zero rows succeed even with a null pointer and before any directory has been written.
  EXPECT_TRUE(file.writeLines(nullptr, 0, 0));
  codec->fSubfile.imageWidth = 3;
  codec->fSubfile.imageLength = 1;
  codec->fSubfile.bitsPerSample[0] = 8;
  // The old SubfileType 3 is written as NewSubfileType 2.
  ASSERT_EQ(codec->MakeEntry(255, cTiffLibrary::kShort, 3, 1), 0);
  // The count of 0 leaves the length to the codec. It reads back as 9 below, the eight letters and
  // the closing zero that TIFF counts as part of a text.
  ASSERT_EQ(codec->PutEntryData(305, cTiffLibrary::kAscii, "Scanwise", 0), 0);
  ASSERT_EQ(codec->PutSubfile(), 0);
  const std::size_t before = bytes->size();
  EXPECT_TRUE(file.writeLines(nullptr, 0, 0));
  EXPECT_EQ(bytes->size(), before) << "0 rows touch nothing";
  const std::uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  // The image is one row of 3 bytes. Two rows are offered, and the file grows by 3 bytes only.
  EXPECT_TRUE(file.writeLines(row, 0, 2)) << "rows past the image are dropped";
  EXPECT_EQ(bytes->size(), before + 3);
  cTiffLibrary::Entry entry;
  // Code 13 means that the tag is not in the table: the old tag has not been kept beside the new
  // one.
  EXPECT_EQ(codec->GetTagData(255, &entry), 13);
  // A second directory after the odd strip starts on an even offset.
  codec->CreateSubfile();
  // The new directory has its own description, so its size and depth are set again.
  codec->fSubfile.imageWidth = 2;
  codec->fSubfile.imageLength = 1;
  codec->fSubfile.bitsPerSample[0] = 8;
  ASSERT_EQ(codec->PutSubfile(), 0);
  EXPECT_TRUE(file.writeLines(row, 0, 1));
  std::uint32_t second = 0;
  ASSERT_TRUE(codec->IndexSubfile(1, &second));
  EXPECT_EQ(second % 2, 0u);
  EXPECT_EQ((*bytes)[second - 1], 0);
  // Directories are counted from 0, so with two of them the index 2 finds nothing.
  EXPECT_FALSE(codec->IndexSubfile(2, &second));
  EXPECT_EQ(file.closeFile(), 0);

  TIFFFile back(std::make_unique<MemoryFileIO>(bytes), 0x4949);
  codec = back.codec();
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->fSubfile.newSubfileType, 2u);
  EXPECT_EQ(codec->GetTagData(255, &entry), 13);
  char text[16] = {};
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  EXPECT_EQ(codec->GetEntryData(305, 0, -1, sizeof text, &type, &count, text), 0);
  EXPECT_EQ(type, cTiffLibrary::kAscii);
  EXPECT_EQ(count, 9u);
  EXPECT_STREQ(text, "Scanwise");
  // The text has elements 0 to 8, so a start at 9 is out of range and gives 4.
  EXPECT_EQ(codec->GetEntryData(305, 9, 1, sizeof text, &type, &count, text), 4);
  std::uint8_t read[3] = {};
  EXPECT_TRUE(back.readLines(read, 0, 1));
  EXPECT_EQ(read[2], 3);
  // Selecting a directory changes what readLines reads: the same call now returns a row of the
  // 2-pixel image.
  ASSERT_EQ(codec->GetSubfile(1), 0);
  EXPECT_EQ(codec->fSubfile.imageWidth, 2u);
  EXPECT_TRUE(back.readLines(read, 0, 1));
  EXPECT_EQ(read[1], 2);
  EXPECT_EQ(codec->GetSubfile(2), 4);
  // The table holds 42 entries.
  for (std::uint16_t tag = 400; codec->GetTagData(400, &entry) != 0 || tag < 500; ++tag) {
    // Adds new tags until the table is full. The refused tag was not stored, so a second try meets
    // the same full table and gives 8 again.
    if (codec->MakeEntry(tag, cTiffLibrary::kLong, tag, 1) != 0) {
      EXPECT_EQ(codec->MakeEntry(tag, cTiffLibrary::kLong, tag, 1), 8);
      break;
    }
  }
  // Replacing needs no free place, so it works even though the table has just refused a new tag.
  EXPECT_EQ(codec->MakeEntry(256, cTiffLibrary::kLong, 1, 1), 0) << "a present tag is replaced";
  EXPECT_EQ(codec->DeleteEntry(999), 13);
}

// The golden one-sample file with one field changed.
Bytes Golden() {
  // Holds the same bytes as the first row of the layout test, so a change of layout has to be made
  // in both places.
  const char* hex =
      "49492a0018000000960000000100000096000000010000000d00fe000400010000000000000000010400010000"
      "00050000000101040001000000030000000201030001000000100000000301030001000000010000000601030001"
      "000000010000001101040001000000ba000000150103000100000001000000160104000100000003000000170104"
      "00010000001e0000001a01050001000000080000001b010500010000001000000028010300010000000200000000"
      "00"
      "000000070e151c232a31383f464d545b626970777e858c939aa1a8afb6bdc4cb";
  Bytes bytes;
  for (std::size_t i = 0; hex[i] != '\0'; i += 2) {
    // Two hex digits make one byte, so the text must have an even number of them.
    bytes.push_back(std::uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  }
  return bytes;
}

// The directory's entries start at 26; entry i at 26 + 12 i.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  // Writes the low byte first, which suits the II file above: 100000 becomes a0 86 01 00.
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST_F(TiffTest, BadFilesAreRefusedWithTheirCodes) {
  struct Row {
    const char* name;
    // Each change gets its own copy of the golden file and edits it in place. Within an entry the
    // tag is at +0, the type at +2 and the value at +8.
    std::function<void(Bytes&)> change;
    std::int16_t open;     // OpenTiff
    std::int16_t subfile;  // GetSubfile(0)
    std::int16_t rows;     // GetImage of every row
  };
  // Entries are spoiled by changing the low byte of their tag: 0x12 in entry 6 turns tag 273 into
  // 274, so StripOffsets is gone, and 0x02 in entry 1 turns ImageWidth into a second 258. The
  // limits are tried just beyond their edge, as with 1000001 pixels, and 43 entries are one more
  // than the table holds.
  const Row rows[] = {
      {"the golden file", [](Bytes&) {}, 0, 0, 0},
      {"a short header", [](Bytes& b) { b.erase(b.begin() + 3, b.end()); }, 7, 8, 8},
      {"a wrong byte order mark", [](Bytes& b) { b[1] = 'M'; }, 7, 8, 8},
      {"a version that is not 42", [](Bytes& b) { b[2] = 43; }, 7, 8, 8},
      {"no StripOffsets", [](Bytes& b) { b[26 + 12 * 6] = 0x12; }, 0, 7, 4},
      {"no ImageWidth", [](Bytes& b) { b[26 + 12 * 1] = 0x02; }, 0, 7, 4},
      {"a strip past the end", [](Bytes& b) { Put32(b, 26 + 12 * 6 + 8, 100000); }, 0, 0, 4},
      {"a strip that ends early", [](Bytes& b) { b.erase(b.end() - 4, b.end()); }, 0, 0, 4},
      {"width 0xFFFFFFFF", [](Bytes& b) { Put32(b, 26 + 12 * 1 + 8, 0xFFFFFFFF); }, 0, 7, 4},
      {"width 1000001", [](Bytes& b) { Put32(b, 26 + 12 * 1 + 8, 1000001); }, 0, 7, 4},
      {"length 1000001", [](Bytes& b) { Put32(b, 26 + 12 * 2 + 8, 1000001); }, 0, 7, 4},
      {"eleven samples", [](Bytes& b) { b[26 + 12 * 7 + 8] = 11; }, 0, 7, 4},
      {"17 bits a sample", [](Bytes& b) { b[26 + 12 * 3 + 8] = 17; }, 0, 7, 4},
      {"43 entries", [](Bytes& b) { b[24] = 43; }, 0, 7, 4},
      {"a directory past the end", [](Bytes& b) { Put32(b, 4, 5000); }, 0, 4, 4},
      {"a compression of another kind", [](Bytes& b) { b[26 + 12 * 4 + 8] = 7; }, 0, 0, 15},
      {"predictor 3",
       [](Bytes& b) {
         // Turns entry 0 into the predictor: 0x013d is tag 317, type 3 is a short, and offset 34
         // is the entry's value.
         b[26] = 0x3d;
         b[27] = 0x01;
         b[28] = 3;
         b[34] = 3;
       },
       0, 0, 15},
      {"predictor 2 on 16-bit samples",
       [](Bytes& b) {
         // Also sets the compression to 5, LZW, so that the predictor comes into play. The golden
         // samples have 16 bits, which is the combination refused.
         b[26 + 12 * 4 + 8] = 5;
         b[26] = 0x3d;
         b[27] = 0x01;
         b[28] = 3;
         b[34] = 2;
       },
       0, 0, 15},
  };
  for (const Row& row : rows) {
    auto bytes = std::make_shared<Bytes>(Golden());
    row.change(*bytes);
    // The later calls are made even after one has failed, because their codes are part of what is
    // checked: after a refused header both give 8.
    cTiffLibrary codec(std::make_unique<MemoryFileIO>(bytes), 0x4949);
    EXPECT_EQ(codec.OpenTiff(), row.open) << row.name;
    EXPECT_EQ(codec.GetSubfile(0), row.subfile) << row.name;
    Bytes data(64 * 1024);
    // Asks for rows 0 to 2 of directory 0, at 10 bytes a row: five samples of 16 bits.
    EXPECT_EQ(codec.GetImage(0, 0, 3, data.data(), 10), row.rows) << row.name;
    codec.CloseTiff();
    TIFFFile file(std::make_unique<MemoryFileIO>(bytes), 0x4949);
    // TIFFFile reports only success or failure, so whatever the code, readLines has to succeed in
    // just those rows where GetImage gives 0.
    EXPECT_EQ(file.codec() != nullptr && file.readLines(data.data(), 0, 3), row.rows == 0)
        << row.name;
  }
  // A chain that loops ends the search.
  auto looped = std::make_shared<Bytes>(Golden());
  // The link to the next directory follows the 13 entries, at 24 + 2 + 156 = 182. Setting it to 24
  // makes the directory its own successor.
  Put32(*looped, 24 + 2 + 12 * 13, 24);
  cTiffLibrary codec(std::make_unique<MemoryFileIO>(looped), 0x4949);
  ASSERT_EQ(codec.OpenTiff(), 0);
  std::uint32_t offset = 1;
  // An index of -1 matches no directory, so the search has to notice the loop to end at all. The
  // offset starts at 1 so that its being set to 0 can be seen.
  EXPECT_FALSE(codec.IndexSubfile(-1, &offset));
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(codec.GetSubfile(3), 0) << "the fourth directory is the first again";
  // A path that exists but is no TIFF file keeps a codec that does nothing.
  const std::string path = fFolder.Write("not.tif", "plain text");
  TIFFFile text(path.c_str(), 0x4949);
  // The codec is there although the header was refused, so callers cannot take a non-null codec as
  // a sign of a usable file; isValid tells them.
  ASSERT_NE(text.codec(), nullptr);
  std::uint8_t line[16];
  EXPECT_FALSE(text.readLines(line, 0, 1));
  EXPECT_FALSE(text.isValid());
  // The same 8 that the table above expects from calls made after a failed open.
  EXPECT_EQ(text.codec()->PutSubfile(), 8);
  EXPECT_TRUE(TIFFFile::fileExists(path.c_str()));
  EXPECT_FALSE(TIFFFile::fileExists(Path("none.tif").c_str()));
}

}  // namespace

TEST_F(TiffTest, AnExclusiveFileIsCreatedOnlyWhereNothingStands) {
  const std::string fresh = fFolder.PathOf("fresh.tif");
  const std::string taken = fFolder.PathOf("taken.tif");
  const std::string link = fFolder.PathOf("link.tif");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is tried.
  std::ofstream(taken) << "someone's";
  // The link points at a target that does not exist. Creating through it would make that target,
  // which the check further down rules out.
  ASSERT_EQ(::symlink(fFolder.PathOf("target.tif").c_str(), link.c_str()), 0);
  struct Row {
    const std::string& path;
    int result;
  };
  // The rows hold references to the path strings above, which live until the end of the test.
  for (const Row& row : {Row{fresh, 0}, Row{taken, -1}, Row{link, -1}}) {
    ExclusiveFileIO file(row.path.c_str());
    EXPECT_EQ(file.FileCreate(), row.result) << row.path;
  }
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  // A new file can be read and written by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("target.tif")));
  std::ifstream in(taken);
  std::string text;
  std::getline(in, text);
  // The refused file keeps its contents, so the attempt did not truncate it first.
  EXPECT_EQ(text, "someone's");
}
