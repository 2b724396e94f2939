#pragma once
// Shared pieces of the renderer tests: a small printer model whose paper
// sizes and types give the page geometry worked by hand in the tests, job
// settings read from option texts, a data source handing out band vectors,
// and the recording command sender of the shared test support.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "tests/support/RecordingSender.h"

namespace render_test {

// Sizes in 1/2400 inch (0.03 pt).  Letter has 9 pt margins and 36 pt at
// the bottom; Plain paper limits the margins to 36 pt left and 18 pt
// bottom.  Letter_Borderless is Letter without margins, Big is 792 x 1224
// pt, Zero has no size, Custom takes custom sizes.
std::unique_ptr<com_orv_cups_tessel1_util_1_0::AJobSettings> Settings(
    const std::vector<std::pair<const char*, const char*>>& options);

// A white band (every row white) or a printed one.
RasterBand Band(std::uint32_t lines, std::uint32_t width, bool white);

class ABandSource : public IRasterDataSource {
 public:
  MultiRasterBand* GetBandRef() override { return fNull ? nullptr : &fBands; }
  bool AtEOF() const override { return fEOF; }

  MultiRasterBand fBands;
  bool fEOF = false;
  bool fNull = false;
};

using orv_test::ARecordingIO;
using orv_test::ARecordingSender;

}  // namespace render_test
