// The photo curves: the negative analysis's curve tables (read from their
// document), TphotoTonemap and TnegFilmOECF.

#include "scanner/tone/PhotoCurveTables.h"
#include "scanner/tone/TnegFilmOECF.h"
#include "scanner/tone/TphotoTonemap.h"
#include "scanner/tone/TphotoTonemap2.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::array<double, 5>;  // row, log exposure, three densities

// The rows of the table under the heading that starts with `heading`.
std::vector<Row> DocumentTable(const std::string& heading) {
  std::ifstream in(ORV_TONE_TABLES);
  std::vector<Row> rows;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inside = line.rfind("## " + heading, 0) == 0;
    if (!inside || line.size() < 3 || line[0] != '|' || line[2] < '0' || line[2] > '9') continue;
    std::istringstream fields(line);
    Row row{};
    char bar = 0;
    for (double& value : row) fields >> bar >> value;
    if (fields) rows.push_back(row);
  }
  return rows;
}

// Column `which` (0 low, 1 middle, 2 high) of TphotoTonemap2's row j, read
// through its public curve.
double Column(short j, int which) {
  if (which == 1) return TphotoTonemap2::curve(j, 0, 0);
  const double toward = which == 0 ? 1 : -1;  // low: shadow 1, highlight -1
  return j <= 14 ? TphotoTonemap2::curve(j, 0, toward) : TphotoTonemap2::curve(j, -toward, 0);
}

// The density at which the column reaches log exposure e.
double DensityAt(int which, double e) {
  if (e >= Column(0, which)) return 2.2;
  if (e <= Column(23, which)) return -0.1;
  for (short j = 0; j < 23; ++j) {
    const double a = Column(j, which), b = Column(short(j + 1), which);
    if (a >= e && e >= b) return (2.2 - 0.1 * j) - (a - e) / (a - b) * 0.1;
  }
  return NAN;
}

TEST(PhotoCurveTables, TheDocumentsTablesAreDerivedFromTheCharacteristicCurveAndAreTheCodes) {
  struct Table {
    const char* name;
    double step;
    const double (*code)[3];
  };
  for (const Table& t : {Table{"colorCurves", 0.069, orv::tone::kColorCurves},
                         Table{"grayCurves", 0.095, orv::tone::kGrayCurves}}) {
    const std::vector<Row> rows = DocumentTable(t.name);
    ASSERT_EQ(rows.size(), std::size_t(orv::tone::kPhotoCurveRows)) << t.name;
    for (int i = 0; i < orv::tone::kPhotoCurveRows; ++i) {
      const Row& row = rows[std::size_t(i)];
      EXPECT_EQ(row[0], i) << t.name;
      const double e = 0.7 + (15 - i) * t.step;
      EXPECT_NEAR(row[1], e, 0.0005) << t.name << " row " << i;
      // More contrast from the high column, normal from the middle, less from the low.
      const int from[3] = {2, 1, 0};
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(row[std::size_t(2 + c)], DensityAt(from[c], e), 0.0005 + 1e-9)
            << t.name << " row " << i << " column " << c;
        EXPECT_EQ(row[std::size_t(2 + c)], t.code[i][c]) << t.name << " row " << i;
      }
    }
    // The three columns meet at the split; row 0 of colorCurves as worked out.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.code[orv::tone::kPhotoCurveSplit][c], 0.7) << t.name;
  }
  EXPECT_EQ(orv::tone::kColorCurves[0][0], 2.2);
  EXPECT_EQ(orv::tone::kColorCurves[0][1], 1.823);
  EXPECT_EQ(orv::tone::kColorCurves[0][2], 1.536);
}

TphotoTonemap ColorCurve(std::int32_t entries = 65536) {
  return TphotoTonemap(entries, &orv::tone::kColorCurves[0][0], 0.1, orv::tone::kPhotoCurveRows,
                       orv::tone::kPhotoCurveSplit);
}

TEST(PhotoTonemap, CountsAndCurveAtTheirEdges) {
  const TphotoTonemap map = ColorCurve();
  EXPECT_EQ(map.counts(0), 65535);
  EXPECT_EQ(map.counts(20), 0);
  EXPECT_EQ(map.counts(-0.5), 65535);
  EXPECT_EQ(map.counts(1), 6553);  // 65535 / 10, truncated
  const auto& table = orv::tone::kColorCurves;
  for (short i = 0; i < orv::tone::kPhotoCurveRows; ++i) {
    EXPECT_EQ(map.curve(i, 0, 0), table[i][1]) << i;
    // Shadow 1, highlight 0: the last column below the split, the middle from it.
    EXPECT_EQ(map.curve(i, 0, 1), i < 15 ? table[i][2] : table[i][1]) << i;
    EXPECT_EQ(map.curve(i, 0, -1), i < 15 ? table[i][0] : table[i][1]) << i;
    EXPECT_EQ(map.curve(i, 1, 0), i < 15 ? table[i][1] : table[i][0]) << i;
    EXPECT_EQ(map.curve(i, -1, 0), i < 15 ? table[i][1] : table[i][2]) << i;
    // Parameters beyond 1 count as 1.
    EXPECT_EQ(map.curve(i, 3, -3), map.curve(i, 1, -1)) << i;
  }
  EXPECT_DOUBLE_EQ(map.curve(16, 0.5, 0), 0.5 * table[16][0] + 0.5 * table[16][1]);
}

