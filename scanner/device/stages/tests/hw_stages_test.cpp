// The five hardware stages against a recording driver, over a board whose
// values a table participant serves: the geometry's selection and scaled
// resolution, the tone stage's offers and gamma tables in the scanner's
// formats, the matrix stage, the image-type mappings and proposals, and
// the sharpening offer.
#include <gtest/gtest.h>

#include "scanner/device/stages/KembraStages.h"
#include "scanner/device/stages/tests/RecordingKembra.h"
#include "scanner/pipeline/Geometry.h"
#include "tests/support/scan/TableParticipant.h"

#include <cstring>
#include <vector>

namespace {

using orv_stages_test::RecordingKembra;
using orv_test::TableParticipant;

// Members are built in this order, because the engine joins the map by its address. A test
// declares its stage after the Board, so the stage goes first at the end, while the map and driver
// it points to still exist.
struct Board {
  cCollabMap map;
  TableParticipant engine{&map};
  RecordingKembra driver;
};

// --- geometry ---

TEST(GeomStageTest, SelectionOffsetAndScaledResolution) {
  Board b;
  TrectBase selection;
  selection.top = 300, selection.left = 600, selection.bottom = 3300, selection.right = 2550;
  // The offset adds 10 to the left edge and 20 to the top. The selection's left 600 becomes
  // originX 610 and its top 300 becomes originY 320, while the extents stay at the selection's own
  // size.
  Tpoint offset(10, 20);
  b.engine.Set(kIMgeomRect, CollabAddress(&selection));
  b.engine.Set(kIMscanOffset, CollabAddress(&offset));
  b.engine.Set(kIMgeomResolution, 150);
  b.engine.Set(kIMgeomWidth, 975);
  b.engine.Set(kIMgeomHeight, 1500);
  b.engine.Set(kIMdemoireEnabled, 0x101);  // the low byte goes to the driver
  b.engine.Set(kIMscannerGeomScaled, 0);
  b.engine.Set(kIMccdConversionMode, 0);
  // The query hook fills in a field the selection does not supply. Finding it again in the
  // geometry sent shows that the stage writes the selection into the record the driver answered
  // with, without clearing that record.
  b.driver.fOnGeomQuery = [](_GEOM_CONTROL* g) { g->maxExtentX = 2550; };
  TgeomKembraHW stage(&b.map, &b.driver);
  // These are the record's starting values, read before getControl has taken anything from the
  // board.
  EXPECT_EQ(stage.fControl.extentX, 612);
  EXPECT_EQ(stage.fControl.width, 147);

  // One call to getControl queries the driver, takes the selection and sends the geometry once.
  // The tests also read the stage's public record directly, so the offer has to be that same
  // object and not a copy.
  ASSERT_EQ(stage.getControl(), &stage.fControl);
  ASSERT_EQ(b.driver.fGeomSent.size(), 1u);
  const _GEOM_CONTROL& sent = b.driver.fGeomSent[0];
  EXPECT_EQ(sent.originX, 610);
  EXPECT_EQ(sent.originY, 320);
  // Extents are right minus left, 2550 - 600 = 1950, and bottom minus top, 3300 - 300 = 3000, in
  // 1/300 inch. At 150 dpi that is 975 by 1500 pixels, which the board already holds as width and
  // height.
  EXPECT_EQ(sent.extentX, 1950);
  EXPECT_EQ(sent.extentY, 3000);
  EXPECT_EQ(sent.resX, 150);
  EXPECT_EQ(sent.resY, 150);
  EXPECT_EQ(sent.width, 975);
  EXPECT_EQ(sent.height, 1500);
  EXPECT_EQ(sent.maxExtentX, 2550);  // the driver's answer kept
  EXPECT_EQ(b.driver.fOversample, 1);

  // Scaled to the adaptive-lighting resolution: rounded half up.
  stage.fControl.extentX = 2550;
  // With scaling on, init works out the pixels from the extents: 2550 x 75 / 300 = 637.5, which
  // gives 638, and 3300 x 75 / 300 = 825. The old 975 by 1500 must not survive.
  stage.fControl.extentY = 3300;
  b.engine.Set(kIMretinexScaledGeometry, 1);
  b.engine.Set(kIMretinexResolution, 75);
  b.driver.fScaled = 1;
  b.driver.fFilter = kHighResFilterKind4;
  b.driver.fOnGeom = [](_GEOM_CONTROL* g) { g->resX = 74; };  // the driver rounds
  ASSERT_EQ(stage.init(), 0);
  // The driver double keeps the record as it arrived, before its hook runs. The copy therefore
  // says 75, while the stage's own record has taken over the driver's 74.
  const _GEOM_CONTROL& scaled = b.driver.fGeomSent.back();
  EXPECT_EQ(scaled.width, 638);
  EXPECT_EQ(scaled.height, 825);
  EXPECT_EQ(scaled.resX, 75);
  EXPECT_EQ(stage.fControl.resX, 74);
  EXPECT_EQ(stage.fOutputMap.fWidth, 638);
  EXPECT_EQ(stage.fOutputMap.fHeight, 825);
  // The output map follows what the driver settled on, so later stages see 74 across and the
  // untouched 75 down.
  EXPECT_EQ(stage.fOutputMap.fXResolution, 74);
  EXPECT_EQ(stage.fOutputMap.fYResolution, 75);
  EXPECT_EQ(stage.fOutputMap.fXScale, 100);
  // The four reserved slots hold the scanned rectangle as top, left, bottom and right, with the
  // scan offset included: 320, 610, 3620 and 3160.
  EXPECT_EQ(stage.fOutputMap.fReserved[0], 320);
  EXPECT_EQ(stage.fOutputMap.fReserved[1], 610);
  EXPECT_EQ(stage.fOutputMap.fReserved[2], 320 + 3300);
  EXPECT_EQ(stage.fOutputMap.fReserved[3], 610 + 2550);
  // Both values go to the board in init, after the driver has taken the geometry: the driver's
  // scaled flag as it is, and mode 2 for this filter kind.
  EXPECT_EQ(b.engine.Value(kIMscannerGeomScaled), 1);
  EXPECT_EQ(b.engine.Value(kIMccdConversionMode), 2);
}

TEST(GeomStageTest, DriverFailures) {
  Board b;
  TrectBase selection;
  selection.top = 0, selection.left = 30, selection.bottom = 600, selection.right = 330;
  b.engine.Set(kIMgeomRect, CollabAddress(&selection));
  b.engine.Set(kIMgeomResolution, 300);
  // The 9 is a marker that no path writes, so a stray update of the flag would show at the end of
  // the test.
  b.engine.Set(kIMscannerGeomScaled, 9);
  // The geometry query fails: nothing offered, the selection still taken.
  b.driver.fGeomQueryResult = -1;
  TgeomKembraHW stage(&b.map, &b.driver);
  EXPECT_EQ(stage.getControl(), nullptr);
  // The geometry goes to the driver even though the query failed. No scan offset is set here, so
  // the origin is the selection's own left edge, 30.
  ASSERT_EQ(b.driver.fGeomSent.size(), 1u);
  EXPECT_EQ(stage.fControl.originX, 30);
  EXPECT_EQ(stage.fControl.extentY, 600);
  // The driver refuses the geometry: init succeeds, nothing else changes.
  b.driver.fGeomResult = -1;
  // A scaled answer is set up as well, so that a stage overlooking the refusal would change the
  // map and write 1 over the 9.
  b.driver.fScaled = 1;
  const std::int32_t width = stage.fOutputMap.fWidth;
  EXPECT_EQ(stage.init(), 0);
  EXPECT_EQ(stage.fOutputMap.fWidth, width);
  EXPECT_EQ(b.engine.Value(kIMscannerGeomScaled), 9);
  // Values placed with Set are not counted as puts, so an empty list means the stage itself wrote
  // nothing to the board.
  EXPECT_TRUE(b.engine.fPuts.empty());
}

// --- tone ---

struct Format {
  // The number of entries in one channel's table, the largest value an entry may hold, and the
  // bytes each entry takes.
  std::int32_t entries, maxValue, bytes;
};

void SetFormat(TableParticipant& engine, const Format& f) {
  engine.Set(kIMscannerGammaEntries, f.entries);
  engine.Set(kIMscannerGammaMaxValue, f.maxValue);
  engine.Set(kIMscannerGammaBytes, f.bytes);
}

// Reads entry k of a gamma table in the machine's byte order. A width other than 1 is read as two
// bytes, and memcpy avoids assuming that the table is aligned for 16-bit access.
std::uint32_t Entry(const void* table, std::int32_t bytes, std::int32_t k) {
  const auto* p = static_cast<const std::uint8_t*>(table);
  if (bytes == 1) return p[k];
  std::uint16_t v;
  std::memcpy(&v, p + 2 * k, 2);
  return v;
}

TEST(ToneStageTest, CurvesSampledInTheScannersFormats) {
  struct Row {
    Format format;
    int step, shift;  // table[k] = curve[step k] >> shift
  };
  // The curves have 65536 entries of 16 bits. For 1024 entries the step is 65536 / 1024 = 64, and
  // the shift of 6 brings 65535 down to 1023; entry 100 is then curve[6400] >> 6.
  const Row rows[] = {
      {{256, 255, 1}, 256, 8},
      {{1024, 1023, 2}, 64, 6},
      {{4096, 65535, 2}, 16, 0},
  };
  // One stage through scans in each format: the tables follow the format.
  Board b;
  TlutKembraHW stage(&b.map, &b.driver);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format.entries);
    SetFormat(b.engine, row.format);
    ASSERT_EQ(stage.getControl(), &stage.fTone);  // a colour final: gamma 2.2 curves
    EXPECT_EQ(stage.fTone.mode, 3);
    // A software stage composes its curve (here: darker blue).
    *stage.fTone.blue *= 0.5;
    // The tables are built in init, from the curves as they stand then. Changes made by software
    // stages between getControl and init are therefore included, and later ones would not be.
    ASSERT_EQ(stage.init(), 0);
    const auto* tables =
        CollabRecord<KembraGammaTables>(b.engine.CoGetValue(kIMscannerGammaTables));
    // The board hands out the address of the stage's own record, so a reader sees the tables of
    // the latest init and must not outlive the stage.
    ASSERT_EQ(tables, &stage.fTables);
    // The size is the byte length of one channel's table, not its entry count: 256, 2048 and 8192
    // for the three rows.
    ASSERT_EQ(tables->size, row.format.entries * row.format.bytes);
    const void* t[3] = {tables->red, tables->green, tables->blue};
    const Ttonemap* c[3] = {stage.fTone.red, stage.fTone.green, stage.fTone.blue};
    for (int ch = 0; ch < 3; ++ch) {
      for (int k = 0; k < row.format.entries; ++k) {
        ASSERT_EQ(Entry(t[ch], row.format.bytes, k),
                  static_cast<std::uint32_t>((*c[ch])[row.step * k] >> row.shift))
            << "channel " << ch << " entry " << k;
      }
    }
    // Red was left alone and blue halved, so equal entries would mean that one curve had been used
    // for both channels.
    EXPECT_NE(Entry(t[0], row.format.bytes, 100), Entry(t[2], row.format.bytes, 100));
    // Between scans the curves are the identity again.
    stage.preTerm();
    EXPECT_TRUE(stage.fTone.red->isIdentity());
  }
}

