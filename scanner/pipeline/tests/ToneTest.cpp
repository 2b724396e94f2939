// Tone curves and the LUT stage base: the curve builders against their
// formulas, the curve algebra's edge cases, and the LUT stage's line work,
// pixels, palettes and hand-over to the scanner's tone tables.
#include <gtest/gtest.h>

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Tlut.h"
#include "scanner/pipeline/Ttonemap.h"
#include "tests/support/scan/RecordingStage.h"
#include "tests/support/scan/TableParticipant.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Expected gamma value for input x on a table whose top index is e, rounded to nearest by adding
// 0.5 before the truncating cast. Formula(1, 255, 2.2) is 20.54 + 0.5, truncated to 21, which
// shows how steep the dark end is.
int Formula(double x, double e, double g) { return int((std::pow(x / e, 1 / g)) * e + 0.5); }

TEST(TonemapTest, BuildersFollowTheirFormulas) {
  Ttonemap identity(65536, kGammaFormulaPlain);
  EXPECT_TRUE(identity.isIdentity());
  EXPECT_EQ(identity[12345], 12345);
  identity.gamma(1.0);
  EXPECT_TRUE(identity.isIdentity());
  EXPECT_EQ(identity.gammaValue(), 1.0);
  EXPECT_EQ(identity[777], 777);

  // Plain gamma: exact points every n/256 entries (every entry at 256).
  Ttonemap small(256, kGammaFormulaPlain);
  small.gamma(2.2);
  for (int i = 1; i < 256; ++i) EXPECT_EQ(small[i], Formula(i, 255, 2.2)) << i;
  EXPECT_EQ(small[0], 0);
  EXPECT_TRUE(small.isMonotonic());
  Ttonemap big(65536, kGammaFormulaPlain);
  big.gamma(2.2);
  // The stride is a multiple of 256, so it lands only on exact points of a 65536-entry table; the
  // entries between them are interpolated and need not equal the formula.
  for (int i = 256; i < 65536; i += 256 * 17) EXPECT_EQ(big[i], Formula(i, 65535, 2.2)) << i;
  EXPECT_GE(big[65535], 65534);  // the last segment in 17.15 fixed point
  // The fine kind: exact in its first segment too.
  Ttonemap fine(4096, kGammaFormulaPlainFine);
  fine.gamma(1.8);
  // Index 1 lies inside the first segment, since the exact points of a 4096-entry table are 16
  // apart. A straight segment from 0 would miss the formula here.
  EXPECT_EQ(fine[1], Formula(1, 4095, 1.8));
  EXPECT_EQ(fine[3000], Formula(3000, 4095, 1.8));
  // With a toe: a straight dark end up to 1.8 % of the table.
  Ttonemap toe(65536, kGammaFormulaToe);
  toe.gamma(2.2);
  // s is 1179, the end of the toe. On a straight line from 0 the entry at half that index is half
  // the value at s; the tolerance of 3 absorbs rounding.
  const int s = int(65536 * 0.018);
  EXPECT_EQ(toe[0], 0);
  EXPECT_NEAR(toe[s / 2], toe[s] / 2.0, 3.0);
  EXPECT_TRUE(toe.testMonotonic());

  Ttonemap srgb(65536, kGammaFormulaSRGB);
  EXPECT_EQ(srgb[0], 0);
  EXPECT_EQ(srgb[65535], 65535);
  // Index 100 is in the linear part of the sRGB curve, where the value is 12.92 times the input.
  EXPECT_EQ(srgb[100], 1292);
  // The table reports a nominal 2.2, although the formula checked below uses the exponent 1/2.4
  // with an offset.
  EXPECT_EQ(srgb.gammaValue(), 2.2);
  EXPECT_TRUE(srgb.isFormula());
  EXPECT_EQ(
      srgb[32768],
      int(std::min(65535.0, (1.055 * std::pow(32768 / 65535.0, 1 / 2.4) - 0.055) * 65535) + 0.5));
  Ttonemap aio(65536, kGammaFormulaAiO);
  EXPECT_EQ(aio[100], 697);
  EXPECT_EQ(aio[65535], 65535);
  Ttonemap scanner(65536, kGammaFormulaScanner);
  EXPECT_EQ(scanner[1000], 4424);
  // Three stretches of this curve are sampled. This line gives 8515 at 2000 but would give 4475 at
  // 1000, where the table holds 4424, and by 8000 the curve coincides with sRGB.
  EXPECT_EQ(scanner[2000], int(4.0406 * 2000 + 434 + 0.5));
  EXPECT_EQ(scanner[8000], srgb[8000]);

  Ttonemap ramp(101, kGammaFormulaPlain);
  // Input 20 maps to 0 and input 70 to the top index 100, with clipping outside. Input 45 is
  // halfway, hence 50.
  ramp.line(20, 70);
  EXPECT_EQ(ramp[10], 0);
  EXPECT_EQ(ramp[45], 50);
  EXPECT_EQ(ramp[90], 100);
  // The array holds x, y pairs and the count passed is the number of pairs: (10, 20) and (50, 80).
  // Input 30 is halfway between them and gives 50; outside the two points the curve stays flat at
  // the nearer y.
  const std::uint16_t points[] = {10, 20, 50, 80};
  ramp.piecewiseLinear(points, 2);
  EXPECT_EQ(ramp[0], 20);
  EXPECT_EQ(ramp[30], 50);
  EXPECT_EQ(ramp[100], 80);
  EXPECT_TRUE(ramp.isCheckPending());
}

