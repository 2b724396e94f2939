// End to end: the scanner double over a 2 x 3 inch area, driven by the
// engine double as the engine's controller drives the model. Finals at
// 300 dpi and 100 % (the source's size; every 16-bit sample comes out as
// its high byte) saved as each file type and read back with the libraries
// (the lossy ones from a source with a photo's smooth shading),
// and rendered to memory (the picture's PNG); a preview handed to the
// window as its DIB header and its bands of the source's pixels, as they
// are or as the scalers reduce them.

#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "scanner/pipeline/model/tests/SaveBoard.h"
#include "scanner/pipeline/stages/TKivraWindow.h"
#include "tests/support/ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using converter_test::Decoded;

constexpr std::uint32_t kWidth = 600;
constexpr std::uint32_t kHeight = 900;

Decoded Expected(const orv_test::ScanPattern& pattern = orv_test::ScannerDouble::Sample) {
  Decoded d;
  d.width = kWidth;
  d.height = kHeight;
  d.channels = 3;
  d.bits = 8;
  d.samples.resize(std::size_t(kWidth) * kHeight * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      for (std::uint32_t c = 0; c < 3; ++c) {
        d.samples[(std::size_t(y) * kWidth + x) * 3 + c] =
            pattern(std::int32_t(x), std::int32_t(y), std::int32_t(c)) >> 8;
      }
    }
  }
  return d;
}

// A raw scan file: the header's size, then the lines at the stride the
// file's size gives.
Decoded ReadRaw(const std::string& path) {
  const auto bytes = orv_test::ReadFile<std::vector<std::uint8_t>>(path);
  Decoded d;
  if (bytes.size() < 20) return d;
  d.width = orv_test::Le32(bytes, 12);
  d.height = orv_test::Le32(bytes, 16);
  d.channels = bytes[4];
  d.bits = bytes[6];
  if (d.height == 0) return d;
  const std::size_t stride = (bytes.size() - 20) / d.height;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t i = 0; i < d.width * d.channels; ++i) {
      d.samples.push_back(bytes[20 + y * stride + i]);
    }
  }
  return d;
}

TEST(EndToEnd, FinalsSavedAsEachTypeReadBackToTheSourcesPixels) {
  struct Row {
    const char* name;
    std::int32_t type;
    std::function<Decoded(const std::string&)> read;
    bool exact;  // else within 40 dB PSNR
    bool atTarget;
    orv_test::ScanPattern pattern = {};  // the coordinate code when empty
    std::int32_t quality = 95;
    // A JPEG's first two luminance quantisation steps: its quality.
    std::vector<unsigned> table = {};
  };
  const std::vector<Row> rows = {
      {"raw for the caller", 20, ReadRaw, true, false},
      {"raw at the target", 9, ReadRaw, true, true},
      {"TIFF", 0, converter_test::ReadTiff, true, true},
      {"PNG", 8, converter_test::ReadPng, true, true},
      {"BMP", 3, converter_test::ReadBmp, true, true},
      {"JPEG at quality 95",
       4,
       converter_test::ReadJpeg,
       false,
       true,
       orv_test::PatternScanner::Smooth,
       95,
       {2, 1}},
      {"JPEG at quality 0, which is 80",
       4,
       converter_test::ReadJpeg,
       false,
       true,
       orv_test::PatternScanner::Smooth,
       0,
       {6, 4}},
      {"JPEG 2000 at quality 95", 5, converter_test::ReadJp2, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Decoded want = row.pattern ? Expected(row.pattern) : Expected();
    orv_test::SaveBoard s(row.pattern);
    orv_test::TwoByThreeInchesAt300(s);
    s.b->engine.Set(kIMjpegQuality, row.quality);
    ASSERT_EQ(s.Save(row.type), 0);
    const std::string path = row.atTarget ? s.targetPath : s.rawPath;
    Decoded got = row.read(path);
    ASSERT_EQ(got.error, "");
    got.xResolution = got.yResolution = 0;
    got.unit.clear();
    if (row.exact) {
      got.jpegTable.clear();
      EXPECT_EQ(converter_test::Difference(got, want), "");
    } else {
      ASSERT_EQ(got.width, kWidth);
      ASSERT_EQ(got.height, kHeight);
      EXPECT_GE(converter_test::Psnr(got, want), 40.0);
      if (!row.table.empty()) {
        ASSERT_GE(got.jpegTable.size(), 2u);
        EXPECT_EQ(std::vector<unsigned>(got.jpegTable.begin(), got.jpegTable.begin() + 2),
                  row.table);
      }
    }
    if (!row.atTarget) ::unlink(s.rawPath.c_str());
    EXPECT_TRUE(orv_test::Entries(s.privateFolder).empty());
  }
}

TEST(EndToEnd, TheMemoryRenderIsAPngOfTheSourcesPixels) {
  orv_test::SaveBoard s;
  orv_test::TwoByThreeInchesAt300(s);
  // The picture is the caller's.
  const orv::cf::CFHolder<CFDataRef> picture(reinterpret_cast<CFDataRef>(s.b->engine.PictHandle()));
  ASSERT_TRUE(picture);
  const std::string path = s.tmp.PathOf("picture.png");
  orv_test::WriteFile(path, CFDataGetBytePtr(picture.get()),
                      std::size_t(CFDataGetLength(picture.get())));
  Decoded got = converter_test::ReadPng(path);
  ASSERT_EQ(got.error, "");
  got.xResolution = got.yResolution = 0;
  got.unit.clear();
  EXPECT_EQ(converter_test::Difference(got, Expected()), "");
}

}  // namespace

