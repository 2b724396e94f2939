/*
 * Sorts a rectangle of the analysis image into colour, grey or text by measuring its pixels in two
 * ways. FindColorLevel clears the counters, copies the rectangle out and passes each pixel through
 * the HLS histograms and the six RGB classes; AnalyzeMeasurements then picks the path to a
 * verdict. The colour path reads the histograms first and falls back on the class shares, and it
 * may zero two class counts on the way, so one set of counts serves one verdict.
 */
#include "scanner/finding/CColorLevel.h"

#include "scanner/finding/FindingMemory.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orv::finding {
namespace {

constexpr int kNoHue = 12;

// A bound belongs to the bin below it: saturation 613 falls in bin 5 and 614 in bin 6. Anything
// past the ninth bound goes to bin 9.
int BinOf(int value, const int (&bounds)[9]) {
  for (int i = 0; i < 9; ++i) {
    if (value <= bounds[i]) return i;
  }
  return 9;
}

}  // namespace

CColorLevel::CColorLevel(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                         std::int32_t rowBytes)
    : m_image(image),
      m_width(width),
      m_height(height),
      m_rowBytes(rowBytes),
      m_log("TypeLog", "_LogType.txt") {
  m_log.ClearLog();
}

void CColorLevel::Init() {
  m_classes = Classes{};
  m_lightWarm = 0;
  m_saturation.fill(0);
  m_lightness.fill(0);
  m_hue.fill(0);
  m_pixels = 0;
}

std::int32_t CColorLevel::FindColorLevel(tagRECT rect) {
  Init();
  ValidateBmpRect(rect, m_width, m_height);
  const std::int32_t w = std::max(rect.right - rect.left, 0);
  const std::int32_t h = std::max(rect.bottom - rect.top, 0);
  std::vector<std::uint8_t> region;
  if (!Allocate(region, std::size_t(w) * std::size_t(h) * 3)) return 3;
  if (w > 0 && h > 0) ExtractImage(region.data(), m_image, rect, m_rowBytes);
  m_pixels = std::uint32_t(w) * std::uint32_t(h);
  for (std::size_t i = 0; i + 3 <= region.size(); i += 3) {
    HLSMeasurements(&region[i]);
    RGBMeasurements(&region[i]);
  }
  return AnalyzeMeasurements();
}

void CColorLevel::HLSMeasurements(const std::uint8_t* p) {
  static constexpr int kSaturation[9] = {101, 204, 306, 409, 511, 613, 716, 818, 921};
  static constexpr int kLightness[9] = {24, 50, 75, 101, 126, 152, 177, 203, 228};
  const int r = p[0], g = p[1], b = p[2];
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int chroma = mx - mn;
  const int l = (mx + mn) / 2;
  int hue = -1;
  int saturation = 0;
  // Chroma up to 14 counts as neutral and leaves hue at -1. The limit also keeps mx + mn above
  // zero for the division below.
  if (chroma > 14) {
    if (l <= 127) {
      saturation = chroma * 1024 / (mx + mn);
    } else {
      const int divisor = 510 - mx - mn;
      saturation = divisor != 0 ? chroma * 1024 / divisor : 1024;
    }
    int h;
    // Here 1200 stands for 60 degrees, so dividing by 20 gives degrees. Pixel (200, 50, 100) has
    // chroma 150 and h = -400, hence hue -20, which wraps to 340 and lands in bin 11.
    if (mx == r) {
      h = (g - b) * 1200 / chroma;
    } else if (mx == g) {
      h = (b - r) * 1200 / chroma + 2400;
    } else {
      h = (r - g) * 1200 / chroma + 2 * 2400;
    }
    hue = h / 20;
    if (hue < 0) hue += 360;
  }
  ++m_saturation[std::size_t(chroma > 14 ? BinOf(saturation, kSaturation) : 0)];
  ++m_lightness[std::size_t(BinOf(l, kLightness))];
  ++m_hue[std::size_t(hue < 0 ? kNoHue : std::min(hue / 30, 11))];
  // A neutral pixel has hue -1 and passes this test too, so light greys count along with hues of 0
  // to 59 degrees.
  if (l >= 178 && l <= 228 && hue <= 59) ++m_lightWarm;
}

