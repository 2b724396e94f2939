// The halftone engine: its configuration and dye tables from the client,
// the page and band road through the framework, white skips and page ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/raster/halftone/tests/EngineTestSupport.h"
#include "platform/orvutils/AOrvException.h"
#include "tests/support/EnvironmentScope.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// A measured volume is kept when it lies within 60 to 140 percent of the nominal one, limits
// included: for 5100 that is 3060 to 7140, for 15000 it is 9000 to 21000. Anything outside is
// replaced by the nominal value, not clamped to the nearer limit. The exception is -1, which
// passes unchanged, while -2 and 0 fall back to the nominal.
TEST(HalftoneEngineDrops, AdjustDropVolumeBounds) {
  const struct {
    int32_t measured, nominal, want;
  } cases[] = {{3059, 5100, 5100},    {3060, 5100, 3060},  {7140, 5100, 7140},
               {7141, 5100, 5100},    {-1, 5100, -1},      {-2, 5100, 5100},
               {8999, 15000, 15000},  {9000, 15000, 9000}, {21000, 15000, 21000},
               {21001, 15000, 15000}, {0, 5100, 5100}};
  for (auto c : cases)
    EXPECT_EQ(AHalftoneEngineImplBase::AdjustDropVolume(c.measured, c.nominal), c.want)
        << c.measured << " of " << c.nominal;
  // An index past the end answers -1 instead of reading outside the vector. As AdjustDropVolume
  // lets -1 through, a missing volume reaches the dye table as -1.
  std::vector<int32_t> v{7, 8};
  EXPECT_EQ(AHalftoneEngineImplBase::GetDropVolumeValueForIndex(1, v), 8);
  EXPECT_EQ(AHalftoneEngineImplBase::GetDropVolumeValueForIndex(2, v), -1);
}

// "code:levels:h:v:drop" of every entry.
std::vector<std::string> Describe(const std::vector<TOrvDyeFormat>& dyes) {
  std::vector<std::string> out;
  for (const auto& d : dyes)
    out.push_back(std::to_string(d.dyeCode) + ":" + std::to_string(d.levels) + ":" +
                  std::to_string(d.horizontalResolution) + ":" +
                  std::to_string(d.verticalResolution) + ":" + std::to_string(d.dropVolume));
  return out;
}

// The curve size echoes the dye code, so a test can tell that the engine asked for the right dye
// although the dyes share one curve.
struct DummyTables : ILinTablesDataProvider {
  uint16_t curve[4] = {0, 1000, 2000, 4095};
  const uint16_t* GetCurveDataForDye(TOrvDye dye) const override {
    return dye == kTOrvDyeReserved7 ? nullptr : curve;
  }
  uint16_t GetCurveSizeForDye(TOrvDye dye) const override { return uint16_t(dye); }
  uint16_t GetCalibrationValueForDye(TOrvDye) const override { return 4095; }
};

