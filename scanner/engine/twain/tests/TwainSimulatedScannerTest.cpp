// The TWAIN side on the engine of the process and the simulated scanner
// (its coordinate code in every pixel): the client's capabilities reach the
// engine, DAT_IMAGEINFO scans, and memory strips, the native picture and
// the files of every format carry the simulator's coded pixels of the
// selection; a scan cancelled from the sink or failing at the device hands
// over nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "scanner/bundles/converter/Picture.h"
#include "scanner/engine/twain/KivraTwainEngine.h"
#include "scanner/engine/twain/tests/TwainHarness.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/TwainOneValue.h"

namespace {

using namespace twain_test;
namespace tw = orv::twain;
namespace ct = converter_test;
using orv_test::FlatOneValue;

// The simulator's coordinate code (8 bits) of bed pixel (x, y).
std::uint8_t Code(std::int64_t x, std::int64_t y, int channel) {
  if (channel == 0) return std::uint8_t(x % 256);
  if (channel == 1) return std::uint8_t(y % 256);
  return std::uint8_t(16 * (x / 256 % 16) + y / 256 % 16);
}

// Not the engine's default resolution, and one of the scanner's own.
constexpr std::int32_t kDpi = 300;

// A 2 x 3 inch selection at (0.1, 0.2) inch in colour at 300 dpi, asked
// through the capabilities; `Scan` enables without the user interface and
// scans.
class TwainScan : public ::testing::Test {
 protected:
  // The engine started on the simulator with `product` more of its keys
  // and `entries` more of its device's entries, previewed, and a session
  // opened with the selection, type and resolution.
  void Begin(const std::string& product = "", const std::string& entries = "") {
    scan.Script(
        "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>" + product, "",
        entries);
    ASSERT_NE(scan.Start(), nullptr);
    engine.emplace(*scan.engine);
    scan.Preview();
    scan.engine->put_ScannerSelectionRect(tagRECT{30, 60, 630, 960});
    scan_e2e::NeutralRoad(scan.engine);
    Open();
  }
  // A session of its own (the harness made anew) with the type and
  // resolution asked.
  void Open() {
    harness.reset();
    harness.emplace(&*engine, scan_e2e::EngineScan::RawFilePath());
    Harness& h = *harness;
    h.Open();
    for (const Bytes& set : {FlatOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB),
                             FlatOneValue(ICAP_XRESOLUTION, TWTY_FIX32, kDpi)}) {
      ASSERT_EQ(
          h.Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, set, static_cast<TW_UINT32>(set.size())).rc,
          TWRC_SUCCESS);
    }
  }
  // Enables the source and asks for the image's information, which scans.
  Reply Scan() {
    Harness& h = *harness;
    EXPECT_EQ(h.Enable(false).rc, TWRC_SUCCESS);
    const Reply r = h.SendStruct(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, TW_IMAGEINFO{});
    if (r.rc == TWRC_SUCCESS) {
      EXPECT_TRUE(tw::Decode(r.data.data(), r.data.size(), info));
    }
    return r;
  }

  // The simulator's code of the selection, as the image the scan is.
  ct::Decoded Coded() const {
    const std::int64_t x0 = 30 * kDpi / 300, y0 = 60 * kDpi / 300;
    ct::Decoded image;
    image.width = std::uint32_t(info.ImageWidth);
    image.height = std::uint32_t(info.ImageLength);
    image.channels = 3;
    image.bits = 8;
    for (std::int64_t r = 0; r < info.ImageLength; ++r) {
      for (std::int64_t c = 0; c < info.ImageWidth; ++c) {
        for (int k = 0; k < 3; ++k) image.samples.push_back(Code(x0 + c, y0 + r, k));
      }
    }
    return image;
  }
  // Checks `pixels` (rows of `rowBytes`, red, green, blue) against the code.
  void ExpectCoded(const std::uint8_t* pixels, std::size_t rowBytes) {
    ct::Decoded got;
    got.width = std::uint32_t(info.ImageWidth);
    got.height = std::uint32_t(info.ImageLength);
    got.channels = 3;
    got.bits = 8;
    for (std::int32_t r = 0; r < info.ImageLength; ++r) {
      const std::uint8_t* row = pixels + std::size_t(r) * rowBytes;
      got.samples.insert(got.samples.end(), row, row + 3 * std::size_t(info.ImageWidth));
    }
    EXPECT_EQ(ct::Difference(got, Coded()), "");
  }

  scan_e2e::EngineScan scan{ORV_SIM_ROOT};
  std::optional<KivraTwainEngine> engine;
  std::optional<Harness> harness;  // made once the engine is
  TW_IMAGEINFO info{};
};

