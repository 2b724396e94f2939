/*
 * Shrinks two photographs by one common power of two and slides the second over the first to find
 * where they agree best. Detect prepares the buffers and frees the reduced copies; DetectMotion
 * tries four starting offsets, DetectOneDirection scans a window round each, and
 * EstimateTranslateLoop scores one offset through CalcDiff. An offset (dx, dy) is in reduced
 * pixels and in stored row order, which matters for bottom-up formats.
 */
#include "stitch/engine/DetectMotiontpl.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace orv::stitch {
namespace {

// Starting value for a minimum; a direction that still has it at the end had no offset scored.
constexpr unsigned long kNoCost = 0xFFFFFFFFul;

}  // namespace

template <typename T>
CDetectMotiontpl<T>::CDetectMotiontpl(int format, int second, iImageBuffer* buffers)
    : format_(format), second_(second), buffers_(buffers) {}

template <typename T>
T* CDetectMotiontpl<T>::DownSamplingFactor(const T* img, int w, int h, int& ow, int& oh,
                                           int channels, int factor) {
  ow = w / factor;
  oh = h / factor;
  const std::size_t n = static_cast<std::size_t>(ow) * oh * channels;
  T* out = static_cast<T*>(buffers_->mosaic_new(n * sizeof(T)));
  if (out == nullptr) return nullptr;
  // The division below is a shift by 2 * shift, so factor must be a power of two. With factor 4,
  // shift is 2 and half is 8: a block sum of 40 gives 48 >> 4 = 3, the mean 2.5 rounded up. Factor
  // 1 makes a plain copy.
  int shift = 0;
  while ((1 << shift) < factor) ++shift;
  const std::uint64_t half = static_cast<std::uint64_t>(factor) * factor / 2;
  for (int r = 0; r < oh; ++r)
    for (int c = 0; c < ow; ++c)
      for (int k = 0; k < channels; ++k) {
        std::uint64_t sum = 0;  // 64 bits: large factors of 16-bit samples
        for (int y = 0; y < factor; ++y) {
          const T* row =
              img + (static_cast<std::size_t>(r * factor + y) * w + c * factor) * channels;
          for (int x = 0; x < factor; ++x) sum += row[x * channels + k];
        }
        out[(static_cast<std::size_t>(r) * ow + c) * channels + k] =
            static_cast<T>((sum + half) >> (2 * shift));
      }
  return out;
}

template <typename T>
unsigned long CDetectMotiontpl<T>::CalcDiff(const T* first, int row1, int col1, int w1,
                                            const T* second, int row2, int col2, int w2, int rows,
                                            int cols, int channels) const {
  double total = 0.0;
  const int n = cols * channels;
  for (int r = 0; r < rows; ++r) {
    const T* a = first + (static_cast<std::size_t>(row1 + r) * w1 + col1) * channels;
    const T* b = second + (static_cast<std::size_t>(row2 + r) * w2 + col2) * channels;
    // 64 bits: a row of 16-bit samples can pass 2^32.
    std::uint64_t sum = 0;
    for (int i = 0; i < n; ++i)
      sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    total += static_cast<double>(sum);
  }
  // Dividing by the sample count makes overlaps of different sizes comparable. A mean difference
  // of 2.5 gives 250000.
  return static_cast<unsigned long>(
      static_cast<std::uint32_t>(total / rows / cols / channels * 100000.0 + 0.5));
}

template <typename T>
int CDetectMotiontpl<T>::EstimateTranslateLoop(const T* first, int w1, int h1, const T* second,
                                               int w2, int h2, int dy, int dx, int& bestDx,
                                               int& bestDy, int channels, unsigned long& best) {
  int c1, c2, cols, r1, r2, rows;
  OverlapAlong(dx, w1, w2, c1, c2, cols);
  OverlapAlong(dy, h1, h2, r1, r2, rows);
  const long area = static_cast<long>(rows) * cols;
  // Refused only when the overlap is under a twentieth of both images: for two of 90 x 60 pixels,
  // below 270. Tiny overlaps could otherwise win with a low mean by chance.
  if (rows <= 0 || cols <= 0 ||
      (area < static_cast<long>(w1) * h1 / 20 && area < static_cast<long>(w2) * h2 / 20))
    return kStitchOverlapTooSmall;
  const unsigned long cost = CalcDiff(first, r1, c1, w1, second, r2, c2, w2, rows, cols, channels);
  // Strictly less, so among equal costs the first offset scanned stays.
  if (cost < best) {
    best = cost;
    bestDx = dx;
    bestDy = dy;
  }
  return kStitchOK;
}

