/*
 * Refines a placement from coarse to fine. RefineMotion cuts the region out of the first image and
 * moves the placement into the region's coordinates; DownSampleProcess then halves both images and
 * calls itself until the coarsest level, and refines on the way back up, so each level starts from
 * the doubled result of the one below. RefineTranslate or RefineAffine proposes candidates and
 * CalcDiffMask scores them. The levels share coarsest_ and angle_, which RefineMotion must set
 * first, so one object can serve only one refinement at a time.
 */
#include "stitch/engine/RefineMotiontpl.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv::stitch {
namespace {

constexpr double kPi = 3.14159265358;

// A half-size copy of n-channel samples S (odd last row or column
// dropped), each the rounded mean of its 2 x 2 block.
template <typename S>
void Halve(const S* img, int w, int hw, int hh, int channels, S* out) {
  // Rows of the source are w pixels apart even when w is odd, hence w and not 2 * hw in the index.
  // The + 2 rounds to nearest: samples 1, 2, 2, 2 give (7 + 2) >> 2 = 2.
  for (int r = 0; r < hh; ++r)
    for (int c = 0; c < hw; ++c)
      for (int k = 0; k < channels; ++k) {
        auto at = [&](int y, int x) {
          return static_cast<unsigned>(img[(static_cast<std::size_t>(y) * w + x) * channels + k]);
        };
        out[(static_cast<std::size_t>(r) * hw + c) * channels + k] =
            static_cast<S>((at(2 * r, 2 * c) + at(2 * r, 2 * c + 1) + at(2 * r + 1, 2 * c) +
                            at(2 * r + 1, 2 * c + 1) + 2) >>
                           2);
      }
}

}  // namespace

template <typename T>
CRefineMotiontpl<T>::CRefineMotiontpl(int mode, double angleStep, double angleRange,
                                      int bitsPerSample, iImageBuffer* buffers)
    : mode_(mode),
      angleStep_(angleStep),
      angleRange_(angleRange),
      sampleMax_(SampleMaximum(bitsPerSample)),
      buffers_(buffers) {}

// hw and hh are set even when the buffer cannot be had. The caller owns the result and returns it
// with mosaic_delete.
template <typename T>
T* CRefineMotiontpl<T>::DownSampling(const T* img, int w, int h, int& hw, int& hh, int channels) {
  hw = w / 2;
  hh = h / 2;
  const std::size_t n = static_cast<std::size_t>(hw) * hh * channels;
  T* out = static_cast<T*>(buffers_->mosaic_new(n * sizeof(T)));
  if (out != nullptr) Halve(img, w, hw, hh, channels, out);
  return out;
}

// Masks are averaged like samples, so the marking value decides how a partly valid block ends up:
// with marks of 1, one marked pixel in four gives (1 + 2) >> 2 = 0 and two give 1, while a single
// mark of 255 gives 64 and stays valid.
template <typename T>
unsigned char* CRefineMotiontpl<T>::DownSamplingUchar(const unsigned char* img, int w, int h,
                                                      int& hw, int& hh, int channels) {
  hw = w / 2;
  hh = h / 2;
  const std::size_t n = static_cast<std::size_t>(hw) * hh * channels;
  auto* out = static_cast<unsigned char*>(buffers_->mosaic_new(n));
  if (out != nullptr) Halve(img, w, hw, hh, channels, out);
  return out;
}

