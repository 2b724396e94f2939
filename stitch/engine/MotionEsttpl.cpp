/*
 * Measures how far a frame has moved against a reference by comparing their overlap over a pyramid
 * of half-size images. The caller fills the block from allocBuffer, calls ProcNewFrame, and calls
 * setRefFrame when that frame is to be the next reference. The search starts at the smallest
 * image: DownSampleProcess recurses down to it, EstimateTranslate tries a window of moves, and the
 * next larger image starts from twice the best one. In mode 1 the previous and predicted moves
 * carry over between frames, so they must stay in step with the reference.
 */
#include "stitch/engine/MotionEsttpl.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace orv::stitch {
namespace {

// Sum of |a[i] - b[i]| over n samples in 64 bits; blocks of 65536 samples
// keep the inner sums exact in 32 bits for either sample type.
template <typename T>
std::uint64_t RowSad(const T* a, const T* b, long n) {
  std::uint64_t total = 0;
  while (n > 0) {
    // 65536 differences of at most 65535 add up to 4294901760, just under 2^32, so s cannot wrap.
    const long m = n < 65536 ? n : 65536;
    std::uint32_t s = 0;
    for (long i = 0; i < m; ++i) {
      const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
      s += static_cast<std::uint32_t>(d < 0 ? -d : d);
    }
    total += s;
    a += m;
    b += m;
    n -= m;
  }
  return total;
}

// The overlap of a candidate along one axis: start in the first image, in
// the second, and the length.
struct Span {
  int first, second, length;
};
// A positive d puts the second image d samples further along the first. With both sizes 100, d =
// 30 gives {30, 0, 70} and d = -30 gives {0, 30, 70}. The length is zero or less when the images
// do not meet, so callers test it.
Span SpanOf(int d, int sizeA, int sizeB) {
  if (d > 0) return {d, 0, std::min(sizeB, sizeA - d)};
  return {0, -d, std::min(sizeA, sizeB + d)};
}

// A window bound: below the first image's size and above minus the
// second's.
int ClampWindow(int v, int sizeA, int sizeB) {
  // Leaves at least one row or column shared: with both sizes 100, 120 becomes 99 and -120 becomes
  // -99.
  if (v >= sizeA) v = sizeA - 1;
  if (v <= -sizeB) v = 1 - sizeB;
  return v;
}

}  // namespace

template <typename T>
CMotionEsttpl<T>::CMotionEsttpl(int mode_, int direction_, double overlap_, int gainCompensation_,
                                int colourMatching_, int bitsPerSample, iImageBuffer* buffers_)
    : mode(mode_),
      direction(direction_),
      overlap(overlap_),
      gainCompensation(gainCompensation_),
      colourMatching(colourMatching_),
      sampleMaximum(SampleMaximum(bitsPerSample)),
      buffers(buffers_) {}

template <typename T>
CMotionEsttpl<T>::~CMotionEsttpl() {
  Release(refFrame);
  Release(refIntensity);
  Release(curFrame);
  Release(curIntensity);
}

template <typename T>
T* CMotionEsttpl<T>::NewSamples(std::size_t samples) {
  return static_cast<T*>(buffers->mosaic_new(samples * sizeof(T)));
}

// Clears the caller's pointer too, so that the same block is not handed back twice.
template <typename T>
void CMotionEsttpl<T>::Release(T*& block) {
  if (block != nullptr) buffers->mosaic_delete(block);
  block = nullptr;
}

template <typename T>
T* CMotionEsttpl<T>::allocBuffer(int width, int height, int channels_) {
  // The channel count may change only while there is no reference, because both frames are
  // compared with one count. A different count after that gets null.
  if (refFrame == nullptr && refIntensity == nullptr)
    channels = channels_;
  else if (channels_ != channels)
    return nullptr;
  curW = width;
  curH = height;
  if (curFrame != nullptr) return curFrame;
  curFrame = NewSamples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                        static_cast<std::size_t>(channels_));
  return curFrame;
}