TEST(TonemapTest, EdgeCasesOfTheCurveAlgebra) {
  // Each case builds its own tables and answers with one bool, so the rows are independent. A
  // failure prints only the name, not which part of a compound condition broke.
  struct Row {
    const char* name;
    std::function<bool()> holds;
  };
  const Row rows[] = {
      {"gamma twice builds once (a gamma within 0.001 changes nothing)",
       [] {
         Ttonemap a(65536, kGammaFormulaPlain), b(65536, kGammaFormulaPlain);
         a.gamma(2.2);
         b.gamma(2.2);
         a.gamma(2.2005);
         // Equality is written as !(a != b) throughout, so these rows rest on operator!=. The
         // reported gamma must still be 2.2; a rebuild would have left 2.2005.
         return !(a != b) && a.gammaValue() == 2.2;
       }},
      {"gamma leaves an sRGB curve alone",
       [] {
         Ttonemap a(65536, kGammaFormulaSRGB), b(65536, kGammaFormulaSRGB);
         a.gamma(1.8);
         return !(a != b);
       }},
      {"gamma with a slope limit turns an sRGB curve into plain gamma with a straight dark end",
       [] {
         bool ok = true;
         for (const auto& [g, slope] : {std::pair{1.8, 16.0}, std::pair{2.2, 4.0}}) {
           Ttonemap a(65536, kGammaFormulaSRGB), plain(65536, kGammaFormulaPlain);
           a.gamma(g, slope);
           plain.gamma(g);
           // Finds the first index where the average slope from the origin, plain[cut] / cut, no
           // longer exceeds the limit. It starts at 1 to avoid dividing by zero. For gamma 2.2 and
           // limit 4 the crossing is near 65535 * 4^(-11/6), about index 5160.
           int cut = 1;
           while (cut < 65535 && double(plain[cut]) / cut > slope) ++cut;
           ok = ok && a.kind() == kGammaFormulaPlain && a[cut] == plain[cut];
           // Up to the cut no entry may rise above the line of the limiting slope; the 1e-9 only
           // absorbs floating-point error. From the cut on, the curve must equal plain gamma.
           for (int i = 1; i <= cut && ok; ++i) ok = double(a[i]) / i <= slope + 1e-9;
           for (int i = cut; i < 65536 && ok; i += 97) ok = a[i] == plain[i];
         }
         return ok;
       }},
      {"a curve that held sRGB builds the gamma asked",
       [] {
         Ttonemap a(65536, kGammaFormulaPlain), b(65536, kGammaFormulaPlain);
         // The table was constructed as the plain kind and only loaded with sRGB values, unlike
         // the row where the table is constructed as sRGB and gamma leaves it alone.
         a.sRGBgamma();
         a.gamma(2.2);
         b.gamma(2.2);
         return !(a != b);
       }},
      {"range conversion rounds halves toward zero and answers newHi for an empty range",
       [] {
         // 5 of 0..10 onto 0..1 is 0.5 and gives 0; 1 of 0..2 onto 0..-3 is -1.5 and gives -1.
         // Inputs outside the old range clamp to the nearer end, also when that range runs
         // downwards: 11 in 10..0 gives 0. In the 16-bit case the product 255 * 65535 does not fit
         // the argument type, so the arithmetic has to be wider.
         return Ttonemap::convRange(5, 0, 10, 0, 1) == 0 &&
                Ttonemap::convRange(7, 10, 10, 0, 99) == 99 &&
                Ttonemap::convRange(15, 0, 10, 0, 100) == 100 &&
                Ttonemap::convRange(-3, 0, 10, 5, 100) == 5 &&
                Ttonemap::convRange(3, 10, 0, 0, 100) == 70 &&
                Ttonemap::convRange(11, 10, 0, 0, 100) == 0 &&
                Ttonemap::convRange(1, 0, 2, 0, -3) == -1 &&
                Ttonemap::convRange(std::uint16_t(255), std::uint16_t(0), std::uint16_t(255),
                                    std::uint16_t(0), std::uint16_t(65535)) == 65535;
       }},
      {"a segment drawn backwards is the same segment",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), b(256, kGammaFormulaPlain);
         a.interpolate(10, 100, 5, 0, 1);
         b.interpolate(5, 0, 10, 100, 1);
         // From (5, 0) to (10, 100) the slope is 20 per entry, so index 7 holds 40 whichever end
         // is given first.
         return !(a != b) && a[5] == 0 && a[10] == 100 && a[7] == 40;
       }},
      {"a single point outside the table writes nothing",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), b(256, kGammaFormulaPlain);
         a.interpolate(300, 5, 300, 9, 1);
         a.interpolate(-1, 5, -1, 9, 1);
         return !(a != b);
       }},
      {"a segment starting before the table continues its slope",
       [] {
         Ttonemap a(256, kGammaFormulaPlain);
         // The slope is 10 per entry. The part before index 0 is dropped rather than squeezed in,
         // so entry 0 starts at 100. Entry 11 lies past the segment and keeps its identity value.
         a.interpolate(-10, 0, 10, 200, 0);
         return a[0] == 100 && a[10] == 200 && a[11] == 11;
       }},
      {"composing with the identity leaves a curve unchanged",
       [] {
         Ttonemap a(1024, kGammaFormulaPlain), identity(1024, kGammaFormulaPlain),
             before(1024, kGammaFormulaPlain);
         a.gamma(2.2);
         before = a;
         a *= identity;
         // Composing with the identity must also keep the formula mark, not just the entries.
         return !(a != before) && a.isFormula();
       }},
      {"composition applies this curve first, then the other",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), b(256, kGammaFormulaPlain);
         a.interpolate(0, 255, 255, 0, 1);  // inversion
         b.line(0, 127);                    // doubling, clipped
         a *= b;
         // Input 200 tells the orders apart: inverted to 55 and then doubled it gives 110, while
         // doubling first would clip to 255 and invert to 0.
         return a[255] == 0 && a[200] == std::min(255, 2 * 55) && a[0] == 255;
       }},
      {"the identity composed with a curve becomes that curve",
       [] {
         Ttonemap identity(256, kGammaFormulaPlain), b(256, kGammaFormulaPlain);
         b.gamma(2.2);
         identity *= b;
         return !(identity != b) && !identity.isIdentity();
       }},
      {"the identity composed with a curve of another size becomes its resampling",
       [] {
         Ttonemap identity(256, kGammaFormulaPlain), b(512, kGammaFormulaPlain),
             resampled(256, kGammaFormulaPlain);
         b.gamma(2.2);
         resampled = b;
         // An identity receiver accepts a table of another size and ends up with what plain
         // assignment would give. A receiver that is not the identity keeps its entries in that
         // case, as the next row shows.
         identity *= b;
         return !(identity != resampled) && !identity.isIdentity();
       }},
      {"composition of different sizes changes nothing",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), b(512, kGammaFormulaPlain),
             before(256, kGammaFormulaPlain);
         a.gamma(2.2);
         b.gamma(1.5);
         before = a;
         a *= b;
         // The entries stay as they were, yet the curve no longer counts as a formula after the
         // attempt.
         return !(a != before) && !a.isFormula();
       }},
      {"256 entries grown to 65536 and back are the same monotonic curve (runs of at most two)",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), wide(65536, kGammaFormulaPlain),
             back(256, kGammaFormulaPlain);
         // The curve rises 191 over 255 steps, so no value repeats more than twice and the way
         // back can restore every entry. Growing scales values by 257, which is 65535 / 255, so
         // the top entry 223 becomes 57311.
         a.interpolate(0, 32, 255, 223, 1);
         wide = a;
         back = wide;
         return !(back != a) && wide[65535] == a[255] * 257 && wide.testMonotonic();
       }},
      {"growing draws each run of equal entries as one segment",
       [] {
         Ttonemap a(4, kGammaFormulaPlain), wide(7, kGammaFormulaPlain);
         a.zero();
         // Growing from 4 to 7 entries doubles both index and value, so the last point becomes (6,
         // 6). The run of zeros is drawn as one slope up to it, giving 2 at index 2 instead of a
         // flat stretch and a jump.
         a.interpolate(3, 3, 3, 3, 1);  // 0 0 0 3
         wide = a;
         return wide[0] == 0 && wide[2] == 2 && wide[4] == 4 && wide[6] == 6;
       }},
      {"the inverse of a constant curve above the constant is the top index",
       [] {
         Ttonemap a(65536, kGammaFormulaPlain);
         a.zero();
         a.interpolate(0, 100, 65535, 100, 1);
         // No entry reaches 200, so the search ends at the last index.
         return a.inverse(200) == 65535;
       }},
      {"the inverse of a monotonic curve finds the input",
       [] {
         Ttonemap a(65536, kGammaFormulaPlain);
         a.gamma(2.2);
         bool ok = true;
         // The check compares values, not indices: where the curve is flatter than one step per
         // entry several inputs share a value, and the inverse may return another of them.
         for (int x = 1; x < 65536 && ok; x += 1031) ok = a[a.inverse(a[x])] == a[x];
         Ttonemap falling(256, kGammaFormulaPlain);
         falling.interpolate(0, 255, 255, 0, 1);
         return ok && falling.inverse(55) == 200 && falling.inverse(255) == 0;
       }},
      {"the inverse of a curve composed with it is near the identity",
       [] {
         Ttonemap a(4096, kGammaFormulaPlain), inverse(4096, kGammaFormulaPlain);
         a.gamma(1.8);
         // This overload fills the table with the inverse of the given curve, whereas the one
         // taking a number looks up a single input. Composing it with the curve should give back
         // i. The tolerance of 40 covers the steep dark end, where neighbouring entries are
         // several values apart and many outputs have no exact input.
         inverse.inverse(a);
         Ttonemap both(4096, kGammaFormulaPlain);
         both = inverse;
         both *= a;
         bool ok = !inverse.isIdentity();
         for (int i = 0; i < 4096 && ok; i += 7) ok = std::abs(both[i] - i) <= 40;
         return ok;
       }},
      {"a curve that falls and rises is not monotonic; its inverse is the first entry reaching the "
       "value",
       [] {
         Ttonemap a(256, kGammaFormulaPlain);
         a.interpolate(0, 10, 100, 0, 1);
         a.interpolate(100, 0, 255, 200, 1);
         int first = 0;
         while (first < 255 && a[first] < 150) ++first;
         // Entry 0 already holds 10, so it is the first to reach 5 even though the curve then
         // falls to 0. The value 150 is first reached on the rising part, past index 200.
         return !a.testMonotonic() && a.inverse(5) == 0 && a.inverse(150) == first && first > 200;
       }},
      {"stretching and scaling keep entries inside the table",
       [] {
         Ttonemap a(256, kGammaFormulaPlain);
         a.stretch(0, 127, 0, 255);
         // The factor is 255 / 127: 64 gives 128.50, rounded to 129, and 63 gives 126.496, rounded
         // to 126. Inputs above 127 stay at the top.
         bool ok = a[127] == 255 && a[200] == 255 && a[64] == 129 && a[63] == 126;
         a.identity();
         a *= 1.5;
         return ok && a[100] == 150 && a[200] == 255 && !a.isIdentity();
       }},
      {"sizes that differ are unequal; an inversion of a different size changes nothing",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), b(257, kGammaFormulaPlain),
             before(256, kGammaFormulaPlain);
         before = a;
         a.inverse(b);
         return (a != b) && !(a != before);
       }},
      {"output gamma on an identity curve is the gamma curve with the gamma applied again",
       [] {
         Ttonemap a(256, kGammaFormulaPlain), g(256, kGammaFormulaPlain);
         a.applyGamma(2.0);
         g.gamma(2.0);
         bool ok = !a.isIdentity();
         // On an identity, applyGamma(2.0) works out as two passes of gamma 2.0, not one. The
         // expected value is therefore the formula applied to the already corrected entry, within
         // one for the extra rounding.
         for (int i = 1; i < 255 && ok; i += 5) ok = std::abs(a[i] - Formula(g[i], 255, 2.0)) <= 1;
         return ok;
       }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.holds()) << row.name;
}

