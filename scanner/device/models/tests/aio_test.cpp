// The all-in-one model: its profile named by model and CCD with the
// device's stored profile handed over whole (text and terminator), none
// on a failing read; its geometry snapped by model for deep scans, left to
// the driver when the bundle lists resolutions; gamma tables for black and
// white only.
#include <gtest/gtest.h>

#include "scanner/device/models/CKembraAio.h"
#include "scanner/device/models/tests/ModelFixture.h"

namespace {

using namespace orv_models_test;
using namespace kembra_result;

constexpr std::uint16_t kAio = 0x0501;

// An all-in-one whose depth query the test answers.
struct Aio : CKembraAio {
  // Ignores the channel arguments and answers what the test has set, so a table row can choose the
  // depth that the geometry code sees.
  Result maxPixelDepth(std::uint8_t, std::uint8_t, std::uint8_t* depth) override {
    *depth = fDepth;
    return fDepthResult;
  }
  using CKembra::fBitsPerChannel;
  using CKembra::fScanProps;
  std::uint8_t fDepth = 16;
  Result fDepthResult = 0;
};

// A profile text of exactly `length` bytes whose defaults say 175 dpi.
std::string StoredProfile(std::size_t length) {
  std::string text = "VERSION\n9\nDEFAULTS\n175 300 1 0\n2 1100 900 0 1\n240 230\n";
  while (text.size() + 64 <= length) text += "//" + std::string(61, 'x') + "\n";
  // Newlines fill what no whole 64-byte line can. For 5000 bytes, the 54-byte head and 77 filler
  // lines make 4982, and 18 newlines follow. A length below 54 would cut into the defaults.
  text.resize(length, '\n');
  return text;
}

class AioTest : public ModelFixture {};

TEST_F(AioTest, TheStoredProfileIsHandedOverWhole) {
  // Set before the opening, because the messages looked for below are written while the driver
  // opens.
  LogSettings(1, 0xFFFFFFFF, 1);
  Device device;
  device.model = "mf1001";
  device.entries = Key("deviceProfile") + Dict(Key("text") + Text(StoredProfile(5000)));
  ASSERT_EQ(Open(kAio, device), 0);
  const auto reads = Calls("deviceProfile.readProfile");
  // One call has to fetch the whole text; reading it in pieces would leave several lines in the
  // journal.
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_NE(reads[0].find("length=5000"), std::string::npos) << reads[0];
  // The profile logs the length it was handed (text and terminator, 5001)
  // and the terminator of its own copy.
  const std::string log = DefaultLogText();
  EXPECT_NE(log.find("using ISPF data: version 9.000000, size 5002"), std::string::npos) << log;
  _DEFAULTS defaults{};
  ASSERT_EQ(fDriver->getDefaults(&defaults), 0);
  // 175 stands in the defaults of the stored text, so this value shows that the device's profile
  // was used and not a file's.
  EXPECT_EQ(defaults.defaultPhotoResolution, 175);
}

TEST_F(AioTest, AFailingReadGivesNoDeviceProfile) {
  LogSettings(1, 0xFFFFFFFF, 1);
  Device device;
  device.model = "mf1001";
  device.entries = Key("deviceProfile") + Dict(Key("text") + Text(StoredProfile(5000)));
  // The script lets the first readProfile call fail with error 9. The opening still succeeds, and
  // the defaults then come from elsewhere than the stored text.
  device.more = Key("faults") + "<array><dict>" + Key("operation") +
                Text("deviceProfile.readProfile") + Key("call") + Int(1) + Key("terr") + Int(9) +
                "</dict></array>";
  ASSERT_EQ(Open(kAio, device), 0);
  _DEFAULTS defaults{};
  ASSERT_EQ(fDriver->getDefaults(&defaults), 0);
  EXPECT_NE(defaults.defaultPhotoResolution, 175);
  EXPECT_NE(DefaultLogText().find("SPF: ISPF interface not available"), std::string::npos);
}

TEST_F(AioTest, AStoredLengthAboveTheProfileLimitIsNoProfile) {
  LogSettings(1, 0xFFFFFFFF, 1);
  Device device;
  device.model = "mf1001";
  // One byte more than 1 MiB, 1048577, the number that the log message repeats.
  device.entries =
      Key("deviceProfile") + Dict(Key("text") + Text(StoredProfile((std::size_t(1) << 20) + 1)));
  ASSERT_EQ(Open(kAio, device), 0);
  // The length alone decides: the text is refused before a single readProfile call reaches the
  // device.
  EXPECT_TRUE(Calls("deviceProfile.readProfile").empty());
  EXPECT_NE(DefaultLogText().find("Device profile of 1048577 bytes ignored"), std::string::npos);
  _DEFAULTS defaults{};
  ASSERT_EQ(fDriver->getDefaults(&defaults), 0);
  EXPECT_EQ(defaults.defaultPhotoResolution, 108);  // the file "orvmf1001t.spf"
}

TEST_F(AioTest, GeometrySnappedByModel) {
  struct Row {
    const char* model;
    double r;
    bool deep, xpa, oversample;
    std::uint8_t depth;
    std::int32_t resX;
    bool filter, scaled;
  };
  // At depth 16 a deep or adapter scan is snapped up to a listed step: for mz2000, 301 becomes
  // 600, 5000 becomes 9600 and 19201 becomes 38400, while 300, 600 and 4800 stay. The mfy models
  // stop at 1200 even when 5000 is asked. With depth 8, or with neither flag, 437 passes
  // unchanged. Oversampling turns 300 into 450 and reports it as scaled.
  const Row rows[] = {
      {"mfy1012", 1000, true, false, false, 16, 1200, true, false},
      {"mfy1009", 1000, true, false, false, 16, 1200, false, false},
      {"mz2000", 1000, true, false, false, 16, 1200, false, false},
      {"mz2000", 5000, true, false, false, 16, 9600, false, false},
      {"mfy1012", 5000, true, false, false, 16, 1200, true, false},
      {"mfy1012", 5000, false, true, false, 16, 1200, true, false},
      {"mz2000", 19201, true, false, false, 16, 38400, false, false},
      {"mz2000", 300, true, false, false, 16, 300, false, false},
      {"mz2000", 4800, true, false, false, 16, 4800, false, false},
      {"mz2000", 600, true, false, false, 16, 600, false, false},
      {"mfy1019", 5000, true, false, false, 16, 1200, false, false},
      {"mf1001", 600, true, false, false, 16, 600, false, false},
      {"mz2000", 301, true, false, false, 16, 600, false, false},
      {"mf1001", 437, false, false, false, 16, 437, false, false},
      {"mf1001", 437, true, false, false, 8, 437, false, false},
      {"mf1001", 300, false, false, true, 16, 450, false, true},
      {"mf1006", 901, false, false, false, 16, 901, true, false},
      {"mf1006", 900, false, false, false, 16, 900, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.model) + " " + std::to_string(row.r));
    Device device;
    device.model = row.model;
    Aio* aio = OpenAs<Aio>(kAio, device);
    ASSERT_NE(aio, nullptr);
    aio->fDepth = row.depth;
    aio->fScanProps.deepPixel = row.deep;
    aio->fScanProps.useXPA = row.xpa;
    _GEOM_CONTROL g{};
    // With an extent of 300 the width and height equal the resolution asked for, so the row's r
    // can be used for them directly.
    g.extentX = g.extentY = 300;
    g.width = g.height = static_cast<std::int32_t>(row.r);
    g.maxExtentX = g.maxExtentY = 3000;
    g.minResX = g.minResY = 50;
    g.maxResX = g.maxResY = 32000;
    // 7 is neither false nor true, so a flag that initGeom leaves unwritten fails the comparison
    // below.
    std::uint8_t scaled = 7, filter = 7;
    ASSERT_EQ(aio->initGeom(&g, row.oversample, &scaled, &filter), 0);
    EXPECT_EQ(g.resX, row.resX);
    EXPECT_EQ(g.resY, row.resX);
    EXPECT_EQ(filter, row.filter);
    EXPECT_EQ(scaled, row.scaled);
    EXPECT_EQ(g.width, static_cast<std::int32_t>(row.r));  // left as given
  }
}