std::vector<std::uint16_t> Entries(const Ttonemap& map) {
  return std::vector<std::uint16_t>(map.entries(), map.entries() + map.size());
}

TEST(PhotoTonemap, MakeMapBuildsTheSegmentsHoldsBothEndsAndReturnsEarlyOnEqualParameters) {
  TphotoTonemap map = ColorCurve();
  const double a = -0.2;  // the input shifted: the top is held from counts(0.2)
  ASSERT_EQ(map.makeMap(a, 0, 0), 1);
  // Row i's input density maps to its output density.
  for (short i = 0; i < orv::tone::kPhotoCurveRows; i += 5) {
    EXPECT_NEAR(map[map.counts(i * 0.1 - a)], map.counts(map.curve(i, 0, 0)), 1) << i;
  }
  const std::int32_t n = map.counts(26 * 0.1 - a), m = map.counts(-a);
  for (std::int32_t x = 0; x < n; ++x) ASSERT_EQ(map[x], map[n]) << x;
  for (std::int32_t x = m; x < 65536; ++x) ASSERT_EQ(map[x], map[m]) << x;
  // Input densities grow with the rows, output densities fall: a negative's
  // curve, falling with the input.
  for (std::int32_t x = 1; x < 65536; ++x) ASSERT_LE(map[x], map[x - 1]) << x;
  const std::vector<std::uint16_t> built = Entries(map);
  EXPECT_EQ(map.makeMap(a, 0, 0), 0);
  EXPECT_EQ(Entries(map), built);
  EXPECT_EQ(map.makeMap(a, 0.5, 0), 1);
  EXPECT_NE(Entries(map), built);
}

TEST(PhotoTonemap, TheGammaBuildUndoesTheInputGammaAndRebuildsItsInverseOnlyOnANewGamma) {
  TphotoTonemap plain = ColorCurve(), coded = ColorCurve();
  plain.makeMap(0.1, 0.2, -0.3);
  ASSERT_EQ(coded.makeMap(0.1, 0.2, -0.3, 1.0), 1);
  EXPECT_EQ(Entries(coded), Entries(plain));  // gamma 1: nothing to undo
  EXPECT_EQ(coded.makeMap(0.1, 0.2, -0.3, 1.0), 0);
  ASSERT_EQ(coded.makeMap(0.1, 0.2, -0.3, 2.2), 1);
  ASSERT_NE(coded.fInverseGamma, nullptr);
  Ttonemap inverse(65536, kGammaFormulaPlain);
  inverse.gamma(2.2);
  inverse.inverse(inverse);
  EXPECT_EQ(Entries(*coded.fInverseGamma), Entries(inverse));
  const std::int32_t x = inverse[coded.counts(15 * 0.1 - 0.1)];
  EXPECT_NEAR(coded[x], coded.counts(0.7), 1);
  // The three-parameter values equal, the gamma not: a rebuild.
  EXPECT_EQ(coded.makeMap(0.1, 0.2, -0.3, 1.8), 1);
}

TEST(PhotoTonemap, CopyMapResamplesAndFillsTheEntriesPastTheLastConvertedOne) {
  TphotoTonemap source = ColorCurve();
  source.makeMap(0, 0.3, 0.3);
  TphotoTonemap same = ColorCurve();
  same.copyMap(source);
  EXPECT_EQ(Entries(same), Entries(source));
  EXPECT_FALSE(same.isFormula());

  TphotoTonemap small = ColorCurve(4096);
  small.makeMap(0, 0.3, 0.3);
  TphotoTonemap grown = ColorCurve();
  grown.copyMap(small);
  const std::int32_t last = Ttonemap::convRange(4095, 0, 4096, 0, 65536);
  EXPECT_EQ(grown[last], Ttonemap::convRange(std::int32_t(small[4095]), 0, 4096, 0, 65536));
  for (std::int32_t x = last; x < 65536; ++x) ASSERT_EQ(grown[x], grown[last]) << x;
  for (std::int32_t x = 1; x < 65536; ++x) ASSERT_LE(grown[x], grown[x - 1]) << x;

  TphotoTonemap shrunk = ColorCurve(4096);
  shrunk.copyMap(source);
  EXPECT_EQ(shrunk[4095], shrunk[4094]);
  EXPECT_EQ(shrunk[100], Ttonemap::convRange(std::int32_t(source[1600]), 0, 65536, 0, 4096));
}