// A LUT stage with curves of the test's.
class Lut : public Tlut {
 public:
  // Each curve leaves a recognisable mark, so a result shows which curves it went through: red
  // gives 65535 - v, green half of v, blue double and clipped.
  explicit Lut(cCollabMap* board) : Tlut(board) {
    fRed = new Ttonemap(65536, kGammaFormulaPlain);
    fRed->interpolate(0, 65535, 65535, 0, 1);  // inverts
    fGreen = new Ttonemap(65536, kGammaFormulaPlain);
    *fGreen *= 0.5;
    fBlue = new Ttonemap(65536, kGammaFormulaPlain);
    fBlue->line(0, 32767);  // doubles
    fMaster = new Ttonemap(65536, kGammaFormulaPlain);
    // Whatever passes through the master last comes out as 1000, and this hides any channel curve
    // applied before it.
    fMaster->interpolate(0, 1000, 65535, 1000, 1);  // a constant
  }
};

// A source of 3 by 2 pixels feeding the LUT stage and a two-line output buffer. The board must
// stay declared before the scanner, source and stage, because members are constructed in
// declaration order and all three take its address.
struct LutPipe {
  LutPipe(IMAGE_TYPE type, std::int16_t mode) : source(&board, type, 3, 2), lut(&board) {
    lut.fChannelMode = mode;
    lut.connectInput(&source);
    lut.init();
    // The buffer takes its layout from the stage's output map, so it is created after the input is
    // connected and the stage initialised.
    out = std::make_unique<Tbuffer>(lut.getOutputMap());
    out->resize(2);
  }
  // Pulls the two lines; the result of the pull.
  std::int16_t Pull() {
    std::int32_t count = 2;
    return lut.getImage(&count, out.get());
  }
  std::uint16_t At(int x, int y, int c) const { return out->buf16(x, y)[c]; }
  cCollabMap board;
  orv_test::TableParticipant scanner{&board};
  orv_test::CodedSource source;
  Lut lut;
  std::unique_ptr<Tbuffer> out;
};

