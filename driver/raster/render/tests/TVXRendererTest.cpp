// The TVX renderer on the C620 sample model: the golden small job (job
// begin, a band of three rows, a white run of four, a band of two, page and
// job end with the dynamic counter requests) byte for byte, a page that is
// all white and an aborted page.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/raster/render/ATVXRenderer.h"
#include "driver/raster/render/tests/RenderTestSupport.h"
#include "tests/support/RendererJob.h"
#include "tools/pcldecode/PCLStreamListing.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using Bytes = std::vector<std::uint8_t>;
using render_test::ABandSource;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The C620 sample model under its default settings, a renderer made for it
// through the registry, and what it sends.
class TVXJob : public orv_test::RendererJob {
 protected:
  void Make(const std::vector<std::pair<const char*, const char*>>& options = {}) {
    LoadModel("Tessel_C620", options);
    if (HasFatalFailure()) return;
    MakeRenderer();
  }
  std::string Stream() const {
    std::string all;
    for (const std::string& command : sender.Commands()) all += command;
    return all;
  }
};

// The golden job's rows: 24 pixels, 3 bytes of K and 72 of RGB a row.
struct Rows {
  static constexpr std::size_t kPixels = 24;
  static constexpr std::size_t kBytes = 3;
  Rows() {
    for (int row = 0; row < 5; ++row) {
      Bytes kRow(kBytes);
      for (std::size_t i = 0; i < kBytes; ++i)
        kRow[i] = static_cast<std::uint8_t>(row == 1 ? kRow.size() : 0x81 >> (row + i));
      Bytes rgbRow(3 * kPixels, 0xFF);
      for (std::size_t x = 0; x < kPixels; ++x) {
        if ((x + static_cast<std::size_t>(row)) % 5 == 0) {
          rgbRow[3 * x] = static_cast<std::uint8_t>(20 * row);
          rgbRow[3 * x + 1] = static_cast<std::uint8_t>(8 * x);
          rgbRow[3 * x + 2] = static_cast<std::uint8_t>(100 + x);
        }
      }
      k.insert(k.end(), kRow.begin(), kRow.end());
      rgb.insert(rgb.end(), rgbRow.begin(), rgbRow.end());
    }
  }
  // A band of `count` rows from row `first`.
  RasterBand Band(std::size_t first, std::uint32_t count) {
    RasterBand band;
    band.mainLines = count;
    band.mainWidth = kPixels;
    band.mainRowBytes = 3 * kPixels;
    band.mainData = rgb.data() + first * 3 * kPixels;
    band.blackLines = count;
    band.blackWidth = kPixels;
    band.blackRowBytes = kBytes;
    band.blackData = k.data() + first * kBytes;
    return band;
  }
  Bytes k;
  Bytes rgb;
};

TEST_F(TVXJob, SmallJobIsTheGoldenStream) {
  Make();
  ASSERT_NE(renderer.get(), nullptr);
  Rows rows;
  ABandSource source;
  source.fBands.bands = {rows.Band(0, 3), render_test::Band(4, Rows::kPixels, true),
                         rows.Band(3, 2)};
  source.fEOF = true;
  renderer->OpenJob();
  renderer->OpenPage();
  renderer->ProcessOneSystemBand(&source);
  renderer->ClosePage();
  renderer->CloseJob();
  std::string const stream = Stream();
  std::string const listing =
      pcldecode::ListStream(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                            {Rows::kBytes, Rows::kPixels});
  EXPECT_EQ(listing, Read(ORV_SOURCE_DIR "/driver/pdl/tests/golden/C620_job.txt"));
}

TEST_F(TVXJob, AWhitePageIsOneSkipAndAnAbortedPageEndsWithTheFlushBlock) {
  // An all-white page: nothing while its bands arrive, then one skip of its
  // rows before the page-end commands.
  Make();
  ABandSource white;
  white.fBands.bands = {render_test::Band(7, 24, true), render_test::Band(5, 24, true)};
  white.fEOF = true;
  renderer->OpenPage();
  std::size_t const begun = sender.Commands().size();
  renderer->ProcessOneSystemBand(&white);
  EXPECT_EQ(sender.Commands().size(), begun);
  renderer->ClosePage();
  ATVXRenderer* tvx = dynamic_cast<ATVXRenderer*>(renderer.get());
  ASSERT_NE(tvx, nullptr);
  auto bytes = [&](const char* key) {
    ABuffer const b = tvx->GetPDLCommandForKey(AOrvString(key));
    return std::string(reinterpret_cast<char const*>(b.data()), b.size());
  };
  ASSERT_GT(sender.Commands().size(), begun);
  EXPECT_EQ(sender.Commands()[begun],
            bytes("pdl-raster-plane-size-begin") + "12" + bytes("pdl-raster-cmd-skip-last"));

  // An aborted page: the flush block before the page-end commands.
  sender.Reset();
  Make();
  renderer->OpenPage();
  std::size_t const opened = sender.Commands().size();
  renderer->AbortPrinting(false);
  renderer->ClosePage();
  ASSERT_GT(sender.Commands().size(), opened);
  EXPECT_EQ(sender.Commands()[opened], std::string(9600, '\0'));
}

}  // namespace