TEST(ToneStageTest, UnusableFormatsBuildNoTables) {
  // Each row breaks one condition: entries of 3 or 0 bytes, 300 entries, which do not divide 65536
  // evenly, a top value of 254, which no whole shift of 65535 gives, no entries, and more entries
  // than the curve has.
  const Format rows[] = {
      {256, 255, 3}, {256, 255, 0}, {300, 255, 1}, {256, 254, 1}, {0, 255, 1}, {131072, 255, 1},
  };
  for (const Format& f : rows) {
    SCOPED_TRACE(::testing::Message() << f.entries << "/" << f.maxValue << "/" << f.bytes);
    Board b;
    TlutKembraHW stage(&b.map, &b.driver);
    // A usable format comes first so that there are real tables to drop. Starting with the bad
    // format could not tell cleared tables from ones never built.
    SetFormat(b.engine, {256, 255, 1});
    stage.getControl();
    ASSERT_EQ(stage.init(), 0);
    EXPECT_EQ(stage.fTables.size, 256);
    // A later scan in an unusable format leaves nothing to send.
    SetFormat(b.engine, f);
    stage.getControl();
    // An unusable format does not fail the pass: init still returns 0, and the empty record is the
    // only sign.
    EXPECT_EQ(stage.init(), 0);
    EXPECT_EQ(stage.fTables.size, 0);
    EXPECT_EQ(stage.fTables.red, nullptr);
  }
}

