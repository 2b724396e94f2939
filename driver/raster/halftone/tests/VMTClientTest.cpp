// The parameter client over the H840 sample model and a job's settings.
#include <gtest/gtest.h>

#include "driver/raster/halftone/AVMTClient.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/ModelTestSupport.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// Supplies the consumer getter so that the client can be created; null is enough, as no band is
// printed in these tests.
struct Client : AVMTClient {
  IHalftonedBandConsumer* GetHalftoningConsumer() override { return nullptr; }
};
// A client whose colour output resolution is its own.
struct CoarseClient : Client {
  PMResolution GetColorResForVMT() const override { return PMResolution{300, 300}; }
};

// Sliders run from -50 to 50 and density from -2 to 2, limits included; a value outside becomes 0,
// not the nearest limit. A slider is first cut to its low 16 bits and read as signed, so 0xFFCE
// gives -50 and 0x10032 gives 0x32, which is 50.
TEST(VMTClient, SliderAndDensityRanges) {
  const struct {
    int32_t stored;
    int16_t level;
  } sliders[] = {{50, 50}, {-50, -50}, {51, 0}, {-51, 0}, {0xFFCE, -50}, {0x10032, 50}, {0, 0}};
  for (auto c : sliders) EXPECT_EQ(AVMTClient::SliderLevel(c.stored), c.level) << c.stored;
  const struct { int32_t stored, level; } densities[] = {{3, 0}, {-2, -2}, {2, 2}, {-3, 0}};
  for (auto c : densities) EXPECT_EQ(AVMTClient::InkDensityLevel(c.stored), c.level);
}

// Declaration order matters: the printer information is made from the manager and the settings, so
// they must be constructed before it and destroyed after it.
struct H840 : ::testing::Test {
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  std::unique_ptr<util::AJobSettings> settings = orv_test::MakeJobSettings({});
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_H840", settings.get());
  util::AJobSettingsServer js{*settings};
};

TEST_F(H840, GettersAnswerFromTheModelAndEngineIsReplaced) {
  Client client;
  EXPECT_EQ(client.InitializeVMTClient(info.get(), &js), &client);
  EXPECT_EQ(client.GetPrinterInformationForVMT(), info.get());
  EXPECT_EQ(client.GetJobSettingsServerForVMT(), &js);
  EXPECT_GT(client.GetColorResForVMT().hRes, 0);
  EXPECT_EQ(client.GetRGBResolutionForVMT().hRes, info->GetRGBRendererResolutionForJob().hRes);
  EXPECT_EQ(client.GetPensInUseForVMT(), long(info->GetPensInUseForJob()));
  EXPECT_EQ(client.GetLinTablesDataProvider(), nullptr);
  EXPECT_EQ(client.GetHalftoneEngine(), nullptr);
  util::ABucket bucket;
  // A null first argument leaves the bucket untouched.
  client.FillVMTParameters(nullptr, bucket);
  EXPECT_EQ(bucket.size(), 0u);
  // These job settings name no colour mode: the getter's error passes on
  // out of the engine's initialisation, and the client keeps the new engine.
  EXPECT_THROW(client.GetGrayScaleFlagForVMT(), util::AOrvException);
  EXPECT_THROW(client.HalftoneInitialize(bucket), util::AOrvException);
  AHalftoneEngine* first = client.GetHalftoneEngine();
  // The engine is stored before its initialisation can throw, and the product type was filled in
  // before the grayscale question failed.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetImpl().GetConfig().productType, client.GetPrinterModelForVMT());
  EXPECT_THROW(client.HalftoneInitialize(bucket), util::AOrvException);
  EXPECT_NE(client.GetHalftoneEngine(), nullptr);
  // The old pointer is only compared here, never followed, since its engine has been replaced.
  EXPECT_NE(client.GetHalftoneEngine(), first);
}

// The base class works out the page size through the virtual colour resolution getter, so
// overriding that getter alone changes the rectangle.
TEST_F(H840, PageSizeFollowsTheClientsOwnColourResolution) {
  Client plain;
  CoarseClient coarse;
  plain.InitializeVMTClient(info.get(), &js);
  coarse.InitializeVMTClient(info.get(), &js);
  PMRect a = plain.GetPageSizeForVMT(), b = coarse.GetPageSizeForVMT();
  PMRect want = info->GetRasterRectAdjusted(PMResolution{300, 300});
  EXPECT_DOUBLE_EQ(b.right - b.left, want.right - want.left);
  // Confirms that the model's own resolution gives another width; otherwise the match at 300 would
  // prove nothing.
  EXPECT_NE(a.right - a.left, b.right - b.left);
}

}  // namespace
