// The transfer stages: the decompression stage's negotiation (curves,
// types, a later threshold stage, the later curves it folds), its round trip through the inverse
// curve, the top code's white, the curve straightening; the CCD-row filters and their bypass.
#include <gtest/gtest.h>

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tlut.h"
#include "scanner/pipeline/stages/TconvFor2400.h"
#include "scanner/pipeline/stages/Timtyp.h"
#include "scanner/pipeline/stages/TselGray.h"
#include "scanner/pipeline/stages/TunCompress.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using orv_test::MakeMap;

// A later black-and-white threshold stage.
class Threshold final : public TransformSW {
 public:
  using TransformSW::TransformSW;
  std::int16_t compressionSpecs(TcompressionControl* control) override {
    control->thresholdFollows = true;
    return 2;
  }
};

TEST(TunCompressTest, TheNegotiationChoosesTypeAndCurves) {
  struct Row {
    const char* name;
    IMAGE_TYPE offered;
    COLLAB_VALUE uiType;
    bool threshold;
    IMAGE_TYPE type;
    std::int16_t imtypAnswer, lutAnswer;
    bool identityCurves;
  };
  const Row rows[] = {
      {"colour: compressed, the curve to the hardware", 6, 3, false, 6, 1, 3, false},
      {"gray: the image-type stage turns 6 into 21", 6, 2, false, 21, 1, 3, false},
      {"a threshold follows: 7 becomes 2, identity curves", 7, 3, true, 2, 2, 2, true},
      {"an uncompressed type", 0, 3, false, 0, 2, 2, true},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMscannerHasColor, 1}});
    TunCompress decompress(&board);
    TconvFor2400 transfer(&board);
    Timtyp imtyp(&board);
    Threshold threshold(&board);
    engine.CoPutValue(kIMimageType, row.uiType);
    imtyp.preInit();
    if (row.threshold) {
      orv_test::Chain chain{&decompress, &transfer, &imtyp, &threshold};
    } else {
      orv_test::Chain chain{&decompress, &transfer, &imtyp};
    }
    ASSERT_EQ(decompress.preInit(), 0);
    TimtypControl imtypControl;
    imtypControl.type = row.offered;
    EXPECT_EQ(decompress.delegateToHW(&imtypControl), row.imtypAnswer) << row.name;
    EXPECT_EQ(imtypControl.type, row.type) << row.name;
    Ttonemap red(65536, kGammaFormulaPlain), green(65536, kGammaFormulaPlain),
        blue(65536, kGammaFormulaPlain);
    red.zero();
    TlutControl lut;
    lut.red = &red;
    lut.green = &green;
    lut.blue = &blue;
    EXPECT_EQ(decompress.delegateToHW(&lut), row.lutAnswer) << row.name;
    EXPECT_EQ(red.isIdentity(), row.identityCurves) << row.name;
    if (!row.identityCurves) {
      EXPECT_FALSE(red != *decompress.compression()->curve) << "the hardware gets the curve";
      EXPECT_LE(red[1], 4) << "its steep start straightened";
    }
    EXPECT_EQ(decompress.delegateToHW(nullptr), 2);
  }
}

// A curve stage of the whole transfer, its master curve given.
class MasterCurve final : public Tlut {
 public:
  MasterCurve(cCollabMap* board, const std::function<void(Ttonemap&)>& make) : Tlut(board) {
    fMaster = new Ttonemap(65536, kGammaFormulaPlain);
    make(*fMaster);
  }
};

// The curve the compressed transfer carries folds the master curves of
// the later stages that map every sample and that the decompression stage
// can undo: a rising or a falling curve goes in; a clip mark's curve (the
// top run to 0, or the bottom run to the top) has no inverse and stays
// out, and so does the selection shading's, which touches only what lies
// outside the selection.
TEST(TunCompressTest, TheCompressionCurveFoldsOnlyCurvesItCanUndo) {
  Ttonemap gamma(65536, kGammaFormulaPlain);
  gamma.gamma(2.2);
  Ttonemap falling(65536, kGammaFormulaPlain);
  falling.interpolate(0, 65535, 65535, 0, 0);
  struct Row {
    const char* name;
    std::function<std::unique_ptr<Transform>(cCollabMap*)> stage;
    const Ttonemap* folded;  // null: the identity stays
  };
  auto master = [](std::function<void(Ttonemap&)> make) {
    return [make](cCollabMap* board) -> std::unique_ptr<Transform> {
      return std::make_unique<MasterCurve>(board, make);
    };
  };
  const Row rows[] = {
      {"a gamma curve", master([&](Ttonemap& c) { c = gamma; }), &gamma},
      {"an inverting curve", master([&](Ttonemap& c) { c = falling; }), &falling},
      {"the highlight mark: the top run to 0",
       master([](Ttonemap& c) { c.interpolate(65280, 0, 65535, 0, 0); }), nullptr},
      {"the shadow mark: the bottom run to the top",
       master([](Ttonemap& c) { c.interpolate(0, 65535, 255, 65535, 0); }), nullptr},
      {"the selection shading",
       [](cCollabMap* board) -> std::unique_ptr<Transform> {
         return std::make_unique<TselGray>(board);
       },
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMscannerHasColor, 1}});
    TunCompress decompress(&board);
    TconvFor2400 transfer(&board);
    Timtyp imtyp(&board);
    const std::unique_ptr<Transform> curve = row.stage(&board);
    engine.CoPutValue(kIMimageType, 3);
    imtyp.preInit();
    orv_test::Chain chain{&decompress, &transfer, &imtyp, curve.get()};
    ASSERT_EQ(decompress.preInit(), 0);
    TimtypControl offer;
    offer.type = kTypeRGB8Compressed;
    EXPECT_EQ(decompress.delegateToHW(&offer), 1);
    const Ttonemap& carried = *decompress.compression()->curve;
    if (row.folded == nullptr) {
      EXPECT_TRUE(carried.isIdentity());
    } else {
      EXPECT_FALSE(carried != *row.folded);
    }
  }
}