TEST(PhotoTonemap, RefusedEntriesOrInverseWriteNothing) {
  TphotoTonemap empty = ColorCurve(0);  // as a map whose entries were refused
  EXPECT_EQ(empty.makeMap(0, 0, 0), 1);
  EXPECT_EQ(empty.makeMap(0, 0, 0, 2.2), 1);
  EXPECT_EQ(empty.size(), 0);
  TphotoTonemap other = ColorCurve();
  other.copyMap(empty);
  empty.copyMap(other);
  TphotoTonemap map = ColorCurve();
  const std::vector<std::uint16_t> identity = Entries(map);
  {
    orv_test::RefusedAllocation refuse(1);
    EXPECT_EQ(map.makeMap(0, 0, 0, 2.2), 0);
  }
  EXPECT_EQ(Entries(map), identity);
  EXPECT_EQ(map.makeMap(0, 0, 0, 2.2), 1);  // tried again, built
  EXPECT_NE(Entries(map), identity);
}

// The code whose log10 (as a 12-bit code) is v, on a 16383 scale.
std::int32_t Code(double v) { return std::int32_t(std::pow(10.0, v) * 16383 / 4095 + 0.5); }

TEST(NegFilmOECF, DefaultsFilmTermsAndRegressionParameters) {
  TnegFilmOECF film(16383, 1);
  ASSERT_EQ(film.red().size(), 16384);
  EXPECT_EQ(Code(2.22), 664);
  for (std::int32_t x = 0; x <= 664; ++x) ASSERT_EQ(film.red()[x], 16383) << x;
  EXPECT_LT(film.red()[665], 16383);
  for (const Ttonemap* map : {&film.red(), &film.green(), &film.blue()}) {
    for (std::int32_t x = 1; x < map->size(); ++x) ASSERT_LE((*map)[x], (*map)[x - 1]) << x;
  }
  // The top code comes from the curve's segments, not from a hold.
  EXPECT_LE(film.red()[16382] - film.red()[16383], 1);
  // The grid: the generic characteristic, linear between its points.
  const double density[12] = {1.67, 1.7, 1.86, 1.92, 2.0, 3.08, 3.15, 3.21, 3.27, 3.32, 3.4, 3.415};
  const double radiance[12] = {0.0,   -0.05, -0.4, -0.55, -0.7,  -2.72,
                               -2.84, -2.96, -3.1, -3.2,  -3.57, -4.0};
  for (int k = 0; k < 32; ++k) {
    const double x = film.fDensityGrid[k];
    int p = 0;
    while (p < 10 && x > density[p + 1]) ++p;
    const double t = (x - density[p]) / (density[p + 1] - density[p]);
    EXPECT_NEAR(film.fRadianceGrid[k], radiance[p] + t * (radiance[p + 1] - radiance[p]), 1e-9)
        << k;
  }
  EXPECT_DOUBLE_EQ(film.fRadianceGrid[0], 0.0);
  EXPECT_DOUBLE_EQ(film.fRadianceGrid[31], -4.0);
  EXPECT_DOUBLE_EQ(film.fDensityGrid[31], 3.415);

  // A red film term of 3.9 moves the red pair to 2.376 ... 3.9.
  const std::vector<std::uint16_t> defaults = Entries(film.red());
  film.fFilmTerms[0] = 3.9;
  film.makeTables();
  for (int k : {0, 10, 20}) {
    const double v = 2.376 + (3.9 - 2.376) * k / 31.0;
    EXPECT_NEAR(film.red()[Code(v)], std::pow(10.0, film.fRadianceGrid[k]) * 16383, 1) << k;
  }
  EXPECT_NE(Entries(film.red()), defaults);

  // Film codes of 0 give minus infinity: nothing moves.
  TnegFilmOECF zero(16383, 1);
  zero.filmTerms(0, 0, 0, 65535);
  EXPECT_EQ(Entries(zero.red()), defaults);

  // Regression parameters with one value 0 (or not a number) change nothing.
  const std::vector<std::uint16_t> green = Entries(zero.green());
  double bad[6] = {2.0, 3.0, 0.0, 3.5, 1.6, 3.6};
  zero.regressionParameters(bad);
  bad[2] = NAN;
  zero.regressionParameters(bad);
  EXPECT_EQ(Entries(zero.green()), green);
  EXPECT_EQ(zero.fRegression[0], 2.22);
  bad[2] = 1.9;
  zero.regressionParameters(bad);
  EXPECT_NE(Entries(zero.green()), green);
  EXPECT_EQ(zero.fRegression[2], 1.9);
}

TEST(NegFilmOECF, WithoutTheBuildFlagTheMapsStayTheIdentity) {
  TnegFilmOECF film(16383, 0);
  EXPECT_TRUE(film.red().isIdentity() || film.red()[100] == 100);
  EXPECT_EQ(film.blue()[16383], 16383);
}

}  // namespace
