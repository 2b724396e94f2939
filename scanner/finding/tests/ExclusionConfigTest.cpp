// Exclusion areas painted into the analysis bands, and the configuration
// text with its sections and records.

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CExclusionAreas.h"
#include "scanner/finding/tests/FindingTestSupport.h"

namespace {

using namespace finding_test;
using orv::finding::CConfigFile;
using orv::finding::cDataCollab;
using orv::finding::CExclusionAreas;
using orv::finding::ExclusionArea;

// Geometry puts the image's measures into the parameter store, Paint runs one CExclusionAreas over
// an image band by band and returns the image, and Painted asks about a single pixel. Geometry has
// to be called before Paint, which does not set the measures itself.
class ExclusionTest : public FindingTest {
 protected:
  // An analysis image of W × H at 75 dpi, every pixel `fill`.
  void Geometry(std::int32_t w, std::int32_t h) {
    fTable.CoPutValue(31, w);
    fTable.CoPutValue(32, h);
    fTable.CoPutValue(30, 75);
    fTable.CoPutValue(3, h);
    // Lid level 245 becomes the fill value 234 that Painted looks for; the two numbers have to
    // change together.
    fTable.CoPutValue(66, 245);
  }
  std::vector<std::uint8_t> Paint(const std::vector<ExclusionArea>& areas, std::int32_t w,
                                  std::int32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                  std::int32_t band = 100) {
    // The store receives bare pointers to the caller's areas and to fModel's characters. They are
    // put again at each call, because those of the call before may no longer be valid.
    fTable.CoPutValue(73, std::int32_t(areas.size()));
    fTable.CoPutPointer(74, areas.data());
    fTable.CoPutPointer(68, fModel.c_str());
    CExclusionAreas exclusion;
    exclusion.Init();
    // Guards before and after the image show any byte painted outside it.
    const std::size_t guard = 4096;
    std::vector<std::uint8_t> memory(std::size_t(w) * h * 3 + 2 * guard, 0x5A);
    std::uint8_t* image = memory.data() + guard;
    for (std::size_t i = 0; i < std::size_t(w) * h * 3; i += 3) {
      image[i] = r;
      image[i + 1] = g;
      image[i + 2] = b;
    }
    // ApplyExclusionAreas gets a band and its line count but not its position, so the object has
    // to count lines across calls. That calls for one object, one Init and bands in order from the
    // top. The last band may be short: 240 lines in bands of 37 end with one of 18.
    for (std::int32_t y = 0; y < h; y += band) {
      exclusion.ApplyExclusionAreas(image + std::size_t(y) * w * 3, std::min(band, h - y));
    }
    for (std::size_t i = 0; i < guard; ++i) {
      // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
      // value. The break below ends the loop at the first damaged byte instead of reporting up to
      // 4096 of them.
      EXPECT_EQ(memory[i], 0x5A) << "painted before the image";
      EXPECT_EQ(memory[memory.size() - 1 - i], 0x5A) << "painted past the image";
      if (memory[i] != 0x5A || memory[memory.size() - 1 - i] != 0x5A) break;
    }
    return std::vector<std::uint8_t>(image, image + std::size_t(w) * h * 3);
  }
  static bool Painted(const std::vector<std::uint8_t>& image, std::int32_t w, std::int32_t x,
                      std::int32_t y) {
    // All three channels must be 234. A test picture must therefore not use that grey itself, or
    // an unpainted pixel would count as painted.
    const std::size_t i = (std::size_t(y) * w + x) * 3;
    return image[i] == 234 && image[i + 1] == 234 && image[i + 2] == 234;
  }