TEST(TunCompressTest, CompressedSamplesComeBackThroughTheInverseCurve) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  // Linear values 0 ... 65535 as the hardware sends them: the curve's
  // output, 8 bits.
  Ttonemap curve(65536, kGammaFormulaPlain);
  curve.gamma(2.2, 4.0);
  const int kWidth = 64;
  std::vector<std::uint8_t> row(3 * kWidth);
  std::vector<int> linear(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    linear[x] = x * 1040;
    for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(curve[linear[x]] >> 8);
  }
  const TransformMap map = MakeMap(kTypeRGB8Compressed, kFormatAny, kWidth, 1);
  orv_test::ImageSource source(&board, map, row);
  TunCompress decompress(&board);
  orv_test::Chain chain{&source, &decompress};
  const orv_test::Pulled out = orv_test::PullAll(&decompress, 1);
  ASSERT_EQ(out.result, 0);
  EXPECT_EQ(out.map.fType, kTypeRGB16);
  for (int x = 0; x < kWidth; ++x) {
    const int back = out.Row16(0)[3 * x];
    // One 8-bit step of the curve at x, in linear terms.
    EXPECT_NEAR(back, linear[x], 1600 + linear[x] / 20) << x;
  }
}

// A scanner source that negotiates with the stage after it, as the
// scanner model does between the stages' preInit and postInit.
class NegotiatingSource final : public orv_test::ImageSource {
 public:
  using ImageSource::ImageSource;
  TscanControl* fOffer = nullptr;
  std::int16_t init() override {
    const std::int16_t result = ImageSource::init();
    if (fOffer != nullptr && fDownstream != nullptr) fDownstream->delegateToHW(fOffer);
    return result;
  }
};

// One grey line of the 256 8-bit codes, 0 to 255.
std::vector<std::uint8_t> EveryCode() {
  std::vector<std::uint8_t> row(256);
  for (int x = 0; x < 256; ++x) row[x] = static_cast<std::uint8_t>(x);
  return row;
}

TEST(TunCompressTest, TheInverseFollowsTheNegotiatedCurve) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  const TransformMap map = MakeMap(kTypeGray8Compressed, kFormatAny, 256, 1);
  const std::vector<std::uint8_t> row = EveryCode();
  NegotiatingSource source(&board, map, row);
  TimtypControl offer;
  offer.type = kTypeGray8Compressed;
  source.fOffer = &offer;
  TunCompress decompress(&board);
  orv_test::Chain chain{&source, &decompress};
  const orv_test::Pulled out = orv_test::PullAll(&decompress, 1);
  ASSERT_EQ(out.result, 0);
  EXPECT_EQ(out.map.fType, kTypeGray16);
  // The negotiation left the identity curve: its inverse is the identity.
  for (int x = 0; x < 256; ++x) ASSERT_EQ(out.Row16(0)[x], x * 256) << x;
}

// Under the 2.2 curve every code but the top one decodes to the curve's
// inverse at its run's start (code x 256); the top code, whose run starts
// at 65280, decodes not below 65280, the plain transfer's white, which the
// curve's inverse there (about 64960) would miss by two 8-bit steps.
TEST(TunCompressTest, TheTopCodeDecodesToThePlainTransfersWhite) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  const TransformMap map = MakeMap(kTypeGray8Compressed, kFormatAny, 256, 1);
  const std::vector<std::uint8_t> row = EveryCode();
  orv_test::ImageSource source(&board, map, row);
  TunCompress decompress(&board);
  orv_test::Chain chain{&source, &decompress};
  const orv_test::Pulled out = orv_test::PullAll(&decompress, 1);
  ASSERT_EQ(out.result, 0);
  Ttonemap curve(65536, kGammaFormulaPlain);
  curve.gamma(2.2, 4.0);
  for (int code = 0; code < 255; ++code) {
    ASSERT_EQ(out.Row16(0)[code], curve.inverse(std::uint16_t(code * 256))) << code;
  }
  EXPECT_LT(out.Row16(0)[254], 65024) << "the curve's inverse lies below the plain transfer";
  EXPECT_GE(out.Row16(0)[255], 65280);
  EXPECT_EQ(out.Row16(0)[255] >> 8, 255);

  // A falling inverse (a curve that inverts) keeps its top run: black.
  Ttonemap falling(65536, kGammaFormulaPlain);
  falling.interpolate(0, 65535, 65535, 0, 0);
  Ttonemap before(65536, kGammaFormulaPlain);
  before = falling;
  TunCompress::KeepTheTopCodeWhite(falling);
  EXPECT_FALSE(falling != before);
}