namespace {

// The engine's display hand-over: the window's DIB header and every band
// of lines as it is told, copied while it is told.
class WindowReader : public cCollaborator {
 public:
  explicit WindowReader(cCollabMap* board) : cCollaborator(board) {
    CoSubscribe(kIMwindowCreated);
    CoSubscribe(kIMwindowLines);
    CoSubscribe(kIMwindowDone);
  }
  void CoReceiveMessage(COLLAB_MSG id) override {
    order.push_back(id);
    if (id == kIMwindowCreated) {
      const auto* dib = CollabRecord<CDibHeader>(CoGetValue(kIMwindowCreated));
      header = *dib->GetBitmapInfoHeader();
      bytesPerLine = dib->BytesPerLine();
      ++created;
    } else if (id == kIMwindowLines) {
      const auto* band = CollabRecord<TwindowBand>(CoGetValue(kIMwindowBand));
      bands.emplace_back(band->first, band->end);
      EXPECT_EQ(band->width, header.biWidth);
      const auto* data = band->lines->data();
      pixels.insert(pixels.end(), data, data + (band->end - band->first) * bytesPerLine);
    } else if (id == kIMwindowDone) {
      ++done;
    }
  }
  BITMAPINFOHEADER header{};
  std::int64_t bytesPerLine = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> bands;
  std::vector<std::uint8_t> pixels;
  int created = 0;
  int done = 0;
  std::vector<COLLAB_MSG> order;
};

// Where a scaler takes each output sample along one axis: the input index
// and the 16-bit fraction of the way to the next input sample, in steps of
// spanIn x 65536 / spanOut carried over 65535 at a time.
// Where each of `out` pixels (or lines) takes the `in` input ones: the
// input pixel and the 16-bit fraction past it at the place of its centre,
// (i + 1/2) x in / out - 1/2, kept within the first and the last input.
std::vector<std::pair<std::int64_t, std::int64_t>> ScalerPositions(std::int64_t in,
                                                                   std::int64_t out) {
  std::vector<std::pair<std::int64_t, std::int64_t>> positions;
  for (std::int64_t i = 0; i < out; ++i) {
    std::int64_t place = ((2 * i + 1) * in - out) * 65536 / (2 * out);
    place = std::clamp<std::int64_t>(place, 0, (in - 1) * 65536);
    positions.emplace_back(place / 65536, place % 65536);
  }
  return positions;
}

std::int64_t Between(std::int64_t a, std::int64_t b, std::int64_t fraction) {
  return a - (((a - b) * fraction) >> 16);
}

// The preview the window should show of the source's `inWidth` x
// `inHeight` pixels at `width` x `height`: the lines resampled across, then
// between each other (each axis left alone when its size is kept), each
// sample's high byte, blue first.
std::vector<std::uint8_t> PreviewReference(std::int32_t inWidth, std::int32_t inHeight,
                                           std::int32_t width, std::int32_t height) {
  std::vector<std::vector<std::int64_t>> across(static_cast<std::size_t>(inHeight));
  const auto columns = ScalerPositions(inWidth, width);
  for (std::int32_t y = 0; y < inHeight; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      for (std::int32_t c = 0; c < 3; ++c) {
        const auto at = [&](std::int64_t i) {
          return std::int64_t(orv_test::ScannerDouble::Sample(
              std::int32_t(std::min<std::int64_t>(i, inWidth - 1)), y, c));
        };
        const auto [i, f] = columns[std::size_t(x)];
        across[std::size_t(y)].push_back(width == inWidth ? at(x) : Between(at(i), at(i + 1), f));
      }
    }
  }
  const auto rows = ScalerPositions(inHeight, height);
  std::vector<std::uint8_t> want;
  for (std::int32_t y = 0; y < height; ++y) {
    const auto [i, f] =
        height == inHeight ? std::pair<std::int64_t, std::int64_t>(y, 0) : rows[std::size_t(y)];
    const auto& line = across[std::size_t(std::min<std::int64_t>(i, inHeight - 1))];
    const auto& below = across[std::size_t(std::min<std::int64_t>(i + 1, inHeight - 1))];
    for (std::int32_t x = 0; x < width; ++x) {
      for (const std::int32_t c : {2, 1, 0}) {
        const std::size_t k = std::size_t(x) * 3 + std::size_t(c);
        want.push_back(std::uint8_t(Between(line[k], below[k], f) >> 8));
      }
    }
  }
  return want;
}

