// The image-converter plug-in on full-size scans: raw scan file → TIFF, PNG
// and JPEG of an A4 page at 300 dpi (2480 × 3508 RGB, 26 MB) and of a 35 mm
// frame at 4800 dpi (6803 × 4535 RGB, 16 bits a sample, 185 MB), photo-like
// (smooth tones with grain). Each conversion goes through the plug-in loaded
// as the application loads it, from the raw file into a new target; its
// reference is the same library called directly on the same pixels, as a
// program of its own would: the raw file's rows read in turn (buffered
// reads), reduced to 8 bits for JPEG by the same formula, and handed to
// libtiff row by row, to libpng row by row at zlib level 3 (the converter's),
// to libjpeg at quality 80, written to a file in the same folder. Both report
// MB/s of raw pixel bytes by CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "tests/support/TempFolder.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

struct Scan {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t bits;  // 8 or 16 a sample
  std::uint32_t dpi;
};

constexpr Scan kA4{"a4_300dpi_rgb", 2480, 3508, 8, 300};
constexpr Scan kFilm{"film35_4800dpi_rgb16", 6803, 4535, 16, 4800};

// One scan's raw file.
struct Image {
  Scan scan;
  std::size_t rowBytes = 0;
  std::size_t pixelBytes = 0;
  std::string raw;
};

orv_test::TempFolder& Folder() {
  static orv_test::TempFolder folder("orv-converter-bench");
  return folder;
}

// A 16-bit sample as 8 bits, (v × 255 + 32767) / 65535, as the converter
// computes it.
void Reduce(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t v;
    std::memcpy(&v, in + 2 * i, sizeof v);
    const std::uint32_t t = std::uint32_t{v} * 255u + 32767u;
    out[i] = static_cast<std::uint8_t>((t + (t >> 16) + 1) >> 16);
  }
}

