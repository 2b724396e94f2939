// The colour matrix value and the two scanner controls that come with it:
// the saturation matrices, the scaled product and its order, the identity
// test's open bounds, row normalisation, and the controls told apart from
// the others by their run-time type.
#include <gtest/gtest.h>

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tmatrix.h"
#include "scanner/pipeline/TmatrixControl.h"
#include "scanner/pipeline/TsharpControl.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using Nine = std::array<double, 9>;

// Reads through the accessor in row-major order, so a failure at "element 5" means row 1, column
// 2.
Nine Elements(const Tmatrix& m) {
  Nine out{};
  for (short r = 0; r < 3; ++r)
    for (short c = 0; c < 3; ++c) out[r * 3 + c] = m.mat(r, c);
  return out;
}

// The tolerance of 1e-12 is fine enough to tell 0.3333333 from a true third, which lies about
// 3.3e-8 away.
void ExpectElements(const Tmatrix& m, const Nine& want) {
  const Nine got = Elements(m);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "element " << i;
}

TEST(MatrixTest, SaturationMatrices) {
  struct Row {
    double s;
    double diagonal;
    double other;
  };
  const Row rows[] = {
      {1.0, 1.0, 0.0},
      {0.0, 1.0 / 3.0, 0.3333333},  // the constant is not a third
      {0.5, 1.0 - 1.0 / 3.0, 0.3333333 - 0.5 / 3.0},
      {1.5, 1.25, -0.125},
      {2.0, 1.5, -0.25},
      {3.0, 1.5, -0.25},  // clamped to 2
      {-1.0, 1.0 / 3.0, 0.3333333},
  };
  // Up to 1 the diagonal follows (1 + 2s) / 3, so 0.5 gives 2/3. Above 1 it is 1 + (s - 1) / 2 and
  // the others are -(s - 1) / 4, so 1.5 gives 1.25 and -0.125.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.s);
    Tmatrix m;
    m.saturation(row.s);
    const double d = row.diagonal, o = row.other;
    ExpectElements(m, {d, o, o, o, d, o, o, o, d});
  }
  // Starting from zeros shows that a saturation of 1 writes the identity and does not merely leave
  // the matrix as it was.
  Tmatrix one;
  one.zero();
  one.saturation(1.0);
  EXPECT_TRUE(one.isIdentity());
}

TEST(MatrixTest, ProductIsOtherTimesThisScaledAt198) {
  // Order: this = other x this.
  const double a[9] = {1, 2, 0, 0, 1, 0, 0, 0, 1};
  const double b[9] = {1, 0, 0, 3, 1, 0, 0, 0, 1};
  Tmatrix m(a);
  // Row 1 of b x a is 3 * {1, 2, 0} + {0, 1, 0} = {3, 7, 0}. The reverse order would put the 7 at
  // element 0, so the positions show the order.
  m *= Tmatrix(b);  // b x a
  // Largest element 7 > 1.98: scaled by 1.98 / 7.
  const double k = 1.98 / 7.0;
  ExpectElements(m, {1 * k, 2 * k, 0, 3 * k, 7 * k, 0, 0, 0, 1 * k});

  struct Row {
    double largest;  // of the product
    double scale;
  };
  const Row rows[] = {{3.96, 0.5}, {1.98, 1.0}, {-3.96, 0.5}, {1.5, 1.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.largest);
    Tmatrix m2;
    // Multiplying by the identity leaves the product equal to m2, so only the scaling shows. With
    // 3.96 every element is halved, the 0.5 becoming 0.25, while 1.5 is not raised to the limit.
    m2.mat(1, 2, row.largest);
    m2.mat(0, 1, 0.5);
    m2 *= Tmatrix();
    const double s = row.scale;
    ExpectElements(m2, {s, 0.5 * s, 0, 0, s, row.largest * s, 0, 0, s});
  }
}

TEST(MatrixTest, IdentityTestHasOpenBounds) {
  struct Row {
    short r, c;
    double value;
    bool identity;
  };
  const Row rows[] = {
      {0, 0, 0.995, true},  {1, 1, 1.0099, true},  {2, 2, 0.99, false}, {0, 0, 1.01, false},
      {0, 1, 0.0099, true}, {2, 0, -0.0099, true}, {1, 2, 0.01, false}, {2, 1, -0.01, false},
  };
  for (const Row& row : rows) {
    Tmatrix m;
    m.mat(row.r, row.c, row.value);
    EXPECT_EQ(m.isIdentity(), row.identity) << row.r << "," << row.c << " = " << row.value;
  }
  Tmatrix zero;
  zero.zero();
  EXPECT_FALSE(zero.isIdentity());
  zero.identity();
  EXPECT_TRUE(zero.isIdentity());
}

TEST(MatrixTest, ElementsGainsAndCopies) {
  // Each row is divided by its signed sum: {2, 1, 1} by 4, {0, 4, 4} by 8. The last row sums to 1
  // and stays as it is.
  const double v[9] = {2, 1, 1, 0, 4, 4, 1, 1, -1};
  Tmatrix m;
  m.mat(v);
  EXPECT_EQ(m.mat(1, 2), 4.0);
  EXPECT_EQ(m.mat(2, 0), 1.0);
  m.normalizeGains();
  ExpectElements(m, {0.5, 0.25, 0.25, 0, 0.5, 0.5, 1, 1, -1});
  Tmatrix copy;
  copy = m;
  ExpectElements(copy, Elements(m));
}

TEST(MatrixTest, ControlsAreToldApartByType) {
  std::vector<std::unique_ptr<TscanControl>> controls;
  controls.push_back(std::make_unique<TmatrixControl>());
  controls.push_back(std::make_unique<TsharpControl>());
  controls.push_back(std::make_unique<TgeomControl>());
  controls.push_back(std::make_unique<TimtypControl>());
  int matrices = 0, sharps = 0;
  for (auto& c : controls) {
    if (auto* m = dynamic_cast<TmatrixControl*>(c.get())) {
      ++matrices;
      EXPECT_TRUE(m->matrix.isIdentity());
    }
    if (auto* s = dynamic_cast<TsharpControl*>(c.get())) {
      ++sharps;
      EXPECT_EQ(s->level, 0);
    }
  }
  EXPECT_EQ(matrices, 1);
  EXPECT_EQ(sharps, 1);
}

}  // namespace
