/*
 * Finds small specks that stand out from a median-filtered luminance plane and rewrites them from
 * their surroundings, in a picture held whole in memory. postInit decides on bypass and fixes the
 * kernel and thresholds. The first getImage that asks for lines pulls the entire picture into
 * fWhole, lets Detect label pixels in fDefects and Reconstruct overwrite defects in fWhole; strips
 * are then copied out from there. Transform::term runs as soon as the last input line is in, and
 * term() later returns that saved result. A failure while reading or processing stays in fFailed
 * until the next postInit.
 */
#include "scanner/enhance/Tdustnscratch.h"

#include "platform/win32compat/Win32Registry.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/DirectionalRebuild.h"
#include "scanner/enhance/DustDebug.h"
#include "scanner/pipeline/Neuron.h"
#include "scanner/tone/ToneSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr COLLAB_MSG kWithUpdate[] = {kIMxpaScanEnabled, kIMdustnscratchCount,
                                      kIMdustnscratchCoeffs};

// The sample standard deviation of n values from their sum and sum of
// squares.
double Deviation(double sum, double squares, double n) {
  // Rounding can leave the variance of an even window slightly below 0, which would make the root
  // a NaN. n must exceed 1; the smallest window Detect uses has 9 samples.
  const double v = (squares - sum * sum / n) / (n - 1);
  return std::sqrt(v > 0 ? v : 0);
}

}  // namespace

Tdustnscratch::Tdustnscratch(cCollabMap* board) : TransformSW(board), fRegions({0, 2}) {
  for (COLLAB_MSG id : kWithUpdate) CoSubscribeAndUpdate(id);
  CoPublish(kIMdustAndScratchEnabled);
  CoPublish(kIMdustAndScratchLevel);
  orv::tone::SubscribePhotoMessages(*this);
  if (Transform::DebugNumber("DNSDebug") != 0) OpenDebugFolder();
}

void Tdustnscratch::OpenDebugFolder() {
  fDumpFolder = orv::enhance::DustDebugFolder();
  if (fDumpFolder.empty()) return;
  // An existing log is deleted, so the new one starts empty.
  fLogPath = fDumpFolder + "/Tdustnscratch.txt";
  ::unlink(fLogPath.c_str());
}

void Tdustnscratch::DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  orv::enhance::AppendDustLog(fLogPath, format, args);
  va_end(args);
}

void Tdustnscratch::Dump(std::uint32_t bit, const char* prefix, const std::uint8_t* rows,
                         std::int64_t bytesPerRow, std::int32_t samples) {
  if ((fDumpMask & bit) == 0 || fDumpFolder.empty()) return;
  const std::string path = orv::enhance::NextDustDumpPath(fDumpFolder, prefix);
  if (orv::enhance::WriteDustDump(path, rows, bytesPerRow, fInputMap.fWidth, fInputMap.fHeight,
                                  samples, fInputMap.fXResolution) != 0) {
    DebugPrint("Out of disk space to write %s\n", path.c_str());
  }
}

void Tdustnscratch::DumpPlane(std::uint32_t bit, const char* prefix,
                              const std::vector<std::uint16_t>& plane) {
  Dump(bit, prefix, reinterpret_cast<const std::uint8_t*>(plane.data()),
       std::int64_t(fInputMap.fWidth) * 2, 1);
}

Tdustnscratch::~Tdustnscratch() {
  fEnabled = 0;
  Release();
  fRegions.Forget();
  CoUnPublish(kIMdustAndScratchEnabled);
  CoUnPublish(kIMdustAndScratchLevel);
  for (COLLAB_MSG id : kWithUpdate) CoCancelSubscription(id);
  orv::tone::CancelPhotoMessages(*this);
}

COLLAB_VALUE Tdustnscratch::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMdustAndScratchEnabled) return fEnabled;
  if (id == kIMdustAndScratchLevel) return fLevel;
  return 0;
}