// Each row pairs a pens code with the exact dye table expected, order included, because the order
// of the dyes is also the order of the planes. Black and colour outputs differ in resolution and
// levels, so every entry shows which of the two it was built from.
TEST(HalftoneEngineDyes, EveryPensInUseCodeWithTheProducts) {
  // Black output 600 x 300 with 4 levels, colour 1200 x 600 with 2.
  using L = std::vector<std::string>;
  // The six values differ, so the drop volume in a result tells which slot was read. With pens 3,
  // product 25 gives dye 2 the value 4500 from slot 3, while product 31 gives it 5000 from slot 1.
  const std::vector<int32_t> volumes{6000, 5000, 4000, 4500, 5500, 3000};
  const struct {
    long pens;
    uint32_t product;
    int grayMode;
    bool withVolumes;
    L want;
  } cases[] = {
      {0, 31, 3, true, {"0:4:600:300:15000"}},  // 6000 is outside 9000..21000
      {0, 31, 3, false, {"0:4:600:300:-1"}},
      {1, 31, 3, true, {"2:2:1200:600:6000", "4:2:1200:600:6000", "6:2:1200:600:6000"}},
      {2,
       31,
       3,
       true,
       {"0:4:600:300:15000", "2:2:1200:600:5000", "4:2:1200:600:5000", "6:2:1200:600:5000"}},
      {2,
       31,
       3,
       false,
       {"0:4:600:300:-1", "2:2:1200:600:-1", "4:2:1200:600:-1", "6:2:1200:600:-1"}},
      {3,
       25,
       3,
       true,
       {"1:4:600:300:6000", "2:2:1200:600:4500", "4:2:1200:600:3000", "6:2:1200:600:5000",
        "3:2:1200:600:4000", "5:2:1200:600:5500"}},  // 3000 is just inside 5000's range
      {3,
       31,
       3,
       true,
       {"1:4:600:300:6000", "2:2:1200:600:5000", "4:2:1200:600:5000", "6:2:1200:600:5000",
        "3:2:1200:600:6000", "5:2:1200:600:6000"}},
      {4, 31, 3, true, {"10:4:600:300:6000", "9:2:1200:600:6000", "8:2:1200:600:6000"}},
      {5,
       31,
       3,
       true,
       {"10:4:600:300:6000", "2:2:1200:600:5000", "4:2:1200:600:5000", "6:2:1200:600:5000",
        "9:2:1200:600:6000", "8:2:1200:600:6000"}},
      {6,
       26,
       1,
       true,
       {"10:4:600:300:-2", "-1:2:1200:600:0", "-1:2:1200:600:0", "-1:2:1200:600:0",
        "-1:2:1200:600:0", "-1:2:1200:600:0", "8:2:1200:600:-2", "9:2:1200:600:-2"}},
      {6,
       26,
       3,
       true,
       {"10:4:600:300:-2", "2:2:1200:600:-2", "4:2:1200:600:-2", "6:2:1200:600:-2",
        "3:2:1200:600:-2", "5:2:1200:600:-2", "8:2:1200:600:-2", "9:2:1200:600:-2"}},
      {6,
       24,
       1,
       true,
       {"-1:4:600:300:0", "2:2:1200:600:5000", "4:2:1200:600:5000", "6:2:1200:600:5000",
        "3:2:1200:600:4000", "5:2:1200:600:4000", "-1:4:600:300:0", "9:2:1200:600:6000",
        "8:2:1200:600:6000", "10:4:600:300:6000"}},
      {7,
       5,
       3,
       true,
       {"13:2:1200:600:4000", "2:2:1200:600:5000", "4:2:1200:600:5000", "6:2:1200:600:5000",
        "3:2:1200:600:4000", "5:2:1200:600:4000"}},
      {8,
       31,
       3,
       true,
       {"-1:4:600:300:0", "2:2:1200:600:5000", "4:2:1200:600:5000", "6:2:1200:600:5000",
        "3:2:1200:600:4000", "5:2:1200:600:4000", "13:2:1200:600:4000", "9:2:1200:600:6000",
        "8:2:1200:600:6000", "10:4:600:300:6000"}},
      {9, 31, 3, true, {}},
  };
  for (const auto& c : cases) {
    FakeVMTClient client;
    DummyTables tables;
    client.tables = &tables;
    client.blackOut = {600, 300};
    client.colourOut = {1200, 600};
    client.blackLevels = 4;
    client.pens = c.pens;
    client.product = c.product;
    client.grayMode = c.grayMode;
    util::ABucket bucket;
    // Without the key there is no measured volume to look up, and the dyes end with -1.
    if (c.withVolumes) bucket.Set(kVMTDropVolumesKey, volumes);
    AHalftoneEngine engine;
    engine.Initialize(&client, bucket);
    const auto& impl = engine.GetImpl();
    EXPECT_EQ(Describe(impl.GetDyeFormats()), c.want) << c.pens << " " << c.product;
    // The count and the pointer must agree with the table: pens 9 yields no dyes, so the count is
    // 0 and the pointer null.
    EXPECT_EQ(impl.GetConfig().dyeCount, c.want.size());
    EXPECT_EQ(impl.GetConfig().dyeFormats == nullptr, c.want.empty());
    for (const auto& d : impl.GetDyeFormats()) {
      // A drop volume of -2 marks a dye that prints by a linearisation curve, so its three curve
      // fields must come from the provider. In these cases that is product 26 with pens 6. The
      // other entries, including the placeholders with code -1 and volume 0, must keep a null
      // curve even though a provider is present.
      if (d.dropVolume == -2) {
        EXPECT_EQ(d.curveData, tables.curve);
        EXPECT_EQ(d.curveSize, d.dyeCode);
        EXPECT_EQ(d.calibrationValue, 4095);
      } else {
        EXPECT_EQ(d.curveData, nullptr);
      }
    }
  }
}

