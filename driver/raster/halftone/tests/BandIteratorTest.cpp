// The band walk: order of the consumer's calls, plane indices and the
// framework's plane cursor kept in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/raster/halftone/ATOrvBandIterator.h"
#include "platform/calvane/Calvane.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// The horizontal resolution is fixed at 600, so a 16-pixel row takes 2 bytes in each plane that
// has data. Tests vary the levels and the vertical resolution, which together decide how many
// planes a dye has in one raster.
TOrvDyeFormat Dye(int32_t code, uint16_t levels, uint16_t v) {
  TOrvDyeFormat d{};
  d.dyeCode = code;
  d.levels = levels;
  d.horizontalResolution = 600;
  d.verticalResolution = v;
  return d;
}

// A band halftoned by the framework from `rows` black rows 16 pixels wide.
struct Band {
  // The config and the band are built on pointers into these two vectors. They are declared first
  // and the destructor body deletes the handles before members go, so the storage outlives its
  // users.
  std::vector<TOrvDyeFormat> dyes;
  std::vector<uint8_t> buffer;
  TOrvHalftoneRef h = TOrvHalftoneCreate();
  TOrvBandRef band = nullptr;
  Band(std::vector<TOrvDyeFormat> d, uint16_t rows) : dyes(std::move(d)) {
    TOrvConfig c{};
    c.recordSize = sizeof c;
    c.dyeFormats = dyes.data();
    c.dyeCount = uint16_t(dyes.size());
    c.bandWidth = 16;
    EXPECT_EQ(TOrvHalftoneStartJob(h), 0);
    EXPECT_EQ(TOrvHalftoneStartPage(h), 0);
    EXPECT_EQ(TOrvHalftoneConfigure(h, &c), 0);
    // The extra byte keeps the vector non-empty for zero rows, so data() is a real pointer even
    // when the band needs no bytes.
    buffer.resize(TOrvBandCalculateOutputBandSize(dyes.data(), c.dyeCount, 16, rows) + 1);
    band = TOrvBandCreateWithBuffer(dyes.data(), c.dyeCount, 16, rows, buffer.data(), 0);
    // Four bytes per pixel, all zero, which is black: 2 rows need 16 * 4 * 2 = 128 bytes.
    std::vector<uint8_t> black(16 * 4 * rows, 0);
    TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(16, rows, 600, 600, black.data(), rows != 0);
    EXPECT_EQ(TOrvHalftoneProcessBand(h, nullptr, rgb, band), 0);
    TOrvBandDelete(rgb);
  }
  ~Band() {
    TOrvBandDelete(band);
    TOrvHalftoneDelete(h);
  }
};

// Plays both roles, plane consumer and dye consumer, and writes to one log, so a test sees how the
// two passes interleave.
struct Recorder : IHalftonedBandConsumer, IDyeConsumer {
  std::vector<std::string> log;
  bool dyePass = false;
  // A null answer leaves the dye pass out of the walk; returning the object itself turns it on.
  IDyeConsumer* ShouldSubIterateThroughtDyes() override { return dyePass ? this : nullptr; }
  void WillStartBandIteration(const IBandIterationState& s) override {
    log.push_back("will " + std::to_string(s.GetRastersCount()));
  }
  void DidStartRow(const IBandIterationState& s) override {
    log.push_back("row " + std::to_string(s.GetCurrentRasterIndex()));
  }
  void ConsumePlane(const util::ABufferRef& p, const IBandIterationState& s) override {
    log.push_back("plane " + std::to_string(s.GetCurrentPlaneIndex()) + " dye " +
                  std::to_string(s.GetCurrentDyeID()) + " " +
                  std::to_string(s.GetCurrentPlaneIndexInCurrentDye()) + "/" +
                  std::to_string(s.GetPlanesCountInCurrentDye()) +
                  (s.IsCurrentPlaneEmpty() ? " empty" : "") +
                  (s.IsCurrentPlaneLastInCurrentRaster() ? " last" : "") +
                  (p.data == nullptr ? " null" : "") + " size " + std::to_string(p.size));
    // The state's plane is the one the cursor gave.
    util::ABufferRef mine = s.GetCurrentPlane();
    EXPECT_EQ(mine.data, p.data);
    EXPECT_EQ(mine.size, p.size);
  }
  void DidEndRow(const IBandIterationState&) override { log.push_back("end"); }
  void DidFinishBandIteration(const IBandIterationState&) override { log.push_back("finish"); }
  void SkipRows(unsigned long) override {}
  void WillStartDyeIteration(const IBandIterationState&) override { log.push_back("dyes"); }
  void ConsumeDye(const IBandIterationState& s) override {
    log.push_back("dye " + std::to_string(s.GetCurrentDyeID()) + " at " +
                  std::to_string(s.GetCurrentPlaneIndex()));
  }
  void DidFinishDyeIteration(const IBandIterationState&) override { log.push_back("dyes done"); }
};

