/*
 * Sharpens lines as the stage below pulls them. The first getImage of a pass fetches one line,
 * lets Configure pick kernels, gains and window from the level and the measurement, and primes a
 * ring of source lines and a window of running sums. After that each output line costs one fetch,
 * one new row of sums and one pass of the two kernels over the centre line. When any precondition
 * fails, fBypass is set and the base class delivers the rest of the pass.
 */
#include "scanner/enhance/Tautosharp.h"

#include "scanner/enhance/EnhanceSupport.h"
#include "scanner/enhance/TsharpMeasure.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Neuron.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Indexed by level, then sharpness class. k1 has to stay the largest of its four: the window
// height and the untouched side margins are derived from it alone. The sizes are odd, so halving
// gives the reach on each side; level 2, class 2 has lines of 19, which reach 9 pixels.
const Tautosharp::Kernels Tautosharp::_kernels[5][5] = {
    {{3, 5, 0, 3}, {3, 5, 0, 3}, {3, 5, 0, 3}, {3, 5, 0, 3}, {3, 5, 0, 3}},
    {{3, 5, 0, 3}, {5, 7, 3, 5}, {7, 11, 5, 7}, {13, 19, 7, 11}, {25, 35, 13, 19}},
    {{5, 7, 0, 3}, {7, 11, 3, 5}, {13, 19, 5, 7}, {25, 35, 7, 11}, {25, 35, 13, 19}},
    {{7, 9, 3, 5}, {11, 15, 5, 7}, {17, 25, 7, 11}, {17, 25, 9, 15}, {25, 35, 13, 19}},
    {{9, 11, 5, 5}, {13, 19, 7, 7}, {25, 35, 9, 11}, {25, 35, 13, 19}, {25, 35, 13, 19}},
};

// The measurement stage is borrowed, not owned, and is read again at the start of each pass, so it
// has to outlive the passes made here.
Tautosharp::Tautosharp(cCollabMap* board, TsharpMeasure* measurement)
    : TransformSW(board),
      SharpControls(static_cast<cCollaborator&>(*this)),
      fRing(&fInputMap),
      fMeasurement(measurement) {
  CoPublish(kIMsharpenLevel);
  CoPublish(kIMautoSharpenEnabled);
  CoPublish(kIMsharpenMedia);
  CoPublish(kIMautoSharpenPresent);
  CoSubscribeAndUpdate(kIMfinalResolution);
  CoSubscribe(kIMpercentScale);
  orv::tone::SubscribePhotoMessages(*this);
}

Tautosharp::~Tautosharp() {
  orv::tone::CancelPhotoMessages(*this);
  CoCancelSubscription(kIMpercentScale);
  CoCancelSubscription(kIMfinalResolution);
  CoUnPublish(kIMautoSharpenPresent);
  CoUnPublish(kIMsharpenMedia);
  CoUnPublish(kIMautoSharpenEnabled);
  CoUnPublish(kIMsharpenLevel);
}

// An id that GetSharpValue does not know leaves the value untouched, so it is answered with 0.
COLLAB_VALUE Tautosharp::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMautoSharpenPresent) return fAvailable;
  COLLAB_VALUE value = 0;
  GetSharpValue(id, value);
  return value;
}

void Tautosharp::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  PutSharpValue(id, value);
}

void Tautosharp::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMfinalResolution || id == kIMpercentScale) {
    if (fAuto != 0) calcAutoSharpen();
    return;
  }
  orv::tone::PhotoMessage(*this, id);
}

void Tautosharp::DeletePageInfo() {
  fRegions.Forget();
  if (fAuto != 0) calcAutoSharpen();
  CoPostMessage(kIMsharpenLevel);
}

bool Tautosharp::MeasurementComplete() const {
  return fMeasurement != nullptr && fMeasurement->fComplete;
}