TEST(EndToEnd, APreviewReachesTheWindowAsItsHeaderAndItsBands) {
  struct Row {
    const char* name;
    std::int32_t lowestResolution;  // the scanner's
    std::int32_t sourceWidth, sourceHeight;
  };
  // A 2 x 3 inch bed previewed in a 60 x 90 pixel window: 30 dpi, or the
  // scanner's lowest resolution reduced to it.
  const Row rows[] = {
      {"scanned at the window's size", 12, 60, 90},
      {"reduced from a larger scan", 50, 100, 150},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    orv_test::SelectionMapSettings area;
    area.bedWidth = 2.0;
    area.bedHeight = 3.0;
    area.previewWidth = 60;
    area.previewHeight = 90;
    orv_test::ScannerTraits traits;
    traits.minResolution = row.lowestResolution;
    orv_test::ModelBoard b(traits, area);
    WindowReader window(&b.board);
    b.engine.Startup();
    b.engine.Preview();
    b.RunIdle();
    EXPECT_EQ(b.Read(kIMerrorCode), 0);
    const TgeomControl& scanned = orv_test::ScannerMaker::Last()->fControl;
    EXPECT_EQ(scanned.width, row.sourceWidth);
    EXPECT_EQ(scanned.height, row.sourceHeight);
    // One window, made before its first band and closed after its last.
    EXPECT_EQ(window.created, 1);
    EXPECT_EQ(window.done, 1);
    ASSERT_GE(window.order.size(), 3u);
    EXPECT_EQ(window.order.front(), kIMwindowCreated);
    EXPECT_EQ(window.order.back(), kIMwindowDone);
    ASSERT_EQ(window.header.biWidth, 60);
    ASSERT_EQ(std::abs(window.header.biHeight), 90);
    EXPECT_EQ(window.header.biBitCount, 24);
    // Bands follow each other from line 0 to the last, 20 lines at most.
    std::int32_t next = 0;
    for (const auto& [first, end] : window.bands) {
      EXPECT_EQ(first, next);
      EXPECT_GT(end, first);
      EXPECT_LE(end - first, 20);
      next = end;
    }
    ASSERT_EQ(next, 90);
    ASSERT_EQ(window.pixels.size(), std::size_t(next) * std::size_t(window.bytesPerLine));
    std::vector<std::uint8_t> got;
    for (std::int32_t y = 0; y < next; ++y) {
      const auto* line = window.pixels.data() + std::size_t(y) * std::size_t(window.bytesPerLine);
      got.insert(got.end(), line, line + 60 * 3);
    }
    EXPECT_TRUE(got == PreviewReference(row.sourceWidth, row.sourceHeight, 60, 90));
  }
}

}  // namespace
