// The orientation stages: quarter turns with their commands and adapter
// rotations, mirroring of every type they take, and the small-angle
// straightening against a per-pixel reference of its geometry.
#include <gtest/gtest.h>

#include "scanner/pipeline/stages/Tmirror.h"
#include "scanner/pipeline/stages/Trotate90.h"
#include "scanner/pipeline/stages/TsmallAngleRotate.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using orv_test::MakeMap;

// Runs the orientation stages on a small board: a participant puts the settings and posts the
// commands, a source supplies rows, a chain links it to the stage, and pulling the stage returns
// its lines and maps. Settings go onto the board before the pull, since the stages work from what
// they find there. Quarter turns are checked by samples that tell their own position: at 5 by 4,
// 100 * y + x + 7 * c differs for each sample. Straightening is compared with an image computed
// from the whole input at once.
std::uint16_t Coded(int x, int y, int c) { return static_cast<std::uint16_t>(100 * y + x + 7 * c); }

TEST(Trotate90Test, QuarterTurnsReadTheInputByColumnsOrBackwards) {
  struct Row {
    std::int32_t angle;
    std::int32_t width, height;
  };
  for (const Row& row : {Row{90, 4, 5}, Row{180, 5, 4}, Row{270, 4, 5}}) {
    std::vector<std::uint8_t> reference;
    for (std::int32_t band : {1, 7, 20}) {
      cCollabMap board;
      orv_test::TableParticipant ui(&board);
      const TransformMap map = MakeMap(kTypeRGB16, kFormat16Bit, 5, 4);
      orv_test::ImageSource source(&board, map, orv_test::Rows16(map, Coded));
      Trotate90 rotate(&board);
      ui.CoPutValue(kIMrotateTo90, row.angle);
      orv_test::Chain chain{&source, &rotate};
      const orv_test::Pulled out = orv_test::PullAll(&rotate, band);
      ASSERT_EQ(out.result, 0);
      EXPECT_EQ(out.map.fWidth, row.width);
      EXPECT_EQ(out.map.fHeight, row.height);
      EXPECT_EQ(out.lines, row.height) << row.angle << " band " << band;
      EXPECT_EQ(out.termMap.fHeight, row.height) << "the rotated height after term";
      for (int r = 0; r < row.height; ++r) {
        for (int x = 0; x < row.width; ++x) {
          // The source position of output pixel (x, r), with 4 and 3 the last input column and
          // row. The top left pixel comes from (0, 3) at 90, (4, 3) at 180 and (4, 0) at 270, so
          // channel 0 there reads 300, 304 and 4.
          int sx = r, sy = 3 - x;  // 90: column r, bottom to top
          if (row.angle == 180) sx = 4 - x, sy = 3 - r;
          if (row.angle == 270) sx = 4 - r, sy = x;
          for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(out.Row16(r)[3 * x + c], Coded(sx, sy, c))
                << row.angle << " row " << r << " x " << x;
          }
        }
      }
      // The first band's bytes become the reference for this angle, and the later bands must
      // repeat them.
      if (reference.empty()) reference = out.rows;
      EXPECT_EQ(out.rows, reference);
    }
  }
}