// Asked in postInit and again once the first line has been fetched, because the settings read here
// can change in between.
bool Tautosharp::skipTransform() {
  if (fAvailable == 0 || fLevel == 0) return true;
  if (CollabInt(CoGetValue(kIMcopyScanEnabled)) != 0) return true;
  if (CollabInt(CoGetValue(kIMadfEnabled)) != 0) return true;
  if (CollabInt(CoGetValue(kIMimageType)) == 4) return true;
  return !TsharpMeasure::Measurable(fInputMap);
}

std::int16_t Tautosharp::postInit() {
  // Clamped because the level later selects one of the five rows of _kernels.
  fLevel = std::clamp(fLevel, 0, 4);
  fBypass = skipTransform() ? 1 : 0;
  fLineCounter = 0;
  fError = 0;
  fConfigured = 0;
  return 0;
}

// Counts the thresholds that lie above s, so smaller values give higher classes: 0.02 is below
// 0.05 only and gives 1, 0.003 is below three of them and gives 3.
int Tautosharp::SharpnessClass(float s) {
  int c = 0;
  for (double t : {0.05, 0.01, 0.005, 0.001}) c += t > s ? 1 : 0;
  return c;
}

// The multipliers carry 8 fraction bits: 1.5 becomes 384, and half of it, 192, serves differences
// across an edge. With a noise of 2048 the thresholds come out as 3072 and 1536.
void Tautosharp::RobustConvolutionInit(int scale) {
  fT1Multiplier = static_cast<std::int32_t>(256.0f * fThresholdScale) * scale;
  fT2Multiplier = fT1Multiplier / 2;
}

void Tautosharp::RobustConvolutionInitPixel(std::uint16_t noise) {
  fT1 = noise * fT1Multiplier / 256;
  fT2 = noise * fT2Multiplier / 256;
}

std::int16_t Tautosharp::Configure() {
  const std::int32_t level = fLevel;
  fThresholdScale = 1.5f;
  fStrength = float(level) * 0.2f + 1.1f;
  fConfigured = 1;
  // A return of 0 here does not mean ready. The caller repeats both tests and passes the lines
  // through if either fails; no buffers have been made yet.
  if (skipTransform() || !MeasurementComplete()) return 0;
  fSharpness = fMeasurement->fResult;
  const int c = SharpnessClass(fSharpness);
  const float low = level <= 2 ? 0.5f : float(level - 2) * 0.5f + 0.5f;
  const float high = float(level) * 0.2f + 1.1f;
  // The strength grows as the measured value falls, held between low and high. At level 2 the
  // bounds are 0.5 and 1.5: a sharpness of 0.1 gives about 1.26, and 0.02 would give about 6.3 and
  // is held at 1.5. Level 4 takes the upper bound regardless.
  fStrength = std::min(high, std::max(low, (float(level) * 0.2f / fSharpness) * 0.31428573f));
  if (level > 3) fStrength = high;
  switch (c) {
    case 0:
      fMode = level > 1 ? 0 : 1;
      fKnee = 8192;
      break;
    case 1:
      fMode = 1;
      fKnee = 8192;
      break;
    case 2:
      fMode = level <= 3 ? 2 : 1;
      fKnee = 4096;
      break;
    default:
      fMode = level <= 3 ? 3 : 1;
      fKnee = 4096;
      break;
  }
  fKernels = _kernels[level][c];
  fWindow = std::max(fKernels.k1, 5);
  const double s = fStrength;
  // Gains have 7 fraction bits, which Pairs divides out again. A strength of 1.5 gives 14 and 7
  // for the large kernel, 21 and 10 for the small one, the fractions being cut off.
  fLargeGains[0] = static_cast<std::int32_t>(s * 0.6667 * 128 / 9);
  fLargeGains[1] = static_cast<std::int32_t>(s * 0.6667 * 0.5 * 128 / 9);
  fSmallGains[0] = static_cast<std::int32_t>(s * 128 / 9);
  fSmallGains[1] = static_cast<std::int32_t>(0.5 * s * 128 / 9);
  // Without the estimator's memory the default noise level holds.
  fNoise.init(fInputMap.fWidth, fInputMap.fHeight, fInputMap.fSamplesPerPixel, 5, 5, fWindow / 2,
              2);
  RobustConvolutionInit(1);
  // One pixel more than the width, for the leading zero column of the running sums.
  const std::size_t samples = std::size_t(fInputMap.fWidth + 1) * fInputMap.fSamplesPerPixel;
  fLines = orv::enhance::NewSamples<const std::uint16_t*>(std::size_t(fWindow));
  fRowStore = orv::enhance::NewSamples<std::unique_ptr<double[]>>(std::size_t(fWindow) + 1);
  // A separate array of pointers into fRowStore: the window scrolls by rotating these, while
  // ownership and the sample data stay where they are.
  fRows = orv::enhance::NewSamples<double*>(std::size_t(fWindow) + 1);
  bool ok = fLines && fRowStore && fRows;
  for (std::int32_t i = 0; ok && i <= fWindow; ++i) {
    fRowStore[i] = orv::enhance::NewSamples<double>(samples);
    ok = fRowStore[i] != nullptr;
    if (ok) fRows[i] = fRowStore[i].get();
  }
  if (!ok) {
    Release();
    fBypass = 1;
    return 2;
  }
  return 0;
}