TEST(TunCompressTest, StraighteningLeavesAGentleStartAlone) {
  Ttonemap gentle(65536, kGammaFormulaPlain);
  gentle.identity();
  gentle.interpolate(0, 0, 65535, 65535, 0);
  Ttonemap before(65536, kGammaFormulaPlain);
  before = gentle;
  TunCompress::StraightenCurve(gentle);
  EXPECT_FALSE(gentle != before);

  Ttonemap steep(65536, kGammaFormulaPlain);
  steep.interpolate(0, 0, 10, 5000, 0);
  steep.interpolate(10, 5000, 65535, 65535, 0);
  ASSERT_GT(steep[1], 4);
  TunCompress::StraightenCurve(steep);
  for (int i = 1; i < 200; ++i) EXPECT_LE(steep[i] / double(i), 4.0 + 1e-9) << i;

  Ttonemap falling(65536, kGammaFormulaPlain);
  falling.interpolate(0, 65535, 65535, 0, 0);
  falling.interpolate(0, 65535, 10, 65000, 0);
  TunCompress::StraightenCurve(falling);
  EXPECT_GE(falling[1], 65535 - 4);
}

TEST(TconvFor2400Test, TheRowFiltersCopyTheEndsAndKeepConstants) {
  struct Row {
    const char* name;
    std::int32_t mode, width, samples;
    std::vector<std::uint16_t> line, expected;
  };
  const Row rows[] = {
      {"two rows, constant gray",
       1,
       6,
       1,
       {800, 800, 800, 800, 800, 800},
       {800, 800, 800, 800, 800, 800}},
      {"two rows, a step", 1, 6, 1, {0, 0, 0, 800, 800, 800}, {0, 0, 100, 700, 800, 800}},
      {"two rows, narrower than 5: copied", 1, 4, 1, {1, 90, 3, 4}, {1, 90, 3, 4}},
      {"four rows, a spike", 2, 9, 1, {0, 0, 0, 0, 800, 0, 0, 0, 0}, {0, 0, 0, 0, 400, 0, 0, 0, 0}},
      {"gray plus infrared: the second sample copied",
       1,
       5,
       2,
       {8, 1, 8, 2, 80, 3, 8, 4, 8, 5},
       {8, 1, 8, 2, 62, 3, 8, 4, 8, 5}},
      {"an unknown mode copies", 3, 5, 1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
  };
  for (const Row& row : rows) {
    std::vector<std::uint16_t> out(row.line.size(), 0xABCD);
    TconvFor2400::processLine(row.line.data(), out.data(), row.width, row.samples, row.mode);
    EXPECT_EQ(out, row.expected) << row.name;
  }
  // A colour line: each channel from its own neighbours, clamped.
  std::vector<std::uint16_t> colour(15, 0);
  colour[3 * 2 + 0] = 65535;
  colour[3 * 2 + 2] = 8;
  std::vector<std::uint16_t> out(15);
  TconvFor2400::processLine(colour.data(), out.data(), 5, 3, 1);
  EXPECT_EQ(out[6], 49151);  // 6 x 65535 >> 3
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(out[8], 6);
  EXPECT_EQ(out[3], 0) << "pixel 1 is an end pixel: copied";
}

TEST(TconvFor2400Test, BypassedForModeZeroEightBitAndOneBit) {
  struct Row {
    const char* name;
    COLLAB_VALUE mode;
    IMAGE_TYPE type;
    IMAGE_FORMAT format;
    bool bypass;
  };
  const Row rows[] = {
      {"two rows, 16-bit", 1, kTypeGray16, kFormat16Bit, false},
      {"mode 0", 0, kTypeGray16, kFormat16Bit, true},
      {"8-bit", 1, kTypeGray8, kFormatAny, true},
      {"line art", 1, kTypeLineArt, kFormatAny, true},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant device(&board);
    TconvFor2400 transfer(&board);
    device.CoPutValue(kIMccdConversionMode, row.mode);
    EXPECT_EQ(device.CoGetValue(kIMccdConversionMode), 0) << "reads answer 0";
    const TransformMap map = MakeMap(row.type, row.format, 8, 3);
    std::vector<std::uint8_t> rows8(std::size_t(map.fBytesPerRow) * 3);
    for (std::size_t i = 0; i < rows8.size(); ++i) rows8[i] = static_cast<std::uint8_t>(i * 37);
    orv_test::ImageSource source(&board, map, rows8);
    orv_test::Chain chain{&source, &transfer};
    const orv_test::Pulled out = orv_test::PullAll(&transfer, 2);
    EXPECT_EQ(transfer.fBypass != 0, row.bypass) << row.name;
    EXPECT_EQ(out.lines, 3) << row.name;
    EXPECT_EQ(out.rows == rows8, row.bypass) << row.name;
  }
}

}  // namespace
