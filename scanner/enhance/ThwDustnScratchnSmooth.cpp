/*
 * Works out, from an infrared plane stored beside the visible samples, how far each pixel can be
 * trusted, then smooths and repairs the visible image by it. The infrared plane is rewritten in
 * place twice: first the part the visible density explains is removed, then the rest becomes a
 * confidence of 0 ... 255. The edge search, the erosion and the smoothing's ring all rest on that
 * second form, so the order of steps matters. Smoothing reads the untouched image and writes
 * separate output and label rows; the repair then rebuilds the pixels labelled kNoConfidence from
 * those rows. Steps that can fail return 2, and those with a row hook return 1 when it asks to
 * stop.
 */
#include "scanner/enhance/ThwDustnScratchnSmooth.h"

#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/DirectionalRebuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>

namespace hwdust {

namespace {

// The density of every 16-bit sample against the scan's largest one:
// -log10(max(v, 1) / largest). Each pixel's density depends only on its
// sample, so one table of 65536 entries stands for an image-size array.
bool DensityTable(std::uint16_t largest, std::vector<double>* table) {
  // Running out of memory is turned into false here, which dnsDecorrelateImage passes on as its
  // error 2.
  try {
    table->assign(65536, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const double top = largest;
  // Entry 0 is taken as 1 so that the logarithm stays finite. With a largest sample of 1000, a
  // sample of 100 has density 1.0 and the largest itself 0.
  for (std::size_t v = 0; v < table->size(); ++v) {
    (*table)[v] = -std::log10(static_cast<double>(std::max<std::size_t>(v, 1)) / top);
  }
  return true;
}

// The slope of the fit from its sums; a zero divisor gives the identity.
void Fit(double sx, double sy, double sxx, double sxy, std::int64_t n, double* a, double* b) {
  const double count = static_cast<double>(n);
  // The divisor is zero without samples, or when all the x values are equal and no slope can be
  // found. Testing n first also keeps the 0 / 0 out.
  const double divisor = n == 0 ? 0.0 : sxx - sx * sx / count;
  if (divisor == 0.0) {
    *a = 1.0;
    *b = 0.0;
    return;
  }
  *a = (sxy - sy * sx / count) / divisor;
  *b = (sy - *a * sx) / count;
}

}  // namespace

std::int32_t EffectiveResolution(std::int32_t xResolution, std::int32_t scale) {
  // Adding 0.5 before truncating rounds a positive result to the nearest whole: 75 at a scale of
  // 50 is 37.5 and gives 38.
  return static_cast<std::int32_t>(std::trunc(xResolution * double(scale) / 100.0 + 0.5));
}

IrParameters ChooseParameters(const _HW_DUSTNSCRATCH_COEFFS* records, std::int32_t count,
                              std::int32_t effectiveResolution, std::int32_t level) {
  IrParameters p;
  if (records != nullptr && count > 0) {
    std::int32_t chosen = 0;
    // The last record whose minimum is reached wins, so the records have to stand in ascending
    // order of minResolution. If none is reached, the first one serves.
    for (std::int32_t i = 0; i < count; ++i) {
      if (records[i].minResolution <= static_cast<std::uint32_t>(effectiveResolution)) chosen = i;
    }
    p.window = static_cast<std::int32_t>(records[chosen].kernelSize);
    p.t1 = records[chosen].IRdevThreshT1;
    p.t2 = records[chosen].IRdevThreshT2;
  }
  // Higher thresholds make more infrared values count as low confidence. Adding 2 or 4 keeps an
  // odd window odd: at 300, a window of 5 becomes 7 and so also takes the wider sigma below.
  if (level == 3) {
    p.t1 += 2.0;
    p.t2 += 2.0;
    p.window += effectiveResolution >= 201 && effectiveResolution <= 600 ? 2 : 4;
  }
  if (p.window > 15) p.window = 15;
  // The smoothing needs a centre pixel, so an even window falls back to 3 instead of being
  // rounded. The cap comes first: 16 ends as 15, but 14 ends as 3.
  if (p.window < 3 || p.window % 2 == 0) p.window = 3;
  p.t1 = std::clamp(p.t1, -5.0, -0.5);
  p.t2 = std::clamp(p.t2, -5.0, -0.5);
  // The confidence ramp runs upwards from t1 to t2. Clamping can make the two equal, which
  // CLUT::init accepts.
  if (p.t1 > p.t2) std::swap(p.t1, p.t2);
  if (p.window > 5) p.sigma = 1.2;
  return p;
}

bool WholeImageBytes(std::int64_t bytesPerLine, std::int64_t height, std::size_t* bytes) {
  if (bytesPerLine < 0 || height < 0) return false;
  const auto line = static_cast<std::uint64_t>(bytesPerLine);
  const auto lines = static_cast<std::uint64_t>(height);
  // Dividing the limit tests for overflow before the product is formed; the zero test guards that
  // division. On false, *bytes is left as it was.
  if (lines != 0 && line > std::numeric_limits<std::size_t>::max() / lines) return false;
  *bytes = static_cast<std::size_t>(line * lines);
  return true;
}

void CLUT::init(std::int32_t lower, std::int32_t upper) {
  fLower = lower;
  // The upper end is never below the lower, so the table has at least one entry. With equal ends
  // that entry is 0, and the step to 1 comes just above it.
  fUpper = std::max(lower, upper);
  const std::int64_t span = std::int64_t(fUpper) - fLower;
  fTable.assign(static_cast<std::size_t>(span) + 1, 0.0);
  for (std::int64_t i = 1; i <= span; ++i) {
    fTable[static_cast<std::size_t>(i)] = static_cast<double>(i) / static_cast<double>(span);
  }
}

double CLUT::operator()(std::int64_t v) const {
  if (v < fLower) return 0.0;
  if (v > fUpper) return 1.0;
  return fTable[static_cast<std::size_t>(v - fLower)];
}

// Fills the (2r + 1) x (2r + 1) weights row by row, so the buffer must hold that many. Dividing by
// the sum makes the weights add up to 1, which keeps their scale the same for any window size.
void Make2DGaussian(double* kernel, std::int32_t w, double s) {
  const std::int32_t r = w / 2;
  double sum = 0.0;
  std::size_t n = 0;
  for (std::int32_t i = -r; i <= r; ++i) {
    for (std::int32_t j = -r; j <= r; ++j) {
      const double x = i / s;
      const double y = j / s;
      const double value = std::exp(-0.5 * (x * x + y * y));
      sum += value;
      kernel[n++] = static_cast<float>(value);
    }
  }
  for (std::size_t i = 0; i < n; ++i) kernel[i] /= sum;
}

// Gives the standard deviation of one sample over the window, weighted by confidence so that
// doubtful pixels hardly count. With equal weights, 100 and 300 give a mean of 200 and a result of
// 100. The window must lie inside the image, and the ring must hold each of its rows at the slot
// given.
std::uint32_t localActivity(const std::uint16_t* image, const std::int32_t* slots,
                            const double* ring, std::int32_t half, std::int32_t row,
                            std::int32_t col, std::int32_t width, std::int32_t samples,
                            std::int32_t sample) {
  double weights = 0.0;
  double sum = 0.0;
  double squares = 0.0;
  for (std::int32_t y = row - half; y <= row + half; ++y) {
    const std::uint16_t* line = image + std::size_t(y) * std::size_t(width) * std::size_t(samples);
    const double* confidence = ring + std::size_t(slots[y]) * std::size_t(width);
    for (std::int32_t x = col - half; x <= col + half; ++x) {
      const double weight = confidence[x];
      const double value = line[std::size_t(x) * std::size_t(samples) + std::size_t(sample)];
      weights += weight;
      sum += weight * value;
      squares += weight * value * value;
    }
  }
  if (weights <= 0.0) return 0;
  const double mean = sum / weights;
  const double deviation = std::sqrt(squares / weights - mean * mean);
  // On an even area rounding can make the variance slightly negative and the root NaN; the negated
  // test turns that into 0 as well.
  if (!(deviation > 0.0)) return 0;
  if (deviation >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(deviation);
}

std::int32_t FitMargin(std::int32_t width, std::int32_t height) {
  if (width < 100 || height < 100) return 0;
  if (height < 200 || width < 200) return 25;
  if (height < 300 || width < 300) return 50;
  return 100;
}

std::int16_t dnsDecorrelateImage(const IrImage& image, IrStatistics* statistics,
                                 const RowHook& atRow) {
  IrStatistics result;
  const std::int32_t w = image.width;
  const std::int32_t h = image.height;
  // Starting at 1 keeps an all-black plane from giving a zero divisor in the density table.
  std::uint16_t largestVisible = 1;
  std::uint16_t largestIr = 1;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      largestVisible = std::max(largestVisible, image.Pixel(y, x)[0]);
      largestIr = std::max(largestIr, image.Ir(y, x));
    }
  }
  const double mi = largestIr;
  // This is the level an infrared sample gets when the fit explains it fully, since the same 0.05
  // is added to the density below. With a largest sample of 60000 it is about 53475, which leaves
  // room above it for brighter samples.
  result.background = mi / std::pow(10.0, 0.05);
  const std::int32_t m = FitMargin(w, h);
  // Wherever FitMargin gives a margin, at least 50 pixels remain, so this case arises only when a
  // side of the image is itself 9 or shorter.
  if (w - 2 * m <= 9 || h - 2 * m <= 9) {
    // Too small for the fit: the infrared stays, its own statistics.
    double squares = 0.0;
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        const double d = image.Ir(y, x) - result.background;
        squares += d * d;
      }
    }
    const double count = double(w) * double(h);
    result.noise = count > 0 ? std::sqrt(squares / count) : 0.0;
    *statistics = result;
    return 0;
  }
  std::vector<double> dv;
  std::vector<double> di;
  if (!DensityTable(largestVisible, &dv) || !DensityTable(largestIr, &di)) return 2;

  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  double a = 0.0, b = 0.0, e = 1.0;
  std::int64_t n = 0;
  for (std::int32_t y = m; y <= h - m - 1; ++y) {
    if (atRow()) return 1;
    for (std::int32_t x = m; x <= w - m - 1; ++x) {
      const double v = dv[image.Pixel(y, x)[0]];
      const double i = di[image.Ir(y, x)];
      // Until the first fit, a and b are 0 and e is 1, so the test is only whether the density is
      // below 5. The largest possible one is log10(65535), about 4.82, so nothing is rejected
      // before 1001 pixels are taken.
      if (!(std::fabs(i - (a * v + b)) < 5.0 * e)) {
        ++result.rejected;
        continue;
      }
      sx += v;
      sy += i;
      sxx += v * v;
      sxy += v * i;
      ++n;
      if (n > 1000) {
        // The fit comes from running sums, so renewing it at each accepted pixel costs the same
        // however many came before.
        Fit(sx, sy, sxx, sxy, n, &a, &b);
        e = std::fabs((sy - a * sx - b) / static_cast<double>(n));
      }
    }
  }
  Fit(sx, sy, sxx, sxy, n, &a, &b);
  result.a = a;
  result.b = b;
  result.taken = n;
  result.fitted = true;