TEST(ToneStageTest, OffersByPassKind) {
  struct Row {
    const char* what;
    IMAGE_TYPE type;
    int preview, deepPixel, xpa, threshold, grey;
    int refusal;                            // 1: the driver turns to 8 bits, 2: to another channel
    const char* offer;                      // "half", "tone", "none"
    std::int32_t channel, ditherThreshold;  // of the one-bit request (-1: none made)
  };
  // The board's threshold is on a 16-bit scale and the driver's is that over 256: 51200 gives 200.
  // A final of type 26 with 200 would give 0, which means plain line art, so the stage asks for 1
  // instead. Grey channel 1, and values outside 1 to 4, become driver channel 5.
  const Row rows[] = {
      {"line art final", 24, 0, 0, 0, 0, 1, 0, "half", 5, 0},
      {"threshold final", 26, 0, 0, 0, 51200, 3, 0, "half", 3, 200},
      {"threshold below 256 asks 1", 26, 0, 0, 0, 200, 2, 0, "half", 2, 1},
      {"grey channel outside 1 to 4", 24, 0, 0, 0, 0, 7, 0, "half", 5, 0},
      {"one bit refused", 24, 0, 0, 0, 0, 4, 1, "tone", 4, 0},
      {"channel changed", 24, 0, 0, 0, 0, 3, 2, "tone", 3, 0},
      {"line art preview", 24, 1, 0, 0, 0, 1, 0, "tone", -1, 0},
      {"colour final", 6, 0, 0, 0, 0, 0, 0, "tone", -1, 0},
      {"deep pixel", 9, 0, 1, 0, 0, 0, 0, "none", -1, 0},
      {"adapter scan", 6, 0, 0, 1, 0, 0, 0, "none", -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Board b;
    b.engine.Set(kIMisPreview, row.preview);
    b.engine.Set(kIMxpaScanEnabled, row.xpa);
    b.engine.Set(kIMblackWhiteThreshold, row.threshold);
    b.engine.Set(kIMgrayChannel, row.grey);
    // The driver refuses by altering the record it is given. The stage must compare the answer
    // with its request, for depth and for channel, before it relies on one-bit data.
    if (row.refusal == 1) b.driver.fOnImtyp = [](_IMAGE_TYPE* t) { t->bitsPerChannel = 8; };
    if (row.refusal == 2) b.driver.fOnImtyp = [](_IMAGE_TYPE* t) { t->colorChannel = 5; };
    TlutKembraHW stage(&b.map, &b.driver);
    // Type and deep-pixel flag have to be in place before getControl, which picks the offer from
    // them and from the board.
    stage.putType(row.type);
    stage.putDeepPixel(static_cast<std::uint8_t>(row.deepPixel));
    stage.fHalf.matrix[5] = 9;  // cleared by every offer
    TscanControl* offer = stage.getControl();
    const char* got = offer == &stage.fHalf   ? "half"
                      : offer == &stage.fTone ? "tone"
                      : offer == nullptr      ? "none"
                                              : "?";
    EXPECT_STREQ(got, row.offer);
    EXPECT_EQ(stage.fHalf.matrix[5], 0);
    EXPECT_EQ(stage.fOneBitAccepted, std::string(row.offer) == "half");
    // A request is expected just for the one-bit types in a final. Previews, colour, deep-pixel
    // and adapter scans must leave the driver's image type alone.
    if (row.channel < 0) {
      EXPECT_TRUE(b.driver.fImtypSent.empty());
    } else {
      ASSERT_EQ(b.driver.fImtypSent.size(), 1u);
      EXPECT_EQ(b.driver.fImtypSent[0].colorChannel, row.channel);
      // The double records the request before the refusal hook changes it, so this holds in the
      // refused rows too.
      EXPECT_EQ(b.driver.fImtypSent[0].bitsPerChannel, 1u);
      EXPECT_EQ(b.driver.fImtypSent[0].ditherThreshold, row.ditherThreshold);
    }
    // The gamma 2.2 curves come with the tone offer alone. After a one-bit offer, or none, the
    // curves must be the identity, or the tone would be altered where no stage expects it.
    const bool identity = stage.fTone.red->isIdentity();
    EXPECT_EQ(identity, std::string(row.offer) != "tone");
  }
}

TEST(ToneStageTest, OneBitTables) {
  struct Row {
    const char* what;
    IMAGE_TYPE type;
    std::uint8_t threshold;        // the threshold stage's first byte (0: none took the control)
    IMAGE_TYPE mapType;            // -1: not set
    int zeroUpTo;                  // entries 0 ... zeroUpTo are 0, the rest 255; -1: identity ramp
    std::int32_t driverThreshold;  // of the second request; -1: none made
  };
  // For type 24 the cut is made in the tables: with threshold 128, entries 0 to 128 give 0 and 129
  // to 255 give 255, and the driver is told 0. For type 26 the tables stay a ramp and the driver
  // gets the 128. With a zero matrix neither happens.
  const Row rows[] = {
      {"line art", 24, 128, 24, 128, 0},
      {"thresholded", 26, 128, 26, -1, 128},
      {"no threshold stage", 24, 0, -1, -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Board b;
    SetFormat(b.engine, {256, 255, 1});
    b.engine.Set(kIMgrayChannel, 1);
    TlutKembraHW stage(&b.map, &b.driver);
    stage.putType(row.type);
    ASSERT_EQ(stage.getControl(), &stage.fHalf);
    // getControl clears the matrix, so the threshold has to be written after it, as a negotiating
    // stage would do.
    std::memset(stage.fHalf.matrix, row.threshold, sizeof stage.fHalf.matrix);
    // 12 is a type that no row's offer produces, so it shows whether init set the map's type.
    stage.fOutputMap.type(12);
    ASSERT_EQ(stage.init(), 0);
    const auto* red = static_cast<const std::uint8_t*>(stage.fTables.red);
    const auto* blue = static_cast<const std::uint8_t*>(stage.fTables.blue);
    for (int k = 0; k < 256; ++k) {
      const int want = row.zeroUpTo < 0 ? k : (k <= row.zeroUpTo ? 0 : 255);
      ASSERT_EQ(red[k], want) << k;
      ASSERT_EQ(blue[k], want) << k;
    }
    EXPECT_EQ(stage.fOutputMap.fType, row.mapType < 0 ? 12 : row.mapType);
    // The first request is the one getControl made to ask for one bit; the second comes from init,
    // once the threshold is known.
    if (row.driverThreshold < 0) {
      EXPECT_EQ(b.driver.fImtypSent.size(), 1u);
    } else {
      ASSERT_EQ(b.driver.fImtypSent.size(), 2u);
      EXPECT_EQ(b.driver.fImtypSent[1].ditherThreshold, row.driverThreshold);
      EXPECT_EQ(b.driver.fImtypSent[1].colorChannel, 5);
    }
  }
}

TEST(ToneStageTest, PublishesItsCurvesAndTables) {
  Board b;
  // Held by pointer so that the stage can be destroyed while the board is still there to be asked.
  auto stage = std::make_unique<TlutKembraHW>(&b.map, &b.driver);
  EXPECT_EQ(b.engine.CoGetValue(kIMscannerToneRed), CollabAddress(stage->fTone.red));
  EXPECT_EQ(b.engine.CoGetValue(kIMscannerToneGreen), CollabAddress(stage->fTone.green));
  EXPECT_EQ(b.engine.CoGetValue(kIMscannerToneBlue), CollabAddress(stage->fTone.blue));
  EXPECT_EQ(b.engine.CoGetValue(kIMscannerGammaTables), CollabAddress(&stage->fTables));
  EXPECT_EQ(stage->CoPublisherGetValue(kIMisPreview), 0);
  // The published values are addresses inside the stage. Its destructor must withdraw them, or the
  // board would hand out pointers to freed memory.
  stage.reset();
  EXPECT_FALSE(b.engine.IsPublished(kIMscannerToneRed));
  EXPECT_FALSE(b.engine.IsPublished(kIMscannerGammaTables));
}

// --- colour matrix ---

TEST(MatrixStageTest, PrintMatrixOfferedAndSent) {
  // Nine coefficients, row by row; element (r, c) of the matrix is entry 3r + c here and in what
  // the driver receives.
  const double print[9] = {1.1, -0.05, -0.05, -0.1, 1.2, -0.1, 0.0, -0.2, 1.2};
  struct Row {
    const char* what;
    int hasMatrix, xpa;
    const double* pointer;
    bool offered;
    const double* sent;  // null: nothing sent
  };
  const Row rows[] = {
      {"print matrix", 1, 0, print, true, print},
      {"adapter scan: the identity", 1, 1, print, true, PassThruMatrix},
      {"no print matrix published", 1, 0, nullptr, true, PassThruMatrix},
      {"no hardware matrix", 0, 0, print, false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Board b;
    b.engine.Set(kIMscannerHasRGBMatrix, row.hasMatrix);
    b.engine.Set(kIMxpaScanEnabled, row.xpa);
    b.engine.Set(kIMprintMatrix, CollabAddress(row.pointer));
    TmatrKembraHW stage(&b.map, &b.driver);
    TscanControl* offer = stage.getControl();
    EXPECT_EQ(offer != nullptr, row.offered);
    // init succeeds without a hardware matrix too, and then sends nothing; a missing matrix is no
    // error.
    ASSERT_EQ(stage.init(), 0);
    if (row.sent == nullptr) {
      EXPECT_TRUE(b.driver.fMatrixSent.empty());
      continue;
    }
    ASSERT_EQ(b.driver.fMatrixSent.size(), 1u);
    EXPECT_EQ(b.driver.fMatrixSent[0], std::vector<double>(row.sent, row.sent + 9));
  }
  // A product written during the negotiation is what goes; preTerm restores.
  Board b;
  b.engine.Set(kIMscannerHasRGBMatrix, 1);
  b.engine.Set(kIMprintMatrix, CollabAddress(print));
  TmatrKembraHW stage(&b.map, &b.driver);
  auto* control = dynamic_cast<TmatrixControl*>(stage.getControl());
  ASSERT_NE(control, nullptr);
  // The offered control is the stage's live matrix, so a software stage's edits reach the driver
  // without being handed back. Elements (0, 1) and (2, 0) are entries 1 and 6 of the nine sent,
  // which also tells rows from columns.
  control->matrix.mat(0, 1, 0.25);
  control->matrix.mat(2, 0, 0.5);
  stage.init();
  EXPECT_EQ(b.driver.fMatrixSent.back()[1], 0.25);
  EXPECT_EQ(b.driver.fMatrixSent.back()[6], 0.5);
  stage.preTerm();
  EXPECT_EQ(stage.fControl.matrix.mat(0, 1), print[1]);
}

// --- image type ---

TEST(ImtypStageTest, EngineTypesToDriverRecords) {
  struct Row {
    IMAGE_TYPE type;
    std::uint32_t bits;
    bool grey;  // the channel from the grey channel, else 0
  };
  const Row rows[] = {
      {0, 8, false},
      {3, 8, false},
      {6, 8, false},
      {5, 10, false},
      {8, 12, false},
      {9, 16, false},
      {11, 16, false},
      {12, 8, true},
      {14, 8, true},
      {21, 8, true},
      {15, 4, true},
      {17, 10, true},
      {18, 12, true},
      {19, 16, true},
      {20, 16, true},
      {24, 1, true},
      {26, 1, true},
      // Types laid out like a table type.
      {1, 8, false},
      {2, 8, false},
      {7, 8, false},
      {4, 8, false},
      {13, 8, true},
      {22, 8, true},
      {23, 8, true},
      {16, 4, true},
      {25, 1, true},
      {27, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    _IMAGE_TYPE r{};
    // 51300 over 256 is 200.39, and the fraction is dropped, so the types that carry a threshold
    // get 200. Grey channel 3 passes through unchanged.
    ASSERT_TRUE(TimtypKembraHW::KembraImageTypeFor(row.type, 3, 51300, &r));
    EXPECT_EQ(r.bitsPerChannel, row.bits);
    EXPECT_EQ(r.colorChannel, row.grey ? 3 : 0);
    EXPECT_EQ(r.ditherThreshold, row.type == 26 || row.type == 27 ? 200 : 0);
  }
  // 10 is a gap inside the range, 28 is the first value past it, and the others lie well outside.
  // These are refused by the return value, which callers must check.
  for (IMAGE_TYPE type : {10, 28, -1, 100}) {
    _IMAGE_TYPE r{};
    EXPECT_FALSE(TimtypKembraHW::KembraImageTypeFor(type, 1, 0, &r)) << type;
  }
  // Grey channels 1 to 4 and beyond.
  const std::int32_t channels[][2] = {{1, 5}, {2, 2}, {3, 3}, {4, 4}, {0, 5}, {5, 5}, {-2, 5}};
  for (const auto& c : channels) {
    _IMAGE_TYPE r{};
    TimtypKembraHW::KembraImageTypeFor(12, c[0], 0, &r);
    EXPECT_EQ(r.colorChannel, c[1]) << c[0];
  }
  // Threshold 200 rounds to 0 and maps back as plain line art.
  _IMAGE_TYPE r{};
  // Unlike the tone stage, which raises this same threshold to 1, the plain mapping lets it become
  // 0.
  TimtypKembraHW::KembraImageTypeFor(26, 1, 200, &r);
  EXPECT_EQ(r.ditherThreshold, 0);
  IMAGE_TYPE back = -1;
  ASSERT_TRUE(TimtypKembraHW::EngineImageTypeFor(r, &back));
  EXPECT_EQ(back, 24);
}

TEST(ImtypStageTest, DriverRecordsToEngineTypes) {
  // Rows: bits; columns: colour channel 0, 6, 7, and 2, 3, 4, 5 alike.
  struct Row {
    std::uint32_t bits;
    IMAGE_TYPE c0, c6, c7, other;
  };
  const Row rows[] = {
      {8, 0, 3, 14, 12},
      {10, 5, 17, 17, 17},
      {12, 8, 18, 18, 18},
      {16, 9, 11, 20, 19},
  };
  for (const Row& row : rows) {
    const std::pair<std::int32_t, IMAGE_TYPE> cells[] = {
        {0, row.c0},    {6, row.c6},    {7, row.c7},   {2, row.other},
        {3, row.other}, {4, row.other}, {5, row.other}};
    for (const auto& [channel, want] : cells) {
      IMAGE_TYPE got = -1;
      // The record's fields are channel, depth and threshold, in that order. With more than one
      // bit the type depends on channel and depth.
      ASSERT_TRUE(TimtypKembraHW::EngineImageTypeFor({channel, row.bits, 0}, &got));
      EXPECT_EQ(got, want) << row.bits << " bits, channel " << channel;
    }
  }
  // At one bit the channel no longer matters: a zero threshold gives 24 and any other gives 26.
  for (std::int32_t channel : {0, 6, 7, 5}) {
    IMAGE_TYPE got = -1;
    TimtypKembraHW::EngineImageTypeFor({channel, 1, 0}, &got);
    EXPECT_EQ(got, 24);
    TimtypKembraHW::EngineImageTypeFor({channel, 1, 3}, &got);
    EXPECT_EQ(got, 26);
  }
  // Four bits is refused here although types 15 and 16 map to it in the other direction, so the
  // two mappings are not full inverses.
  for (std::uint32_t bits : {0u, 2u, 4u, 9u, 14u, 32u}) {
    IMAGE_TYPE got = -1;
    EXPECT_FALSE(TimtypKembraHW::EngineImageTypeFor({0, bits, 0}, &got)) << bits;
  }
}

TEST(ImtypStageTest, Proposals) {
  struct Row {
    const char* what;
    int deep, depth, grey, preview, analysisOff, previewMode;
    IMAGE_TYPE want;
  };
  // At 8 bits, grey needs a chosen channel and either analysis switched off or a preview in mode
  // 20184; otherwise the proposal is colour, 6. In deep passes a final with a channel is proposed
  // grey, while the preview pass without analysis switched off stays colour. Depths 8 and 14 leave
  // the type as it was.
  const Row rows[] = {
      {"colour", 0, 8, 0, 0, 0, 0, 6},
      {"grey final: analysis off", 0, 8, 1, 0, 1, 0, 21},
      {"grey preview at output", 0, 8, 2, 1, 0, 20184, 21},
      {"grey fitted preview", 0, 8, 2, 1, 0, 20183, 6},
      {"grey final with analysis", 0, 8, 3, 0, 0, 0, 6},
      {"deep 8 keeps", 1, 8, 0, 0, 0, 0, 99},
      {"deep 10", 1, 10, 0, 0, 0, 0, 5},
      {"deep 10 grey", 1, 10, 1, 0, 0, 0, 17},
      {"deep 12", 1, 12, 0, 1, 0, 0, 8},
      {"deep 12 grey final", 1, 12, 1, 1, 1, 0, 18},
      {"deep 12 grey preview pass", 1, 12, 1, 1, 0, 0, 8},
      {"deep 14 keeps", 1, 14, 1, 0, 0, 0, 99},
      {"deep 16", 1, 16, 0, 0, 0, 0, 9},
      {"deep 16 grey", 1, 16, 4, 0, 0, 0, 19},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Board b;
    b.engine.Set(kIMscannerBitDepth, row.depth);
    b.engine.Set(kIMgrayChannel, row.grey);
    b.engine.Set(kIMisPreview, row.preview);
    b.engine.Set(kIManalysisDisabled, row.analysisOff);
    b.engine.Set(kIMpreviewMode, row.previewMode);
    TimtypKembraHW stage(&b.map, &b.driver);
    stage.putDeepPixel(static_cast<std::uint8_t>(row.deep));
    // 99 stands for whatever type was there before, and remains where the stage has nothing to
    // propose.
    stage.fControl.type = 99;
    ASSERT_EQ(stage.getControl(), &stage.fControl);
    EXPECT_EQ(stage.fControl.type, row.want);
  }
}

TEST(ImtypStageTest, GrantedTypes) {
  struct Row {
    const char* what;
    IMAGE_TYPE proposed;
    std::int32_t grey;
    _IMAGE_TYPE answer;  // bits 0: the driver keeps the request
    std::int16_t result;
    IMAGE_TYPE mapType;
  };
  // The grant is mapped back with the proposal in mind. An 8-bit colour record alone maps to 0,
  // yet proposals 6 and 21 end as 6, and proposal 0 stays 0. Likewise 21 is kept where the record
  // alone would give 12. A result of 22 means that no engine type fits, and the map is left
  // untouched.
  const Row rows[] = {
      {"colour kept as proposed", 6, 0, {0, 0, 0}, 0, 6},
      {"grey kept as proposed", 21, 1, {0, 0, 0}, 0, 21},
      {"plain colour granted plain", 0, 0, {0, 0, 0}, 0, 0},
      {"grey 12 on green", 12, 3, {0, 0, 0}, 0, 12},
      {"colour into channel 6", 6, 0, {6, 8, 0}, 0, 3},
      {"colour into channel 7", 6, 0, {7, 8, 0}, 0, 14},
      {"grey proposal granted colour", 21, 1, {0, 8, 0}, 0, 6},
      {"deep grey granted 16", 18, 1, {5, 16, 0}, 0, 19},
      {"a depth the pipe has no type for", 6, 0, {0, 14, 0}, 22, 12},
      {"a 4-bit grant", 15, 1, {0, 0, 0}, 22, 12},
      {"a type without a record", 10, 0, {0, 0, 0}, 22, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Board b;
    b.engine.Set(kIMgrayChannel, row.grey);
    const _IMAGE_TYPE answer = row.answer;
    if (answer.bitsPerChannel != 0) b.driver.fOnImtyp = [answer](_IMAGE_TYPE* t) { *t = answer; };
    TimtypKembraHW stage(&b.map, &b.driver);
    stage.fControl.type = row.proposed;
    // Preset so that the failing rows can show that init did not write the map.
    stage.fOutputMap.type(12);
    EXPECT_EQ(stage.init(), row.result);
    EXPECT_EQ(stage.fOutputMap.fType, row.mapType);
    // This row's type equals the preset, so the request itself is checked as well: grey channel 3
    // at 8 bits.
    if (row.proposed == 12) {
      ASSERT_EQ(b.driver.fImtypSent.size(), 1u);
      EXPECT_EQ(b.driver.fImtypSent[0].colorChannel, 3);
      EXPECT_EQ(b.driver.fImtypSent[0].bitsPerChannel, 8u);
    }
  }
}

// --- sharpening ---

TEST(SharpStageTest, LineArtOnly) {
  struct Row {
    IMAGE_TYPE type;
    std::int32_t written;  // by a software stage (-1: none offered)
    std::int32_t sent;
  };
  // Only type 24 is offered sharpening, and its level is what a software stage wrote, or 0. The
  // other types still send 0, so init tells the driver a level in each case.
  const Row rows[] = {{24, 0, 0}, {24, 7, 7}, {26, -1, 0}, {12, -1, 0}, {6, -1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    Board b;
    TsharpKembraHW stage(&b.map, &b.driver);
    stage.putType(row.type);
    // A level left from an earlier scan. getControl must reset it even when it offers nothing, or
    // the 5 would be sent.
    stage.fControl.level = 5;
    TscanControl* offer = stage.getControl();
    EXPECT_EQ(stage.fControl.level, 0);
    ASSERT_EQ(offer != nullptr, row.written >= 0);
    // Rows without an offer have -1 here, so the null pointer is never followed.
    if (row.written > 0) dynamic_cast<TsharpControl*>(offer)->level = row.written;
    ASSERT_EQ(stage.init(), 0);
    EXPECT_EQ(b.driver.fSharpSent, std::vector<std::int32_t>{row.sent});
  }
}

}  // namespace
