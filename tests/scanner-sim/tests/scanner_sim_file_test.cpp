// The simulated scanner scanning picture files: every delivered pixel
// against the mean rule worked out here from the picture the test wrote
// (PNG and TIFF, grey and RGB, 8 and 16 bits, several resolutions) at
// several scan resolutions and types; files that cannot be used; the
// transparency adapter's own image.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scanner-sim/SimBundle.h"
#include "tests/scanner-sim/SimImage.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace orv_scanner_sim {
namespace {

constexpr std::uint16_t kProduct = 1025;

// A picture as the test makes it: samples at its depth, each pixel's
// together, rows top first.
struct Picture {
  std::uint32_t width = 0, height = 0, samples = 1, depth = 8;
  std::uint32_t xdpi = 300, ydpi = 300;
  bool tagged = true;  // its resolution written in the file
  std::vector<std::uint32_t> v;

  std::uint32_t At(std::uint32_t x, std::uint32_t y, int c) const {
    return v[(std::size_t{y} * width + x) * samples + (samples == 3 ? c : 0)];
  }
};

// Noise with a gradient under it, so that means of neighbours differ.
Picture MakePicture(std::uint32_t width, std::uint32_t height, std::uint32_t samples,
                    std::uint32_t depth) {
  Picture p;
  p.width = width, p.height = height, p.samples = samples, p.depth = depth;
  const std::uint32_t top = (1u << depth) - 1;
  std::uint32_t seed = 12345;
  for (std::uint32_t i = 0; i < width * height * samples; ++i) {
    seed = seed * 1103515245u + 12345u;
    p.v.push_back(((seed >> 8) + i * 37) % (top + 1));
  }
  return p;
}

void WritePng(const std::string& path, const Picture& p) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, file);
  png_set_IHDR(png, info, p.width, p.height, static_cast<int>(p.depth),
               p.samples == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (p.tagged) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(p.xdpi / 0.0254)),
                 static_cast<png_uint_32>(std::lround(p.ydpi / 0.0254)), PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t{p.width} * p.samples * p.depth / 8);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t i = 0; i < p.width * p.samples; ++i) {
      const std::uint32_t s = p.v[std::size_t{y} * p.width * p.samples + i];
      if (p.depth == 8) {
        row[i] = static_cast<png_byte>(s);
      } else {
        row[2 * i] = static_cast<png_byte>(s >> 8);  // PNG is big-endian
        row[2 * i + 1] = static_cast<png_byte>(s);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void WriteTiff(const std::string& path, const Picture& p) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, p.depth);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               p.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 7);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  if (p.tagged) {
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(p.xdpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(p.ydpi));
  }
  std::vector<std::uint8_t> row(std::size_t{p.width} * p.samples * p.depth / 8);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t i = 0; i < p.width * p.samples; ++i) {
      const std::uint32_t s = p.v[std::size_t{y} * p.width * p.samples + i];
      if (p.depth == 8) {
        row[i] = static_cast<std::uint8_t>(s);
      } else {
        const auto s16 = static_cast<std::uint16_t>(s);
        std::memcpy(&row[2 * i], &s16, 2);  // libtiff takes the machine's order
      }
    }
    ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  }
  TIFFClose(tiff);
}

// The file pixels along one axis whose centres lie in the footprint of
// scan pixel k at `scanDpi`: k / scanDpi <= (i + 1/2) / fileDpi < (k + 1)
// / scanDpi, found by trying every pixel.
std::vector<std::uint32_t> Centred(std::uint32_t k, std::uint32_t scanDpi, std::uint32_t fileDpi,
                                   std::uint32_t size) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint64_t centre2 = (2 * std::uint64_t{i} + 1) * scanDpi;  // 2 F D x the centre
    if (centre2 >= 2ull * fileDpi * k && centre2 < 2ull * fileDpi * (k + 1)) found.push_back(i);
  }
  return found;
}