  // The infrared can be rewritten in place because each result reads only its own infrared sample;
  // the neighbours come from the visible plane, which does not change. A stop in this pass leaves
  // the plane partly rewritten and *statistics unset.
  for (std::int32_t y = 0; y < h; ++y) {
    if (atRow()) return 1;
    for (std::int32_t x = 0; x < w; ++x) {
      // Takes the densest visible pixel of the 3 x 3 neighbourhood, cut off at the borders. With a
      // positive slope, infrared density beside a dark visible detail is then explained too and
      // not taken for a defect.
      double densest = 0.0;
      bool first = true;
      for (std::int32_t yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy) {
        for (std::int32_t xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
          const double d = dv[image.Pixel(yy, xx)[0]];
          if (first || d > densest) densest = d;
          first = false;
        }
      }
      std::uint16_t& ir = image.Ir(y, x);
      const double p = di[ir] - (a * densest + b) + 0.05;
      // A density below zero is held at 0, so no result exceeds the largest infrared sample; the
      // 0.5 rounds to the nearest whole.
      const double value = mi * std::pow(10.0, -std::max(p, 0.0)) + 0.5;
      ir = static_cast<std::uint16_t>(std::min(value, 65535.0));
    }
  }
  double squares = 0.0;
  for (std::int32_t y = m; y <= h - m - 1; ++y) {
    for (std::int32_t x = m; x <= w - m - 1; ++x) {
      const double d = image.Ir(y, x) - result.background;
      squares += d * d;
    }
  }
  result.noise = n > 0 ? std::sqrt(squares / static_cast<double>(n)) : 0.0;
  *statistics = result;
  return 0;
}