// Hands the current blocks over without copying. The old reference goes first, since its pointers
// are overwritten, and the current pointers are cleared so that allocBuffer makes a new block
// instead of returning the reference's.
template <typename T>
void CMotionEsttpl<T>::setRefFrame() {
  Release(refFrame);
  Release(refIntensity);
  refFrame = curFrame;
  refIntensity = curIntensity;
  curFrame = nullptr;
  curIntensity = nullptr;
  refW = curW;
  refH = curH;
}

template <typename T>
T* CMotionEsttpl<T>::DownSampling(const T* img, int w, int h, int& hw, int& hh, int ch) {
  // The half size rounds down: 135 rows give 67.
  hw = w / 2;
  hh = h / 2;
  T* half = NewSamples(static_cast<std::size_t>(hw) * static_cast<std::size_t>(hh) *
                       static_cast<std::size_t>(ch));
  if (half != nullptr) DownSample2X(img, w, h, half, ch);
  return half;
}

// Mean absolute difference per sample in steps of 1/100000, so overlaps of different areas can be
// compared and close means stay apart as integers: a mean of 1.25 gives 125000. rows, cols and ch
// must be above zero, as the sum is divided by them.
template <typename T>
std::uint64_t CMotionEsttpl<T>::CalcDiff(const T* a, int rowA, int colA, int wA, const T* b,
                                         int rowB, int colB, int wB, int rows, int cols,
                                         int ch) const {
  double total = 0.0;
  const long n = static_cast<long>(cols) * ch;
  for (int r = 0; r < rows; ++r)
    total += static_cast<double>(RowSad(a + (static_cast<long>(rowA + r) * wA + colA) * ch,
                                        b + (static_cast<long>(rowB + r) * wB + colB) * ch, n));
  const double mean = total / rows / cols / ch;
  return static_cast<std::uint64_t>(mean * 100000.0 + 0.5);
}