// The linear sample of channel c the rule gives for bed pixel (x, y) of a
// scan at `scanDpi` and `depth`.
std::uint32_t Expected(const Picture& p, int c, std::uint32_t x, std::uint32_t y,
                       std::uint32_t scanDpi, std::uint32_t depth, bool point = false) {
  const std::vector<std::uint32_t> across = Centred(x, scanDpi, p.xdpi, p.width);
  const std::vector<std::uint32_t> down = Centred(y, scanDpi, p.ydpi, p.height);
  double value = 0;
  if (!point && !across.empty() && !down.empty()) {
    double sum = 0;
    for (std::uint32_t j : down) {
      for (std::uint32_t i : across) sum += p.At(i, j, c);
    }
    value = std::floor(sum / double(across.size() * down.size()) + 0.5);
  } else {
    const double i = std::floor((x + 0.5) * p.xdpi / scanDpi);
    const double j = std::floor((y + 0.5) * p.ydpi / scanDpi);
    if (i >= p.width || j >= p.height) return depth == 16 ? 65535 : 255;
    value = p.At(std::uint32_t(i), std::uint32_t(j), c);
  }
  if (p.depth == 8 && depth == 16) return std::uint32_t(value) * 257;
  if (p.depth == 16 && depth == 8) return std::uint32_t(std::floor(value / 257 + 0.5));
  return std::uint32_t(value);
}

std::string ImageKeys(const std::string& path) {
  return "<dict><key>kind</key><string>file</string><key>path</key><string>" + path +
         "</string></dict>";
}

class ScannerSimFile : public ::testing::Test {
 public:
  ScannerSimFile() { fEnv.Unset("ORV_SCANNER_SIM_RECORD"); }
  void Script(const std::string& product) {
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT",
             fFolder.Write("script.plist", ScriptText(product, kProduct)));
  }
  // A scan's bytes, read to the end of the page.
  static std::vector<std::uint8_t> Scan(OpenScanner& scanner, const SCANNER_PARAMETERS& p) {
    scanner.StartScan(p);
    std::uint32_t error = 0, delivered = 0;
    EXPECT_EQ(scanner.scanner()->startTransfer(scanner.session(), &error), 0);
    const Layout layout = LayoutOf(p);
    std::vector<std::uint8_t> data(std::size_t{layout.bytesPerLine} * layout.lines);
    std::size_t at = 0;
    while (at < data.size()) {
      const auto wanted = static_cast<std::uint32_t>(data.size() - at);
      if (scanner.scanner()->read(scanner.session(), data.data() + at, wanted, &delivered, &error) <
              0 ||
          delivered == 0)
        break;
      at += delivered;
    }
    EXPECT_EQ(at, data.size());
    EXPECT_EQ(scanner.scanner()->endScan(scanner.session(), &error), 0);
    return data;
  }

  orv_test::TempFolder fFolder{"scanner-sim-file"};
  orv_test::EnvironmentScope fEnv;
};

