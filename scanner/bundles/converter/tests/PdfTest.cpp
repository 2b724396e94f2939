// ConvertFileToSinglePDF: one page per source, in order, raw scan files of
// every colour code beside TIFF, PNG and JPEG files, read back with
// poppler's tools: the page count, each page as large as its image at its
// resolution, the JPEG page's image the source's own bytes, the other pages'
// images the pixels (16 bits by the written rule). A source that does not
// decode leaves no PDF and prints nothing.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempFolder.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

using namespace converter_test;

constexpr const char* kPdfInfo = "/usr/bin/pdfinfo";
constexpr const char* kPdfImages = "/usr/bin/pdfimages";
constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";

// An 8-bit image of a pattern (RGB or grey), for the non-raw pages.
Decoded Picture(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
  const RawImage raw = MakeRaw(kColourCodes[channels == 3 ? 0 : 2], width, height, 72, false);
  return Expected(raw, 8, true);
}

struct Page {
  std::string file;
  double width;  // points
  double height;
  std::string encoding;  // pdfimages' "enc"
  Decoded pixels;        // what its image holds (none for JPEG)
};

class PdfTest : public ::testing::Test {
 protected:
  std::string AddRaw(const ColourCode& colour, std::uint32_t w, std::uint32_t h,
                     std::uint32_t dpi) {
    const RawImage raw = MakeRaw(colour, w, h, dpi, true);
    const std::string path = fFolder.Write(std::string(colour.name) + ".raw", RawFileBytes(raw));
    const double stated = dpi == 0 ? 72 : dpi;
    fPages.push_back({path, w / stated * 72, h / stated * 72, "image", Expected(raw, 8, true)});
    return path;
  }

  orv_test::TempFolder fFolder{"orv-converter"};
  std::vector<Page> fPages;
  orv::rawconvert::ConverterPlugIn fPlugIn;
};

// "Page    3 size: 28.8 x 19.2 pts" and "Pages: 8" of pdfinfo.
struct PdfInfo {
  int pages = 0;
  std::map<int, std::pair<double, double>> sizes;
};

PdfInfo ReadInfo(const std::string& pdf, int pages) {
  PdfInfo info;
  const ChildRun run = RunProgram({kPdfInfo, "-f", "1", "-l", std::to_string(pages), pdf});
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    int n = 0;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Pages: %d", &n) == 1) info.pages = n;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &w, &h) == 3) {
      info.sizes[n] = {w, h};
    }
  }
  return info;
}

// pdfimages -list: the "enc" column of each page's image.
std::map<int, std::string> ReadEncodings(const std::string& pdf) {
  std::map<int, std::string> encodings;
  const ChildRun run = RunProgram({kPdfImages, "-list", pdf});
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int page = 0;
    std::string num, type, width, height, color, comp, bpc, enc;
    if (fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc) {
      encodings[page] = enc;
    }
  }
  return encodings;
}

// The image of page `page`, extracted as PNG (or in its own form with
// `own`), as its file's bytes or read back.
std::string Extract(const std::string& pdf, int page, const std::string& prefix, bool own) {
  const std::string n = std::to_string(page);
  const ChildRun run = RunProgram({kPdfImages, own ? "-j" : "-png", "-f", n, "-l", n, pdf, prefix});
  return run.status == 0 ? prefix + (own ? "-000.jpg" : "-000.png") : "";
}

// Line art comes back 1-bit, grey or colour as cairo chose; as 8-bit grey
// or RGB it compares with the page's pixels.
Decoded AsEight(Decoded d) {
  if (d.bits == 1) {
    for (auto& v : d.samples) v *= 255;
    d.bits = 8;
  }
  return d;
}