// Fills table with the mean of b minus the mean of a over each candidate's overlap, dy by dy and
// dx within it, the order in which EstimateTranslate reads it. The column sums, kept per channel,
// serve every dx of one dy, so a candidate adds up one row of sums instead of its whole overlap.
template <typename T>
int CMotionEsttpl<T>::CalGainAdjust(const T* a, int hA, int wA, const T* b, int hB, int wB,
                                    int dyLo, int dyHi, int dxLo, int dxHi, int ch, int* table) {
  const std::size_t na = static_cast<std::size_t>(wA) * static_cast<std::size_t>(ch);
  const std::size_t nb = static_cast<std::size_t>(wB) * static_cast<std::size_t>(ch);
  auto* sumA = static_cast<std::int64_t*>(buffers->mosaic_new(na * sizeof(std::int64_t)));
  if (sumA == nullptr) return kStitchNoMemory;
  auto* sumB = static_cast<std::int64_t*>(buffers->mosaic_new(nb * sizeof(std::int64_t)));
  if (sumB == nullptr) {
    buffers->mosaic_delete(sumA);
    return kStitchNoMemory;
  }
  std::fill(sumA, sumA + na, 0);
  std::fill(sumB, sumB + nb, 0);
  // The rows [lo, hi) each table holds; moved row by row to each dy's.
  int aLo = 0, aHi = 0, bLo = 0, bHi = 0;
  auto addRow = [](std::int64_t* sums, const T* img, std::size_t n, int row, int sign) {
    const T* p = img + static_cast<std::size_t>(row) * n;
    for (std::size_t i = 0; i < n; ++i) sums[i] += sign * static_cast<std::int64_t>(p[i]);
  };
  auto moveTo = [&](std::int64_t* sums, const T* img, std::size_t n, int& lo, int& hi, int newLo,
                    int newHi) {
    // Also taken on the first call, when lo and hi are both 0 and nothing has been summed.
    if (newHi <= newLo || newLo >= hi || newHi <= lo) {  // disjoint: start afresh
      for (int r = lo; r < hi; ++r) addRow(sums, img, n, r, -1);
      lo = hi = newLo;
      for (int r = newLo; r < newHi; ++r) addRow(sums, img, n, r, 1);
      hi = std::max(newLo, newHi);
      return;
    }
    // Only rows that enter or leave are touched. For two images of 100 rows, going from dy 3 to 4
    // takes row 3 out of sumA and row 96 out of sumB.
    for (; lo < newLo; ++lo) addRow(sums, img, n, lo, -1);
    for (; lo > newLo;) addRow(sums, img, n, --lo, 1);
    for (; hi > newHi;) addRow(sums, img, n, --hi, -1);
    for (; hi < newHi; ++hi) addRow(sums, img, n, hi, 1);
  };
  int* out = table;
  for (int dy = dyLo; dy <= dyHi; ++dy) {
    const Span rs = SpanOf(dy, hA, hB);
    moveTo(sumA, a, na, aLo, aHi, rs.first, rs.first + std::max(rs.length, 0));
    moveTo(sumB, b, nb, bLo, bHi, rs.second, rs.second + std::max(rs.length, 0));
    for (int dx = dxLo; dx <= dxHi; ++dx) {
      const Span cs = SpanOf(dx, wA, wB);
      // A candidate without overlap still fills its slot; otherwise the later offsets would belong
      // to the wrong moves.
      if (rs.length <= 0 || cs.length <= 0) {
        *out++ = 0;
        continue;
      }
      double s1 = 0.0, s2 = 0.0;
      const std::int64_t* pa = sumA + static_cast<std::size_t>(cs.first) * ch;
      const std::int64_t* pb = sumB + static_cast<std::size_t>(cs.second) * ch;
      const long n = static_cast<long>(cs.length) * ch;
      for (long i = 0; i < n; ++i) {
        s1 += static_cast<double>(pa[i]);
        s2 += static_cast<double>(pb[i]);
      }
      *out++ =
          static_cast<int>((s2 - s1) / rs.length / (static_cast<double>(cs.length) * ch) + 0.5);
    }
  }
  buffers->mosaic_delete(sumA);
  buffers->mosaic_delete(sumB);
  return kStitchOK;
}

template <typename T>
int CMotionEsttpl<T>::EstimateTranslateLoop(const T* a, int wA, int hA, const T* b, int wB, int hB,
                                            int dy, int dx, int& bestDx, int& bestDy, int ch,
                                            int offset, std::uint64_t& bestCost) {
  // An overlap is refused only when it is below 1/k of both images. For two of 100 x 100, dx 90
  // with dy 0 shares 1000 pixels: too few for k = 8 (1250), enough for k = 20 (500).
  const long k = (mode == 2 && (overlap > 0.0 || refineMotion != 0)) ? 20 : 8;
  const Span cs = SpanOf(dx, wA, wB);
  const Span rs = SpanOf(dy, hA, hB);
  const long area = static_cast<long>(rs.length) * cs.length;
  if (rs.length <= 0 || cs.length <= 0 ||
      (area < static_cast<long>(wA) * hA / k && area < static_cast<long>(wB) * hB / k))
    return kStitchOverlapTooSmall;
  std::uint64_t cost =
      CalcDiff(a, rs.first, cs.first, wA, b, rs.second, cs.second, wB, rs.length, cs.length, ch);
  // The corrected copy holds just the overlap, hence the start at 0, 0 and the width cs.length in
  // the second CalcDiff. The lower of the two costs counts, so a poor offset cannot make a
  // candidate worse.
  if (offset != 0) {
    const long row = static_cast<long>(cs.length) * ch;
    T* copy = NewSamples(static_cast<std::size_t>(row) * static_cast<std::size_t>(rs.length));
    if (copy == nullptr) return kStitchNoMemory;
    for (int r = 0; r < rs.length; ++r) {
      const T* s = b + (static_cast<long>(rs.second + r) * wB + cs.second) * ch;
      T* d = copy + r * row;
      for (long i = 0; i < row; ++i) {
        const int v = static_cast<int>(s[i]) - offset;
        d[i] = static_cast<T>(v < 0 ? 0 : (v > sampleMaximum ? sampleMaximum : v));
      }
    }
    const std::uint64_t cost2 =
        CalcDiff(a, rs.first, cs.first, wA, copy, 0, 0, cs.length, rs.length, cs.length, ch);
    buffers->mosaic_delete(copy);
    cost = std::min(cost, cost2);
  }
  // Strictly less, so the first of several equal candidates is kept.
  if (cost < bestCost) {
    bestCost = cost;
    bestDx = dx;
    bestDy = dy;
  }
  return kStitchOK;
}