TEST_F(AioTest, ResolutionListsLeaveTheGeometryToTheDriver) {
  Device device;
  device.model = "mfy1012";
  // An empty dictionary is enough: the entry's presence makes the bundle offer the interface.
  device.entries = Key("resolution") + Dict("");
  Aio* aio = OpenAs<Aio>(kAio, device);
  ASSERT_NE(aio, nullptr);
  aio->fScanProps.deepPixel = 1;
  _GEOM_CONTROL g{}, h{};
  g.extentX = g.extentY = g.width = g.height = 300;
  g.maxExtentX = g.maxExtentY = 3000;
  g.maxResX = g.maxResY = 2400;
  // initGeom writes into the geometry it is given, so the second call needs its own copy of the
  // same request. The qualified name in that call goes past the model's override to the base
  // class.
  h = g;
  std::uint8_t scaled = 0, filter = 0;
  EXPECT_EQ(aio->initGeom(&g, 0, &scaled, &filter),
            static_cast<CKembra*>(aio)->CKembra::initGeom(&h, 0, &scaled, &filter));
}

TEST_F(AioTest, GammaTablesForBlackAndWhiteOnly) {
  Aio* aio = OpenAs<Aio>(kAio);
  ASSERT_NE(aio, nullptr);
  std::uint8_t needs = 7;
  // Set directly, since no image type has been initialised; the answer follows this field, 1 bit
  // needing a table and 8 bits none.
  aio->fBitsPerChannel = 1;
  EXPECT_EQ(aio->needsGammaTable(&needs), 0);
  EXPECT_EQ(needs, 1);
  aio->fBitsPerChannel = 8;
  EXPECT_EQ(aio->needsGammaTable(&needs), 0);
  EXPECT_EQ(needs, 0);
  EXPECT_EQ(aio->needsGammaTable(nullptr), kNullPointer);
}

}  // namespace