using Log = std::vector<std::string>;

// With no rasters the start and finish calls still come as a pair, and no row or plane call falls
// between them.
TEST(BandIterator, ZeroRastersGiveStartAndFinishOnly) {
  Band b({Dye(0, 2, 600)}, 0);
  Recorder r;
  ATOrvBandIterator it;
  it.Initialize(b.band);
  it.IterateThroughPlanes(&r);
  EXPECT_EQ(r.log, (Log{"will 0", "finish"}));
}

// A raster is one step of the lowest vertical resolution, here 600. The 1200 dye has 1200 / 600 =
// 2 rows in that step, so it gives two planes. The plane index runs on across the dyes (0, then 1
// and 2) while the index within the dye restarts, and "last" marks the final plane of the raster.
TEST(BandIterator, DyeAtTwiceTheResolutionGivesTwiceThePlanes) {
  Band b({Dye(0, 2, 600), Dye(2, 2, 1200)}, 2);
  Recorder r;
  ATOrvBandIterator it;
  it.Initialize(b.band);
  it.IterateThroughPlanes(&r);
  EXPECT_EQ(r.log,
            (Log{"will 2", "row 0", "plane 0 dye 0 0/1 size 2", "plane 1 dye 2 0/2 size 2",
                 "plane 2 dye 2 1/2 last size 2", "end", "row 1", "plane 0 dye 0 0/1 size 2",
                 "plane 1 dye 2 0/2 size 2", "plane 2 dye 2 1/2 last size 2", "end", "finish"}));
  // The state still answers after the walk; its band minimum is the smaller of 600 and 1200.
  const ABandIterationState* s = it.GetState();
  EXPECT_EQ(s->GetBandMinVerticalResolution(), 600u);
  EXPECT_EQ(s->GetMinResolutionInCurrentRaster().vRes, 600);
  EXPECT_EQ(s->GetBandMinPlaneSize(), 2u);
  EXPECT_TRUE(s->DoesBandHaveData());
}

// Four levels need two bits, so the dye with code -1 still takes up plane indices 0 and 1 although
// it has no bytes. The following dye therefore starts at index 2; skipping the placeholders would
// shift the indices of the planes after them.
TEST(BandIterator, PlaceholderPlanesReachTheConsumerEmptyAndNull) {
  Band b({Dye(-1, 4, 600), Dye(6, 3, 600)}, 1);
  Recorder r;
  ATOrvBandIterator it;
  it.Initialize(b.band);
  it.IterateThroughPlanes(&r);
  EXPECT_EQ(r.log, (Log{"will 1", "row 0", "plane 0 dye -1 0/2 empty null size 0",
                        "plane 1 dye -1 1/2 empty null size 0", "plane 2 dye 6 0/2 size 2",
                        "plane 3 dye 6 1/2 last size 2", "end", "finish"}));
}

// The dye pass steps from first plane to first plane: three levels give dye 0 two planes, the
// doubled resolution gives dye 2 two more, so the dyes start at 0, 2 and 4. The plane pass must
// begin again at 0, which it does only if the band's cursor is reset in between.
TEST(BandIterator, DyePassComesFirstAndPlanesStartFromAResetBand) {
  Band b({Dye(0, 3, 600), Dye(2, 2, 1200), Dye(4, 2, 600)}, 1);
  Recorder r;
  r.dyePass = true;
  ATOrvBandIterator it;
  it.Initialize(b.band);
  it.IterateThroughPlanes(&r);
  EXPECT_EQ(r.log,
            (Log{"dyes", "dye 0 at 0", "dye 2 at 2", "dye 4 at 4", "dyes done", "will 1", "row 0",
                 "plane 0 dye 0 0/2 size 2", "plane 1 dye 0 1/2 size 2", "plane 2 dye 2 0/2 size 2",
                 "plane 3 dye 2 1/2 size 2", "plane 4 dye 4 0/1 last size 2", "end", "finish"}));
  // A null consumer walks without calls, and again from the start.
  it.IterateThroughPlanes(nullptr);
  // This recorder leaves dyePass false, so its log is the earlier one without the first five
  // entries: "dyes", three dye lines and "dyes done".
  Recorder again;
  it.IterateThroughPlanes(&again);
  EXPECT_EQ(again.log, Log(r.log.begin() + 5, r.log.end()));
}

}  // namespace