TEST(Trotate90Test, CommandsRequestsAndAdapterRotations) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMxpaScanEnabled, 0}, {kIMxpaRotation, 90}});
  engine.Subscribe({kIMrotateRemainder});
  Trotate90 rotate(&board);
  struct Step {
    COLLAB_MSG command;
    std::int32_t request;
    std::int32_t angle;
    bool remainder;
  };
  // The steps build on one another: a relative command starts from the angle the step before left.
  // Clockwise from 270 reaches 360, which is kept as 0, and counterclockwise from there gives 270.
  // A mirror toggle turns 90 into 270 but leaves 180 alone. A request replaces the angle, and a
  // request of 0 announces a remainder while an exact 270 does not.
  const Step steps[] = {
      {kIMrotateSet270, 0, 270, false},           {kIMrotateClockwise, 0, 0, false},
      {kIMrotateCounterClockwise, 0, 270, false}, {kIMrotateSet90, 0, 90, false},
      {kIMmirrorToggle, 0, 270, false},           {kIMrotateSet180, 0, 180, false},
      {kIMmirrorToggle, 0, 180, false},           {kIMrotateApplyRequest, 135, 90, true},
      {kIMrotateApplyRequest, 0, 0, true},        {kIMrotateApplyRequest, 270, 270, false},
      {kIMrotateApplyRequest, -100, -90, true},
  };
  for (const Step& step : steps) {
    // Clearing the list keeps a remainder heard in an earlier step out of this one's count.
    engine.fHeard.clear();
    engine.CoPutValue(kIMrotateRequest, step.request);
    engine.CoPostMessage(step.command);
    EXPECT_EQ(engine.CoGetValue(kIMrotateTo90), step.angle) << step.command << " " << step.request;
    EXPECT_EQ(std::count(engine.fHeard.begin(), engine.fHeard.end(), kIMrotateRemainder) > 0,
              step.remainder)
        << step.command << " " << step.request;
  }
  // The adapter's rotation is added once while it scans, taken back after.
  engine.CoPutValue(kIMrotateTo90, 180);
  // The table changes before the message is posted. From 180 the adapter's 90 makes 270, and the
  // repeated message must not make it 360. The default then means 0 plus 90, and the end of the
  // adapter's scan takes the 90 off again.
  engine.Set(kIMxpaScanEnabled, 1);
  engine.CoPostMessage(kIMxpaScanEnabled);
  EXPECT_EQ(engine.CoGetValue(kIMrotateTo90), 270);
  engine.CoPostMessage(kIMxpaRotation);
  EXPECT_EQ(engine.CoGetValue(kIMrotateTo90), 270);
  engine.CoPostMessage(kIMrotateSetDefault);
  EXPECT_EQ(engine.CoGetValue(kIMrotateTo90), 90);
  engine.Set(kIMxpaScanEnabled, 0);
  engine.CoPostMessage(kIMxpaScanEnabled);
  EXPECT_EQ(engine.CoGetValue(kIMrotateTo90), 0);
}

TEST(Trotate90Test, PassThroughTinyMapsAndRefusedMemory) {
  struct Row {
    const char* name;
    std::int32_t angle, mapRotation, width;
    IMAGE_TYPE type;
    int refuse;
    std::int16_t answer;
    bool passThrough;
  };
  const Row rows[] = {
      {"the map already turned as asked", 90, 90, 5, kTypeRGB16, 0, 0, true},
      {"no angle", 0, 0, 5, kTypeRGB16, 0, 0, true},
      {"one-bit lines", 90, 0, 5, kTypeLineArt, 0, 0, true},
      {"two pixels wide", 90, 0, 2, kTypeRGB16, 0, 22, false},
      {"the image refused", 90, 0, 5, kTypeRGB16, 1, 2, false},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant ui(&board);
    TransformMap map =
        MakeMap(row.type, row.type == kTypeLineArt ? kFormatAny : kFormat16Bit, row.width, 4);
    orv_test::ImageSource source(
        &board, map,
        row.type == kTypeLineArt
            ? std::vector<std::uint8_t>(std::size_t(map.fBytesPerRow) * 4, 0x5A)
            : orv_test::Rows16(map, Coded));
    // The turn the image already has, as its map states it. With 90 here and 90 asked there is
    // nothing left to turn, and the map that comes out must say 0.
    source.fOutputMap.fRotation = row.mapRotation;
    Trotate90 rotate(&board);
    ui.CoPutValue(kIMrotateTo90, row.angle);
    orv_test::Chain chain{&source, &rotate};
    // Rows without a refusal get a count far out of reach, 1 << 30. The object is made after the
    // source and the stage, so that building them does not use up the count.
    orv_test::RefusedAllocation refuse(row.refuse > 0 ? row.refuse : 1 << 30);
    const orv_test::Pulled out = orv_test::PullAll(&rotate, 3);
    EXPECT_EQ(out.initResult, row.answer) << row.name;
    EXPECT_EQ(rotate.passingThrough(), row.passThrough) << row.name;
    if (row.passThrough) {
      EXPECT_EQ(out.map.fWidth, row.width) << row.name;
      EXPECT_EQ(out.map.fRotation, 0) << row.name;
      EXPECT_EQ(out.lines, 4) << row.name;
    }
  }
}