// The sample the source produces at this position, so expected values are worked out without going
// through the stage.
std::uint16_t In(int x, int y, int c) { return orv_test::CodedSource::Sample(x, y, c); }

TEST(LutTest, BandsGoThroughTheCurvesOfTheirChannelMode) {
  struct Row {
    const char* name;
    IMAGE_TYPE type;
    std::int16_t mode;
    std::function<std::uint16_t(int x, int y, int c)> expected;
  };
  // These three repeat in plain arithmetic the curves that Lut builds and must change together
  // with them. Green rounds halves up: 3 gives 2.
  auto red = [](std::uint16_t v) { return std::uint16_t(65535 - v); };
  auto green = [](std::uint16_t v) { return std::uint16_t(int(v * 0.5 + 0.5)); };
  auto blue = [](std::uint16_t v) { return std::uint16_t(std::min(65535, 2 * v + 1)); };
  const Row rows[] = {
      {"mode 1: the master alone", kTypeRGB16, 1,
       [](int, int, int) { return std::uint16_t(1000); }},
      {"mode 3: each channel its curve", kTypeRGB16, 3,
       [&](int x, int y, int c) {
         const std::uint16_t v = In(x, y, c);
         return c == 0 ? red(v) : c == 1 ? green(v) : blue(v);
       }},
      {"mode 3 on gray: the master", kTypeGray16, 3,
       [](int, int, int) { return std::uint16_t(1000); }},
      {"mode 3 on four samples: the fourth untouched", kTypeRGBI16, 3,
       [&](int x, int y, int c) {
         const std::uint16_t v = In(x, y, c);
         return c == 0 ? red(v) : c == 1 ? green(v) : c == 2 ? blue(v) : v;
       }},
      {"mode 4: channel then master", kTypeRGB16, 4,
       [](int, int, int) { return std::uint16_t(1000); }},
  };
  for (const Row& row : rows) {
    LutPipe pipe(row.type, row.mode);
    ASSERT_EQ(pipe.Pull(), 0) << row.name;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        // The count comes from the input map, so the same loop covers one, three and four samples
        // per pixel.
        for (int c = 0; c < pipe.lut.fInputMap.fSamplesPerPixel; ++c) {
          const std::uint16_t want = row.expected(x, y, c);
          // The doubling curve is drawn in fixed point: within one.
          EXPECT_NEAR(pipe.At(x, y, c), want, row.mode == 3 && c == 2 ? 1 : 0)
              << row.name << " x " << x << " y " << y << " c " << c;
        }
      }
    }
  }
  // A mode outside the handled ones makes the pull return an error instead of delivering lines.
  LutPipe unknown(kTypeRGB16, 5);
  EXPECT_EQ(unknown.Pull(), 22);
}