void Tdustnscratch::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMdustAndScratchEnabled) fEnabled = CollabInt(value) != 0 ? 1 : 0;
  // Held to 1 ... 3; AdjustForLevel changes nothing at 2.
  if (id == kIMdustAndScratchLevel) fLevel = std::clamp(CollabInt(value), 1, 3);
}

void Tdustnscratch::CoReceiveMessage(COLLAB_MSG id) {
  if (orv::tone::PhotoMessage(*this, id)) return;
  switch (id) {
    case kIMxpaScanEnabled:
      fTransparency = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
      return;
    case kIMdustnscratchCount:
      fCoefficientCount = CollabInt(CoGetValue(id));
      return;
    case kIMdustnscratchCoeffs:
      // The records are looked up in postInit, not here, so the publisher's table must still exist
      // at that time.
      fCoefficients = CollabRecord<_DUSTNSCRATCH_COEFFS>(CoGetValue(id));
      return;
    default:
      return;
  }
}

void Tdustnscratch::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fEnabled, fLevel});
}

void Tdustnscratch::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const DustnscratchRegion r = fRegions.Restore(page, photo);
  // Both fields are set before the messages go out, so a subscriber that asks back at once gets
  // the restored values.
  fEnabled = r.enabled;
  fLevel = r.level;
  CoPostMessage(kIMdustAndScratchEnabled);
  CoPostMessage(kIMdustAndScratchLevel);
}

void Tdustnscratch::AdjustForLevel(std::int32_t level, std::int32_t& kernel, double& volume) {
  // Level 1 detects less: a smaller kernel, or at kernel 3 a lower volume, which makes Detect drop
  // clusters sooner. A volume of 3.0 becomes 1.0, 2.5 becomes 1.5 and 1.0 becomes 0.5, so it stays
  // above 0. Level 3 goes the other way.
  if (level == 1) {
    if (kernel > 4) {
      kernel -= 2;
    } else if (volume >= 3.0) {
      volume -= 2.0;
    } else if (volume >= 2.0) {
      volume -= 1.0;
    } else if (volume >= 1.0) {
      volume -= 0.5;
    }
  } else if (level == 3) {
    if (kernel <= 14) {
      kernel += 2;
    } else {
      volume += 1.0;
    }
  }
}

std::int16_t Tdustnscratch::preInit() {
  fUpstreamEnded = false;
  fImageRead = 0;
  fLineCount = 0;
  return 0;
}

std::int16_t Tdustnscratch::postInit() {
  const bool infraredWorks = CollabInt(CoGetValue(kIMhwDustAndScratchEnabled)) == 0 &&
                             CollabInt(CoGetValue(kIMhwDustAndScratchCapable)) != 0 &&
                             CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0 &&
                             CollabInt(CoGetValue(kIMkodachromeEnabled)) == 0;
  const TransformMap& map = fInputMap;
  const bool usable = map.fFormat == kFormat16Bit && map.fType != kTypeLineArt &&
                      map.fType != kTypeThresholded &&
                      (map.fSamplesPerPixel == 3 || map.fSamplesPerPixel == 1);
  // A bypassed pass leaves here before any parameter is set; getImage and term then go straight to
  // the base class.
  fBypass = fEnabled == 0 || infraredWorks || !usable ? 1 : 0;
  fEarlyTermResult = 0;
  fPullError = 0;
  fFailed = 0;
  fRebuiltCount = 0;
  if (fBypass != 0) return 0;
  // The dumps are chosen again at every pass.
  fDumpMask = fDumpFolder.empty() ? 0 : Transform::DebugNumber("DNSDebug");

  const auto resolution =
      static_cast<std::uint32_t>(std::trunc(map.fXResolution * map.fXScale / 100.0 + 0.5));
  // Each pass from the defaults: a level's change never adds to the last
  // pass's.
  fKernel = 3;
  fVolume = 4.0;
  fGrayDifference = 2560.0;
  if (fCoefficients != nullptr && fCoefficientCount > 0) {
    // Takes the last record whose minResolution is not above the effective resolution, or the
    // first record if all are above. With 300, 600 and 1200, a resolution of 900 takes the 600
    // record. The walk stops at the first larger one, so the records must rise.
    std::int32_t at = 0;
    while (at + 1 < fCoefficientCount && fCoefficients[at + 1].minResolution <= resolution) ++at;
    const _DUSTNSCRATCH_COEFFS& record = fCoefficients[at];
    fKernel = static_cast<std::int32_t>(record.kernelSize);
    fVolume = record.volume;
    fGrayDifference = record.t1 * fGrayStep;
  }
  // The kernel must be odd to have a centre pixel: 4 becomes 3 and 17 becomes 15. The limits come
  // before the level, which keeps the range itself: at level 3, 13 grows to 15, while 15 raises
  // the volume instead.
  if (fKernel < 3 || fKernel % 2 == 0) fKernel = 3;
  if (fKernel > 15) fKernel = 15;
  fVolume = std::clamp(fVolume, 1.0, 5.0);
  fGrayDifference = std::min(fGrayDifference, 65535.0);
  AdjustForLevel(fLevel, fKernel, fVolume);

  fLumMap = map;
  fLumMap.type(kTypeGray16);
  fLumCurve = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  if (fLumCurve == nullptr) return 2;
  fLumCurve->gamma(2.2, 4.0);
  DebugPrint("kernel size      = %5d (range 3..15)\nvolume thresh    = %6.4lf\n", fKernel, fVolume);
  DebugPrint("gray step        = %4.2lf\ngray diff thresh = %6.4lf\n", fGrayStep, fGrayDifference);
  DebugPrint("resolution       = %5d\nscale            = %5d\neffective res    = %5u\n\n",
             map.fXResolution, map.fXScale, resolution);
  return 0;
}