// Compares a rows x cols window that starts at (row1, col1) in one image and (row2, col2) in the
// other; the caller keeps it inside both. mask1 is required, while a null mask2 means that the
// whole second image is valid.
template <typename T>
double CRefineMotiontpl<T>::CalcDiffMask(const T* first, int row1, int col1, int w1,
                                         const unsigned char* mask1, const T* second, int row2,
                                         int col2, int w2, const unsigned char* mask2, int rows,
                                         int cols, int channels) const {
  double sum = 0.0, count = 0.0;
  for (int r = 0; r < rows; ++r) {
    const std::size_t p1 = static_cast<std::size_t>(row1 + r) * w1 + col1;
    const std::size_t p2 = static_cast<std::size_t>(row2 + r) * w2 + col2;
    const unsigned char* m1 = mask1 + p1;
    const unsigned char* m2 = mask2 != nullptr ? mask2 + p2 : nullptr;
    const T* a = first + p1 * channels;
    const T* b = second + p2 * channels;
    long rowSum = 0, rowCount = 0;
    for (int c = 0; c < cols; ++c) {
      if (m1[c] == 0 || (m2 != nullptr && m2[c] == 0)) continue;
      for (int k = 0; k < channels; ++k)
        rowSum +=
            std::abs(static_cast<int>(a[c * channels + k]) - static_cast<int>(b[c * channels + k]));
      // Samples are counted, not pixels: one valid pixel with differences 3, 0 and 6 costs 9 / 3 =
      // 3.
      rowCount += channels;
    }
    sum += static_cast<double>(rowSum);
    count += static_cast<double>(rowCount);
  }
  // With no valid pixel the cost equals the value the searches start from, and their strict
  // comparison then rejects the candidate.
  return count > 0.0 ? sum / count : static_cast<double>(sampleMax_);
}

template <typename T>
void CRefineMotiontpl<T>::RotateImage(const T* src, int w, int h, T* dst, double angle,
                                      const unsigned char* srcMask, unsigned char* dstMask,
                                      int channels) const {
  // Works backwards, from each target pixel to its source, so the target gets no holes. At 90
  // degrees target (5, 0) reads source (0, 5), which agrees with the matrix {cos, sin, -sin, cos}
  // that RefineAffine stores.
  const double s = std::sin(-angle), c = std::cos(-angle);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = RoundEngine(c * x + s * y), sy = RoundEngine(-s * x + c * y);
      const std::size_t d = static_cast<std::size_t>(y) * w + x;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        const std::size_t p = static_cast<std::size_t>(sy) * w + sx;
        std::memcpy(dst + d * channels, src + p * channels, sizeof(T) * channels);
        dstMask[d] = srcMask != nullptr ? srcMask[p] : 1;
      } else {
        // The samples here may be left over from the previous angle; only the zero in the mask
        // keeps them out of the score.
        dstMask[d] = 0;
      }
    }
}

// Tries the nine whole-pixel offsets around the rounded start. One pixel per level adds up: with
// two halvings the search can move 4 + 2 + 1 = 7 full-size pixels along an axis.
template <typename T>
void CRefineMotiontpl<T>::RefineTranslate(const T* first, int w1, int h1,
                                          const unsigned char* mask1, const T* second, int w2,
                                          int h2, const unsigned char* mask2, double* placement,
                                          int channels, double& cost) {
  double best = sampleMax_;
  int tx = RoundEngine(placement[0]), ty = RoundEngine(placement[3]);
  const int cx = tx, cy = ty;
  // An overlap below 5 percent of either image is passed over, since a thin strip can match well
  // by chance.
  const double min1 = 0.05 * w1 * h1, min2 = 0.05 * w2 * h2;
  for (int dy = cy - 1; dy <= cy + 1; ++dy)
    for (int dx = cx - 1; dx <= cx + 1; ++dx) {
      int c1, c2, cols, r1, r2, rows;
      OverlapAlong(dx, w1, w2, c1, c2, cols);
      OverlapAlong(dy, h1, h2, r1, r2, rows);
      if (cols <= 0 || rows <= 0) continue;
      const double area = static_cast<double>(cols) * rows;
      if (area < min1 || area < min2) continue;
      const double d =
          CalcDiffMask(first, r1, c1, w1, mask1, second, r2, c2, w2, mask2, rows, cols, channels);
      if (d < best) {
        best = d;
        tx = dx;
        ty = dy;
      }
    }
  // Keeps at least one column and one row in common. For w1 = 100 and w2 = 80, tx stays within
  // -79..99.
  tx = std::max(1 - w2, std::min(tx, w1 - 1));
  ty = std::max(1 - h2, std::min(ty, h1 - 1));
  const double out[6] = {static_cast<double>(tx), 1.0, 0.0, static_cast<double>(ty), 0.0, 1.0};
  std::memcpy(placement, out, sizeof out);
  cost = best;
}