std::int16_t dnsComputeIRConfidence(const IrImage& image, const IrStatistics& statistics, double t1,
                                    double t2, const RowHook& atRow) {
  // Thresholds are in units of noise, and the ramp is indexed in hundredths of one. With t1 = -2.5
  // and t2 = -1.5 it runs from -250 to -150; a sample exactly 2 noises below the background has k
  // = -200, ramp 0.5, and becomes 127.
  const auto lo = static_cast<std::int32_t>(std::trunc(t1 * 100.0));
  const auto hi = static_cast<std::int32_t>(std::trunc(t2 * 100.0));
  CLUT ramp;
  try {
    ramp.init(lo, hi);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  const double noise = statistics.noise;
  // Without a usable noise figure the division below has no meaning, so each pixel gets full
  // confidence.
  const bool flat = !(noise > 0.0) || !std::isfinite(noise);
  for (std::int32_t y = 0; y < image.height; ++y) {
    if (atRow()) return 1;
    for (std::int32_t x = 0; x < image.width; ++x) {
      std::uint16_t& ir = image.Ir(y, x);
      if (flat) {
        ir = 255;
        continue;
      }
      // The clamp keeps a tiny noise from producing a number too large for the integer conversion.
      const double units = std::clamp((ir - statistics.background) / noise * 100.0, -1e9, 1e9);
      const auto k = static_cast<std::int64_t>(std::trunc(units));
      if (k < lo) {
        ir = 0;
      } else if (k > hi) {
        ir = 255;
      } else {
        ir = static_cast<std::uint16_t>(255.0 * ramp(k));
      }
    }
  }
  return 0;
}

namespace {

// One edge's scan over `lines` lines of `length` positions: the first film
// position from the start (forwards or backwards), moved one towards the
// inside, averaged over the lines whose position is not too far out.
template <class Film>
std::int32_t ScanEdge(std::int32_t lines, std::int32_t length, bool forwards, Film film) {
  // If no line has film, this starting value is returned and the edge stays at the image border. A
  // spread as large as the line makes the first lines search from the border and accept whatever
  // they find.
  std::int64_t mean = forwards ? 0 : length - 1;
  std::int64_t spread = length;
  std::int64_t sum = 0;
  std::int64_t squares = 0;
  std::int64_t count = 0;
  for (std::int32_t line = 0; line < lines; ++line) {
    std::int64_t position = -1;
    if (forwards) {
      // Positions more than three spreads outside the running mean are not looked at, so a speck
      // far outside the film cannot pull the edge outwards. Film found too far inside is dropped
      // by the test after the loop.
      for (std::int64_t p = std::max<std::int64_t>(0, mean - 3 * spread); p < length; ++p) {
        if (film(line, std::int32_t(p))) {
          position = p + 1;
          break;
        }
      }
      if (position < 0 || position > mean + 5 * spread) continue;
    } else {
      const std::int64_t start = mean + 3 * spread < length ? mean + 3 * spread : length - 1;
      // A separate flag is needed in this direction because film at position 0 alone gives -1,
      // which is a valid result here.
      bool found = false;
      for (std::int64_t p = start; p >= 0; --p) {
        if (film(line, std::int32_t(p))) {
          position = p - 1;
          found = true;
          break;
        }
      }
      if (!found || position < mean - 5 * spread) continue;
    }
    sum += position;
    squares += position * position;
    ++count;
    mean = sum / count;
    // The first five accepted lines leave the spread at its full width, as so few positions say
    // little about the scatter.
    if (count > 5) {
      const double variance = double(squares / count - mean * mean) + 0.5;
      spread = variance > 0.0 ? static_cast<std::int64_t>(std::sqrt(variance)) : 0;
    }
  }
  return static_cast<std::int32_t>(mean);
}

}  // namespace

FilmEdges findImageEdge(const IrImage& image) {
  const auto across = [&image](std::int32_t row, std::int32_t col) {
    return image.Ir(row, col) != 0;
  };
  // ScanEdge passes the line first and the position second; for top and bottom the lines are
  // columns, so the arguments change places.
  const auto down = [&image](std::int32_t col, std::int32_t row) {
    return image.Ir(row, col) != 0;
  };
  FilmEdges edges;
  edges.left = ScanEdge(image.height, image.width, true, across);
  edges.right = ScanEdge(image.height, image.width, false, across);
  edges.top = ScanEdge(image.width, image.height, true, down);
  edges.bottom = ScanEdge(image.width, image.height, false, down);
  return edges;
}

// Writes one row of confidences, scaled to 0 ... 1, each the smallest of the pixel and its four
// direct neighbours, so a defect also lowers the trust in the pixels touching it. Border pixels
// keep their own value. The infrared plane must already hold confidences, and a row outside the
// image leaves out untouched.
void dnsErodeSmDiamond(const IrImage& image, std::int32_t y, double* out) {
  const std::int32_t w = image.width;
  const std::int32_t h = image.height;
  if (y < 0 || y >= h) return;
  for (std::int32_t x = 0; x < w; ++x) {
    std::uint16_t c = image.Ir(y, x);
    if (y > 0 && y < h - 1 && x > 0 && x < w - 1) {
      c = std::min(
          {c, image.Ir(y - 1, x), image.Ir(y + 1, x), image.Ir(y, x - 1), image.Ir(y, x + 1)});
    }
    out[x] = c / 255.0;
  }
}

// Smooths row y into out and labels each pixel. The ring must hold the eroded rows within half a
// window of y, noise needs an entry per column, and the local arrays allow at most three visible
// samples. Since image is only read, the result does not depend on the order of the rows.
std::int16_t dnsConfSmooth(const SmoothInput& input, std::int32_t y, const std::uint16_t* noise,
                           std::uint16_t* out, std::uint8_t* labels) {
  if (noise == nullptr) return 2;
  const IrImage& image = input.image;
  const std::int32_t width = image.width;
  const std::int32_t height = image.height;
  const std::int32_t w = input.w;
  const std::int32_t half = (w - 1) / 2;
  const std::int32_t visible = image.samples - 1;
  const FilmEdges& edges = input.edges;
  const auto confidence = [&](std::int32_t row, std::int32_t col) {
    return input.ring[std::size_t(input.slots[row]) * std::size_t(width) + std::size_t(col)];
  };
  const double g0 = input.kernel[half * w + half + 1];
  const bool rowOutside = y < half || y >= height - half || y < edges.top || y > edges.bottom;
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint16_t* p = image.Pixel(y, x);
    std::uint16_t* o = out + std::size_t(x) * std::size_t(visible);
    const double c0 = confidence(y, x);
    // A full window does not fit here, or the pixel lies off the film, so it passes unchanged and
    // its label rests on its own confidence alone.
    if (rowOutside || x < half || x >= width - half || x < edges.left || x > edges.right) {
      std::copy(p, p + visible, o);
      labels[x] = c0 < 1e-6 ? kNoConfidence : kGood;
      continue;
    }
    const auto threshold = static_cast<std::int64_t>(std::trunc(noise[x] * input.thresholdFactor));
    // The similarity of a difference u to the centre: 1 within the noise,
    // falling to 0 at twice it (a zero threshold keeps only equal samples).
    const auto rho = [threshold](std::int64_t u) -> double {
      // With a threshold of 100, a difference of 99 gives 1, 100 gives 0.5, 150 gives 0.25 and 200
      // gives 0. A zero threshold must be caught before the division, where only u = 0 can still
      // arrive.
      if (u < threshold) return 1.0;
      if (u > 2 * threshold) return 0.0;
      if (threshold == 0) return 1.0;
      return double(2 * threshold - u) / double(2 * threshold);
    };
    const double activity = (*input.activity)(
        localActivity(image.pixels, input.slots, input.ring, half, y, x, width, image.samples, 0));
    // The factor t weights the centre and scales the differences given to rho. A doubtful pixel in
    // a flat area has a small t, so it counts little itself and accepts neighbours that differ
    // greatly; confidence or structure brings the normal threshold back.
    const double t = std::max(activity, c0);
    double weight[3] = {t * g0, t * g0, t * g0};
    double correction[3] = {0, 0, 0};
    double structure = g0;
    for (std::int32_t i = -half; i <= 0; ++i) {
      for (std::int32_t j = -half; j <= half; ++j) {
        // Each step takes a neighbour together with the one opposite it through the centre, so
        // half the window covers all pairs. The loop ends at the centre, whose weight is already
        // in the starting values.
        if (i == 0 && j >= 0) break;
        const std::uint16_t* n = image.Pixel(y + i, x + j);
        const std::uint16_t* op = image.Pixel(y - i, x - j);
        const double hn = confidence(y + i, x + j);
        const double io = confidence(y - i, x - j);
        const double high = std::max(hn, io);
        // The ratio shares the weight between the pair's mean and its single pixels. With
        // confidences 1 and 0.25 and full similarity, the mean gets 0.0625 g and the two pixels
        // 0.75 g and 0.1875 g, so the trusted one dominates. Two zero confidences give no weight
        // at all.
        const double r = high == 0.0 ? 0.0 : std::min(hn, io) / high;
        const double g = input.kernel[(i + half) * w + (j + half)];
        for (std::int32_t k = 0; k < visible; ++k) {
          const std::int64_t pk = p[k];
          // Averaging opposite pixels cancels an even slope: 90 and 110 around 100 give q = 0, so
          // a gradient is not flattened.
          const std::int64_t q = ((std::int64_t(n[k]) + op[k]) >> 1) - pk;
          const std::int64_t dn = std::int64_t(n[k]) - pk;
          const std::int64_t dOther = std::int64_t(op[k]) - pk;
          const double wp =
              r * g * rho(std::llabs(std::int64_t(std::ceil(t * double(q))))) * std::min(hn, io);
          const double wn =
              hn * rho(std::llabs(std::int64_t(std::ceil(t * double(dn))))) * (1 - r) * g;
          const double wo =
              io * rho(std::llabs(std::int64_t(std::ceil(t * double(dOther))))) * (1 - r) * g;
          weight[k] += wn + wp + wo;
          correction[k] += double(q) * wp + double(dn) * wn + double(dOther) * wo;
          if (k == 0) structure += rho(std::llabs(std::int64_t(std::trunc(double(q) + 0.5)))) * g;
        }
      }
    }
    bool good = false;
    double level = t;
    // If any sample found too little weight, the whole pixel is copied, so its colours are not
    // smoothed unevenly. The level then remains t.
    if (weight[0] > 1e-6 && weight[1] > 1e-6 && weight[2] > 1e-6) {
      for (std::int32_t k = 0; k < visible; ++k) {
        const double value = std::trunc(p[k] + correction[k] / weight[k]);
        o[k] = static_cast<std::uint16_t>(std::clamp(value, 0.0, 65535.0));
      }
      level = weight[0] / structure;
      good = level > 1.0;
    } else {
      std::copy(p, p + visible, o);
    }
    // A pixel is left for the repair if it found practically no support, or if support is weak,
    // its own confidence is zero and there is structure around it. In a flat area the smoothed
    // value is kept even with weak support.
    if (good) {
      labels[x] = kGood;
    } else if (level < 1e-6 || (level < 0.5 && c0 < 1e-6 && activity > 0.05)) {
      labels[x] = kNoConfidence;
    } else {
      labels[x] = kGood;
    }
  }
  return 0;
}