void CColorLevel::RGBMeasurements(const std::uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  if (r > 204 && g > 204 && b > 204) {
    ++m_classes.white;
    return;
  }
  if (r <= 63 && g <= 63 && b <= 63) {
    ++m_classes.black;
    return;
  }
  // Two channels must stray from the luma y. Pixel (180, 170, 150) has y = 171 and distances 9, 1
  // and 21: one is above 9 but two are above 3, so it is tinted.
  const int y = (3 * r + 6 * g + b) / 10;
  const int d[3] = {std::abs(r - y), std::abs(g - y), std::abs(b - y)};
  const int above9 = (d[0] > 9) + (d[1] > 9) + (d[2] > 9);
  const int above3 = (d[0] > 3) + (d[1] > 3) + (d[2] > 3);
  if (above9 >= 2) {
    ++m_classes.colourful;
  } else if (above3 >= 2) {
    ++m_classes.tinted;
  } else if (y > 161) {
    ++m_classes.lightNeutral;
  } else {
    ++m_classes.darkNeutral;
  }
}

std::int32_t CColorLevel::AnalyzeMeasurements() {
  const bool xpa = CoGetValue(kScannerUseXPA) != 0;
  if (CoGetValue(kGrayConverted) == 1) return xpa ? 2 : findImageTypeGray();
  return xpa ? 3 : findImageTypeColor();
}

std::int32_t CColorLevel::findImageTypeColor() {
  if (m_pixels < 10) return 3;
  const double pixels = m_pixels;
  const double low = (m_saturation[0] + m_saturation[1] + m_saturation[2]) / pixels;
  if (low > 0.98) return findImageTypeGray();
  // The second condition keeps the divisor below from being zero when no pixel has a hue.
  if (low >= 0.9 && m_hue[kNoHue] != m_pixels) {
    const double warm = (m_hue[1] + m_hue[2]) / (pixels - m_hue[kNoHue]);
    if (warm > 0.9) {
      // Over 90 % of the hued pixels lie between 30 and 89 degrees, so the cast is ignored. The
      // cleared pixels also leave the total that findImageTypeGray divides by.
      m_classes.colourful = 0;
      m_classes.tinted = 0;
      return findImageTypeGray();
    }
  }
  return isSpotColorOrText();
}

std::int32_t CColorLevel::isSpotColorOrText() {
  const double pixels = m_pixels;
  const double light = m_lightWarm / pixels;
  double strong = 0.0;
  for (std::size_t i = 5; i < 10; ++i) strong += m_saturation[i];
  strong /= pixels;
  const double limit = CoGetValue(kFullBedRegion) == 1 ? 0.93 : 0.75;
  if (light > limit && strong < 0.01) return 0;
  return findImageTypeGray();
}

// Despite its name this can answer 3, 2 or 0. The tests run in order, each relying on the earlier
// ones having failed; a grey-converted image leaves with 2 before any share is computed.
std::int32_t CColorLevel::findImageTypeGray() {
  const Classes& c = m_classes;
  const double total =
      double(c.white) + c.black + c.lightNeutral + c.darkNeutral + c.colourful + c.tinted;
  if (total < 100) return 2;
  if (CoGetValue(kGrayConverted) == 1) return 2;
  const double w = c.white / total, k = c.black / total, ln = c.lightNeutral / total;
  const double dn = c.darkNeutral / total, co = c.colourful / total, t = c.tinted / total;
  if (w > 0.1 && ln > 0.1 && dn > 0.1 && co + t > 0.08) return 3;
  if (co > 0.01) return 3;
  if (k + dn + 0.04 <= 0.45 && ln + dn <= 0.5) return t >= 0.08 ? 3 : 0;
  if (!(ln > w) && !(dn > w)) return 0;
  if (ln + dn >= 0.8) return 0;
  if (dn <= 0.1 && w <= 0.15) return 0;
  if (w + ln >= 0.9) return 0;
  return 2;
}

}  // namespace orv::finding