TEST(TmirrorTest, MirrorsEachTypeWhenTheSwitchDiffersFromTheAdapter) {
  struct Row {
    const char* name;
    IMAGE_TYPE type;
    std::int32_t width;
    std::vector<std::uint8_t> line, mirrored;
  };
  // Pixels move, while the bytes of a sample and the channels of a pixel keep their order. In 0x80
  // 0x03 pixels 0, 14 and 15 are set; they move to 15, 1 and 0 and give 0xC0 0x01. At 10 wide,
  // pixels 0 and 1 move to 9 and 8, the top bits of the second byte, where reversing all 16 bits
  // would put them at 15 and 14.
  const Row rows[] = {
      {"one bit, 16 wide", kTypeLineArt, 16, {0x80, 0x03}, {0xC0, 0x01}},
      {"one bit, 10 wide: the pixels move, not the fill",
       kTypeLineArt,
       10,
       {0xC0, 0x00},
       {0x00, 0xC0}},
      {"thresholded, 8 wide", kTypeThresholded, 8, {0x0F}, {0xF0}},
      {"16-bit gray", kTypeGray16, 3, {1, 0, 2, 0, 3, 0}, {3, 0, 2, 0, 1, 0}},
      {"16-bit colour",
       kTypeRGB16,
       2,
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0},
       {4, 0, 5, 0, 6, 0, 1, 0, 2, 0, 3, 0}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    // The adapter's mirroring is set from the start but has no effect until its scan is enabled,
    // so the first pull still mirrors.
    orv_test::TableParticipant engine(&board, {{kIMxpaScanEnabled, 0}, {kIMxpaMirrored, 1}});
    const IMAGE_FORMAT format =
        row.type == kTypeLineArt || row.type == kTypeThresholded ? kFormatAny : kFormat16Bit;
    const TransformMap map = MakeMap(row.type, format, row.width, 1);
    Tmirror mirror(&board);
    engine.CoPutValue(kIMmirror, 1);
    EXPECT_EQ(engine.CoGetValue(kIMmirror), 1);
    EXPECT_EQ(engine.CoGetValue(kIMmirrorEffective), 1);
    orv_test::ImageSource source(&board, map, row.line);
    orv_test::Chain chain{&source, &mirror};
    const orv_test::Pulled out = orv_test::PullAll(&mirror, 1);
    ASSERT_EQ(out.lines, 1) << row.name;
    EXPECT_EQ(out.rows, row.mirrored) << row.name;

    // The adapter mirrors as well: the two cancel out.
    engine.Set(kIMxpaScanEnabled, 1);
    engine.CoPostMessage(kIMxpaScanEnabled);
    EXPECT_EQ(engine.CoGetValue(kIMmirrorEffective), 0);
    orv_test::ImageSource again(&board, map, row.line);
    mirror.connectInput(&again);
    EXPECT_EQ(orv_test::PullAll(&mirror, 1).rows, row.line) << row.name;
  }
}

