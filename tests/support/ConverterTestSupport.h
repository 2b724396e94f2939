// The image files' test fixtures: raw scan files made from patterns, readers
// of every written type through their libraries (the bitmap through a
// reader of the tests' own, the picture through the converter's), and a child-process runner for
// the converter tool. Used by the image converter's and the image model's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"

namespace converter_test {

// A colour code of the raw file with its samples and bits.
struct ColourCode {
  std::uint16_t code;
  std::uint16_t samples;
  std::uint16_t bits;
  const char* name;
};
extern const ColourCode kColourCodes[5];

enum class Pattern {
  kSmooth,  // gradients: red with x, green with y, blue falling with x + y
  kNoise,   // samples that do not compress
};

// A raw scan file's content: the header's fields and its rows without
// padding (16-bit samples little-endian, line art most significant bit
// first, 1 white).
struct RawImage {
  ColourCode colour;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::uint32_t dpi = 0;
  std::size_t rowBytes = 0;          // unpadded
  std::size_t fileStride = 0;        // as the file has it: rowBytes, or padded to 4
  std::vector<std::uint8_t> pixels;  // rows × rowBytes
};

RawImage MakeRaw(const ColourCode& colour, std::uint32_t width, std::uint32_t rows,
                 std::uint32_t dpi, bool padded, Pattern pattern = Pattern::kSmooth);
// The whole file: header and rows, each padding byte 0xA5.
std::string RawFileBytes(const RawImage& image);
// One sample of the raw image: 0 ... 255, 0 ... 65535, or for line art 1
// (white) or 0.
std::uint32_t RawSample(const RawImage& image, std::uint32_t x, std::uint32_t y,
                        std::uint32_t channel);

// An image as read back: its samples top row first, pixel by pixel; line
// art 1 for white and 0 for black whatever the file's polarity.
struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;  // 1, 8 or 16
  std::vector<std::uint32_t> samples;
  // The resolution as the file states it, in its unit ("inch", "metre",
  // "" when it states none).
  double xResolution = 0;
  double yResolution = 0;
  std::string unit;
  std::vector<unsigned> jpegTable;  // a JPEG file's luminance quantisation table
  std::string error;                // why it could not be read ("" when it was)
};

// The raw image as a type gets it, `bits` a sample (16 kept, 8 reduced by
// (v × 255 + 32767) / 65535); line art stays 1-bit unless `lineArtAsGrey`,
// which makes it 8-bit 0 and 255.
Decoded Expected(const RawImage& image, std::uint32_t bits, bool lineArtAsGrey);

Decoded ReadTiff(const std::string& path);
Decoded ReadPng(const std::string& path);
Decoded ReadJpeg(const std::string& path);
Decoded ReadJp2(const std::string& path);
Decoded ReadBmp(const std::string& path);
// A picture file (512-byte header of zeros) through the converter's own
// picture reader, the application's graphics importer.
Decoded ReadPict(const std::string& path);
// The same of a picture file's bytes.
Decoded DecodePict(const std::string& file);

// Writes an 8-bit image (1 or 3 channels) with a resolution in dots per
// inch: TIFF (ResolutionUnit inch), PNG (pHYs, rounded pixels per metre),
// JPEG (quality 90, JFIF density).
void WriteTiff(const std::string& path, const Decoded& image, double dpi);
void WritePng(const std::string& path, const Decoded& image, double dpi);
void WriteJpeg(const std::string& path, const Decoded& image, double dpi);

// Whether two images have the same size, layout and samples; else the
// first difference.
std::string Difference(const Decoded& got, const Decoded& want);
// Peak signal-to-noise ratio of two 8-bit images of one layout, in dB.
double Psnr(const Decoded& got, const Decoded& want);

// Files.
using orv_test::ReadFile;
using orv_test::WriteFile;
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path);

// A program run to its end: its exit status (-1 when it did not exit), what
// it wrote on its standard output and error, and its peak resident memory
// (measured by GNU time, /usr/bin/time).
struct ChildRun {
  int status = -1;
  std::string out;
  std::string err;
  long maxRssKiB = 0;
};
// Runs `argv` (argv[0] a path) with no input; `fileSizeLimit` above 0 caps
// the size of every file it writes (its writes past it fail).
ChildRun RunProgram(const std::vector<std::string>& argv, long fileSizeLimit = 0);

}  // namespace converter_test
