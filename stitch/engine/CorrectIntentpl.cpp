/*
 * Matches the exposure of two overlapping images in two separate steps. Corinten measures the mean
 * brightness of the overlap in both and stores their ratio and difference in gain_. AdjustGain
 * takes a ratio from its caller, searches for the power curve that scales the image's mean by it,
 * and applies that curve in place through a lookup table. The search runs from CalcAdjust through
 * CalHist and FindOptimalR to CalcE, which reads the normaliser member, so AdjustGain must set
 * that first.
 */
#include "stitch/engine/CorrectIntentpl.h"

#include "stitch/engine/EngineTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orv::stitch {
namespace {

// Samples per pixel of an image type code: 1, 3, or 0 for a refused code.
int ChannelsOfType(int type) {
  if (type == 1 || type == 2 || type == 11) return 1;
  if (type == 3 || type == 4 || type == 13) return 3;
  return 0;
}

// The search ends after this many halvings, with the last exponent.
constexpr int kMaxHalvings = 64;

}  // namespace

template <typename T>
CCorrectIntentpl<T>::CCorrectIntentpl(int bitsPerSample, iImageBuffer* buffers)
    : maximum(SampleMaximum(bitsPerSample)), buffers_(buffers) {
  std::memcpy(gain_, kIdentityGain, sizeof gain_);
}

template <typename T>
double CCorrectIntentpl<T>::GetAvgInten(const T* img, int stride, int /*h*/, int x0, int y0, int x1,
                                        int y1) const {
  // The sum needs 64 bits, as about 65,000 white 16-bit samples already fill 32. The window
  // excludes x1 and y1 and must not be empty, because its sides are divisors.
  std::uint64_t sum = 0;
  for (int y = y0; y < y1; ++y) {
    const T* p = img + static_cast<long>(y) * stride;
    for (int x = x0; x < x1; ++x) sum += p[x];
  }
  return static_cast<double>(sum) / (y1 - y0) / (x1 - x0);
}

template <typename T>
double CCorrectIntentpl<T>::GetAvgColor(const T* img, int stride, int /*h*/, int x0, int y0, int x1,
                                        int y1) const {
  std::uint64_t sum = 0;
  for (int y = y0; y < y1; ++y) {
    const T* p = img + static_cast<long>(y) * stride * 3;
    for (int x = x0; x < x1; ++x) sum += p[3 * x] + 2u * p[3 * x + 1] + p[3 * x + 2];
  }
  // Green counts twice, so the weights add up to 4 and the quarter undoes them: (10, 20, 30) sums
  // to 80 and gives 20.
  return static_cast<double>(sum) / (y1 - y0) / (x1 - x0) * 0.25;
}

template <typename T>
int CCorrectIntentpl<T>::Corinten(const T* img1, int w1, int h1, const T* img2, int w2, int h2,
                                  int dx, int dy, int type, bool /*flag*/) {
  const int channels = ChannelsOfType(type);
  if (channels == 0) return kStitchBadFormat;
  // Resetting first means that a pair with no overlap or a black mean leaves the identity gain,
  // not the previous pair's.
  std::memcpy(gain_, kIdentityGain, sizeof gain_);
  // The second image's origin lies at (dx, dy) in the first. With both 100 wide, dx = 80 gives W =
  // 20 from column 80 of the first and column 0 of the second; dx = -30 gives W = 70 from columns
  // 0 and 30.
  const int W = dx >= 0 ? std::min(w2, w1 - dx) : std::min(w1, w2 + dx);
  const int H = dy >= 0 ? std::min(h2, h1 - dy) : std::min(h1, h2 + dy);
  if (W <= 0 || H <= 0) return kStitchOK;
  const int x1 = std::max(dx, 0), y1 = std::max(dy, 0);
  const int x2 = std::max(-dx, 0), y2 = std::max(-dy, 0);
  const double m1 = channels == 1 ? GetAvgInten(img1, w1, h1, x1, y1, x1 + W, y1 + H)
                                  : GetAvgColor(img1, w1, h1, x1, y1, x1 + W, y1 + H);
  const double m2 = channels == 1 ? GetAvgInten(img2, w2, h2, x2, y2, x2 + W, y2 + H)
                                  : GetAvgColor(img2, w2, h2, x2, y2, x2 + W, y2 + H);
  if (m1 == 0.0 || m2 == 0.0) return kStitchOK;
  const double ratio = m1 / m2, difference = m1 - m2;
  for (int c = 0; c < channels; ++c) {
    gain_[c] = ratio;
    gain_[3 + c] = difference;
  }
  return kStitchOK;
}

template <typename T>
int CCorrectIntentpl<T>::CalHist(const T* img, int w, int h, double* hist, int channels) {
  const std::size_t bins = static_cast<std::size_t>(maximum) + 1;
  auto* counts = static_cast<std::uint32_t*>(buffers_->mosaic_new(bins * sizeof(std::uint32_t)));
  if (counts == nullptr) return kStitchNoMemory;
  std::fill(counts, counts + bins, 0u);
  const long n = static_cast<long>(w) * h;
  if (channels == 1) {
    for (long i = 0; i < n; ++i) ++counts[img[i]];
  } else if (channels == 3) {
    // The rounded grey cannot pass maximum: white at 255 gives (1020 + 2) >> 2 = 255, the last
    // bin.
    for (long i = 0; i < n; ++i, img += 3) ++counts[(img[0] + 2u * img[1] + img[2] + 2) >> 2];
  }
  const double pixels = static_cast<double>(n);
  for (std::size_t i = 0; i < bins; ++i) hist[i] = counts[i] / pixels;
  buffers_->mosaic_delete(counts);
  return kStitchOK;
}