bool Tdustnscratch::Cancelled() { return CollabInt(CoGetValue(kIMcancel)) != 0; }

std::uint16_t* Tdustnscratch::Row(std::int32_t y) const {
  // The offset is computed in 64 bits, as a large picture can exceed 32. The pointer is valid only
  // until fWhole is resized.
  return reinterpret_cast<std::uint16_t*>(fWhole.data() + std::int64_t(y) * fInputMap.fBytesPerRow);
}

void Tdustnscratch::Release() {
  fWhole.resize(0);
  fInput.resize(0);
  fLumCurve.reset();
  fLum = {};
  fMedian = {};
  fDefects = {};
}

std::int16_t Tdustnscratch::ReadWholeImage(std::int32_t n) {
  const std::int32_t height = fInputMap.fHeight;
  // The input buffer holds at least one line, because after the first pull the lines are asked for
  // singly. With n = 0 nothing is pulled and fImageRead stays 0, so a later call does the reading.
  if (!fWhole.resize(height) || !fInput.resize(std::max(n, 1))) return 2;
  std::int32_t want = n;
  std::int32_t at = 0;
  while (fImageRead == 0 && want > 0 && at < height) {
    std::int32_t got = want;
    const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&got, &fInput) : 22;
    if (result != 0) {
      fPullError = result;
      return result;
    }
    // A successful pull without lines would keep this loop running forever, so it ends as an
    // error.
    if (got <= 0) {
      fPullError = kivra_error::kProgrammer;
      return fPullError;
    }
    ClearMessageQueue(this)();
    // Lines beyond the picture's height are cut off, since fWhole has no room for them.
    got = std::min(got, height - at);
    std::memcpy(Row(at), fInput.data(), std::size_t(got) * std::size_t(fInputMap.fBytesPerRow));
    at += got;
    want = at < height ? 1 : 0;
  }
  if (at >= height) {
    // Ends the base stage before the long processing starts. The result is kept because term()
    // must not run it a second time.
    fEarlyTermResult = Transform::term();
    fUpstreamEnded = true;
    fImageRead = 1;
    fInput.resize(0);
    Dump(kDumpSource, "dns_src", fWhole.data(), fInputMap.fBytesPerRow, fInputMap.fSamplesPerPixel);
  }
  return 0;
}