// Three levels need the whole combination: product 5 or 24, quality 1 and media 18. Each of the
// last three rows breaks one of those conditions and falls back to the client's 2.
TEST(HalftoneEngineDyes, ThreeLevelsForProducts5And24OnMedia18AtQuality1) {
  const struct {
    uint32_t product;
    long quality, media;
    uint16_t levels;
  } cases[] = {{5, 1, 18, 3}, {24, 1, 18, 3}, {25, 1, 18, 2}, {5, 2, 18, 2}, {24, 1, 17, 2}};
  for (auto c : cases) {
    FakeVMTClient client;
    // Pens 3 gives six dyes, black among them, and the raised level count applies to the whole
    // table.
    client.pens = 3;
    client.product = c.product;
    client.quality = c.quality;
    client.media = c.media;
    util::ABucket bucket;
    AHalftoneEngine engine;
    engine.Initialize(&client, bucket);
    for (const auto& d : engine.GetImpl().GetDyeFormats())
      EXPECT_EQ(d.levels, c.levels) << c.product << " " << c.quality << " " << c.media;
  }
}

// Nearly every setting gets a value unlike its default, so a field that was left unfilled or taken
// from the wrong getter shows up.
TEST(HalftoneEngineConfig, FieldsComeFromTheClient) {
  FakeVMTClient client;
  client.product = 7;
  client.media = 4;
  client.quality = 2;
  client.colourSpace = 4;
  client.brightness = -50;
  client.saturation = 50;
  client.tone = 1;
  client.black = 2;
  client.cyan = 3;
  client.magenta = 4;
  client.yellow = -5;
  client.density = -2;
  client.grayFlag = true;
  client.grayMode = 2;
  client.fortify = true;
  // Width is right minus left: 110.9 - 10.5 = 100.4.
  client.page = {0, 10.5, 200, 110.9};
  util::ABucket bucket;
  AHalftoneEngine engine;
  engine.Initialize(&client, bucket);
  const TOrvConfig& c = engine.GetImpl().GetConfig();
  EXPECT_EQ(c.recordSize, sizeof(TOrvConfig));
  EXPECT_EQ(c.productType, 7u);
  EXPECT_EQ(c.mediaType, 4u);
  EXPECT_EQ(c.quality, 2u);
  EXPECT_EQ(c.colorSpace, 4u);
  EXPECT_EQ(c.bandWidth, 150);  // 100.4 truncated, plus 50
  EXPECT_EQ(c.brightness, -50);
  EXPECT_EQ(c.saturation, 50);
  EXPECT_EQ(c.colorTone, 1);
  EXPECT_EQ(c.blackAdjustment, 2);
  EXPECT_EQ(c.cyanAdjustment, 3);
  EXPECT_EQ(c.magentaAdjustment, 4);
  EXPECT_EQ(c.yellowAdjustment, -5);
  EXPECT_EQ(c.inkDensity, -2);
  EXPECT_EQ(c.grayscale, 1u);
  EXPECT_EQ(c.grayscaleMode2, 1u);
  EXPECT_EQ(c.kFortification, 1u);

  // 20 - 50 gives -30, which counts as no width, so just the added 50 remains.
  client.page = {0, 50, 10, 20};  // negative width
  AHalftoneEngine narrow;
  narrow.Initialize(&client, bucket);
  EXPECT_EQ(narrow.GetImpl().GetConfig().bandWidth, 50);
  // 65500 plus 50 is 65550, beyond the 65535 a 16-bit width can hold. Initialize throws instead of
  // letting the width wrap to 14.
  client.page = {0, 0, 10, 65500};
  AHalftoneEngine wide;
  EXPECT_THROW(wide.Initialize(&client, bucket), util::AOrvBadParameterException);
}

// Splitting a band over the workers costs the job more CPU than it saves:
// an engine takes the job's pool only when ORV_THREADS asks for threads.
TEST(HalftoneEngineThreads, TheJobsPoolOnlyWhenTheThreadsAreAsked) {
  // Unset, empty and "0" all mean no pool. "1" already counts as asking, so the pool does not
  // depend on more than one thread being wanted.
  const struct {
    const char* value;  // null: unset
    bool pool;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"4", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
    orv_test::EnvironmentScope env;
    if (c.value != nullptr) {
      env.Set("ORV_THREADS", c.value);
    } else {
      env.Unset("ORV_THREADS");
    }
    // Built after the variable is in place, so the engine sees this case's value even if it reads
    // it during construction.
    const AHalftoneEngineImpl engine;
    EXPECT_EQ(engine.Workers(), c.pool ? &util::AWorkerPool::ForJob() : nullptr);
  }
}