template <typename T>
int CMotionEsttpl<T>::EstimateTranslate(const T* a, int wA, int hA, const T* b, int wB, int hB,
                                        double& dx, double& dy, int level, int ch) {
  // The search radius. Under the coarsest level the start was already found at half size, so one
  // sample each way refines it.
  double rx = 1, ry = 1;
  if (level != coarsestLevel) {
    rx = ry = 1;
  } else if (refineMotion > 0) {
    rx = ry = refineMotion;
  } else if (mode != 2) {
    // At 2 this is the second frame given to ProcNewFrame, with no measured move before it to
    // predict from, so the window is wider.
    rx = ry = frameCounter == 2 ? 4 : 2;
  } else {
    // The incoming dx and dy are replaced by a start from the expected overlap. For wA = 80,
    // direction right and overlapAdjust 1, an overlap of 0.25 starts at dx 60 with radius 6 (54 to
    // 66); an unknown one starts at 40 with radius 23 (17 to 63).
    const bool known = overlap > 0.0 && overlap <= 1.0;
    if (direction == kDirectionRight || direction == kDirectionLeft) {
      if (known) {
        dx = (1.0 - overlap * overlapAdjust) * wA;
        rx = static_cast<int>(wA * overlapAdjust / 12.0);
        ry = hA / 12;
      } else {
        dx = wA * 0.5;
        rx = wA * 29 / 100;
        ry = hA / 5;
      }
      dy = 0.0;
      if (direction == kDirectionLeft) dx = -dx;
    } else if (direction == kDirectionBelow || direction == kDirectionAbove) {
      if (known) {
        dy = (1.0 - overlap * overlapAdjust) * hA;
        rx = wA / 12;
        ry = static_cast<int>(wA * overlapAdjust / 12.0);
      } else {
        dy = hA * 0.5;
        rx = wA / 5;
        ry = hA * 29 / 100;
      }
      dx = 0.0;
      if (direction == kDirectionAbove) dy = -dy;
    } else {
      return kStitchNoDirection;
    }
  }
  const int dyLo = ClampWindow(RoundEngine(dy - ry), hA, hB);
  const int dyHi = ClampWindow(RoundEngine(dy + ry), hA, hB);
  const int dxLo = ClampWindow(RoundEngine(dx - rx), wA, wB);
  const int dxHi = ClampWindow(RoundEngine(dx + rx), wA, wB);
  // This start is the result, with kStitchOK, if no candidate has enough overlap.
  int bestDx = ClampWindow(RoundEngine(dx), wA, wB);
  int bestDy = ClampWindow(RoundEngine(dy), hA, hB);
  // The first candidate with enough overlap always wins this start.
  std::uint64_t bestCost = std::numeric_limits<std::uint64_t>::max();

  int* offsets = nullptr;
  // Offsets are measured at the coarsest level alone; larger images are compared as they are. The
  // range tests keep an empty window out of the unsigned count.
  if (level == coarsestLevel && gainCompensation == 1 && dxHi >= dxLo && dyHi >= dyLo) {
    const std::size_t n =
        static_cast<std::size_t>(dxHi - dxLo + 1) * static_cast<std::size_t>(dyHi - dyLo + 1);
    offsets = static_cast<int*>(buffers->mosaic_new(n * sizeof(int)));
    if (offsets == nullptr) return kStitchNoMemory;
    const int r = CalGainAdjust(a, hA, wA, b, hB, wB, dyLo, dyHi, dxLo, dxHi, ch, offsets);
    if (r < 0) {
      buffers->mosaic_delete(offsets);
      return r;
    }
  }
  const int* g = offsets;
  for (int y = dyLo; y <= dyHi; ++y)
    for (int x = dxLo; x <= dxHi; ++x) {
      const int offset = g != nullptr ? *g++ : 0;
      const int r =
          EstimateTranslateLoop(a, wA, hA, b, wB, hB, y, x, bestDx, bestDy, ch, offset, bestCost);
      // A candidate with too little overlap is passed over; lack of memory ends the search.
      if (r == kStitchNoMemory) {
        if (offsets != nullptr) buffers->mosaic_delete(offsets);
        return r;
      }
    }
  if (offsets != nullptr) buffers->mosaic_delete(offsets);
  dx = bestDx;
  dy = bestDy;
  // A move against the stated direction is cut to 0, but only while overlapAdjust is exactly 1.0.
  if (mode == 2 && overlapAdjust == 1.0) {
    if (direction == kDirectionRight && dx < 0) dx = 0;
    if (direction == kDirectionLeft && dx > 0) dx = 0;
    if (direction == kDirectionBelow && dy < 0) dy = 0;
    if (direction == kDirectionAbove && dy > 0) dy = 0;
  }
  return kStitchOK;
}

