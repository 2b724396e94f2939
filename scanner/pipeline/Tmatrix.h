#pragma once
// The 3 x 3 colour matrix of doubles shared by the colour correction, the
// saturation control and the scanner's hardware matrix. Row-major: element
// (row, column) is the weight of input channel `column` in output channel
// `row` (0, 1, 2 = red, green, blue). A new matrix is the identity. A plain
// value without virtual operations.

class Tmatrix {
 public:
  Tmatrix();
  // Nine doubles, row by row.
  explicit Tmatrix(const double* values);
  Tmatrix(const Tmatrix&) = default;
  Tmatrix& operator=(const Tmatrix&) = default;
  ~Tmatrix() = default;

  void mat(const double* values);
  double mat(short row, short column) const;
  void mat(short row, short column, double value);

  void identity();
  void zero();
  // Every diagonal element strictly within 0.99 ... 1.01, every other
  // strictly within -0.01 ... 0.01.
  bool isIdentity() const;
  // Each row divided by the sum of its elements.
  void normalizeGains();
  // The whole matrix becomes the saturation matrix of s (clamped to 0 ... 2).
  void saturation(double s);
  // this = other x this; when the largest magnitude of the product exceeds
  // 1.98 the product is scaled down as a whole so that it becomes 1.98.
  Tmatrix& operator*=(const Tmatrix& other);

 private:
  double m_[9];
};