// A client, its consumer and an engine with an open job and page.
struct EngineRoad : ::testing::Test {
  // The client and consumer are declared before the engine, so they are destroyed after it and the
  // pointers it was given stay valid for its whole life.
  FakeVMTClient client;
  RecordingConsumer consumer;
  util::ABucket bucket;
  AHalftoneEngine engine;
  // Backs the pixels of the band made last. Another call to Band overwrites it, so a band must be
  // printed before the next one is made.
  std::vector<uint8_t> rgb;

  // The calls have to come in this order: the engine needs its client before a job, and a job
  // before a page. Tests change the client's resolutions and pens before calling this, since the
  // engine does not ask for them again.
  void Open() {
    client.consumer = &consumer;
    engine.Initialize(&client, bucket);
    engine.OpenJob(bucket);
    engine.OpenPage(bucket);
  }
  // A band of `lines` rows of one colour, 32 pixels wide.
  RasterBand Band(uint32_t lines, uint32_t colour = 0x000000) {
    // Byte 0 of each pixel stays zero and the colour fills bytes 1 to 3 from its high byte down:
    // 0x123456 becomes 00 12 34 56.
    rgb.assign(size_t(lines) * 32 * 4, 0);
    for (size_t i = 0; i < rgb.size(); i += 4) {
      rgb[i + 1] = uint8_t(colour >> 16);
      rgb[i + 2] = uint8_t(colour >> 8);
      rgb[i + 3] = uint8_t(colour);
    }
    RasterBand b;
    b.mainLines = lines;
    b.mainWidth = 32;
    b.mainRowBytes = 128;
    b.mainBitsPerPixel = 32;
    b.mainData = rgb.data();
    b.mainDataSize = uint32_t(rgb.size());
    return b;
  }
  // Input at 1200, black at 600 and colour at 1200: an odd band holds a
  // raster back.
  void HoldingSetup() {
    // Call before Open. One output raster covers two input rows here, because the lowest output
    // resolution is half the input's.
    client.rgbRes = client.kRes = {1200, 1200};
    client.colourOut = {1200, 1200};
    client.blackOut = {600, 600};
  }
};

// Three input rows at the output resolution give three rasters. At one bit per pixel 32 pixels
// fill 4 bytes, and pure black sets the first plane while the three colour planes stay zero.
TEST_F(EngineRoad, BandsReachTheConsumerPlaneByPlane) {
  Open();
  engine.PrintRGBK(Band(3), bucket);
  ASSERT_EQ(consumer.events, (std::vector<std::string>{"band 3"}));
  ASSERT_EQ(consumer.rasters.size(), 3u);
  for (const auto& r : consumer.rasters) {
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], std::vector<uint8_t>(4, 0xFF));  // black only
    for (int i = 1; i < 4; ++i) EXPECT_EQ(r[i], std::vector<uint8_t>(4, 0x00));
  }
  engine.ClosePage(bucket);
  engine.CloseJob(bucket);
  engine.CloseJob(bucket);  // nothing open: nothing done
}

// The resolutions and the pens hold for the job: asked when the engine is
// initialised, never again band after band or page after page.
TEST_F(EngineRoad, ResolutionsAndPensAreAskedOncePerJob) {
  Open();
  // Taken after Open, so the questions asked during initialisation are in the count and any later
  // one would change it.
  const int asked = client.jobAnswers;
  EXPECT_GT(asked, 0);
  for (int page = 0; page < 2; ++page) {
    for (int band = 0; band < 3; ++band) engine.PrintRGBK(Band(2, 0x808080), bucket);
    engine.ClosePage(bucket);
    if (page == 0) engine.OpenPage(bucket);
  }
  EXPECT_EQ(client.jobAnswers, asked);
  // Two pages of three bands with two rows each make 12 rasters, which proves that the bands were
  // really processed.
  EXPECT_EQ(consumer.rasters.size(), 12u);
  engine.CloseJob(bucket);
}