void Tautosharp::Release() {
  fLines.reset();
  fRows.reset();
  fRowStore.reset();
  fNoise.term();
}

// With a height of 100, row -1 reads row 1, so the top line is not repeated, while row 100 reads
// row 99 and row 101 reads row 98.
std::int32_t Tautosharp::Mirrored(std::int32_t a) const {
  const std::int32_t height = fInputMap.fHeight;
  if (a < 0) return -a;
  if (a >= height) return 2 * height - a - 1;
  return a;
}

const std::uint16_t* Tautosharp::RingLine(std::int32_t row) const {
  return fRing.buf16(0, row % fWindow);
}

std::int16_t Tautosharp::Fetch(std::uint16_t* line) {
  std::int32_t one = 1;
  Tbuffer view(&fInputMap, 1, line);
  const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&one, &view) : 0;
  ClearMessageQueue(this)();
  return result;
}

// Entry i holds the sum of all samples of its channel above and to the left, this line included.
// In gray, a previous row of 0, 4, 9 and a line of 1, 2 give 0, 5, 12. The sums grow down the
// whole image, and doubles keep them exact below 2^53, about 137 billion full-scale pixels.
void Tautosharp::IntegrateLine(double* row, const double* previous,
                               const std::uint16_t* line) const {
  const std::int32_t n = fInputMap.fSamplesPerPixel;
  const std::int32_t samples = fInputMap.fWidth * n;
  for (std::int32_t i = 0; i < n; ++i) row[i] = 0;
  for (std::int32_t i = n; i < samples + n; ++i) {
    row[i] = previous[i] + row[i - n] - previous[i - n] + line[i - n];
  }
}