// Searches angles around angle_ and, for each, offsets around the incoming placement, then leaves
// the winning angle in angle_ for the next finer level.
template <typename T>
int CRefineMotiontpl<T>::RefineAffine(const T* first, int w1, int h1, const unsigned char* mask1,
                                      const T* second, int w2, int h2, const unsigned char* mask2,
                                      double* placement, int channels, int level, double& cost) {
  double best = sampleMax_, bestAngle = 0.0;
  const int cx = RoundEngine(placement[0]), cy = RoundEngine(placement[3]);
  int bx = cx, by = cy;
  const double step = angleStep_ * std::pow(2.0, level);
  // The full range is searched only at the coarsest level; finer ones try at most one step to
  // either side. With a step of 0.5, a range of 5 and coarsest level 2, that level has step 2 and
  // n = 2, so -4 to 4 degrees; the next tries 1 degree either way, the last 0.5.
  const double span = level == coarsest_ ? angleRange_ : std::min(angleRange_, step);
  const int n = static_cast<int>(span / step);
  const std::size_t pixels = static_cast<std::size_t>(w2) * h2;
  T* rotated = static_cast<T*>(buffers_->mosaic_new(pixels * channels * sizeof(T)));
  auto* rotatedMask = static_cast<unsigned char*>(buffers_->mosaic_new(pixels));
  if (rotated == nullptr || rotatedMask == nullptr) {
    if (rotated != nullptr) buffers_->mosaic_delete(rotated);
    if (rotatedMask != nullptr) buffers_->mosaic_delete(rotatedMask);
    return kStitchNoMemory;
  }
  for (int k = -n; k <= n; ++k) {
    const double a = step * k / 180.0 * kPi + angle_;
    RotateImage(second, w2, h2, rotated, a, mask2, rotatedMask, channels);
    // The rotation is about pixel (0, 0), so a new angle shifts far pixels by up to about d * w2
    // rows and d * h2 columns, and the offset search widens to make up for it. From 0 to 2 degrees
    // with w2 = 90, d is 0.035 and the radius floor(3.14 + 1.5) = 4; at an unchanged angle it is
    // 1.
    const double d = std::fabs(std::sin(a) - std::sin(angle_));
    const int rowRadius = static_cast<int>(std::floor(d * w2 + 1.5));
    const int colRadius = static_cast<int>(std::floor(d * h2 + 1.5));
    for (int dy = cy - rowRadius; dy <= cy + rowRadius; ++dy)
      for (int dx = cx - colRadius; dx <= cx + colRadius; ++dx) {
        int c1, c2, cols, r1, r2, rows;
        OverlapAlong(dx, w1, w2, c1, c2, cols);
        OverlapAlong(dy, h1, h2, r1, r2, rows);
        if (cols <= 0 || rows <= 0) continue;
        const double v = CalcDiffMask(first, r1, c1, w1, mask1, rotated, r2, c2, w2, rotatedMask,
                                      rows, cols, channels);
        if (v < best) {
          best = v;
          bestAngle = a;
          bx = dx;
          by = dy;
        }
      }
  }
  buffers_->mosaic_delete(rotated);
  buffers_->mosaic_delete(rotatedMask);
  // Set only after the loop, because every candidate angle and radius is measured from the old
  // value.
  angle_ = bestAngle;
  if (best < sampleMax_) {
    const double out[6] = {static_cast<double>(bx), std::cos(bestAngle),  std::sin(bestAngle),
                           static_cast<double>(by), -std::sin(bestAngle), std::cos(bestAngle)};
    std::memcpy(placement, out, sizeof out);
  } else {
    std::memcpy(placement, kIdentityTransform, sizeof kIdentityTransform);
  }
  cost = best;
  return kStitchOK;
}