// With pens 0 there is just the black dye. Four rows at 300 become 8 rasters at 600, and 16 pixels
// become 32, which is 4 bytes.
TEST_F(EngineRoad, BlackOnlyPensSizeTheBandFromTheBlackPlane) {
  client.pens = 0;
  client.kRes = {300, 300};  // black input at 300, output at 600
  Open();
  std::vector<uint8_t> bits(2 * 4, 0xFF);
  RasterBand b;
  b.blackLines = 4;
  b.blackWidth = 16;
  b.blackRowBytes = 2;
  b.blackData = bits.data();
  engine.PrintRGBK(b, bucket);
  ASSERT_EQ(consumer.rasters.size(), 8u);
  EXPECT_EQ(consumer.rasters[0][0], std::vector<uint8_t>(4, 0xFF));
  // Without black lines or width the colour plane sizes it (on a page of its
  // own: a page's rows keep one vertical resolution).
  engine.ClosePage(bucket);
  engine.OpenPage(bucket);
  // This band has no black lines, so its two colour rows at 600 give two rasters and bring the
  // total from 8 to 10.
  RasterBand none = Band(2, 0xFFFFFF);
  engine.PrintRGBK(none, bucket);
  EXPECT_EQ(consumer.rasters.size(), 10u);
}

TEST_F(EngineRoad, RowsWithPaddingOrTooBigForTheFrameworkAreRefused) {
  Open();
  RasterBand padded = Band(2);
  // 32 pixels of 4 bytes need exactly 128, so 132 would mean 4 bytes of padding after each row.
  padded.mainRowBytes = 132;
  EXPECT_THROW(engine.PrintRGBK(padded, bucket), util::AOrvBadParameterException);
  RasterBand black = Band(2);
  std::vector<uint8_t> bits(8, 0);
  black.blackData = bits.data();
  black.blackLines = 2;
  black.blackWidth = 17;
  black.blackRowBytes = 2;  // 17 pixels need 3 bytes
  EXPECT_THROW(engine.PrintRGBK(black, bucket), util::AOrvBadParameterException);
  black.blackRowBytes = 3;
  EXPECT_NO_THROW(engine.PrintRGBK(black, bucket));
  RasterBand tall = Band(1);
  // 70000 rows do not fit in 16 bits. The buffer holds a single row, so the refusal has to come
  // before any pixel is read.
  tall.mainLines = 70000;
  EXPECT_THROW(engine.PrintRGBK(tall, bucket), util::AOrvBadParameterException);
  // Just the accepted band's two rows arrived; a refused band leaves nothing at the consumer.
  EXPECT_TRUE(consumer.rasters.size() == 2u);
}

// Row position carries over from band to band: the first row yields a raster and the second, the
// other half of the pair, yields none. That band must not reach the consumer at all, not even as a
// "band 0" event.
TEST_F(EngineRoad, BandThatHalftonesToNoRastersEmitsNothing) {
  client.rgbRes = client.kRes = {1200, 1200};  // dyes at 600: every other row
  Open();
  engine.PrintRGBK(Band(1), bucket);
  engine.PrintRGBK(Band(1), bucket);
  EXPECT_EQ(consumer.events, (std::vector<std::string>{"band 1"}));
}

// Three rows go in and a raster takes two, so PrintRGBK delivers one band and holds the third row
// back. Two events at the end mean that ClosePage flushed the held row, one means that it was
// dropped. Fortification outweighs the abort, and the emit key stops the flush only when it is
// present and false.
TEST_F(EngineRoad, ClosePageFlushesUnlessAbortingWithoutFortification) {
  const struct {
    bool fortify, abort, emitKey, emit;
    size_t bands;
  } cases[] = {{false, false, false, false, 2},
               {false, true, false, false, 1},
               {true, true, false, false, 2},
               {false, false, true, false, 1},
               {false, false, true, true, 2}};
  for (auto c : cases) {
    FakeVMTClient cl;
    RecordingConsumer rec;
    cl.rgbRes = cl.kRes = {1200, 1200};
    cl.colourOut = {1200, 1200};
    cl.blackOut = {600, 600};
    cl.fortify = c.fortify;
    cl.consumer = &rec;
    util::ABucket b;
    // Each key is set only when the case asks for it, because an absent emit key behaves
    // differently from a false one.
    if (c.abort) b.Set(kVMTNeedsAbortKey, true);
    if (c.emitKey) b.Set(kVMTShouldEmitORVBandKey, c.emit);
    AHalftoneEngine e;
    e.Initialize(&cl, b);
    e.OpenJob(b);
    e.OpenPage(b);
    std::vector<uint8_t> px(32 * 3 * 4, 0);
    RasterBand band;
    band.mainLines = 3;
    band.mainWidth = 32;
    band.mainRowBytes = 128;
    band.mainData = px.data();
    e.PrintRGBK(band, b);
    e.ClosePage(b);
    EXPECT_EQ(rec.events.size(), c.bands) << c.fortify << c.abort << c.emitKey << c.emit;
    // OpenPage would throw if the previous page were still open, so this checks that a page is
    // ended even when its flush is left out.
    e.OpenPage(b);  // the page ended in every case
    e.CloseJob(b);
  }
}