std::int16_t Tdustnscratch::Detect() {
  const std::int32_t w = fInputMap.fWidth;
  const std::int32_t h = fInputMap.fHeight;
  const std::int32_t spp = fInputMap.fSamplesPerPixel;
  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  fLum.assign(pixels, 0);
  fMedian.assign(pixels, 0);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint16_t* row = Row(y);
    for (std::int32_t x = 0; x < w; ++x) {
      // Colour pictures are judged by their middle sample alone, gray ones by their only sample,
      // both through the curve.
      fLum[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          (*fLumCurve)[row[std::int64_t(x) * spp + (spp == 3 ? 1 : 0)]];
    }
  }
  const std::int32_t k = fKernel;
  std::int16_t result =
      Median(fLum.data(), w, h, k, fMedian.data(), [this] { return Cancelled(); });
  if (result != 0) return result;
  DumpPlane(kDumpLuminance, "dns_graylum", fLum);
  DumpPlane(kDumpMedian, "dns_median", fMedian);

  fDefects.assign(pixels, kClean);
  auto at = [w](std::int32_t y, std::int32_t x) {
    return std::size_t(y) * std::size_t(w) + std::size_t(x);
  };
  const std::int32_t half = k / 2;
  // The sign decides where detection is stricter. With fTransparency set the threshold rises with
  // the local median, otherwise it falls.
  const double f = fTransparency != 0 ? -5.0 : 5.0;
  const double n = double(2 * half + 1) * double(2 * half + 1);
  for (std::int32_t y = half; y < h - half; ++y) {
    if (Cancelled()) return 1;
    for (std::int32_t x = half; x < w - half; ++x) {
      const double l = fLum[at(y, x)];
      const double m = fMedian[at(y, x)];
      const double weight = std::exp((m / 65536 - 0.5) * f);
      // The last factor, with its 0.5, runs from about 0.54 to 0.96 and is 0.75 at a median of
      // 32768. A gray difference of 2560 thus gives 1920 there, times fDetectionFactor.
      const double threshold = fGrayDifference * fDetectionFactor * 0.5 * (1 + 1 / (weight + 1));
      // Only one direction counts: below the median with fTransparency set, above it otherwise.
      // The opposite direction yields 0 and cannot pass the threshold.
      const double difference = std::max(0.0, fTransparency != 0 ? m - l : l - m);
      double sl = 0, sl2 = 0, sm = 0, sm2 = 0;
      for (std::int32_t dy = -half; dy <= half; ++dy) {
        for (std::int32_t dx = -half; dx <= half; ++dx) {
          const double a = fLum[at(y + dy, x + dx)];
          const double b = fMedian[at(y + dy, x + dx)];
          sl += a;
          sl2 += a * a;
          sm += b;
          sm2 += b * b;
        }
      }
      const double dl = Deviation(sl, sl2, n);
      const double dm = Deviation(sm, sm2, n);
      // Compares the spread of the plane with that of its median. Equal spreads give 1 and cancel
      // the difference; spreads of 300 and 100 give about 0.6, so 0.4 of the difference counts. A
      // speck raises just the first spread, because the median removes it. The 0.01 terms avoid 0
      // / 0 in even areas and give 1 there.
      const double s = (2 * dl * dm + 0.01) / (dl * dl + dm * dm + 0.01);
      fDefects[at(y, x)] = (1 - s) * difference > threshold ? kDefect : kClean;
    }
    ClearMessageQueue(this)();
  }
  // Nothing within h + 2 of a border is a defect.
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      if (y < half + 2 || y >= h - half - 2 || x < half + 2 || x >= w - half - 2) {
        fDefects[at(y, x)] = kClean;
      }
    }
  }
  // Dense detections are structure, not dust: a detection goes when the
  // box of `radius` around it holds more than `most` of them. The boxes'
  // counts come from running column sums over the box's rows; a dropped
  // detection still counts for the boxes after it until the end.
  if (fVolume >= 0) {
    constexpr std::uint8_t kDropped = 51;
    const std::int32_t radius = std::min(h, w) / 10;
    // For a picture of 3000 x 2000 with kernel 3 and volume 4, the radius is 200 and the limit is
    // 4 * 200 * 1 * 0.25 = 200 detections in a box of 401 x 401.
    const auto most = static_cast<std::int64_t>(std::trunc(fVolume * (radius * half * 0.25)));
    std::vector<std::int32_t> column(std::size_t(w), 0);
    std::vector<std::int64_t> prefix(std::size_t(w) + 1, 0);
    auto addRow = [&](std::int32_t y, std::int32_t sign) {
      for (std::int32_t x = 0; x < w; ++x) {
        const std::uint8_t label = fDefects[at(y, x)];
        // Dropped detections count like standing ones, so a row is subtracted exactly as it was
        // added even if labels changed in between, and the outcome does not depend on the visiting
        // order.
        if (label == kDefect || label == kDropped) column[std::size_t(x)] += sign;
      }
    };
    std::int32_t low = 0, high = -1;
    for (std::int32_t y = 0; y < h; ++y) {
      const std::uint8_t* row = fDefects.data() + at(y, 0);
      // Rows without detections need no box. The loops below catch up afterwards, adding new rows
      // before removing old ones, so no row is subtracted that was never added.
      if (std::find(row, row + w, kDefect) == row + w) continue;
      const std::int32_t y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
      while (high < y1) addRow(++high, 1);
      while (low < y0) addRow(low++, -1);
      for (std::int32_t x = 0; x < w; ++x) {
        prefix[std::size_t(x) + 1] = prefix[std::size_t(x)] + column[std::size_t(x)];
      }
      for (std::int32_t x = 0; x < w; ++x) {
        if (fDefects[at(y, x)] != kDefect) continue;
        const std::int32_t x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
        // The prefix sums make each box one subtraction, whatever its width: columns 3 to 7 are
        // prefix[8] - prefix[3].
        const std::int64_t count = prefix[std::size_t(x1) + 1] - prefix[std::size_t(x0)];
        if (count > most) fDefects[at(y, x)] = kDropped;
      }
    }
    std::replace(fDefects.begin(), fDefects.end(), kDropped, std::uint8_t(kClean));
  }
  // The surroundings of larger kernels' defects, classified again.
  const std::int32_t distance = k >= 5 ? (k - 1) / 4 : 0;
  // Kernel 3 skips this step; kernel 5 looks 1 pixel around a defect, 9 looks 2 and 15 looks 3.
  if (distance > 0) {
    std::vector<std::uint8_t> before = fDefects;
    for (std::int32_t y = half; y < h - half; ++y) {
      for (std::int32_t x = half; x < w - half; ++x) {
        if (before[at(y, x)] != kClean) continue;
        bool near = false;
        for (std::int32_t dy = -distance; dy <= distance && !near; ++dy) {
          for (std::int32_t dx = -distance; dx <= distance && !near; ++dx) {
            const std::int32_t yy = y + dy, xx = x + dx;
            near = yy >= half && yy < h - half && xx >= half && xx < w - half &&
                   before[at(yy, xx)] == kDefect;
          }
        }
        if (near) fDefects[at(y, x)] = kUndecided;
      }
    }
    for (std::int32_t y = half; y < h - half; ++y) {
      for (std::int32_t x = half; x < w - half; ++x) {
        if (fDefects[at(y, x)] != kUndecided) continue;
        // Gathers count, sum and sum of squares for two groups in the kernel's window: clean
        // pixels, and defects together with undecided ones. The pixel itself is undecided, so nd
        // is at least 1. Decisions are written straight into fDefects, so later pixels in scan
        // order already build on earlier ones.
        double nd = 0, sd = 0, sd2 = 0, nc = 0, sc = 0, sc2 = 0;
        for (std::int32_t dy = -half; dy <= half; ++dy) {
          for (std::int32_t dx = -half; dx <= half; ++dx) {
            const std::uint8_t label = fDefects[at(y + dy, x + dx)];
            const double v = fLum[at(y + dy, x + dx)];
            if (label == kDefect || label == kUndecided) {
              ++nd;
              sd += v;
              sd2 += v * v;
            } else if (label == kClean) {
              ++nc;
              sc += v;
              sc2 += v * v;
            }
          }
        }
        const double md = sd / nd, vd = sd2 / nd - md * md;
        const double mc = sc / nc, vc = sc2 / nc - mc * mc;
        const double v = fLum[at(y, x)];
        const double total = nc + nd;
        // Each score is the logarithm of a normal density with the group's mean and variance, plus
        // that of the group's share. With 20 clean and 5 defect pixels of equal variance, the
        // shares alone favour clean by log 4, about 1.39.
        const double lc =
            -0.5 * (v - mc) * (v - mc) / vc - 0.5 * std::log(std::fabs(vc)) + std::log(nc / total);
        const double ld =
            -0.5 * (v - md) * (v - md) / vd - 0.5 * std::log(std::fabs(vd)) + std::log(nd / total);
        // A tie goes to defect, and so does a window without clean pixels, where lc is not a
        // number and the comparison is false.
        fDefects[at(y, x)] = lc > ld ? kClean : kDefect;
      }
    }
  }
  // Reconstruct works from fWhole and fDefects alone, so both planes are emptied first.
  fLum = {};
  fMedian = {};
  if ((fDumpMask & kDumpMarked) != 0) DumpMarked();
  return 0;
}