// On entry dx and dy are the guess in this level's samples, on return the result, so they are
// halved on the way down and doubled on the way up: a best dx of 7 at level 3 is the start 14 at
// level 2.
template <typename T>
int CMotionEsttpl<T>::DownSampleProcess(const T* a, int wA, int hA, const T* b, int wB, int hB,
                                        double& dx, double& dy, int level, int ch) {
  if (status.load() == kStitchCancelled) return kStitchCancelled;
  int result = kStitchOK;
  if (level < coarsestLevel) {
    int hwA = 0, hhA = 0, hwB = 0, hhB = 0;
    T* halfA = DownSampling(a, wA, hA, hwA, hhA, ch);
    if (halfA == nullptr) return kStitchNoMemory;
    T* halfB = DownSampling(b, wB, hB, hwB, hhB, ch);
    if (halfB == nullptr) {
      buffers->mosaic_delete(halfA);
      return kStitchNoMemory;
    }
    double hdx = dx * 0.5, hdy = dy * 0.5;
    result = DownSampleProcess(halfA, hwA, hhA, halfB, hwB, hhB, hdx, hdy, level + 1, ch);
    buffers->mosaic_delete(halfA);
    buffers->mosaic_delete(halfB);
    dx = hdx * 2.0;
    dy = hdy * 2.0;
    if (result < 0) return result;
    if (status.load() == kStitchCancelled) return kStitchCancelled;
  }
  // Levels finer than lastSearchedLevel pass the doubled move on unsearched. Mode 1 searches them
  // after all once the move reaches an eighth of the second image.
  if (level < lastSearchedLevel) {
    if (mode != 1) return result;
    if (!(std::fabs(dx) >= wB * 0.125 || std::fabs(dy) >= hB * 0.125)) return result;
  }
  return EstimateTranslate(a, wA, hA, b, wB, hB, dx, dy, level, ch);
}