// The image's mean after the curve, computed from the histogram's pixel fractions instead of the
// pixels. During the search the normaliser exceeds maximum, so every base is below 1 and a larger
// r gives a smaller mean.
template <typename T>
double CCorrectIntentpl<T>::CalcE(const double* hist, float r) const {
  double e = 0.0;
  const float n = static_cast<float>(normaliser);
  for (int i = 0; i <= maximum; ++i)
    if (hist[i] != 0.0) e += hist[i] * std::pow(static_cast<double>(static_cast<float>(i) / n), r);
  return e;
}

template <typename T>
void CCorrectIntentpl<T>::FindOptimalR(const double* hist, double k, float& r) const {
  const double e1 = CalcE(hist, 1.0f);
  const double target = k * e1;
  float low, high;
  // A k below 1 needs a darker image and so an exponent from 1 to 10; otherwise the range is 0.1
  // to 1. A target beyond the range's far end takes that end.
  if (k < 1.0) {
    if (target < CalcE(hist, 10.0f)) {
      r = 10.0f;
      return;
    }
    low = 1.0f;
    high = 10.0f;
  } else {
    if (target > CalcE(hist, 0.1f)) {
      r = 0.1f;
      return;
    }
    low = 0.1f;
    high = 1.0f;
  }
  r = 1.0f;
  double e = e1;
  for (int i = 0; i < kMaxHalvings && std::fabs(e - target) > 0.00001; ++i) {
    const float mid = (low + high) * 0.5f;
    r = mid;
    e = CalcE(hist, mid);
    // A mean at or below the target says the exponent is too large, so the upper bound drops: from
    // 1 to 10 the first try is 5.5 and the next 3.25.
    if (target >= e)
      high = mid;
    else
      low = mid;
  }
}

template <typename T>
int CCorrectIntentpl<T>::CalcAdjust(float& r, const T* img, int w, int h, int channels, double k) {
  const std::size_t bins = static_cast<std::size_t>(maximum) + 1;
  auto* hist = static_cast<double*>(buffers_->mosaic_new(bins * sizeof(double)));
  if (hist == nullptr) return kStitchNoMemory;
  const int result = CalHist(img, w, h, hist, channels);
  if (result == kStitchOK) FindOptimalR(hist, k, r);
  buffers_->mosaic_delete(hist);
  return result;
}

template <typename T>
int CCorrectIntentpl<T>::AdjustGain(T* img, int w, int h, int type, const double* gain) {
  const int channels = ChannelsOfType(type);
  if (channels == 0) return kStitchBadFormat;
  const double k = gain[0];
  // The search works against a raised white, 255 + 60 = 315 for a maximum of 255.
  normaliser = maximum + (60 * maximum + 60) / 256;
  float r = 1.0f;
  const int found = CalcAdjust(r, img, w, h, channels, k);
  if (found < 0) return found;
  // The table gets its own scale, so this must follow the search. For a maximum of 255 it is 275
  // when brightening, otherwise 255, which maps white to itself.
  normaliser = k > 1.0 ? maximum + (20 * maximum + 20) / 256 : maximum;
  const std::size_t bins = static_cast<std::size_t>(maximum) + 1;
  int* table = static_cast<int*>(buffers_->mosaic_new(bins * sizeof(int)));
  if (table == nullptr) return kStitchNoMemory;
  const float n = static_cast<float>(normaliser);
  for (int i = 0; i <= maximum; ++i) {
    const double q = static_cast<float>(i) / n;
    const int v = static_cast<int>(normaliser * std::pow(q, static_cast<double>(r)) + 0.5);
    // Colour entries hold the change, not the new value. At scale 275 with r = 0.5, level 100
    // becomes 166, stored as 66 for colour; level 255 would reach 265 and is cut to 255.
    table[i] = std::min(v, maximum) - (channels == 3 ? i : 0);
  }
  const long pixels = static_cast<long>(w) * h;
  if (channels == 1) {
    for (long i = 0; i < pixels; ++i) img[i] = static_cast<T>(table[img[i]]);
  } else {
    for (long i = 0; i < pixels; ++i, img += 3) {
      // The index uses the same rounded grey as CalHist and is taken before any channel changes.
      // One shift for all three keeps their differences unless a channel clamps: (60, 55, 230) has
      // grey 100, and a shift of 66 gives (126, 121, 255).
      const int d = table[(img[0] + 2u * img[1] + img[2] + 2) >> 2];
      for (int c = 0; c < 3; ++c) {
        const int v = img[c] + d;
        img[c] = static_cast<T>(v < 0 ? 0 : (v > maximum ? maximum : v));
      }
    }
  }
  buffers_->mosaic_delete(table);
  return kStitchOK;
}

template class CCorrectIntentpl<unsigned char>;
template class CCorrectIntentpl<unsigned short>;

}  // namespace orv::stitch