TEST_F(PdfTest, HasOnePageASourceEachAsLargeAsItsImage) {
  ASSERT_TRUE(fPlugIn.Loaded());
  AddRaw(kColourCodes[0], 60, 40, 150);
  AddRaw(kColourCodes[1], 60, 40, 300);
  AddRaw(kColourCodes[2], 50, 30, 100);
  AddRaw(kColourCodes[3], 50, 30, 600);
  AddRaw(kColourCodes[4], 64, 40, 0);  // no resolution: 72 dpi
  const Decoded grey = Picture(50, 30, 1);
  WriteTiff(fFolder.PathOf("page.tif"), grey, 200);
  fPages.push_back({fFolder.PathOf("page.tif"), 18, 10.8, "image", grey});
  const Decoded colour = Picture(40, 20, 3);
  WritePng(fFolder.PathOf("page.png"), colour, 300);  // 11811 pixels a metre
  fPages.push_back({fFolder.PathOf("page.png"), 40 / (11811 * 0.0254) * 72,
                    20 / (11811 * 0.0254) * 72, "image", colour});
  WriteJpeg(fFolder.PathOf("page.jpg"), Picture(48, 32, 3), 96);
  fPages.push_back({fFolder.PathOf("page.jpg"), 36, 24, "jpeg", {}});

  std::vector<const char*> sources;
  for (const Page& p : fPages) sources.push_back(p.file.c_str());
  const std::string pdf = fFolder.PathOf("scan.pdf");
  ASSERT_EQ(fPlugIn.ConvertFileToSinglePDF(sources.data(), int(sources.size()), pdf.c_str()), 0);

  const int count = static_cast<int>(fPages.size());
  const PdfInfo info = ReadInfo(pdf, count);
  EXPECT_EQ(info.pages, count);
  const std::map<int, std::string> encodings = ReadEncodings(pdf);
  for (int i = 1; i <= count; ++i) {
    const Page& page = fPages[i - 1];
    SCOPED_TRACE(page.file);
    ASSERT_EQ(info.sizes.count(i), 1u);
    EXPECT_NEAR(info.sizes.at(i).first, page.width, 0.01);
    EXPECT_NEAR(info.sizes.at(i).second, page.height, 0.01);
    ASSERT_EQ(encodings.count(i), 1u);
    EXPECT_EQ(encodings.at(i), page.encoding);
    const std::string prefix = fFolder.PathOf("image-" + std::to_string(i));
    if (page.encoding == "jpeg") {
      EXPECT_EQ(ReadFile(Extract(pdf, i, prefix, true)), ReadFile(page.file));  // passed through
    } else {
      Decoded got = AsEight(ReadPng(Extract(pdf, i, prefix, false)));
      got.xResolution = got.yResolution = 0;
      EXPECT_EQ(Difference(got, page.pixels), "");
    }
  }
}

// A large RGB TIFF that costs little: `rows` rows of `width` pixels, each
// row one colour, deflated in strips of 64 rows.
void WriteStripedTiff(const std::string& path, std::uint32_t width, std::uint32_t rows) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(y);
      row[3 * x + 1] = static_cast<std::uint8_t>(y >> 8);
      row[3 * x + 2] = 0x80;
    }
    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  }
  TIFFClose(tif);
}

// A page is decoded and encoded in bands: joining an 8192 x 8192 TIFF peaks
// at no more than its decoded page (4 bytes a pixel) and 64 MiB, where
// holding the page and its encoding at once took twice the page.
TEST(PdfMemory, ABigPagePeaksAtItsDecodedSizeAndLittleMore) {
  ORV_SKIP_PEAK_MEMORY_IN_SANITIZER_TREES();
  orv_test::TempFolder folder("orv-converter");
  constexpr std::uint32_t kSide = 8192;
  const std::string tif = folder.PathOf("big.tif");
  WriteStripedTiff(tif, kSide, kSide);
  const std::string pdf = folder.PathOf("big.pdf");
  const ChildRun run = RunProgram({ORV_RAWCONVERT, "--type", "PDF", tif, pdf});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  constexpr long kDecodedKiB = long{kSide} * kSide * 4 / 1024;
  EXPECT_GT(run.maxRssKiB, 0);
  EXPECT_LE(run.maxRssKiB, kDecodedKiB + 64 * 1024) << "decoded page " << kDecodedKiB << " KiB";
  const PdfInfo info = ReadInfo(pdf, 1);
  EXPECT_EQ(info.pages, 1);
  ASSERT_EQ(info.sizes.count(1), 1u);
  EXPECT_NEAR(info.sizes.at(1).first, kSide, 0.01);  // 72 dpi: a point a pixel
}

// A page of more than a band's pixels (1100 x 1000: bands of 953 rows)
// comes as its bands' images, top down, which together are the page's
// pixels: from a raw file, a TIFF and a PNG.
TEST_F(PdfTest, APageOfSeveralBandsIsItsPixels) {
  ASSERT_TRUE(fPlugIn.Loaded());
  constexpr std::uint32_t kWidth = 1100, kHeight = 1000;
  AddRaw(kColourCodes[0], kWidth, kHeight, 300);
  const Decoded colour = Picture(kWidth, kHeight, 3);
  WriteTiff(fFolder.PathOf("page.tif"), colour, 72);
  fPages.push_back({fFolder.PathOf("page.tif"), kWidth, kHeight, "image", colour});
  WritePng(fFolder.PathOf("page.png"), colour, 72);
  fPages.push_back({fFolder.PathOf("page.png"), kWidth, kHeight, "image", colour});
  std::vector<const char*> sources;
  for (const Page& p : fPages) sources.push_back(p.file.c_str());
  const std::string pdf = fFolder.PathOf("scan.pdf");
  ASSERT_EQ(fPlugIn.ConvertFileToSinglePDF(sources.data(), int(sources.size()), pdf.c_str()), 0);
  for (int i = 1; i <= int(fPages.size()); ++i) {
    SCOPED_TRACE(fPages[i - 1].file);
    const std::string n = std::to_string(i);
    const std::string prefix = fFolder.PathOf("band-" + n);
    ASSERT_EQ(RunProgram({kPdfImages, "-png", "-f", n, "-l", n, pdf, prefix}).status, 0);
    Decoded page;
    for (const char* band : {"-000.png", "-001.png"}) {
      const Decoded b = ReadPng(prefix + band);
      ASSERT_EQ(b.error, "");
      page.width = b.width;
      page.height += b.height;
      page.channels = b.channels;
      page.bits = b.bits;
      page.samples.insert(page.samples.end(), b.samples.begin(), b.samples.end());
    }
    EXPECT_FALSE(std::ifstream(prefix + "-002.png").good());
    EXPECT_EQ(Difference(page, fPages[i - 1].pixels), "");
    // Drawn at their places: the page rendered at its resolution.
    const std::string dpi = i == 1 ? "300" : "72";
    ASSERT_EQ(RunProgram({kPdfToPpm, "-r", dpi, "-aa", "no", "-aaVector", "no", "-png", "-f", n,
                          "-l", n, "-singlefile", pdf, prefix})
                  .status,
              0);
    Decoded shown = ReadPng(prefix + ".png");
    shown.xResolution = shown.yResolution = 0;
    shown.unit = "";
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    EXPECT_GE(Psnr(shown, fPages[i - 1].pixels), 30.0);
  }
}