TEST(LutTest, HandOverToTheScannersToneTables) {
  // One scanner capability set with the expected outcome. Answer 2 goes with curves handed over,
  // and answer 3 with curves that stay in the stage, where fPending remains 1 and the control's
  // tables are untouched.
  struct Row {
    const char* name;
    std::int16_t mode;
    bool equalCurves;
    COLLAB_VALUE channelMaps, deep, depth, convolution;
    std::int16_t answer;
    bool stays;  // in software
  };
  // Separate curves need channel maps in the scanner unless all three are equal. With deep pixels
  // active, separate curves stay in software at 12 bits, while the master alone is handed over at
  // 12 bits, and at 10 bits only with convolution.
  const Row rows[] = {
      {"per-channel curves, scanner with channel maps", 3, false, 1, 0, 16, 0, 2, false},
      {"per-channel curves, scanner without channel maps", 3, false, 0, 0, 16, 0, 3, true},
      {"equal curves, scanner without channel maps", 3, true, 0, 0, 16, 0, 2, false},
      {"deep pixels at 12 bits", 3, false, 1, 1, 12, 0, 3, true},
      {"deep pixels at 16 bits", 3, false, 1, 1, 16, 0, 2, false},
      {"master only, deep 10 bits without convolution", 1, false, 0, 1, 10, 0, 3, true},
      {"master only, deep 10 bits with convolution", 1, false, 0, 1, 10, 1, 2, false},
      {"master only, deep 12 bits", 1, false, 0, 1, 12, 0, 2, false},
  };
  for (const Row& row : rows) {
    LutPipe pipe(kTypeRGB16, row.mode);
    // The values are set after the pipe has been initialised, so the stage has to look them up
    // when the offer is made.
    pipe.scanner.Set(kIMhwChannelToneMaps, row.channelMaps);
    pipe.scanner.Set(kIMdeepPixelActive, row.deep);
    pipe.scanner.Set(kIMscannerBitDepth, row.depth);
    pipe.scanner.Set(kIMhwConvolution, row.convolution);
    if (row.equalCurves) {
      *pipe.lut.fGreen = *pipe.lut.fRed;
      *pipe.lut.fBlue = *pipe.lut.fRed;
    }
    // The control's tables start as identities, so isIdentity afterwards tells whether anything
    // was composed into them.
    Ttonemap r(65536, kGammaFormulaPlain), g(65536, kGammaFormulaPlain),
        b(65536, kGammaFormulaPlain);
    TlutControl control;
    control.red = &r;
    control.green = &g;
    control.blue = &b;
    EXPECT_EQ(pipe.lut.delegateToHW(&control), row.answer) << row.name;
    EXPECT_EQ(pipe.lut.fPending, row.stays ? 1 : 0) << row.name;
    EXPECT_EQ(r.isIdentity(), row.stays) << row.name;
    if (!row.stays) {
      // Control first, then the stage's channel curve, then its master.
      EXPECT_EQ(r[100], 1000) << row.name;
      // After the hand-over the lines pass unchanged, and a second offer
      // passes on without composing.
      ASSERT_EQ(pipe.Pull(), 0);
      // Once the scanner applies the curves the stage must not apply them again, or the correction
      // would take effect twice.
      EXPECT_EQ(pipe.At(2, 1, 0), In(2, 1, 0)) << row.name;
      Ttonemap fresh(65536, kGammaFormulaPlain);
      control.red = &fresh;
      EXPECT_EQ(pipe.lut.delegateToHW(&control), 2) << row.name;
      EXPECT_TRUE(fresh.isIdentity()) << row.name;
    }
  }
  // Red like green but blue apart still keeps the curves in software.
  {
    LutPipe pipe(kTypeRGB16, 3);
    *pipe.lut.fGreen = *pipe.lut.fRed;
    TlutControl control;
    Ttonemap r(65536, kGammaFormulaPlain);
    control.red = &r;
    EXPECT_EQ(pipe.lut.delegateToHW(&control), 3);
  }
  // The control's curve comes first, the stage's after it.
  {
    LutPipe pipe(kTypeRGB16, 3);
    pipe.scanner.Set(kIMhwChannelToneMaps, 1);
    // The constant master would turn every entry into 1000, so it is removed to make the channel
    // curve visible. The pointer is cleared because the stage goes on using it.
    delete pipe.lut.fMaster;
    pipe.lut.fMaster = nullptr;
    Ttonemap r(65536, kGammaFormulaPlain);
    r.line(0, 32767);
    TlutControl control;
    control.red = &r;
    EXPECT_EQ(pipe.lut.delegateToHW(&control), 2);
    // Input 100 is doubled to about 200 by the control's curve and then inverted to about 65335.
    // In the other order the inverted value would be doubled and clipped to 65535.
    EXPECT_NEAR(r[100], 65535 - 201, 1);
  }
  LutPipe pipe(kTypeRGB16, 1);
  TgeomControl geometry;
  // A control of another type, or none, is not composed with. The answer then depends only on
  // fPending: 1 while the curves are still to be applied here, 2 once they are not.
  EXPECT_EQ(pipe.lut.delegateToHW(&geometry), 1);
  EXPECT_EQ(pipe.lut.delegateToHW(nullptr), 1);
  pipe.lut.fPending = 0;
  EXPECT_EQ(pipe.lut.delegateToHW(&geometry), 2);
  // Preparing the stage again sets fPending back to 1, so an earlier hand-over does not carry
  // over.
  pipe.lut.preInit();
  EXPECT_EQ(pipe.lut.fPending, 1);
}