// Rebuilds the pixel at (cy, cx) of a small window and returns it without changing the window.
// Pixels labelled kNoConfidence are offered as defects and the others as usable. With fewer than
// three samples the remaining entries are 0.
std::array<std::uint16_t, 3> directionalLocalRecons(const std::uint16_t* samples,
                                                    const std::uint8_t* labels, std::int32_t spp,
                                                    std::int32_t graystep, std::int32_t whalf,
                                                    std::int32_t cy, std::int32_t cx,
                                                    std::int32_t width) {
  const auto at = [width](std::int32_t y, std::int32_t x) {
    return std::size_t(y) * std::size_t(width) + std::size_t(x);
  };
  const auto sample = [&](std::int32_t y, std::int32_t x, std::int32_t s) -> double {
    return samples[at(y, x) * std::size_t(spp) + std::size_t(s)];
  };
  const auto defect = [&](std::int32_t y, std::int32_t x) {
    return labels[at(y, x)] == kNoConfidence;
  };
  const auto counts = [&](std::int32_t y, std::int32_t x) { return !defect(y, x); };
  double value[3] = {0, 0, 0};
  for (std::int32_t s = 0; s < spp; ++s) value[s] = sample(cy, cx, s);
  dust::DirectionalRebuild(cy, cx, whalf, spp, spp == 3 ? 1 : 0, double(graystep), sample, counts,
                           defect, value);
  std::array<std::uint16_t, 3> out{0, 0, 0};
  for (std::int32_t s = 0; s < spp; ++s) out[std::size_t(s)] = static_cast<std::uint16_t>(value[s]);
  return out;
}