std::int16_t Tautosharp::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0 || count == nullptr || *count < 0 || out == nullptr) {
    return Transform::getImage(count, out);
  }
  const std::int32_t height = fInputMap.fHeight;
  // Never more than the lines left in the image. The count is cleared next and set again only on
  // success, so an upstream failure reports no lines.
  const std::int32_t wanted = std::min(*count, std::max(height - fLineCounter, 0));
  *count = 0;
  if (wanted == 0) return 0;
  std::int32_t done = 0;
  if (fConfigured == 0) {
    // Goes straight into the caller's buffer, because the ring cannot be sized before Configure
    // has chosen the window, and Configure is to see the measurement as it stands after this
    // fetch.
    std::int16_t result = Fetch(out->buf16(0, 0));
    if (result != 0) return result;
    if (Configure() != 0 || skipTransform() || !MeasurementComplete() || !fRing.resize(fWindow)) {
      // The first line is delivered as it came, and the rest of the pass
      // passes through.
      Release();
      fBypass = 1;
      std::int32_t rest = wanted - 1;
      Tbuffer view(&fOutputMap, rest, out->buf16(0, 1));
      result = rest > 0 ? Transform::getImage(&rest, &view) : 0;
      if (result != 0) return result;
      *count = 1 + rest;
      fLinesDelivered += 1;
      return 0;
    }
    const std::size_t bytes = std::size_t(fInputMap.fBytesPerRow);
    std::memcpy(fRing.buf16(0, 0), out->buf16(0, 0), bytes);
    // Stops one line short of a full ring, since the loop below fetches before each output line.
    // With a window of 19, rows 0 to 17 are in place here and the first pass of the loop brings
    // row 18.
    for (std::int32_t row = 1; row <= std::min(fWindow - 2, height - 1); ++row) {
      result = Fetch(fRing.buf16(0, row));
      if (result != 0) return result;
    }
    const std::int32_t half = fWindow / 2;
    for (std::int32_t j = 1; j < fWindow; ++j) {
      fLines[j] = RingLine(Mirrored(j - 1 - half));
      fNoise.PutImageLine(fLines[j]);
    }
    std::fill(fRows[0], fRows[0] + (fInputMap.fWidth + 1) * fInputMap.fSamplesPerPixel, 0.0);
    std::fill(fRows[1], fRows[1] + (fInputMap.fWidth + 1) * fInputMap.fSamplesPerPixel, 0.0);
    for (std::int32_t j = 1; j < fWindow; ++j) IntegrateLine(fRows[j + 1], fRows[j], fLines[j]);
  }
  for (; done < wanted; ++done) {
    // This fetch overwrites row fLineCounter - 1 in the ring. The older entries of fLines then
    // point at newer data, which is harmless only because just the centre and the newest entry are
    // read; the lines above the centre live on in the running sums.
    const std::int32_t row = fWindow + fLineCounter - 1;
    if (row < height) {
      const std::int16_t result = Fetch(fRing.buf16(0, row % fWindow));
      if (result != 0) return result;
    }
    getImageLine(fLineCounter, out->buf16(0, done));
    ClearMessageQueue(this)();
    ++fLineCounter;
  }
  *count = done;
  fLinesDelivered += done;
  return 0;
}

// Has to be called for consecutive lines, as each call scrolls the window by one. The new line
// must reach the noise estimator and the sums before the kernels run: the estimator's delay of
// half a window makes its noise line belong to the centre line.
std::int16_t Tautosharp::getImageLine(std::int32_t y, std::uint16_t* out) {
  const std::int32_t half = fWindow / 2;
  const std::int32_t a = Mirrored(y + half);
  std::rotate(fLines.get(), fLines.get() + 1, fLines.get() + fWindow);
  fLines[fWindow - 1] = RingLine(a);
  fNoise.PutImageLine(fLines[fWindow - 1]);
  std::rotate(fRows.get(), fRows.get() + 1, fRows.get() + fWindow + 1);
  IntegrateLine(fRows[fWindow], fRows[fWindow - 1], fLines[fWindow - 1]);
  Kernel_integral_dual(fLines[half], fRows.get(), fNoise.GetNoise(), out);
  return 0;
}

namespace {

std::int32_t Sign(std::int32_t v) { return v < 0 ? -1 : 1; }

// One box of a kernel's differences: the window lines r0 ... r1 and the
// columns from x + from to x + to of every pixel x.
struct BoxShape {
  std::int32_t r0, r1, from, to;
};

// A box's mean less the centre for the samples first ... first + count - 1
// of a line: the box sum from the window's running sums (bottom right less
// top right less bottom left plus top left, in that order), divided by the
// area, less the sample, truncated. One simple loop the compiler runs two
// samples at a time.
void BoxMeans(const double* const* rows, std::int32_t n, BoxShape box, const std::uint16_t* centre,
              std::int32_t first, std::int32_t count, std::int32_t* out) {
  const double* top = rows[box.r0];
  const double* bottom = rows[box.r1 + 1];
  // Entry e of a running row covers the columns before e, hence the + 1. A box from 1 to 3 at
  // pixel x takes entry x + 4 less entry x + 1.
  const std::int32_t right = (box.to + 1) * n;
  const std::int32_t left = box.from * n;
  const double area = double(box.r1 - box.r0 + 1) * double(box.to - box.from + 1);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t i = first + k;
    const double sum = bottom[i + right] - top[i + right] - bottom[i + left] + top[i + left];
    out[k] = static_cast<std::int32_t>(sum / area - centre[i]);
  }
}