// Answers 2 without a reference, 0 when the reference can stay, 1 when this frame should replace
// it, or a negative code. After a search dx and dy hold the move since the previous frame, and
// translationX and translationY the move against the reference.
template <typename T>
int CMotionEsttpl<T>::ProcNewFrame(int& dx, int& dy) {
  ++frameCounter;
  const std::size_t pixels = static_cast<std::size_t>(curW) * static_cast<std::size_t>(curH);
  if (colourMatching == 0 && channels == 3) {
    if (curIntensity == nullptr) {
      curIntensity = NewSamples(pixels);
      if (curIntensity == nullptr) return kStitchNoMemory;
    }
    getIntensityDataRGB(curFrame, curIntensity, pixels);
  }
  if (refFrame == nullptr) return 2;
  if (refineMotion == -1) {
    translationX = dx;
    translationY = dy;
    return 1;
  }
  coarsestLevel = 0;
  // Halves until the shorter side is at most 90: 480, 240, 120, 60 makes coarsestLevel 3. Mode 1
  // then searches levels 3 and 2 and, for small moves, scales the result up by 4.
  for (int m = std::min(curW, curH); m > 90; m /= 2) ++coarsestLevel;
  if (mode == 1)
    lastSearchedLevel = coarsestLevel <= 1 ? coarsestLevel : 2;
  else
    lastSearchedLevel = 0;
  double edx = predictedX, edy = predictedY;
  if (refineMotion > 0) {
    edx = dx;
    edy = dy;
  }
  int result;
  if (colourMatching == 0 && channels == 3) {
    if (refIntensity == nullptr) {  // a reference handed over without its intensity
      refIntensity = NewSamples(static_cast<std::size_t>(refW) * static_cast<std::size_t>(refH));
      if (refIntensity == nullptr) return kStitchNoMemory;
      getIntensityDataRGB(refFrame, refIntensity,
                          static_cast<unsigned long>(refW) * static_cast<unsigned long>(refH));
    }
    result = DownSampleProcess(refIntensity, refW, refH, curIntensity, curW, curH, edx, edy, 0, 1);
  } else {
    result = DownSampleProcess(refFrame, refW, refH, curFrame, curW, curH, edx, edy, 0,
                               colourMatching == 0 ? 1 : channels);
  }
  if (result < 0) return result;
  // A result too far from the prediction is dropped; for 640 x 480 frames the bound is a + b = 8 +
  // 2 = 10 samples. The retry starts from the prediction one level finer than lastSearchedLevel,
  // here level 1, and compares the frames themselves instead of their intensity.
  if (mode == 1 && frameCounter > 2) {
    int m = std::min(curW, curH) / 2, a = 2, b = 0;
    while (m > 90) {
      a *= 2;
      b = b == 0 ? 1 : 2 * b;
      m /= 2;
    }
    if (std::fabs(edx - predictedX) >= a + b || std::fabs(edy - predictedY) >= a + b) {
      coarsestLevel = std::max(lastSearchedLevel - 1, 0);
      lastSearchedLevel = coarsestLevel;
      edx = predictedX;
      edy = predictedY;
      result = DownSampleProcess(refFrame, refW, refH, curFrame, curW, curH, edx, edy, 0, channels);
      if (result < 0) return result;
    }
  }
  translationX = RoundEngine(edx);
  translationY = RoundEngine(edy);
  dx = translationX - previousX;
  dy = translationY - previousY;
  if (mode == 2) return 1;
  // The reference stays, so the next translation should grow by the same step: after 20 and then
  // 32, dx is 12 and the prediction 44.
  if (std::abs(translationX) < curW * 0.125 && std::abs(translationY) < curH * 0.125) {
    previousX = translationX;
    previousY = translationY;
    predictedX = translationX + dx;
    predictedY = translationY + dy;
    return 0;
  }
  // The next frame is expected to be measured against this one, so the previous move restarts at 0
  // and the prediction is the last step alone. Without setRefFrame after this answer both would
  // refer to the wrong frame.
  predictedX = dx;
  predictedY = dy;
  previousX = previousY = 0;
  return 1;
}

// The two sample types CMotionEst creates. The member bodies are in this file, so another type
// would need its own line here.
template class CMotionEsttpl<unsigned char>;
template class CMotionEsttpl<unsigned short>;

}  // namespace orv::stitch