TEST(TsmallAngleRotateTest, PassesThroughUnlessAPreparedFinalAtMost1200Dpi) {
  struct Row {
    const char* name;
    double angle;
    bool prepare;
    COLLAB_VALUE mode, resolution;
    IMAGE_TYPE type;
    bool passThrough;
  };
  // Each row after the first changes one condition of the first, so a failing row points at the
  // condition concerned.
  const Row rows[] = {
      {"a prepared final pass", 2.0, true, 2, 600, kTypeRGB16, false},
      {"no skew", 0.0, true, 2, 600, kTypeRGB16, true},
      {"not prepared", 2.0, false, 2, 600, kTypeRGB16, true},
      {"a preview pass", 2.0, true, 1, 600, kTypeRGB16, true},
      {"above 1200 dpi", 2.0, true, 2, 2400, kTypeRGB16, true},
      {"8-bit input", 2.0, true, 2, 600, kTypeRGB8, true},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    // Straightening has to be enabled before the angle is put, because the angle is refused while
    // it is off.
    orv_test::TableParticipant engine(
        &board,
        {{kIMautoDeskewEnabled, 1}, {kIMscanMode, row.mode}, {kIMfinalResolution, row.resolution}});
    TsmallAngleRotate rotate(&board);
    engine.CoPutValue(kIMsmallAngleRotation, DoubleToFix(row.angle));
    if (row.prepare) engine.CoPostMessage(kIMprepareFinal);
    const TransformMap map =
        MakeMap(row.type, row.type == kTypeRGB8 ? kFormatAny : kFormat16Bit, 60, 40);
    orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(map.fBytesPerRow * 40, 9));
    orv_test::Chain chain{&source, &rotate};
    const orv_test::Pulled out = orv_test::PullAll(&rotate, 7);
    EXPECT_EQ(out.initResult, 0) << row.name;
    EXPECT_EQ(rotate.passingThrough(), row.passThrough) << row.name;
    if (row.passThrough) {
      EXPECT_EQ(out.lines, 40) << row.name;
      EXPECT_EQ(out.map.fWidth, 60) << row.name;
    }
  }
}

// The straightened image by the formulas, from the whole input: the
// inscribed rectangle, the rotated sampling positions, bilinear samples and
// white outside.
std::vector<std::uint16_t> Reference(const TransformMap& in, const std::vector<std::uint8_t>& rows,
                                     double angle, std::int32_t* outW, std::int32_t* outH) {
  const int W = in.fWidth, H = in.fHeight;
  // The factor is the float 3.141, not pi. Another value would move the sampling positions, most
  // of all far from the centre: 7 degrees is 0.12215 here and 0.12217 with pi.
  const double r = double(3.141f) * angle / 180;
  const double c = std::cos(r), s = std::sin(r), t = std::tan(r);
  // The width of the upright rectangle that fits inside the turned image, cut to a whole number
  // before the height is worked out from it; both then lose 2 more. For 50 by 160 at 3 degrees v
  // is 41 and the height term 158, which gives 39 by 156.
  const double v =
      std::trunc((std::fabs(t) * H - W) / (std::fabs(s) * std::fabs(t) - std::fabs(c)));
  *outW = int(v) - 2;
  *outH = int(std::trunc((H - v * std::fabs(s)) / std::fabs(c))) - 2;
  auto at = [&](int x, int y) {
    return double(reinterpret_cast<const std::uint16_t*>(rows.data())[y * W + x]);
  };
  std::vector<std::uint16_t> out;
  for (int row = 0; row < *outH; ++row) {
    for (int i = 0; i < *outW; ++i) {
      // Output pixels are measured from the output's centre, turned, and placed about the input's
      // centre. For 50 by 160 at 3 degrees, pixel 19 of row 78 has dx -0.5 and dy 0, and samples
      // near x 25.0007, y 80.526.
      const double dx = i - *outW * 0.5, dy = row - *outH * 0.5;
      const double x = dx * c + dy * s + W * 0.5 + 0.5;
      const double y = c * dy - dx * s + H * 0.5 + 0.5;
      const int X = int(x), Y = int(y);
      // The bilinear sample also reads X + 1 and Y + 1, so the last column and row already count
      // as outside: at 50 wide, 48 is the last X that is sampled.
      if (X < 0 || X >= W - 1 || Y < 0 || Y >= H - 1) {
        out.push_back(65535);
        continue;
      }
      const double fx = x - X, fy = y - Y;
      const double value = at(X, Y) * (1 - fx) * (1 - fy) + at(X + 1, Y) * fx * (1 - fy) +
                           at(X, Y + 1) * (1 - fx) * fy + at(X + 1, Y + 1) * fx * fy;
      out.push_back(static_cast<std::uint16_t>(std::clamp(std::trunc(value), 0.0, 65535.0)));
    }
  }
  return out;
}

