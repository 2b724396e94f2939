// The TWAIN side on the engine of the process and the simulated scanner
// (its coordinate code in every pixel): the client's capabilities reach the
// engine, DAT_IMAGEINFO scans, and memory strips and the native picture
// carry the simulator's coded pixels of the selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scanner/bundles/converter/Picture.h"
#include "scanner/engine/twain/KivraTwainEngine.h"
#include "scanner/engine/twain/tests/TwainHarness.h"
#include "tests/scan-e2e/EngineScan.h"

namespace {

using namespace twain_test;
namespace tw = orv::twain;

// The simulator's coordinate code (8 bits) of bed pixel (x, y).
std::uint8_t Code(std::int64_t x, std::int64_t y, int channel) {
  if (channel == 0) return std::uint8_t(x % 256);
  if (channel == 1) return std::uint8_t(y % 256);
  return std::uint8_t(16 * (x / 256 % 16) + y / 256 % 16);
}

Bytes OneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  TW_CAPABILITY c{cap, TWON_ONEVALUE, nullptr};
  tw::SetupOneValue(&c, type, value);
  Bytes flat(tw::kMaxFlattenedCapability);
  flat.resize(tw::FlattenCapabilities(c, flat.data()));
  tw::FreeContainer(&c);
  return flat;
}

// Not the engine's default resolution, and one of the scanner's own.
constexpr std::int32_t kDpi = 300;

// A 2 x 3 inch selection at (0.1, 0.2) inch in colour at 300 dpi, asked
// through the capabilities, enabled without the user interface.
class TwainScan : public ::testing::Test {
 protected:
  void SetUp() override {
    scan.Script("<key>image</key><dict><key>kind</key><string>coordinates</string></dict>");
    ASSERT_NE(scan.Start(), nullptr);
    engine.emplace(*scan.engine);
    harness.emplace(&*engine, scan_e2e::EngineScan::RawFilePath());
    Harness& h = *harness;
    scan.Preview();
    scan.engine->put_ScannerSelectionRect(tagRECT{30, 60, 630, 960});
    h.Open();
    for (const Bytes& set : {OneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB),
                             OneValue(ICAP_XRESOLUTION, TWTY_FIX32, kDpi)}) {
      ASSERT_EQ(
          h.Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, set, static_cast<TW_UINT32>(set.size())).rc,
          TWRC_SUCCESS);
    }
    ASSERT_EQ(h.Enable(false).rc, TWRC_SUCCESS);
    const Reply r = h.SendStruct(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, TW_IMAGEINFO{});
    ASSERT_EQ(r.rc, TWRC_SUCCESS);
    ASSERT_TRUE(tw::Decode(r.data.data(), r.data.size(), info));
  }

  // Checks `pixels` (rows of `rowBytes`, red, green, blue) against the code.
  void ExpectCoded(const std::uint8_t* pixels, std::size_t rowBytes, int step) {
    const std::int64_t x0 = 30 * kDpi / 300, y0 = 60 * kDpi / 300;
    int wrong = 0;
    for (std::int32_t r = 0; r < info.ImageLength; ++r) {
      for (std::int32_t c = 0; c < info.ImageWidth; ++c) {
        for (int k = 0; k < 3; ++k) {
          const std::uint8_t got = pixels[std::size_t(r) * rowBytes + std::size_t(c) * step + k];
          if (got != Code(x0 + c, y0 + r, k) && wrong++ < 5) {
            ADD_FAILURE() << "pixel " << c << "," << r << " channel " << k << ": " << int(got);
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  scan_e2e::EngineScan scan{ORV_SIM_ROOT};
  std::optional<KivraTwainEngine> engine;
  std::optional<Harness> harness;  // made once the engine is
  TW_IMAGEINFO info{};
};

TEST_F(TwainScan, MemoryStripsCarryTheCodedPixels) {
  Harness& h = *harness;
  EXPECT_EQ(info.XResolution.Whole, kDpi);
  EXPECT_EQ(info.PixelType, TWPT_RGB);
  EXPECT_GE(info.ImageWidth, 2 * kDpi);
  EXPECT_GE(info.ImageLength, 3 * kDpi);
  std::vector<std::uint8_t> image;
  TW_UINT32 rowBytes = 0;
  for (int strip = 0;; ++strip) {
    ASSERT_LT(strip, 1000);
    TW_IMAGEMEMXFER sent{};
    sent.Memory.Length = 64 * 1024;
    const Reply r = h.Send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(sent), 1000);
    ASSERT_TRUE(r.rc == TWRC_SUCCESS || r.rc == TWRC_XFERDONE) << strip;
    TW_IMAGEMEMXFER xfer{};
    ASSERT_TRUE(tw::Decode(r.data.data(), r.data.size(), xfer));
    EXPECT_EQ(xfer.YOffset * xfer.BytesPerRow, image.size());
    rowBytes = xfer.BytesPerRow;
    const std::string bytes = h.ImageFile();
    ASSERT_GE(bytes.size(), xfer.BytesWritten);
    image.insert(image.end(), bytes.begin(), bytes.begin() + xfer.BytesWritten);
    if (r.rc == TWRC_XFERDONE) break;
  }
  ASSERT_EQ(image.size(), std::size_t(rowBytes) * info.ImageLength);
  ExpectCoded(image.data(), rowBytes, 3);
}

TEST_F(TwainScan, TheNativePictureCarriesTheCodedPixels) {
  Harness& h = *harness;
  const Reply r = h.Send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, tw::EncodeNativeHandle(), 1000);
  ASSERT_EQ(r.rc, TWRC_SUCCESS);
  const std::string picture = h.ImageFile();
  ASSERT_EQ(r.imageBytes, picture.size());
  orv::converter::PictImage image;
  ASSERT_TRUE(orv::converter::ReadPicture(reinterpret_cast<const std::uint8_t*>(picture.data()),
                                          picture.size(), &image));
  ASSERT_EQ(image.width, std::uint32_t(info.ImageWidth));
  ASSERT_EQ(image.height, std::uint32_t(info.ImageLength));
  ExpectCoded(image.samples.data(), std::size_t(3) * image.width, 3);
}

}  // namespace