// Smooth tones (a few slow waves per channel) with a grain of a few levels,
// as a photograph scans; written row by row (little-endian samples) after
// the raw header.
Image Make(const Scan& scan) {
  static_assert(std::endian::native == std::endian::little, "samples are written as held");
  Image image;
  image.scan = scan;
  const std::uint32_t bytes = scan.bits / 8;
  image.rowBytes = std::size_t{scan.width} * 3 * bytes;
  image.pixelBytes = image.rowBytes * scan.height;
  image.raw = Folder().PathOf(std::string(scan.name) + ".raw");
  std::ofstream out(image.raw, std::ios::binary);
  auto put = [&out](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  put(20, 2);
  put(scan.bits == 16 ? 9 : 1, 2);
  put(3, 2);
  put(scan.bits, 2);
  put(scan.dpi, 4);
  put(scan.width, 4);
  put(scan.height, 4);
  std::vector<std::uint8_t> row(image.rowBytes);
  std::uint32_t seed = 7;
  const double maximum = scan.bits == 16 ? 65535.0 : 255.0;
  for (std::uint32_t y = 0; y < scan.height; ++y) {
    for (std::uint32_t x = 0; x < scan.width; ++x) {
      const double fx = double(x) / scan.width;
      const double fy = double(y) / scan.height;
      const double tone[3] = {0.5 + 0.35 * std::sin(6.1 * fx + 2.0 * fy),
                              0.5 + 0.35 * std::sin(4.3 * fy + 1.3 * fx + 1.0),
                              0.45 + 0.3 * std::cos(5.2 * (fx - fy))};
      for (std::uint32_t c = 0; c < 3; ++c) {
        seed = seed * 1103515245u + 12345u;
        const double grain = (double((seed >> 16) & 0xFF) - 127.5) / 255.0 * 0.03;
        const double v = std::fmin(1.0, std::fmax(0.0, tone[c] + grain));
        const auto sample = static_cast<std::uint16_t>(std::lround(v * maximum));
        const std::size_t i = std::size_t{x} * 3 + c;
        if (bytes == 2) {
          std::memcpy(row.data() + 2 * i, &sample, 2);
        } else {
          row[i] = static_cast<std::uint8_t>(sample);
        }
      }
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  return image;
}

// The raw file's rows in turn, as a program of its own reads them.
class RawRows {
 public:
  explicit RawRows(const Image& image)
      : fFile(std::fopen(image.raw.c_str(), "rb")), fRow(image.rowBytes) {
    std::setvbuf(fFile, nullptr, _IOFBF, 1 << 20);
    std::fseek(fFile, 20, SEEK_SET);
  }
  RawRows(const RawRows&) = delete;
  RawRows& operator=(const RawRows&) = delete;
  ~RawRows() { std::fclose(fFile); }
  std::uint8_t* Next() {
    return std::fread(fRow.data(), 1, fRow.size(), fFile) == fRow.size() ? fRow.data() : nullptr;
  }

 private:
  FILE* fFile;
  std::vector<std::uint8_t> fRow;
};

const Image& ImageOf(const Scan& scan) {
  static const Image a4 = Make(kA4);
  static const Image film = Make(kFilm);
  return scan.width == kA4.width ? a4 : film;
}

const orv::rawconvert::ConverterPlugIn& PlugIn() {
  static const orv::rawconvert::ConverterPlugIn plugIn;
  return plugIn;
}

void ThroughThePlugIn(benchmark::State& state, const Scan& scan, std::uint32_t type,
                      const char* extension) {
  const Image& image = ImageOf(scan);
  const std::string target = Folder().PathOf(std::string(scan.name) + "." + extension);
  if (!PlugIn().Loaded()) {
    state.SkipWithError("no image-converter plug-in beside the benchmark");
    return;
  }
  PlugIn().SetCompression(80);
  for (auto _ : state) {
    if (PlugIn().ConvertFileToFile(type, image.raw.c_str(), target.c_str()) != 0) {
      state.SkipWithError("the conversion failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixelBytes));
}

void TiffReference(benchmark::State& state, const Scan& scan) {
  const Image& image = ImageOf(scan);
  const std::string target = Folder().PathOf(std::string(scan.name) + "-reference.tif");
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(target.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, scan.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, scan.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, scan.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(scan.dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(scan.dpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    RawRows rows(image);
    for (std::uint32_t y = 0; y < scan.height; ++y) TIFFWriteScanline(tif, rows.Next(), y);
    TIFFClose(tif);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixelBytes));
}

void PngReference(benchmark::State& state, const Scan& scan) {
  const Image& image = ImageOf(scan);
  const std::string target = Folder().PathOf(std::string(scan.name) + "-reference.png");
  for (auto _ : state) {
    FILE* file = std::fopen(target.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, scan.width, scan.height, static_cast<int>(scan.bits),
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const auto ppm = static_cast<png_uint_32>(std::lround(scan.dpi / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_set_compression_level(png, 3);  // the converter's level
    png_write_info(png, info);
    if (scan.bits == 16) png_set_swap(png);
    RawRows rows(image);
    for (std::uint32_t y = 0; y < scan.height; ++y) png_write_row(png, rows.Next());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixelBytes));
}

void JpegReference(benchmark::State& state, const Scan& scan) {
  const Image& image = ImageOf(scan);
  const std::string target = Folder().PathOf(std::string(scan.name) + "-reference.jpg");
  std::vector<std::uint8_t> eight(std::size_t{scan.width} * 3);
  for (auto _ : state) {
    FILE* file = std::fopen(target.c_str(), "wb");
    jpeg_compress_struct codec;
    jpeg_error_mgr errors;
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    jpeg_stdio_dest(&codec, file);
    codec.image_width = scan.width;
    codec.image_height = scan.height;
    codec.input_components = 3;
    codec.in_color_space = JCS_RGB;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, 80, TRUE);
    codec.density_unit = 1;
    codec.X_density = codec.Y_density = static_cast<UINT16>(std::min(scan.dpi, 65535u));
    jpeg_start_compress(&codec, TRUE);
    RawRows rows(image);
    while (codec.next_scanline < codec.image_height) {
      std::uint8_t* row = rows.Next();
      if (scan.bits == 16) {
        Reduce(row, eight.data(), eight.size());
        row = eight.data();
      }
      JSAMPROW pointers[1] = {row};
      jpeg_write_scanlines(&codec, pointers, 1);
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixelBytes));
}

// converter_<scan>_<type> and converter_<scan>_<type>_reference.
const bool kRegistered = [] {
  for (const Scan* scan : {&kA4, &kFilm}) {
    const std::string base = std::string("converter_") + scan->name;
    const Scan s = *scan;
    benchmark::RegisterBenchmark((base + "_tiff").c_str(), [s](benchmark::State& state) {
      ThroughThePlugIn(state, s, kOrvConvertTypeTIFF, "tif");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "_tiff_reference").c_str(), [s](benchmark::State& state) {
      TiffReference(state, s);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "_png").c_str(), [s](benchmark::State& state) {
      ThroughThePlugIn(state, s, kOrvConvertTypePNG, "png");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "_png_reference").c_str(), [s](benchmark::State& state) {
      PngReference(state, s);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "_jpeg").c_str(), [s](benchmark::State& state) {
      ThroughThePlugIn(state, s, kOrvConvertTypeJPEG, "jpg");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "_jpeg_reference").c_str(), [s](benchmark::State& state) {
      JpegReference(state, s);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