TEST(TsmallAngleRotateTest, MatchesTheReferenceThroughTheRollingWindow) {
  for (double angle : {3.0, -2.5, 7.0}) {
    for (std::int32_t band : {1, 7, 20}) {
      cCollabMap board;
      // Straightening is enabled here by a different switch from the one in the pass-through test;
      // either lets the angle in.
      orv_test::TableParticipant engine(
          &board, {{kIMautoStraightenEnabled, 1}, {kIMscanMode, 2}, {kIMfinalResolution, 300}});
      TsmallAngleRotate rotate(&board);
      engine.CoPutValue(kIMsmallAngleRotation, DoubleToFix(angle));
      engine.CoPostMessage(kIMprepareFinal);
      const TransformMap map = MakeMap(kTypeGray16, kFormat16Bit, 50, 160);
      // Neighbouring samples differ by large steps, so a position off by one shows, and the
      // modulus keeps the values below 60000, apart from the 65535 that stands for white.
      const std::vector<std::uint8_t> rows = orv_test::Rows16(map, [](int x, int y, int) {
        return static_cast<std::uint16_t>((x * 977 + y * 311) % 60000);
      });
      orv_test::ImageSource source(&board, map, rows);
      orv_test::Chain chain{&source, &rotate};
      const orv_test::Pulled out = orv_test::PullAll(&rotate, band);
      ASSERT_EQ(out.result, 0);
      EXPECT_LT(rotate.windowRows(), 160) << "a window, not the whole image";
      std::int32_t w = 0, h = 0;
      // The angle takes the same fixed-point conversion as the value put on the board, so rounding
      // there cannot set the two images apart.
      const std::vector<std::uint16_t> expected =
          Reference(map, rows, FixToDouble(DoubleToFix(angle)), &w, &h);
      ASSERT_EQ(out.map.fWidth, w);
      ASSERT_EQ(out.lines, h) << angle << " band " << band;
      const std::vector<std::uint16_t> got(out.Row16(0), out.Row16(0) + std::size_t(w) * h);
      EXPECT_EQ(got, expected) << angle << " band " << band;
    }
  }
}

TEST(TsmallAngleRotateTest, MirroringFlipsTheAngleOnceAndRecordsFollowPhotos) {
  cCollabMap board;
  orv_test::TableParticipant engine(
      &board,
      {{kIMautoDeskewEnabled, 1}, {kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  TsmallAngleRotate rotate(&board);
  Tmirror mirror(&board);
  engine.CoPutValue(kIMsmallAngleRotation, DoubleToFix(2.0));
  EXPECT_DOUBLE_EQ(rotate.angle(), 2.0);
  engine.CoPutValue(kIMmirror, 1);
  engine.CoPostMessage(kIMmirror);
  EXPECT_DOUBLE_EQ(rotate.angle(), -2.0);
  engine.CoPostMessage(kIMmirror);
  EXPECT_DOUBLE_EQ(rotate.angle(), -2.0) << "once per change of the switch";
  engine.CoPutValue(kIMmirror, 0);
  engine.CoPostMessage(kIMmirror);
  EXPECT_DOUBLE_EQ(rotate.angle(), 2.0);

  // The step is added to the angle: 2 + 359 is 361, which wraps to 1.
  engine.CoPutValue(kIMsmallAngleStep, DoubleToFix(359.0));
  EXPECT_DOUBLE_EQ(rotate.angle(), 1.0) << "361 loses 360";
  // The state is saved at 1 degree, so the restore after the reset has something other than 0 to
  // bring back. Deleting the state also sets the angle to 0, and the later restore leaves it
  // there.
  engine.CoPostMessage(kIMsavePhotoState);
  engine.CoPostMessage(kIMresetOrientation);
  EXPECT_DOUBLE_EQ(rotate.angle(), 0.0);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_DOUBLE_EQ(rotate.angle(), 1.0);
  engine.CoPostMessage(kIMdeletePhotoState);
  EXPECT_DOUBLE_EQ(rotate.angle(), 0.0);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_DOUBLE_EQ(rotate.angle(), 0.0) << "no record left";

  engine.Set(kIMautoDeskewEnabled, 0);
  engine.CoPutValue(kIMsmallAngleRotation, DoubleToFix(4.0));
  EXPECT_DOUBLE_EQ(rotate.angle(), 0.0) << "refused while straightening is off";
}

}  // namespace