TEST(LutTest, CompressionPixelsAndPalettesUseTheCurves) {
  LutPipe pipe(kTypeRGB16, 1);
  TcompressionControl compression;
  EXPECT_EQ(pipe.lut.compressionSpecs(&compression), 2);
  EXPECT_EQ((*compression.curve)[5], 1000);
  // Without a table to compose into, the stage answers 3 instead of 2.
  compression.curve.reset();
  EXPECT_EQ(pipe.lut.compressionSpecs(&compression), 3);
  // Mode 3 composes nothing.
  LutPipe channels(kTypeRGB16, 3);
  TcompressionControl other;
  EXPECT_EQ(channels.lut.compressionSpecs(&other), 2);
  EXPECT_TRUE(other.curve->isIdentity());

  // A pixel of the source, seen through the curves of mode 3.
  class Probe : public orv_test::CodedSource {
   public:
    using CodedSource::CodedSource;
    std::int16_t getPixel(Tpixel& pixel) override {
      // The first member is not a colour channel: the checks below find 100 in red and 200,
      // halved, in green.
      pixel.stored = TpixelValue{0, 100, 200, 300};
      pixel.value = pixel.stored;
      return 1;
    }
  };
  cCollabMap board;
  Probe probe(&board, kTypeRGB16, 3, 2);
  Lut lut(&board);
  lut.fChannelMode = 3;
  lut.connectInput(&probe);
  lut.init();
  Tpixel pixel;
  EXPECT_EQ(lut.getPixel(pixel), 1);
  // Only the value goes through the curves, 65535 - 100 for red and 200 / 2 for green; the stored
  // sample stays as the source gave it.
  EXPECT_EQ(pixel.value.red, 65435);
  EXPECT_EQ(pixel.value.green, 100);
  EXPECT_EQ(pixel.stored.red, 100);
  lut.fBypass = 1;
  EXPECT_EQ(lut.getPixel(pixel), 1);
  EXPECT_EQ(pixel.value.red, 100);

  // Palettes: given downstream through the curves, asked back through
  // their inverses.
  class Keeper : public TransformSW {
   public:
    using TransformSW::TransformSW;
    // Records the entry that reached this downstream stage, or -1 for a null palette. The answer 4
    // differs from the other results here, so seeing it at the caller proves that the stage passed
    // it back.
    std::int16_t putAnimTable(Tpalette* palette) override {
      fGot = palette != nullptr ? palette->red[1] : -1;
      return 4;
    }
    std::int16_t getAnimTable(Tpalette** palette) override {
      *palette = &fPalette;
      return 0;
    }
    Tpalette fPalette;
    int fGot = 0;
  };
  lut.fBypass = 0;
  Keeper keeper(&board);
  keeper.connectInput(&lut);
  Tpalette palette;
  // The count covers entries 0 and 1. Entry 1 arrives inverted as 65525, while entry 2 lies past
  // the count and must keep its 10.
  palette.count = 2;
  palette.red[1] = 10;
  palette.red[2] = 10;
  EXPECT_EQ(lut.putAnimTable(&palette), 4);
  EXPECT_EQ(keeper.fGot, 65525);
  EXPECT_EQ(palette.red[2], 10);
  EXPECT_EQ(lut.putAnimTable(nullptr), 4);
  EXPECT_EQ(keeper.fGot, -1);
  keeper.fPalette.count = 1;
  keeper.fPalette.red[0] = 65525;
  Tpalette* asked = nullptr;
  EXPECT_EQ(lut.getAnimTable(&asked), 0);
  EXPECT_EQ(asked->red[0], 10);
  keeper.fPalette.green[0] = 10;
  EXPECT_EQ(lut.getAnimTable(&asked), 0);
  // Halving rounds up, so both 19 and 20 map to 10 and either is a valid inverse.
  EXPECT_GE(asked->green[0], 19);  // halving undone
  EXPECT_LE(asked->green[0], 20);
  // The line loops on their own: gray goes to the master.
  LutPipe gray(kTypeGray16, 3);
  // With nothing pending the pull delivers the source samples unchanged. The 1000 found afterwards
  // can then only come from the direct doLut3 call.
  gray.lut.fPending = 0;
  ASSERT_EQ(gray.Pull(), 0);
  gray.lut.doLut3(gray.out.get(), 2);
  EXPECT_EQ(gray.At(1, 1, 0), 1000);
}

}  // namespace