// A kernel's boxes in the order of its differences: up, down, left, right,
// then (with squares) up-right, down-left, up-left, down-right.
int KernelBoxes(std::int32_t cy, std::int32_t l, std::int32_t q, BoxShape* boxes) {
  // Opposite boxes are neighbours in the array because Pairs combines entries p and p + 1. No box
  // contains the centre's own row and column together, so the centre sample stays out of its
  // means.
  boxes[0] = {cy - l, cy - 1, 0, 0};
  boxes[1] = {cy + 1, cy + l, 0, 0};
  boxes[2] = {cy, cy, -l, -1};
  boxes[3] = {cy, cy, 1, l};
  if (q <= 0) return 4;
  boxes[4] = {cy - q, cy - 1, 1, q};
  boxes[5] = {cy + 1, cy + q, -q, -1};
  boxes[6] = {cy - q, cy - 1, -q, -1};
  boxes[7] = {cy + 1, cy + q, 1, q};
  return 8;
}

}  // namespace

// Each difference counts only by what exceeds its threshold, with the sign turned: two differences
// of 500 with t1 = 300 and gF = 21 add -32 each, moving the centre away from brighter
// surroundings. With opposite signs only the imbalance counts, so an even edge adds nothing.
// Doubling lets four differences weigh as much as eight.
std::int32_t Tautosharp::Pairs(const Differences& k, std::int32_t gF, std::int32_t gH,
                               std::int32_t t1, std::int32_t t2) {
  std::int32_t sum = 0;
  for (int p = 0; p < (k.squares ? 8 : 4); p += 2) {
    const std::int32_t a = k.d[p];
    const std::int32_t b = k.d[p + 1];
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) {
      // An edge through the centre.
      const std::int32_t d = a + b;
      if (std::abs(d) > t2) sum += gH * (Sign(d) * t2 - d) / 128;
    } else {
      for (const std::int32_t x : {a, b}) {
        if (std::abs(x) > t1) sum += gF * (Sign(x) * t1 - x) / 128;
      }
    }
  }
  return k.squares ? sum : 2 * sum;
}

// With m = 8192, 12000 is first cut to 11008 and then halved above the knee to 9600. A knee of
// 4096 ends at the same 9600, half of kRange.
std::int32_t Tautosharp::Knee(std::int32_t v, std::int32_t m) {
  if (v > 0) {
    v = std::min(v, std::max(kRange - m, 0));
    if (v > m) v = m + (v - m) / 2;
  } else if (v < 0) {
    v = std::max(v, std::min(m - kRange, 0));
    if (v < -m) v = -m + (v + m) / 2;
  }
  return v;
}

// For v = 1000, hi = 600 and lo = -200 the first limit, 19000, does nothing, and the excess over
// hi is halved to give 800. Negative values mirror this. If hi is negative, only the first limit
// applies to a positive v.
std::int32_t Tautosharp::Extremes(std::int32_t v, std::int32_t hi, std::int32_t lo) {
  if (v > 0) {
    if (v > lo + kRange) v = std::max(lo + kRange, 0);
    if (v >= hi && hi >= 0) v = hi + (v - hi) / 2;
  } else if (v < 0) {
    if (v < hi - kRange) v = std::min(hi - kRange, 0);
    if (v <= lo && lo <= 0) v = lo + (v - lo) / 2;
  }
  return v;
}