// The picture with every defect found at full scale in its first sample
// and 0 in the others.
void Tdustnscratch::DumpMarked() {
  const std::int32_t w = fInputMap.fWidth;
  const std::int32_t h = fInputMap.fHeight;
  const std::int32_t spp = fInputMap.fSamplesPerPixel;
  std::vector<std::uint16_t> marked;
  // Running out of memory here costs only the dump; the pass goes on. Marking happens in a copy,
  // so fWhole stays ready for the rebuild.
  try {
    marked.resize(std::size_t(w) * std::size_t(h) * std::size_t(spp));
  } catch (const std::bad_alloc&) {
    DebugPrint("Out of memory to mark the defects\n");
    return;
  }
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint16_t* row = Row(y);
    std::uint16_t* to = marked.data() + std::size_t(y) * std::size_t(w) * std::size_t(spp);
    std::copy(row, row + std::int64_t(w) * spp, to);
    for (std::int32_t x = 0; x < w; ++x) {
      if (fDefects[std::size_t(y) * std::size_t(w) + std::size_t(x)] != kDefect) continue;
      for (std::int32_t c = 0; c < spp; ++c) to[std::int64_t(x) * spp + c] = c == 0 ? 65535 : 0;
    }
  }
  Dump(kDumpMarked, "dns_marked", reinterpret_cast<const std::uint8_t*>(marked.data()),
       std::int64_t(w) * spp * 2, spp);
}