TEST_F(TwainScan, MemoryStripsCarryTheCodedPixels) {
  Begin();
  ASSERT_EQ(Scan().rc, TWRC_SUCCESS);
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
  ExpectCoded(image.data(), rowBytes);
}

TEST_F(TwainScan, TheNativePictureCarriesTheCodedPixels) {
  Begin();
  ASSERT_EQ(Scan().rc, TWRC_SUCCESS);
  Harness& h = *harness;
  const Reply r = h.Send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, tw::EncodeNativeHandle(), 1000);
  ASSERT_EQ(r.rc, TWRC_XFERDONE);
  const std::string picture = h.ImageFile();
  ASSERT_EQ(r.imageBytes, picture.size());
  orv::converter::PictImage image;
  ASSERT_TRUE(orv::converter::ReadPicture(reinterpret_cast<const std::uint8_t*>(picture.data()),
                                          picture.size(), &image));
  ASSERT_EQ(image.width, std::uint32_t(info.ImageWidth));
  ASSERT_EQ(image.height, std::uint32_t(info.ImageLength));
  ExpectCoded(image.samples.data(), std::size_t(3) * image.width);
}

// File transfer: each format onto a file that exists (replaced) and into a
// missing one, decoded equal to the code (JPEG close to it).
struct FileCase {
  const char* name;
  TW_UINT16 format;
  ct::Decoded (*read)(const std::string&);
  bool exact;
  bool existing;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

const FileCase kFiles[] = {
    {"tiff_missing", TWFF_TIFF, ct::ReadTiff, true, false},
    {"tiff_existing", TWFF_TIFF, ct::ReadTiff, true, true},
    {"pict_missing", TWFF_PICT, ct::ReadPict, true, false},
    {"pict_existing", TWFF_PICT, ct::ReadPict, true, true},
    {"png_missing", TWFF_PNG, ct::ReadPng, true, false},
    {"png_existing", TWFF_PNG, ct::ReadPng, true, true},
    {"jpeg_missing", TWFF_JFIF, ct::ReadJpeg, false, false},
    {"jpeg_existing", TWFF_JFIF, ct::ReadJpeg, false, true},
    {"bmp_missing", TWFF_BMP, ct::ReadBmp, true, false},
    {"bmp_existing", TWFF_BMP, ct::ReadBmp, true, true},
};

class TwainFileScan : public TwainScan, public ::testing::WithParamInterface<FileCase> {};

TEST_P(TwainFileScan, TheFileCarriesTheCodedPixels) {
  const FileCase& c = GetParam();
  Begin();
  Harness& h = *harness;
  const Bytes format = FlatOneValue(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, c.format);
  ASSERT_EQ(h.Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, format, TW_UINT32(format.size())).rc,
            TWRC_SUCCESS);
  const std::string target = h.ScanFolder() + "/out.img";
  TW_SETUPFILEXFER2 setup{};
  setup.Format = c.format;
  ASSERT_EQ(h.Send(DG_CONTROL, DAT_SETUPFILEXFER2, MSG_SET, tw::Encode(setup, target), 1000).rc,
            TWRC_SUCCESS);
  if (c.existing) ct::WriteFile(target, "an older file");
  ASSERT_EQ(Scan().rc, TWRC_SUCCESS);
  ASSERT_EQ(h.Send(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET).rc, TWRC_XFERDONE);
  const ct::Decoded got = c.read(target);
  if (c.exact) {
    EXPECT_EQ(ct::Difference(got, Coded()), "");
  } else {
    ASSERT_EQ(got.error, "");
    EXPECT_GE(ct::Psnr(got, Coded()), 30);
  }
  // The file alone is there: the converter's own went over it.
  EXPECT_EQ(ct::FolderEntries(h.ScanFolder()), std::vector<std::string>{"out.img"});
}

