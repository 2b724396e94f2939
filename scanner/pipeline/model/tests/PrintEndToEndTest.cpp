// The print branch through a private scheduler: the outer case starts
// tests/cupsd/run-job.sh with a 300 dpi raster queue and runs this
// executable's scheduler cases under it; they print finals of the scanner
// double and read back the PWG raster pages the queue's device receives.

#include "scanner/pipeline/model/tests/SaveBoard.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/PwgDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where the scheduler cases find the queue's device.
const char kFolderVariable[] = "ORV_MODEL_PRINT_FOLDER";

TEST(PrintBranchSchedulerTest, PrintsThroughAPrivateScheduler) {
  orv_test::ExpectPassedUnderScheduler("model-print-cupsd", {"--raster-queue", "300"},
                                       "PrintBranchUnderSchedulerTest.*", kFolderVariable, 2);
}

class PrintBranchUnderSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv(kFolderVariable);
    if (folder == nullptr || std::getenv("PRINTER") == nullptr) {
      GTEST_SKIP() << "runs under the scheduler that PrintBranchSchedulerTest starts";
    }
    fDevicePath = std::string(folder) + "/orvraster1.pwg";
  }

  // The first difference of a page from the 600 x 900 final at the
  // printable area's centre, white elsewhere. The paper at 300 dpi is
  // 2550 x 3300; its printable area of 2325 x 2850 starts at (75, 150), so
  // the image starts at (75 + 1162 - 300, 150 + 1425 - 450).
  static std::string PageDifference(const std::vector<std::vector<std::uint8_t>>& rows) {
    constexpr int kLeft = 937, kTop = 1125, kWidth = 600, kHeight = 900;
    for (std::size_t y = 0; y < rows.size(); ++y) {
      for (std::size_t x = 0; x * 3 < rows[y].size(); ++x) {
        const int ix = int(x) - kLeft, iy = int(y) - kTop;
        const bool inside = ix >= 0 && ix < kWidth && iy >= 0 && iy < kHeight;
        for (int c = 0; c < 3; ++c) {
          const int want = inside ? orv_test::ScannerDouble::Sample(ix, iy, c) >> 8 : 255;
          if (rows[y][3 * x + std::size_t(c)] != want) {
            std::ostringstream s;
            s << "pixel (" << x << ", " << y << ") channel " << c << " is "
              << int(rows[y][3 * x + std::size_t(c)]) << ", not " << want;
            return s.str();
          }
        }
      }
    }
    return "";
  }

  // Reads every page the device receives; each must be the final.
  static void ExpectPages(orv_test::PwgDevice& device, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
      SCOPED_TRACE("page " + std::to_string(n + 1));
      std::vector<std::vector<std::uint8_t>> rows;
      const auto header = device.NextPage(&rows);
      ASSERT_TRUE(header.has_value());
      EXPECT_EQ(header->cupsWidth, 2550u);
      EXPECT_EQ(header->cupsHeight, 3300u);
      EXPECT_EQ(header->HWResolution[0], 300u);
      EXPECT_EQ(header->HWResolution[1], 300u);
      EXPECT_EQ(header->cupsBitsPerPixel, 24u);
      EXPECT_EQ(PageDifference(rows), "");
    }
    std::vector<std::vector<std::uint8_t>> rows;
    EXPECT_FALSE(device.NextPage(&rows).has_value()) << "a page too many";
  }

  std::string fDevicePath;
};

TEST_F(PrintBranchUnderSchedulerTest, AFinalAt300DpiLandsAtTheCentredOrigin) {
  orv_test::PwgDevice device(fDevicePath);
  ASSERT_TRUE(device.Open());
  orv_test::PrintJob job("orvraster1");
  ASSERT_TRUE(job.valid);
  orv_test::SaveBoard s;
  orv_test::TwoByThreeInchesAt300(s);
  device.JobSent();
  s.b->engine.Print(CollabAddress(&job.record));
  EXPECT_EQ(s.b->Read(kIMerrorCode), 0);
  EXPECT_EQ(s.b->model->pagesPrinted(), 1);
  ExpectPages(device, 1);
}

// The feeder holds two pages (it runs dry after the second final); a
// single-page print takes one.
TEST_F(PrintBranchUnderSchedulerTest, ASinglePagePrintTakesOneOfTheFeedersPages) {
  orv_test::PwgDevice device(fDevicePath);
  ASSERT_TRUE(device.Open());
  orv_test::PrintJob job("orvraster1");
  ASSERT_TRUE(job.valid);
  job.record.singlePage = 1;
  orv_test::EngineDouble* engine = nullptr;
  int finals = 0;
  orv_test::SaveBoard s(orv_test::ScannerDouble::Sample, [&] {
    if (++finals == 2) engine->Set(kIMadfReady, 0);
  });
  engine = &s.b->engine;
  orv_test::TwoByThreeInchesAt300(s);
  engine->Set(kIMadfReady, 1);
  device.JobSent();
  engine->CoPutValue(kIMprintImage, CollabAddress(&job.record));
  EXPECT_EQ(s.b->Read(kIMerrorCode), 0);
  EXPECT_EQ(s.b->model->pagesPrinted(), 1);
  ExpectPages(device, 1);
}

}  // namespace