  cDataCollab fTable;
  std::string fModel = "Z907";
};

// The two ends map to themselves and 245 comes out darker: 255 × (245 / 255)^2.2 is about 233.5,
// which rounds to 234.
TEST_F(ExclusionTest, TheFillValueIsTheLidLevelThroughTheGamma) {
  EXPECT_EQ(CExclusionAreas::FillValue(245), 234);
  EXPECT_EQ(CExclusionAreas::FillValue(255), 255);
  EXPECT_EQ(CExclusionAreas::FillValue(0), 0);
}

TEST_F(ExclusionTest, MarginAreasBlankTheirSides) {
  const std::int32_t W = 200, H = 240;
  // Points are x, y in image pixels. An empty list checks nothing, as for the areas wider than the
  // line, which leave no pixel to keep.
  struct Row {
    const char* name;
    ExclusionArea area;
    std::int32_t adf, convolutions;
    std::vector<std::array<std::int32_t, 2>> painted, kept;
  };
  const Row rows[] = {
      {"left 0-60: 16 pixels", {1, 0, 0, 60, 3000}, 0, 0, {{0, 100}, {15, 100}}, {{16, 100}}},
      {"right quarter", {1, 760, 0, 799, 3000}, 0, 0, {{199, 50}, {190, 50}}, {{189, 50}}},
      {"top quarter: lines 1 to its bottom",
       {1, 300, 0, 500, 80},
       0,
       0,
       {{100, 0}, {100, 19}},
       {{100, 20}}},
      {"bottom quarter from its top line",
       {1, 300, 800, 500, 960},
       0,
       0,
       {{100, 200}, {100, 239}},
       {{100, 198}}},
      {"bottom with a feeder and convolutions",
       {1, 300, 800, 500, 960},
       1,
       1,
       {},
       {{100, 200}, {100, 239}}},
      {"a margin wider than the line stops at its end",
       {1, -2000, 0, 60, 3000},
       0,
       0,
       {{199, 5}},
       {}},
      {"a right margin wider than the line", {1, 700, 0, 5000, 3000}, 0, 0, {{199, 5}, {0, 5}}, {}},
  };
  for (const Row& row : rows) {
    // The store keeps its values from one row to the next, so both flags are put each time, also
    // when they are 0.
    fTable.CoPutValue(75, row.adf);
    fTable.CoPutValue(72, row.convolutions);
    Geometry(W, H);
    // Bands of 37 cut through the painted parts: rows 200 and 239 of the bottom area fall into
    // different bands, 185 to 221 and 222 to 239.
    const std::vector<std::uint8_t> image = Paint({row.area}, W, H, 10, 20, 30, 37);
    for (const auto& p : row.painted) EXPECT_TRUE(Painted(image, W, p[0], p[1])) << row.name;
    for (const auto& p : row.kept) EXPECT_FALSE(Painted(image, W, p[0], p[1])) << row.name;
  }
}

// The two tinted pixels each isolate one colour difference. With the weights 0.299, 0.587 and
// 0.114, (170, 170, 110) has luma 163, Cb about -30 and Cr about +5, while (190, 150, 170) has
// luma 164, Cb about +3 and Cr about +18. Dropping either comparison would make one of these rows
// fail.
TEST_F(ExclusionTest, ColourAreasPaintNeutralPixelsOfTheirRangesOnlyWhenActive) {
  const std::int32_t W = 100, H = 100;
  // 1/300 inch → 75 dpi: ×1/4; the area covers pixels 10 … 50, lines 10 … 50.
  const ExclusionArea neutralTest{8, 40, 40, 200, 200};
  // The same rectangle as above, differing in its first field alone: 8 asks for the neutral test,
  // 16 paints whatever is there.
  const ExclusionArea plain{16, 40, 40, 200, 200};
  struct Row {
    const char* name;
    std::string model;
    ExclusionArea area;
    std::int32_t adf, xpaReady;
    std::uint8_t r, g, b;
    bool painted;
  };
  const Row rows[] = {
      {"Z901, neutral luma 160 in its 1st range", "Z901", neutralTest, 1, 0, 160, 160, 160, true},
      {"Z901, saturated pixel of luma 160", "Z901", neutralTest, 1, 0, 250, 140, 100, false},
      {"Z901, a yellowish pixel (Cb alone off)", "Z901", neutralTest, 1, 0, 170, 170, 110, false},
      {"Z901, a pinkish pixel (Cr alone off)", "Z901", neutralTest, 1, 0, 190, 150, 170, false},
      {"Z901, neutral out of its ranges", "Z901", neutralTest, 1, 0, 120, 120, 120, false},
      {"other model, default range 100-240", "Z907", neutralTest, 1, 0, 120, 120, 120, true},
      {"no neutral test: any pixel", "Z901", plain, 0, 1, 250, 0, 0, true},
      {"neither feeder nor adapter: nothing", "Z901", plain, 0, 0, 160, 160, 160, false},
  };
  for (const Row& row : rows) {
    // Assigning may move the string's characters; that is harmless here because Paint puts the
    // pointer again.
    fModel = row.model;
    fTable.CoPutValue(75, row.adf);
    fTable.CoPutValue(76, row.xpaReady);
    Geometry(W, H);
    const std::vector<std::uint8_t> image = Paint({row.area}, W, H, row.r, row.g, row.b);
    EXPECT_EQ(Painted(image, W, 30, 30), row.painted) << row.name;
    // Column 60 is on a painted line but right of the area's edge at 50.
    EXPECT_FALSE(Painted(image, W, 60, 30)) << row.name;
  }
}

TEST_F(ExclusionTest, LinesCountFromOneSoAnAreasTopLineIsTheOneAbove) {
  // An area with top 40 (1/300 in) lies from analysis line number 10: the
  // image's row 9, since the first row is line 1.
  const std::int32_t W = 100, H = 100;
  // With neither a feeder nor a ready adapter, an area of this kind paints nothing, and the rows
  // below could not show its edges.
  fTable.CoPutValue(75, 1);
  Geometry(W, H);
  const std::vector<std::uint8_t> image = Paint({{16, 40, 40, 200, 200}}, W, H, 1, 2, 3, 7);
  EXPECT_FALSE(Painted(image, W, 30, 8));
  EXPECT_TRUE(Painted(image, W, 30, 9));
  EXPECT_TRUE(Painted(image, W, 30, 49));
  EXPECT_FALSE(Painted(image, W, 30, 50));
}

TEST_F(ExclusionTest, NoAreasATransparencyScanOrNoArrayPaintNothing) {
  const std::int32_t W = 40, H = 40;
  const std::vector<ExclusionArea> margin = {{1, 0, 0, 60, 3000}};
  for (int c = 0; c < 3; ++c) {
    Geometry(W, H);
    // The flag is put back to 0 for the later cases; otherwise they would pass because of the
    // transparency scan and not for their own reason.
    fTable.CoPutValue(63, c == 0 ? 1 : 0);
    std::vector<std::uint8_t> image;
    if (c == 2) {
      fTable.CoPutValue(73, 1);
      // The count still says one area while the array is null, so the count alone must not lead to
      // a read.
      fTable.CoPutPtr(74, 0);
      CExclusionAreas exclusion;
      exclusion.Init();
      image.assign(std::size_t(W) * H * 3, 1);
      exclusion.ApplyExclusionAreas(image.data(), H);
    } else {
      image = Paint(c == 1 ? std::vector<ExclusionArea>{} : margin, W, H, 1, 1, 1);
    }
    EXPECT_FALSE(Painted(image, W, 0, 5)) << c;
  }
}

// ---- The configuration -------------------------------------------------------

class ConfigTest : public FindingTest {
 protected:
  // The base SetUp resets the parameter store and so has to run first, or these values would be
  // lost. The pointers lead to members of the fixture and stay valid through the test.
  void SetUp() override {
    FindingTest::SetUp();
    fTable.CoPutPointer(68, fModel.c_str());
    fTable.CoPutPointer(69, fXpa.c_str());
    fTable.CoPutValue(66, 245);
  }
  cDataCollab fTable;
  std::string fModel = "Z907";
  std::string fXpa = "K4";
};

TEST_F(ConfigTest, RecordsApplyInsideTheirModelsSections) {
  // The expected slide and templ are parameters 41 and 42, which the two numbers of a >IB record
  // set; without one they are 250 and 80. fills counts the fill areas kept.
  struct Row {
    const char* name;
    std::string text;
    float gamma;  // 0: no gamma record
    std::int32_t slide, templ;
    std::size_t fills;
  };
  // Where two sections apply, single values are replaced but fill areas add up: gamma ends at 2.5,
  // and the >FXV and >FSL records give 2 fills. The overlong line has 8 + 250 = 258 characters,
  // and neither it nor the >G after it takes effect.
  const Row rows[] = {
      {"a section for these models", "VardeenConfig\n>M Z907 K4\n>G 1.5 2\n>IB 200 90\n", 1.5f, 200,
       90, 0},
      {"all records in another model's section: defaults",
       "VardeenConfig\n>M Z901 K4\n>G 1.5 2\n>IB 200 90\n>FXV 0.5 0.25 1 2 255\n", 0, 250, 80, 0},
      {"models compared case-sensitively", "VardeenConfig\n>M z907 K4\n>G 1.5 2\n", 0, 250, 80, 0},
      {"records before any section are skipped", "VardeenConfig\n>G 1.5 2\n>M Z907 K4\n", 0, 250,
       80, 0},
      {"two sections both apply, the second's gamma wins",
       "VardeenConfig\n>M Z907 K4\n>G 1.5 2\n>FXV 0 0 1 1 9\n>M Z901 K4\n>G 9 9\n>M Z907 K4\n"
       ">G 2.5 1\n>FSL 0 0 1 1\n",
       2.5f, 250, 80, 2},
      {"a line of 3 characters is a comment", "VardeenConfig\n>M Z907 K4\n>G1\n", 0, 250, 80, 0},
      {"a line of 3 characters before its carriage return is a comment",
       "VardeenConfig\r\n>M Z907 K4\r\n>G1\r\n", 0, 250, 80, 0},
      {"a section for other models closes this one",
       "VardeenConfig\n>M Z907 K4\n>M Z901 K4\n>G 1.5 2\n", 0, 250, 80, 0},
      {"a wrong first line", "VardeenKonfig\n>M Z907 K4\n>G 1.5 2\n", 0, 250, 80, 0},
      {"carriage returns before the line feeds", "VardeenConfig\r\n>M Z907 K4\r\n>G 1.5 2\r\n",
       1.5f, 250, 80, 0},
      {"a line over 254 characters ends the reading",
       "VardeenConfig\n>M Z907 K4\n>IB 1 2 " + std::string(250, 'x') + "\n>G 1.5 2\n", 0, 250, 80,
       0},
      {"a missing value leaves its field", "VardeenConfig\n>M Z907 K4\n>IB 7\n", 0, 7, 80, 0},
      {"an out-of-range integer is clamped",
       "VardeenConfig\n>M Z907 K4\n>IB 99999999999 -99999999999\n", 0, 2147483647, -2147483647 - 1,
       0},
      {"an unknown tag keeps the section", "VardeenConfig\n>M Z907 K4\n>TIQ 1 2\n>G 1.5 2\n", 1.5f,
       250, 80, 0},
  };
  for (const Row& row : rows) {
    // Each row has a new object, but parameters 41 and 42 outlive it in the store. The rows that
    // expect 250 and 80 after an earlier 200 and 90 thus also show that Update puts the defaults
    // back.
    CConfigFile config;
    fTable.CoPutPointer(77, row.text.c_str());
    config.Update();
    EXPECT_EQ(config.gamma().gammaValid, row.gamma != 0 ? 1 : 0) << row.name;
    if (row.gamma != 0) {
      EXPECT_FLOAT_EQ(config.gamma().gammaBoost, row.gamma) << row.name;
    }
    EXPECT_EQ(fTable.CoGetValue(41), row.slide) << row.name;
    EXPECT_EQ(fTable.CoGetValue(42), row.templ) << row.name;
    EXPECT_EQ(config.fillAreas().size(), row.fills) << row.name;
  }
}

TEST_F(ConfigTest, FillAreasTemplatesLidColourAndLidRecords) {
  const std::string text =
      "VardeenConfig\n>M Z907 K4\n>FXV 0.5 0.25 1 2 255\n>FML 1 2 3 4\n>FQV 1 1 1 1 300\n"
      ">LC 230\n>FSL 0 0 1 1\n>LR 1 P200 210 30\n>TIH 1 2 0.5 0.25 1 2\n>TIF 3 4 1 1 1 1 7\n"
      ">TIB 1 2 3 4\n>TIL 5 6\n>TLG 1 0.1 0.2 1.5 1.25 5 4\n>TLP 2 0.5 0.75\n>TLW 3 1 2 3 4\n"
      ">TLX 9 9\n";
  fTable.CoPutPointer(77, text.c_str());
  CConfigFile config;
  config.Update();
  const auto& fills = config.fillAreas();
  ASSERT_EQ(fills.size(), 4u);
  EXPECT_EQ(fills[0].media, 1);
  EXPECT_FLOAT_EQ(fills[0].left, 0.5f);
  EXPECT_FLOAT_EQ(fills[0].top, 0.25f);
  EXPECT_FLOAT_EQ(fills[0].width, 1.0f);
  EXPECT_FLOAT_EQ(fills[0].height, 2.0f);
  EXPECT_EQ(fills[0].fillLevel, 255);
  EXPECT_EQ(fills[1].media, 2);
  EXPECT_EQ(fills[1].fillLevel, 245);  // the lid level noted before reading
  EXPECT_EQ(fills[2].media, 0);
  // The level is kept in one byte: 300 becomes 44.
  EXPECT_EQ(fills[2].fillLevel, 300 & 0xFF);
  EXPECT_EQ(fills[3].fillLevel, 245);  // ">LC" came before, yet the noted level holds
  EXPECT_EQ(fTable.CoGetValue(66), 230);
  EXPECT_EQ(config.lid().lidMethod, 1);
  // The record's first number is the method; the letter before the next one is dropped and the
  // rest is kept as text.
  EXPECT_STREQ(config.lid().lidText, "200 210 30");
  ASSERT_EQ(config.templateIds().size(), 4u);
  EXPECT_EQ(config.templateIds()[0].kind, 'H');
  // A slot is read as an integer or a float depending on the record's kind: slot 1 is an integer
  // for H here and a float for L below.
  EXPECT_EQ(config.templateIds()[0].value[1].i, 2);
  EXPECT_FLOAT_EQ(config.templateIds()[0].value[5].f, 2.0f);
  EXPECT_EQ(config.templateIds()[1].value[6].i, 7);
  EXPECT_EQ(config.templateIds()[3].kind, 'L');
  EXPECT_FLOAT_EQ(config.templateIds()[3].value[1].f, 6.0f);
  // Slots for which the record gives no value are zero.
  EXPECT_EQ(config.templateIds()[3].value[2].i, 0);
  // Four >TL records give three layouts, since >TLX is not a known kind and is passed over.
  ASSERT_EQ(config.templateLayouts().size(), 3u);
  EXPECT_EQ(config.templateLayouts()[0].value[6].i, 4);
  EXPECT_FLOAT_EQ(config.templateLayouts()[1].value[2].f, 0.75f);
  EXPECT_EQ(config.templateLayouts()[2].kind, 'W');
  // Published.
  EXPECT_EQ(fTable.CoGetPointer<const orv::finding::LidRecord>(44), &config.lid());
  // The store holds addresses of the object's own members, not copies, so a CConfigFile must
  // outlive whoever reads these parameters.
  EXPECT_EQ(fTable.CoGetPointer<const std::vector<orv::finding::sFillAreaDescr>>(40), &fills);
  EXPECT_EQ(fTable.CoGetPointer<const orv::finding::GammaRecord>(39), &config.gamma());
  // The lid text ends before a line's carriage return.
  const std::string crlf = "VardeenConfig\r\n>M Z907 K4\r\n>LR 1 P200 210 30\r\n";
  fTable.CoPutPointer(77, crlf.c_str());
  CConfigFile again;
  again.Update();
  EXPECT_STREQ(again.lid().lidText, "200 210 30");
}

TEST_F(ConfigTest, TheBlockWinsOverTheFileAndTheFileServesWithoutOne) {
  // File and block differ in their numbers alone, so parameter 41 tells which of them was read.
  WriteSupportFile("orvLegacy.rcf", "VardeenConfig\n>M Z907 K4\n>IB 111 11\n");
  const std::string block = "VardeenConfig\n>M Z907 K4\n>IB 222 22\n";
  CConfigFile config;
  fTable.CoPutPointer(77, block.c_str());
  config.Update();
  EXPECT_EQ(fTable.CoGetValue(41), 222);
  fTable.CoPutPtr(77, 0);
  // The same object is updated again on purpose: nothing from the block may remain once it is
  // gone.
  config.Update();
  EXPECT_EQ(fTable.CoGetValue(41), 111);
  EXPECT_TRUE(config.configApplied());
  // No file, no block: the defaults.
  std::filesystem::remove(Folders::Get().Support() + "orvLegacy.rcf");
  config.Update();
  EXPECT_EQ(fTable.CoGetValue(41), 250);
  EXPECT_EQ(config.lid().lidMethod, 0);
  EXPECT_FALSE(config.configApplied());
}

TEST_F(ConfigTest, AModelWordLongerThanItsFieldOpensNoSection) {
  const std::string text = "VardeenConfig\n>M " + std::string(200, 'A') + " K4\n>G 1 1\n";
  // The store holds the very same 200 letters, so comparing the words would succeed. The section
  // stays closed because of the word's length.
  const std::string model(200, 'A');
  fTable.CoPutPointer(68, model.c_str());
  fTable.CoPutPointer(77, text.c_str());
  CConfigFile config;
  config.Update();
  EXPECT_EQ(config.gamma().gammaValid, 0);
}

}  // namespace