template <typename T>
int CDetectMotiontpl<T>::DetectOneDirection(const T* first, int w1, int h1, const T* second, int w2,
                                            int h2, int channels, int& dx, int& dy, int colRange,
                                            int rowRange, unsigned long& cost) {
  // The clamps keep at least one column and one row in common, whatever the guess and range.
  auto cx = [&](int v) { return std::max(1 - w2, std::min(v, w1 - 1)); };
  auto cy = [&](int v) { return std::max(1 - h2, std::min(v, h1 - 1)); };
  int bestDx = cx(dx), bestDy = cy(dy);
  unsigned long best = kNoCost;
  for (int y = cy(dy - rowRange); y <= cy(dy + rowRange); ++y)
    for (int x = cx(dx - colRange); x <= cx(dx + colRange); ++x) {
      const int r = EstimateTranslateLoop(first, w1, h1, second, w2, h2, y, x, bestDx, bestDy,
                                          channels, best);
      // A too small overlap only skips that offset. If every offset is skipped, the result is
      // still kStitchOK, with cost at kNoCost and the clamped guess in dx and dy.
      if (r < 0 && r != kStitchOverlapTooSmall) return r;
    }
  dx = bestDx;
  dy = bestDy;
  cost = best;
  return kStitchOK;
}

template <typename T>
int CDetectMotiontpl<T>::DetectMotion(const T* first, int w1, int h1, const T* second, int w2,
                                      int h2, int channels, int& direction, double& overlap) {
  const int w = w1, h = h1;
  struct Guess {
    int dx, dy, cols, rows;
  };
  // For w = 80 the first guess is dx 49 with a range of 13, so columns 36 to 62 are tried.
  const Guess guesses[4] = {{w * 62 / 100, 0, w * 17 / 100, h / 10},
                            {(w * -62) / 100, 0, w * 17 / 100, h / 10},
                            {0, h * 62 / 100, w / 10, h * 17 / 100},
                            {0, (h * -62) / 100, w / 10, h * 17 / 100}};
  unsigned long best = kNoCost;
  int r = kStitchOK;
  for (int k = 0; k < 4; ++k) {
    int dx = guesses[k].dx, dy = guesses[k].dy;
    unsigned long cost = kNoCost;
    r = DetectOneDirection(first, w1, h1, second, w2, h2, channels, dx, dy, guesses[k].cols,
                           guesses[k].rows, cost);
    if (r < 0) return r;
    // Skips ties, so the earlier direction stays, and also directions without a score, which
    // leaves direction and overlap untouched.
    if (cost >= best) continue;
    best = cost;
    if (k < 2) {
      direction = k + 1;
      overlap = 1.0 - std::abs(dx) / static_cast<double>(w);
    } else if (FormatBottomUp(format_)) {
      // Stored rows run bottom to top here, so a positive dy means above on display. shown is the
      // second image's top edge measured down from the first's: with h and h2 both 80 and dy 49 it
      // is -49, and the overlap is 1 - 49 / 80 = 0.3875.
      direction = k == 2 ? kDirectionAbove : kDirectionBelow;
      const int shown = h - (h2 + dy);
      overlap = 1.0 - std::abs(shown) / static_cast<double>(h);
    } else {
      direction = k + 1;
      overlap = 1.0 - std::abs(dy) / static_cast<double>(h);
    }
  }
  return r;
}

template <typename T>
int CDetectMotiontpl<T>::Detect(T* first, int w1, int h1, T* second, int w2, int h2, int channels,
                                int& direction, double& overlap) {
  const bool padded = FormatPadsRows(format_);
  // Testing the width alone is enough: with 1 or 3 channels, a row's sample count is a multiple of
  // 4 exactly when the width is.
  const bool unpad1 = padded && w1 % 4 != 0, unpad2 = padded && w2 % 4 != 0;
  if (unpad1) fixbmpdata(first, w1, h1, channels, 1);
  if (unpad2) fixbmpdata(second, w2, h2, channels, 1);
  int m = std::min(std::min(w1, w2), std::min(h1, h2));
  // Both images take the same factor, so one offset fits both. A smallest side of 1000 halves to
  // 500, 250, 125 and 62, giving factor 16. Doubling also keeps it the power of two
  // DownSamplingFactor needs.
  factor_ = 1;
  while (m > 90) {
    factor_ *= 2;
    m /= 2;
  }
  int cw1 = 0, ch1 = 0, cw2 = 0, ch2 = 0;
  int r = kStitchNoMemory;
  T* a = DownSamplingFactor(first, w1, h1, cw1, ch1, channels, factor_);
  // Not attempted when the first copy failed; r then stays kStitchNoMemory. The overlap needs no
  // scaling back, being a ratio of reduced lengths.
  T* b = a != nullptr ? DownSamplingFactor(second, w2, h2, cw2, ch2, channels, factor_) : nullptr;
  if (b != nullptr) r = DetectMotion(a, cw1, ch1, b, cw2, ch2, channels, direction, overlap);
  if (a != nullptr) buffers_->mosaic_delete(a);
  if (b != nullptr) buffers_->mosaic_delete(b);
  // The callers' buffers go back padded as they came, on every path.
  if (unpad1) fixbmpdata(first, w1, h1, channels, 0);
  if (unpad2) fixbmpdata(second, w2, h2, channels, 0);
  return r;
}

template class CDetectMotiontpl<unsigned char>;
template class CDetectMotiontpl<unsigned short>;

}  // namespace orv::stitch