std::int16_t Tdustnscratch::Reconstruct() {
  const std::int32_t w = fInputMap.fWidth;
  const std::int32_t h = fInputMap.fHeight;
  const std::int32_t spp = fInputMap.fSamplesPerPixel;
  const std::int32_t g = spp == 3 ? 1 : 0;
  const std::int32_t half = fKernel / 2;
  const double step = fGrayStep;
  auto label = [&](std::int32_t y, std::int32_t x) {
    return fDefects[std::size_t(y) * std::size_t(w) + std::size_t(x)];
  };
  auto counts = [&](std::int32_t y, std::int32_t x) {
    const std::uint8_t l = label(y, x);
    // Rebuilt pixels count as good sources, so a wide defect is filled from its finished side
    // onwards in scan order. Pixels still marked kDefect do not count.
    return l == kClean || l == kRebuilt;
  };
  auto sample = [&](std::int32_t y, std::int32_t x, std::int32_t c) -> double {
    return Row(y)[std::int64_t(x) * spp + c];
  };
  // These bounds leave half + 1 pixels on every side. With half = 2 and 100 rows, y runs from 3 to
  // 96, and y + 3 is still row 99.
  for (std::int32_t y = half + 1; y <= h - half - 2; ++y) {
    if (Cancelled()) {
      fDefects = {};
      return 1;
    }
    for (std::int32_t x = half + 1; x <= w - half - 2; ++x) {
      if (label(y, x) != kDefect) continue;
      double value[3];
      // When no replacement is found, the pixel keeps its value and its defect label, and thus
      // does not count as a source for others.
      if (!dust::DirectionalRebuild(
              y, x, half, spp, g, step, sample, counts,
              [&](std::int32_t py, std::int32_t px) { return label(py, px) == kDefect; }, value)) {
        continue;
      }
      std::uint16_t* px = Row(y) + std::int64_t(x) * spp;
      for (std::int32_t s = 0; s < spp; ++s) px[s] = static_cast<std::uint16_t>(value[s]);
      // The label changes after the samples are written, as from here on neighbours may draw on
      // this pixel.
      fDefects[std::size_t(y) * std::size_t(w) + std::size_t(x)] = kRebuilt;
      ++fRebuiltCount;
    }
    ClearMessageQueue(this)();
  }
  fDefects = {};
  Dump(kDumpReconstruction, "dns_reconstruct", fWhole.data(), fInputMap.fBytesPerRow, spp);
  return 0;
}