template <typename T>
int CRefineMotiontpl<T>::DownSampleProcess(const T* first, int w1, int h1,
                                           const unsigned char* mask1, const T* second, int w2,
                                           int h2, const unsigned char* mask2, double* placement,
                                           int channels, int level) {
  if (level < coarsest_) {
    double copy[6];
    std::memcpy(copy, placement, sizeof copy);
    // Only the two translations depend on the image scale; the four matrix terms stay as they are.
    copy[0] /= 2.0;
    copy[3] /= 2.0;
    int hw1 = 0, hh1 = 0, hw2 = 0, hh2 = 0, mw = 0, mh = 0;
    T* f = DownSampling(first, w1, h1, hw1, hh1, channels);
    // Each buffer is requested only if the one before it was obtained, so a null marks where the
    // chain stopped and the cleanup below can release whatever exists.
    unsigned char* fm = f != nullptr ? DownSamplingUchar(mask1, w1, h1, mw, mh, 1) : nullptr;
    T* s = fm != nullptr ? DownSampling(second, w2, h2, hw2, hh2, channels) : nullptr;
    unsigned char* sm = nullptr;
    bool ok = s != nullptr;
    if (ok && mask2 != nullptr) {
      sm = DownSamplingUchar(mask2, w2, h2, mw, mh, 1);
      ok = sm != nullptr;
    }
    int r = kStitchNoMemory;
    if (ok) r = DownSampleProcess(f, hw1, hh1, fm, s, hw2, hh2, sm, copy, channels, level + 1);
    for (void* b : {static_cast<void*>(f), static_cast<void*>(fm), static_cast<void*>(s),
                    static_cast<void*>(sm)})
      if (b != nullptr) buffers_->mosaic_delete(b);
    if (!ok) return kStitchNoMemory;
    std::memcpy(placement, copy, sizeof copy);
    // A coarse tx of 21 becomes 42 here, and the translation search at this level then tries 41 to
    // 43.
    placement[0] *= 2.0;
    placement[3] *= 2.0;
    if (r < 0) return r;
  }
  double cost = 0.0;
  if (mode_ == 1) {
    RefineTranslate(first, w1, h1, mask1, second, w2, h2, mask2, placement, channels, cost);
    return kStitchOK;
  }
  return RefineAffine(first, w1, h1, mask1, second, w2, h2, mask2, placement, channels, level,
                      cost);
}

template <typename T>
int CRefineMotiontpl<T>::RefineMotion(const T* first, int w1, int h1, const unsigned char* mask1,
                                      const int* region, const T* second, int w2, int h2,
                                      const unsigned char* mask2, const double* initial) {
  coarsest_ = 0;
  // For a shorter side of 600 the halvings give 300, 150 and 75, so coarsest_ becomes 3, or 2 in
  // mode 1.
  for (int m = std::min(w2, h2); m > 90; m /= 2) ++coarsest_;
  if (mode_ == 1) coarsest_ = std::min(coarsest_, 2);
  std::memcpy(placement_, initial, sizeof placement_);
  placement_[0] -= region[kBoxLeft];
  placement_[3] -= region[kBoxTop];
  angle_ = 0.0;
  const int rw = region[kBoxRight] - region[kBoxLeft] + 1;
  const int rh = region[kBoxBottom] - region[kBoxTop] + 1;
  if (rw <= 0 || rh <= 0) {  // no content to refine against: the placement stays
    // The region's corner has already been subtracted, so the initial values are copied again.
    std::memcpy(placement_, initial, sizeof placement_);
    return kStitchOK;
  }
  const std::size_t pixels = static_cast<std::size_t>(rw) * rh;
  T* part = static_cast<T*>(buffers_->mosaic_new(pixels * channels_ * sizeof(T)));
  auto* partMask = static_cast<unsigned char*>(buffers_->mosaic_new(pixels));
  if (part == nullptr || partMask == nullptr) {
    if (part != nullptr) buffers_->mosaic_delete(part);
    if (partMask != nullptr) buffers_->mosaic_delete(partMask);
    return kStitchNoMemory;
  }
  // The cut-out is packed, so from here on its row stride is rw, not w1.
  getBound(first, part, w1, h1, region, channels_);
  getBound(mask1, partMask, w1, h1, region, 1);
  const int r =
      DownSampleProcess(part, rw, rh, partMask, second, w2, h2, mask2, placement_, channels_, 0);
  // Back to the coordinates of the whole first image, also when the refinement failed.
  placement_[0] += region[kBoxLeft];
  placement_[3] += region[kBoxTop];
  buffers_->mosaic_delete(part);
  buffers_->mosaic_delete(partMask);
  return r;
}

// The header declares both instantiations extern, so other sources rely on these two for the
// member code.
template class CRefineMotiontpl<unsigned char>;
template class CRefineMotiontpl<unsigned short>;

}  // namespace orv::stitch