INSTANTIATE_TEST_SUITE_P(Formats, TwainFileScan, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The script of a fault: the nth call of the operation fails with the TERR.
std::string Fault(const std::string& operation, long call, int terr) {
  return "<key>faults</key><array><dict><key>operation</key><string>" + operation +
         "</string><key>call</key><integer>" + std::to_string(call) +
         "</integer><key>terr</key><integer>" + std::to_string(terr) + "</integer></dict></array>";
}

// A scan that ends without an image hands over nothing: cancelled by the
// user from the progress (the engine's error 1), TWRC_CANCEL and the close
// request; failing at the device's start of the scan, TWCC_LOWMEMORY and
// never the image of the scan before it.
TEST_F(TwainScan, AScanCancelledFromTheSinkAsksToClose) {
  // Each read late, so that the final gives progress before its end.
  Begin("<key>latency</key><dict><key>scanner.read</key><integer>2</integer></dict>",
        "<key>eventNotify</key><dict/>");
  bool begun = false;
  scan.sink.onImage = [&](std::int32_t type) {
    if (type == 8) begun = true;
    if (type == 10 && begun) scan.sink.imageAnswers[10] = 1;
  };
  Harness& h = *harness;
  const Reply r = Scan();
  EXPECT_TRUE(begun);
  EXPECT_EQ(r.rc, TWRC_CANCEL);
  EXPECT_EQ(h.portMessages, std::vector<std::int32_t>{tw::kPortCloseRequest});
  TW_IMAGEMEMXFER sent{};
  sent.Memory.Length = 1 << 20;
  EXPECT_NE(h.Send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(sent), 1000).rc, TWRC_XFERDONE);
  EXPECT_EQ(h.ImageFile(), "");
}

struct FaultCase {
  const char* name;
  const char* operation;
  long call;  // that of the second final's (the preview and a first final go)
  int terr;
  std::int32_t error;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase kFaults[] = {
    // In use: before the engine makes its file.
    {"lock_in_use", "scanner.lock", 17, 5, 9},
    // Communication failed: while the engine writes its file.
    {"start_failed", "scanner.startScan", 3, 12, 7},
};

class TwainFaultScan : public TwainScan, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TwainFaultScan, IsLowMemoryNeverTheImageBefore) {
  const FaultCase& c = GetParam();
  Begin(Fault(c.operation, c.call, c.terr));
  ASSERT_EQ(Scan().rc, TWRC_SUCCESS);
  const std::size_t firstFinal = scan.Journal().size();
  Open();
  Harness& h = *harness;
  EXPECT_EQ(Scan().rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_LOWMEMORY);
  EXPECT_EQ(scan.LastError(), c.error);
  TW_IMAGEMEMXFER sent{};
  sent.Memory.Length = 1 << 20;
  EXPECT_EQ(h.Send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(sent), 1000).rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_LOWMEMORY);
  EXPECT_EQ(h.Send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, tw::EncodeNativeHandle(), 1000).rc,
            TWRC_FAILURE);
  EXPECT_EQ(h.ImageFile(), "");
  // The fault was the second final's.
  const std::vector<std::string> journal = scan.Journal();
  const std::string failed = "-> -1 terr=" + std::to_string(c.terr);
  EXPECT_EQ(std::count_if(journal.begin() + std::ptrdiff_t(firstFinal), journal.end(),
                          [&](const std::string& line) {
                            return line.rfind(std::string(c.operation) + " ", 0) == 0 &&
                                   line.find(failed) != std::string::npos;
                          }),
            1);
}

INSTANTIATE_TEST_SUITE_P(DeviceErrors, TwainFaultScan, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