std::int16_t Tdustnscratch::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0) return Transform::getImage(count, out);
  if (count == nullptr || *count < 0) return kivra_error::kProgrammer;
  // After a failure the same code is returned again with no lines, and no new attempt is made
  // until postInit clears it.
  if (fFailed != 0) {
    *count = 0;
    return fFailed;
  }
  const std::int32_t height = fInputMap.fHeight;
  // At most the remaining lines are delivered: with 100 lines, 90 of them gone, a request for 16
  // yields 10. Past the end the count is 0 with a result of 0.
  const std::int32_t n = std::max(0, std::min(*count, height - fLineCount));
  if (fLineCount == 0 && fImageRead == 0) {
    DebugPrint("Tdustnscratch: level = %d\n", fLevel);
    const std::int16_t result = ReadWholeImage(n);
    if (result != 0) {
      *count = 0;
      fFailed = result;
      return result;
    }
  }
  if (fImageRead != 0 && fLineCount < height) {
    if (fLineCount == 0) {
      DebugPrint("Tdustnscratch: %30s\n", "begin detect");
      std::int16_t result = Detect();
      DebugPrint("Tdustnscratch: %30s\n", "end detect");
      if (result == 0) {
        DebugPrint("Tdustnscratch: %30s\n", "begin reconstruct");
        result = Reconstruct();
        DebugPrint("Tdustnscratch: %30s\n", "end reconstruct");
      }
      if (result != 0) {
        Release();
        *count = 0;
        fFailed = result;
        return result;
      }
    }
    // Without an output buffer the lines are still counted as delivered. The rows lie one after
    // another in fWhole, so one copy moves the strip.
    if (out != nullptr && out->data() != nullptr) {
      std::memcpy(out->data(), Row(fLineCount),
                  std::size_t(n) * std::size_t(fInputMap.fBytesPerRow));
    }
    if (fLineCount + n >= height) {
      Dump(kDumpDelivered, "dns_dst", fWhole.data(), fInputMap.fBytesPerRow,
           fInputMap.fSamplesPerPixel);
      // With the last strip copied, the picture is no longer needed and need not wait for term().
      fWhole.resize(0);
    }
  }
  // A cancel at this point delivers no lines and does not advance fLineCount, even though the
  // strip has been copied.
  if (Cancelled()) {
    *count = 0;
    return 1;
  }
  fLineCount += n;
  fLinesDelivered += n;
  *count = n;
  return 0;
}

std::int16_t Tdustnscratch::term() {
  if (fBypass != 0) return Transform::term();
  // Releases what a pass ended early still holds. If the picture was read to its end,
  // Transform::term has already run and its saved result is returned; otherwise it runs now.
  Release();
  if (fUpstreamEnded) return fEarlyTermResult;
  fUpstreamEnded = true;
  return Transform::term();
}