// Repairs row y in place. The output and labels of the rows within half a window above and below
// must already be there, so this runs behind the smoothing by that many rows. Going down the image
// lets each row draw on repaired ones above.
std::int16_t dnsRepairNoConfPixels(const RepairLines& lines, const FilmEdges& edges, std::int32_t w,
                                   std::int32_t y) {
  const std::int32_t half = (w - 1) / 2;
  if (y < half || y >= lines.height - half || y < edges.top || y > edges.bottom) return 0;
  const std::size_t spp = std::size_t(lines.spp);
  std::vector<std::uint16_t> window;
  std::vector<std::uint8_t> labels;
  try {
    window.resize(std::size_t(w) * std::size_t(w) * spp);
    labels.resize(std::size_t(w) * std::size_t(w));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  std::uint8_t* line = lines.labels(y);
  std::uint16_t* out = lines.output(y);
  // These limits keep the copied window inside the image as well as the pixel inside the film
  // edges.
  const std::int32_t first = std::max(half, edges.left);
  const std::int32_t last = std::min(lines.width - half - 1, edges.right);
  for (std::int32_t x = first; x <= last; ++x) {
    if (line[x] != kNoConfidence) continue;
    // The window is copied afresh for each defect, so it includes pixels repaired earlier in this
    // row.
    for (std::int32_t r = 0; r < w; ++r) {
      const std::uint16_t* from = lines.output(y - half + r) + std::size_t(x - half) * spp;
      std::copy(from, from + std::size_t(w) * spp,
                window.begin() + std::ptrdiff_t(std::size_t(r) * std::size_t(w) * spp));
      const std::uint8_t* marks = lines.labels(y - half + r) + (x - half);
      std::copy(marks, marks + w, labels.begin() + std::ptrdiff_t(r * w));
    }
    const std::array<std::uint16_t, 3> value = directionalLocalRecons(
        window.data(), labels.data(), lines.spp, 256, half - 1, half, half, w);
    for (std::size_t s = 0; s < spp; ++s) out[std::size_t(x) * spp + s] = value[s];
    // From here on the pixel counts as usable, so the next defects to the right and below can be
    // rebuilt from it.
    line[x] = kGood;
  }
  return 0;
}

}  // namespace hwdust
