/*
 * Holds a 3x3 matrix as nine doubles in row order, element (r, c) at r * 3 + c, and rewrites it in
 * place for gains, saturation and products.
 */
#include "scanner/pipeline/Tmatrix.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLargestElement = 1.98;
}

Tmatrix::Tmatrix() { identity(); }

Tmatrix::Tmatrix(const double* values) { mat(values); }

void Tmatrix::mat(const double* values) { std::copy(values, values + 9, m_); }

double Tmatrix::mat(short row, short column) const { return m_[row * 3 + column]; }

void Tmatrix::mat(short row, short column, double value) { m_[row * 3 + column] = value; }

void Tmatrix::identity() {
  zero();
  m_[0] = m_[4] = m_[8] = 1.0;
}

void Tmatrix::zero() { std::fill(m_, m_ + 9, 0.0); }

bool Tmatrix::isIdentity() const {
  for (int i = 0; i < 9; ++i) {
    const bool diagonal = i % 4 == 0;
    const double lo = diagonal ? 0.99 : -0.01;
    const double hi = diagonal ? 1.01 : 0.01;
    // Written as a negated range test so that a NaN element also fails.
    if (!(m_[i] > lo && m_[i] < hi)) return false;
  }
  return true;
}

void Tmatrix::normalizeGains() {
  for (int r = 0; r < 3; ++r) {
    // Each row must have a nonzero sum; 2, 1, 1 becomes 0.5, 0.25, 0.25.
    const double sum = m_[r * 3] + m_[r * 3 + 1] + m_[r * 3 + 2];
    for (int c = 0; c < 3; ++c) m_[r * 3 + c] /= sum;
  }
}

void Tmatrix::saturation(double s) {
  s = std::clamp(s, 0.0, 2.0);
  double diagonal;
  double other;
  // Rows sum to 1 throughout, keeping greys grey: s = 0 gives about 1/3 everywhere, 1 the
  // identity, 2 gives 1.5 and -0.25.
  if (s < 1.0) {
    diagonal = 1.0 + 2.0 * (s - 1.0) / 3.0;
    other = 0.3333333 - s / 3.0;
  } else {
    diagonal = 1.0 + (s - 1.0) * 0.5;
    other = -(s - 1.0) * 0.25;
  }
  for (int i = 0; i < 9; ++i) m_[i] = i % 4 == 0 ? diagonal : other;
}

Tmatrix& Tmatrix::operator*=(const Tmatrix& other) {
  double product[9];
  double largest = 0.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      // The other matrix stands on the left, so it acts after this one.
      for (int j = 0; j < 3; ++j) sum += other.m_[r * 3 + j] * m_[j * 3 + c];
      product[r * 3 + c] = sum;
      largest = std::max(largest, std::fabs(sum));
    }
  }
  if (largest > kLargestElement) {
    // All elements shrink together, keeping their ratios: a largest of 3.96 halves everything.
    const double scale = kLargestElement / largest;
    for (double& v : product) v *= scale;
  }
  std::copy(product, product + 9, m_);
  return *this;
}