// Rows 0 and 1 make the first raster and row 2 is held. The skip first completes that raster with
// a white row 3 and delivers it, then passes on the full 70000, not reduced by the row used. The
// count is larger than 16 bits, so it must not be narrowed on the way.
TEST_F(EngineRoad, SkipWhiteRowsDeliversHeldRastersThenTheWholeGap) {
  HoldingSetup();
  Open();
  engine.PrintRGBK(Band(3), bucket);
  engine.SkipWhiteRows(70000, bucket);
  EXPECT_EQ(consumer.events, (std::vector<std::string>{"band 1", "band 1", "skip 70000"}));
  // The held raster: black from input row 2, colour row 3 white.
  ASSERT_EQ(consumer.rasters.size(), 2u);
  // Black at 600 has 16 pixels, 2 bytes. Colour at 1200 has 4 bytes and two planes per raster, so
  // index 2 is the second row of the first colour dye.
  EXPECT_EQ(consumer.rasters[1][0], std::vector<uint8_t>(2, 0xFF));
  EXPECT_EQ(consumer.rasters[1][2], std::vector<uint8_t>(4, 0x00));
  // 3 + 70000 input rows: the last raster waits for the page end.
  engine.ClosePage(bucket);
  EXPECT_EQ(consumer.events.back(), "band 1");
  EXPECT_EQ(consumer.events.size(), 4u);
}

struct RepositoryFolder : EngineRoad {
  std::filesystem::path dir;
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it has to be a modifiable copy and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/halftone_engine_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(RepositoryFolder, OpenJobSetsTheRepositoryOrFails) {
  client.repository = util::AOrvString(("file://" + dir.string() + "/").c_str());
  EXPECT_NO_THROW(Open());
  FakeVMTClient other;
  // The parent folder exists but this one does not, so the failure comes from the missing folder
  // alone.
  other.repository = util::AOrvString(("file://" + dir.string() + "/absent/").c_str());
  AHalftoneEngine e;
  e.Initialize(&other, bucket);
  // Caught by hand so that the message can be compared; ADD_FAILURE covers the case where nothing
  // is thrown.
  try {
    e.OpenJob(bucket);
    ADD_FAILURE() << "no exception";
  } catch (const util::AOrvInternalException& ex) {
    EXPECT_STREQ(ex.GetMessage(),
                 "TOrvHalftoneSetResource failed in AHalftoneEngineImpl::OpenJob.");
  }
  // The framework's status outlives the exception, which itself names just the failed call and the
  // method.
  EXPECT_EQ(e.GetImpl().GetLastStatus(), kTOrvStatusBadResource);
}

// Pens 9 produces an empty dye table. Initialize and OpenJob accept it; the configuration is
// handed to the framework in OpenPage, and there the refusal shows.
TEST_F(EngineRoad, PageCallsOutOfOrderRaiseTheirMessages) {
  client.pens = 9;  // no dyes: the configuration is refused
  client.consumer = &consumer;
  engine.Initialize(&client, bucket);
  engine.OpenJob(bucket);
  try {
    engine.OpenPage(bucket);
    ADD_FAILURE() << "no exception";
  } catch (const util::AOrvInternalException& ex) {
    EXPECT_STREQ(ex.GetMessage(), "TOrvHalftoneConfigure failed in AHalftoneEngineImpl::OpenPage.");
  }
  EXPECT_EQ(engine.GetImpl().GetLastStatus(), kTOrvStatusNoDyes);
  // The first call had already started the page before the configuration was refused, so the
  // second fails one step earlier, at StartPage.
  try {
    engine.OpenPage(bucket);
    ADD_FAILURE() << "no exception";
  } catch (const util::AOrvInternalException& ex) {
    EXPECT_STREQ(ex.GetMessage(), "TOrvHalftoneStartPage failed in AHalftoneEngineImpl::OpenPage.");
  }
}

}  // namespace