struct BadPage {
  const char* name;
  std::string (*write)(const orv_test::TempFolder&);  // the bad source's path
  std::int32_t result;
};

void PrintTo(const BadPage& p, std::ostream* out) { *out << p.name; }

std::string JpegBytes() {
  orv_test::TempFolder folder("orv-converter");
  WriteJpeg(folder.PathOf("p.jpg"), Picture(256, 128, 3), 72);
  return ReadFile(folder.PathOf("p.jpg"));
}
std::string PngBytes() {
  orv_test::TempFolder folder("orv-converter");
  WritePng(folder.PathOf("p.png"), Picture(64, 64, 3), 72);
  return ReadFile(folder.PathOf("p.png"));
}

const BadPage kBadPages[] = {
    {"Missing", [](const orv_test::TempFolder& f) { return f.PathOf("missing.jpg"); },
     kOrvConvertSourceNotOpened},
    {"NoImageKind", [](const orv_test::TempFolder& f) { return f.Write("page.txt", "a page\n"); },
     kOrvConvertPageNotDecoded},
    // Its coded data ends early: libjpeg decodes the rest grey with a
    // warning.
    {"JpegCutShort",
     [](const orv_test::TempFolder& f) {
       const std::string j = JpegBytes();
       return f.Write("page.jpg", j.substr(0, j.size() - 200));
     },
     kOrvConvertPageNotDecoded},
    {"JpegWithoutFrame",
     [](const orv_test::TempFolder& f) {
       return f.Write("page.jpg", std::string("\xFF\xD8\xFF\xD9 not a frame", 16));
     },
     kOrvConvertPageNotDecoded},
    {"PngCutShort",
     [](const orv_test::TempFolder& f) {
       const std::string p = PngBytes();
       return f.Write("page.png", p.substr(0, p.size() - 40));
     },
     kOrvConvertPageNotDecoded},
    {"PngDataCorrupt",
     [](const orv_test::TempFolder& f) {
       std::string p = PngBytes();
       p[p.find("IDAT") + 10] ^= 0x5A;  // the chunk's check fails
       return f.Write("page.png", p);
     },
     kOrvConvertPageNotDecoded},
    {"TiffWithoutDirectory",
     [](const orv_test::TempFolder& f) {
       return f.Write("page.tif", std::string("II*\0\xFF\xFF\xFF\x0F", 8) + std::string(64, '\0'));
     },
     kOrvConvertPageNotDecoded},
    {"RawCutShort",
     [](const orv_test::TempFolder& f) {
       const std::string r = RawFileBytes(MakeRaw(kColourCodes[0], 30, 20, 300, false));
       return f.Write("page.raw", r.substr(0, r.size() - 7));
     },
     kOrvConvertSizeMismatch},
    {"RawBeyondThePageLimit",
     [](const orv_test::TempFolder& f) {
       return f.Write("page.raw", RawFileBytes(MakeRaw(kColourCodes[4], 40000, 2, 300, false)));
     },
     kOrvConvertImageNotWritable},
};

class BadPageTest : public ::testing::TestWithParam<BadPage> {};

TEST_P(BadPageTest, LeavesNoPdfAndPrintsNothing) {
  orv_test::TempFolder folder("orv-converter");
  const std::string good =
      folder.Write("good.raw", RawFileBytes(MakeRaw(kColourCodes[0], 30, 20, 300, false)));
  const std::string bad = GetParam().write(folder);
  const std::vector<std::string> before = FolderEntries(folder.Path());
  const ChildRun run =
      RunProgram({ORV_RAWCONVERT, "--type", "PDF", good, bad, good, folder.PathOf("scan.pdf")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find(' ')), std::to_string(GetParam().result)) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FolderEntries(folder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Sources, BadPageTest, ::testing::ValuesIn(kBadPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
