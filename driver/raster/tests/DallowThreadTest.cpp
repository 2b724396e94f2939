// The data source's Dallow filter on a worker pool, in the thread
// sanitizer's tree: a band's groups of rows filtered on four threads give
// the rows one thread gives.

#include <gtest/gtest.h>

#include <vector>

#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"

namespace {

// The printed rows (white bands as empty rows) of a near-white page of
// colour stripes and white gaps, filtered on `threads` threads.
std::vector<std::vector<unsigned char>> PrintedRows(unsigned threads) {
  orv_test::PageSpec spec;
  spec.width = 120;
  spec.height = 300;
  spec.pixels.assign(std::size_t{spec.width} * spec.height * 3, 0xFF);
  for (unsigned r = 0; r < spec.height; ++r)
    if (r / 9 % 3 != 0)
      for (unsigned x = r % 17; x < spec.width - r % 13; ++x)
        for (unsigned b = 0; b < 3; ++b)
          spec.pixels[(std::size_t{r} * spec.width + x) * 3 + b] =
              static_cast<unsigned char>(250 + (x + b + r / 2) % 5);
  orv_test::MemoryStream raster(orv_test::WriteRaster({spec}, true));
  CUPS::ARasterPageJob job;
  job.inputResolution = PMResolution{72, 72};
  job.paperRect = job.pageRect = PMRect{0, 0, double(spec.height), double(spec.width)};
  job.clipContentByMargins = true;
  job.marginLimitRect = PMRect{3, 0, 0, 0};  // bands that end inside a group of four
  job.performDallow = true;
  job.dallowSlope = 10000;  // threshold 7 at 72 dpi
  job.bandHeightMultiply = 8;
  CUPS::ARasterPage page;
  page.Configure(job, CreateRasterFormatRGB24());
  page.Attach(raster.get());
  com_orv_cups_tessel1_util_1_0::AWorkerPool pool(threads);
  ARasterDataSourceImplCUPS source(&page);
  source.SetWorkers(&pool);
  std::vector<std::vector<unsigned char>> rows;
  if (!source.BeginPage(&page)) return rows;
  EXPECT_TRUE(source.HasDallowFilter());
  while (!source.AtEOF())
    for (const RasterBand& band : source.GetBandRef()->bands)
      for (unsigned r = 0; r < band.mainLines; ++r) {
        const unsigned char* row = band.mainData + r * band.mainRowBytes;
        if (band.isWhite == 0xFF)
          rows.emplace_back();
        else
          rows.emplace_back(row, row + band.mainRowBytes);
      }
  source.EndPage(false);
  return rows;
}

TEST(DallowThreads, FourThreadsGiveTheRowsOfOne) {
  const auto one = PrintedRows(1);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(PrintedRows(4), one);
}

}  // namespace