// The scan's samples against the rule, grey the NTSC sum, black and white
// 1 from 128 of the 8-bit grey, each sample 255 minus it where `inverted`
// (8-bit scans through inverting tables); counts the wrong ones (the first
// few reported).
int CompareScan(const std::vector<std::uint8_t>& data, const SCANNER_PARAMETERS& p,
                const Picture& picture, bool inverted = false, bool point = false) {
  const Layout layout = LayoutOf(p);
  const std::uint32_t res = p.XResolution, depth = layout.depth == 16 ? 16 : 8;
  int wrong = 0;
  for (std::uint32_t row = 0; row < layout.lines; ++row) {
    const std::uint8_t* line = data.data() + std::size_t{row} * layout.bytesPerLine;
    for (std::uint32_t column = 0; column < layout.width; ++column) {
      const std::uint32_t x = layout.x0 + column, y = layout.y0 + row;
      std::uint32_t rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = Expected(picture, c, x, y, res, depth, point);
      for (std::uint32_t s = 0; s < layout.samples; ++s) {
        std::uint32_t want = layout.samples == 3
                                 ? rgb[s]
                                 : (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000;
        if (inverted) want = 255 - want;
        const std::size_t at = std::size_t{column} * layout.samples + s;
        std::uint32_t got = 0;
        if (layout.depth == 1) {
          got = line[column / 8] >> (7 - column % 8) & 1;
          want = want >= 128 ? 1 : 0;
        } else if (layout.depth == 16) {
          got = line[2 * at] | line[2 * at + 1] << 8;
        } else {
          got = line[at];
        }
        if (got != want && wrong++ < 4) {
          ADD_FAILURE() << "pixel " << column << "," << row << " (bed " << x << "," << y
                        << ") sample " << s << ": " << got << ", the rule gives " << want;
        }
      }
    }
  }
  return wrong;
}

struct FileCase {
  const char* name;
  bool png;
  std::uint32_t samples, depth;
  std::uint32_t xdpi, ydpi;
  bool tagged;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ScannerSimFileKinds : public ScannerSimFile,
                            public ::testing::WithParamInterface<FileCase> {};

// A picture 0.4 by 0.3 inch, scanned over 0.5 by 0.4 inch from a little
// inside its corner: its pixels and white beyond it.
TEST_P(ScannerSimFileKinds, EveryPixelIsTheMeanOfTheFilePixelsCentredInIt) {
  const FileCase& c = GetParam();
  Picture picture = MakePicture((4 * c.xdpi + 5) / 10, (3 * c.ydpi + 5) / 10, c.samples, c.depth);
  picture.xdpi = c.xdpi, picture.ydpi = c.ydpi, picture.tagged = c.tagged;
  const std::string name = c.png ? "bed.png" : "bed.tif";
  if (c.png) {
    WritePng(fFolder.PathOf(name), picture);
  } else {
    WriteTiff(fFolder.PathOf(name), picture);
  }
  Script("<key>image</key>" + ImageKeys(name));  // relative to the script
  OpenScanner scanner(SimDriver(), kProduct);
  for (const std::uint16_t res : {75, 150, 300, 600}) {
    for (const auto& [mode, bits] :
         {std::pair{T_COLOR, 8}, {T_COLOR, 16}, {T_GREYSCALE, 8}, std::pair{T_GREYSCALE, 16}}) {
      SCOPED_TRACE(std::to_string(res) + " dpi, " + (mode == T_COLOR ? "colour " : "grey ") +
                   std::to_string(bits));
      SCANNER_PARAMETERS p = ColorScan(150, 120, res, static_cast<std::uint8_t>(bits));
      p.ScanMode = static_cast<std::uint16_t>(mode);
      p.GreyChannel = T_GREY_NTSC;
      p.PixelLeft = 7;
      p.PixelTop = 5;
      EXPECT_EQ(CompareScan(Scan(scanner, p), p, picture), 0);
    }
  }
  // Black and white, then colour and black and white through inverting
  // tables, at 150 dpi.
  SCANNER_PARAMETERS p = ColorScan(150, 120, 150, 8);
  p.PixelLeft = 7;
  p.PixelTop = 5;
  SCANNER_PARAMETERS bw = p;
  bw.ScanMode = T_BW;
  bw.BitsPerChannel = 1;
  bw.GreyChannel = T_GREY_NTSC;
  EXPECT_EQ(CompareScan(Scan(scanner, bw), bw, picture), 0) << "black and white";
  std::uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<std::uint8_t>(255 - i);
  std::uint32_t error = 0;
  ASSERT_EQ(scanner.scanner()->gamma(scanner.session(), 256, invert, invert, invert, &error), 0);
  EXPECT_EQ(CompareScan(Scan(scanner, p), p, picture, true), 0) << "colour, inverted";
  EXPECT_EQ(CompareScan(Scan(scanner, bw), bw, picture, true), 0) << "black and white, inverted";
}

const FileCase kFileCases[] = {
    {"Png8Grey72", true, 1, 8, 72, 72, true},
    {"Png8Grey300Untagged", true, 1, 8, 300, 300, false},
    {"Png8Grey600", true, 1, 8, 600, 600, true},
    {"Png16Rgb72", true, 3, 16, 72, 72, true},
    {"Png16Rgb300", true, 3, 16, 300, 300, true},
    {"Png16Rgb600", true, 3, 16, 600, 600, true},
    {"Png16Rgb600By300", true, 3, 16, 600, 300, true},
    {"Tiff8Rgb72", false, 3, 8, 72, 72, true},
    {"Tiff8Rgb300", false, 3, 8, 300, 300, true},
    {"Tiff8Rgb600", false, 3, 8, 600, 600, true},
    {"Tiff8Rgb300By600", false, 3, 8, 300, 600, true},
    {"Tiff16Grey72", false, 1, 16, 72, 72, true},
    {"Tiff16Grey300Untagged", false, 1, 16, 300, 300, false},
    {"Tiff16Grey600", false, 1, 16, 600, 600, true},
};
INSTANTIATE_TEST_SUITE_P(Files, ScannerSimFileKinds, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file the simulator cannot use fails OpenMacZorla, naming the key.
struct BadCase {
  const char* name;
  void (*write)(const orv_test::TempFolder& folder);  // writes "bad" (or not)
  const char* reason;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// A file cut to `keep` of its bytes.
void Truncated(const orv_test::TempFolder& folder, bool png) {
  const Picture picture = MakePicture(60, 40, 3, 8);
  const std::string whole = folder.PathOf("whole");
  png ? WritePng(whole, picture) : WriteTiff(whole, picture);
  const std::string bytes = orv_test::ReadFile(whole);
  folder.Write("bad", bytes.substr(0, bytes.size() / 2));
}

// PNG's chunk checksum.
std::uint32_t Crc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::string Big32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return Big32(static_cast<std::uint32_t>(data.size())) + type + data + Big32(Crc(type + data));
}

// A PNG of width x height RGB 16-bit pixels: its header, and its data
// begun.
void PngHeaderOnly(const orv_test::TempFolder& folder, std::uint32_t width, std::uint32_t height) {
  const std::string header = Big32(width) + Big32(height) + std::string("\x10\x02\0\0\0", 5);
  folder.Write("bad", "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) +
                          Chunk("IDAT", std::string("\x78\x9c", 2)));
}

// A TIFF of width x height 8-bit grey pixels holding its first line alone.
void TiffFirstLineOnly(const orv_test::TempFolder& folder, std::uint32_t width,
                       std::uint32_t height) {
  TIFF* tiff = TIFFOpen(folder.PathOf("bad").c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);  // one strip, begun
  std::vector<std::uint8_t> line(width);
  TIFFWriteScanline(tiff, line.data(), 0, 0);
  TIFFClose(tiff);
}

const BadCase kBadCases[] = {
    {"Missing", [](const orv_test::TempFolder&) {}, "cannot be opened"},
    {"NoPicture", [](const orv_test::TempFolder& f) { f.Write("bad", "not a picture at all\n"); },
     "is no PNG or TIFF file"},
    {"TruncatedPng", [](const orv_test::TempFolder& f) { Truncated(f, true); },
     "is no readable PNG file"},
    {"TruncatedTiff", [](const orv_test::TempFolder& f) { Truncated(f, false); },
     "is no readable TIFF file"},
    // 32 KiB over the limit, with (almost) no data: a decoder that took
    // the buffer first would fail later, on the missing lines.
    {"OverSizePng", [](const orv_test::TempFolder& f) { PngHeaderOnly(f, 16384, 2731); },
     "decodes to 268468224 bytes, more than 268435456"},
    // One byte over: 17 x 15790321 is 2^28 + 1.
    {"OverSizeTiff", [](const orv_test::TempFolder& f) { TiffFirstLineOnly(f, 17, 15790321); },
     "decodes to 268435457 bytes, more than 268435456"},
    {"PngWithAlpha",
     [](const orv_test::TempFolder& f) {
       std::FILE* file = std::fopen(f.PathOf("bad").c_str(), "wb");
       png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
       png_infop info = png_create_info_struct(png);
       if (setjmp(png_jmpbuf(png)) == 0) {
         png_init_io(png, file);
         png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
         png_write_info(png, info);
         png_byte row[8] = {};
         png_write_row(png, row);
         png_write_end(png, nullptr);
       }
       png_destroy_write_struct(&png, &info);
       std::fclose(file);
     },
     "is neither grey nor RGB"},
};

class ScannerSimBadFile : public ScannerSimFile, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ScannerSimBadFile, FailsTheOpenNamingTheKey) {
  GetParam().write(fFolder);
  Script("<key>image</key>" + ImageKeys("bad"));
  SimDriver().setProductID(kProduct);
  OrvInterfaceTable table{};
  table.version = ORV_SCANNER_ABI_VERSION;
  table.entryCount = ORV_INTERFACE_ENTRY_COUNT;
  ::testing::internal::CaptureStderr();
  EXPECT_LT(SimDriver().openMacZorla(&table), 0);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(table.scanner, nullptr);
  EXPECT_NE(
      message.find("products/1025/image/path: " + fFolder.PathOf("bad") + " " + GetParam().reason),
      std::string::npos)
      << message;
  // Nothing near the file's decoded size was taken (the whole process's
  // peak stays under the limit).
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 128 * 1024) << "kB";
}

INSTANTIATE_TEST_SUITE_P(Files, ScannerSimBadFile, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A point-sampled file: every pixel the file pixel under its centre, at
// each resolution below the file's, and white beyond it.
TEST_F(ScannerSimFile, APointSampledFileGivesThePixelUnderEachCentre) {
  Picture picture = MakePicture(240, 180, 3, 8);
  picture.xdpi = picture.ydpi = 600;
  WritePng(fFolder.PathOf("bed.png"), picture);
  Script(
      "<key>image</key><dict><key>kind</key><string>file</string><key>path</key>"
      "<string>bed.png</string><key>point-sampled</key><true/></dict>");
  OpenScanner scanner(SimDriver(), kProduct);
  for (const std::uint16_t res : {75, 150, 300}) {
    SCOPED_TRACE(std::to_string(res) + " dpi");
    SCANNER_PARAMETERS p = ColorScan(150, 120, res, 8);
    p.PixelLeft = 7;
    p.PixelTop = 5;
    EXPECT_EQ(CompareScan(Scan(scanner, p), p, picture, false, true), 0);
  }
}

// The adapter's own image is scanned whenever the adapter is the source;
// the bed's otherwise, and by the adapter too where the script gives it
// none.
TEST_F(ScannerSimFile, TheAdapterScansItsOwnImage) {
  Picture picture = MakePicture(90, 60, 3, 8);
  WritePng(fFolder.PathOf("film.png"), picture);
  const std::string bed =
      "<key>image</key><dict><key>kind</key><string>solid</string>"
      "<key>color</key><array><integer>4112</integer><integer>8224</integer>"
      "<integer>12336</integer></array></dict>";
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "with an adapter image" : "without");
    Script(bed + "<key>entries</key><dict><key>adapter</key><dict>" +
           (own ? "<key>adapter-image</key>" + ImageKeys(fFolder.PathOf("film.png")) : "") +
           "</dict></dict>");
    OpenScanner scanner(SimDriver(), kProduct);
    for (const std::uint16_t method :
         {T_METHOD_FLATBED, T_METHOD_XPA_POSITIVE, T_METHOD_XPA_NEGATIVE}) {
      SCOPED_TRACE("method " + std::to_string(method));
      SCANNER_PARAMETERS p = ColorScan(100, 60, 150);
      p.ScanMethod = method;
      p.PixelLeft = 40;
      p.PixelTop = 20;
      const std::vector<std::uint8_t> data = Scan(scanner, p);
      if (own && method != T_METHOD_FLATBED) {
        EXPECT_EQ(CompareScan(data, p, picture), 0);
      } else {
        ASSERT_FALSE(data.empty());
        for (std::size_t i = 0; i < data.size(); ++i) {
          ASSERT_EQ(data[i], 16 * (i % 3 + 1)) << i;  // the solid colour's high bytes
        }
      }
    }
  }
}

}  // namespace
}  // namespace orv_scanner_sim