std::int32_t Tautosharp::Correction(const Differences& large, const Differences& small) const {
  std::int32_t p = Pairs(large, fLargeGains[0], fLargeGains[1], fT1, fT2);
  std::int32_t q = Pairs(small, fSmallGains[0], fSmallGains[1], fT1, fT2);
  if (fKernels.k1 > 7) p = Knee(p, fKnee);
  if (fKernels.k3 > 5) q = Knee(q, fKnee);
  // Only the filled entries are searched; the zeros that pad a kernel without squares would
  // distort the extremes.
  const int count = small.squares ? 8 : 4;
  const std::int32_t hi = *std::max_element(small.d, small.d + count);
  const std::int32_t lo = *std::min_element(small.d, small.d + count);
  if (fMode >= 2) q = Extremes(q, hi, lo);
  if (fMode >= 1) {
    // True when the large kernel would push a centre that is already above, or below, all its
    // small surroundings still further out. Modes 2 and 3 then take off a quarter or a half.
    const bool against = (p > 0 && hi < 0) || (p < 0 && lo >= 1);
    p = Extremes(p, hi, lo);
    if (fMode == 2 && against) p -= p / 4;
    if (fMode == 3 && against) p /= 2;
  }
  // The two corrections are not added; the one further in the direction of q wins. q = 30 and p =
  // 80 give 80, q = -50 and p = 20 give -50, and with q = 0 a negative p is dropped.
  return q < 0 ? std::min(p, q) : std::max(p, q);
}

void Tautosharp::Kernel_integral_dual(const std::uint16_t* centre, const double* const* rows,
                                      const std::uint16_t* noise, std::uint16_t* out) {
  const std::int32_t n = fInputMap.fSamplesPerPixel;
  const std::int32_t width = fInputMap.fWidth;
  const std::int32_t d = std::max(fKernels.k1 / 2, 1);
  const std::int32_t largeSquare = fKernels.k0 > 0 ? std::max(fKernels.k0 / 2, 1) : 0;
  const std::int32_t smallLine = std::max(fKernels.k3 / 2, 1);
  const std::int32_t smallSquare = fKernels.k2 > 0 ? std::max(fKernels.k2 / 2, 1) : 0;
  // Everything starts as a copy, so the d columns at each side, where a box would leave the line,
  // keep their source values. An image no wider than 2 * d is copied whole.
  std::memcpy(out, centre, std::size_t(width) * std::size_t(n) * 2);
  if (noise == nullptr) RobustConvolutionInitPixel(kDefaultNoise);
  const std::int32_t cy = fWindow / 2;
  BoxShape boxes[16];
  const int large = KernelBoxes(cy, d, largeSquare, boxes);
  const int small = KernelBoxes(cy, smallLine, smallSquare, boxes + 8);
  // The differences of a run of pixels, box by box, then each pixel's
  // correction from them.
  constexpr std::int32_t kRun = 256;
  std::int32_t means[16][kRun];
  // Whole pixels only, so that a run fits into means: three channels give 85 pixels, or 255
  // samples.
  const std::int32_t pixels = std::max(kRun / std::max(n, 1), 1);
  for (std::int32_t x0 = d; x0 < width - d; x0 += pixels) {
    const std::int32_t x1 = std::min(x0 + pixels, width - d);
    const std::int32_t count = (x1 - x0) * n;
    for (int b = 0; b < 16; ++b) {
      if (b % 8 < (b < 8 ? large : small))
        BoxMeans(rows, n, boxes[b], centre, x0 * n, count, means[b]);
    }
    for (std::int32_t x = x0; x < x1; ++x) {
      if (noise != nullptr) RobustConvolutionInitPixel(noise[x]);
      for (std::int32_t c = 0; c < n; ++c) {
        const std::int32_t k = (x - x0) * n + c;
        Differences kernels[2];
        for (int j = 0; j < 2; ++j) {
          kernels[j].squares = (j == 0 ? large : small) == 8;
          for (int b = 0; b < 8; ++b)
            kernels[j].d[b] = b < (j == 0 ? large : small) ? means[8 * j + b][k] : 0;
        }
        // Read from the source line, not from out, so corrected neighbours never influence a
        // pixel.
        const std::int32_t w = centre[x * n + c];
        out[x * n + c] = static_cast<std::uint16_t>(
            std::clamp(w + Correction(kernels[0], kernels[1]), 0, 65535));
      }
    }
  }
}

std::int16_t Tautosharp::term() {
  Release();
  fRing.resize(0);
  const std::int16_t result = Transform::term();
  return fError != 0 ? fError : result;
}
