/*
 * Init turns the client's area list into pixel margins and line limits, and ApplyExclusionAreas
 * then paints with them band by band. Init must run first, and the bands must arrive in order,
 * because the line counter carries over from one call to the next. Colour areas are read again
 * from the client's array on each call, so that array has to stay alive for the whole run.
 */
#include "scanner/finding/CExclusionAreas.h"

#include "scanner/finding/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv::finding {
namespace {

struct Ranges {
  std::int32_t low1, high1, low2, high2;
};

// The brightness ranges of the first six colour areas of the Z901-Z903.
constexpr Ranges kModelRanges[6] = {{148, 184, 40, 104}, {18, 80, 0, 1},   {150, 210, 50, 80},
                                    {205, 220, 0, 1},    {130, 225, 0, 1}, {120, 235, 0, 120}};
// The two ranges meet at 100, so together they admit brightness 0 to 240 and leave out the
// near-white pixels above.
constexpr Ranges kDefaultRanges = {100, 240, 0, 100};

// Works in 8-bit fixed point: the luma weights add up to 256 and each colour row to 0, so a grey
// pixel lands on 128 in both colour terms. (200, 200, 200) gives y 200 and passes the default
// ranges; (255, 255, 255) gives y 255 and fails.
bool Neutral(const std::uint8_t* p, const Ranges& r) {
  const int R = p[0], G = p[1], B = p[2];
  const int y = (77 * R + 150 * G + 29 * B) >> 8;
  const int cb = (-43 * R - 85 * G + 128 * B + 32768) >> 8;
  const int cr = (128 * R - 107 * G - 21 * B + 32768) >> 8;
  const bool inRange = (y >= r.low1 && y <= r.high1) || (y >= r.low2 && y <= r.high2);
  return inRange && std::abs(cb - 128) <= 17 && std::abs(cr - 128) <= 17;
}

}  // namespace

// Level 128 gives 255 × 0.2195 + 0.5, about 56.5, cut to 56. `lid` must lie in 0 to 255 for the
// result to fit a byte; the mask in ApplyExclusionAreas sees to that.
std::uint8_t CExclusionAreas::FillValue(std::int32_t lid) {
  return static_cast<std::uint8_t>(
      static_cast<int>(255.0 * std::pow(double(lid) / 255.0, 2.2) + 0.5));
}

// The product is taken in 64 bits so that a large length cannot overflow it. At resolution 75 a
// length of 10 gives 750 / 300, cut to 2.
std::int32_t CExclusionAreas::ToPixels(std::int32_t length) const {
  return static_cast<std::int32_t>(std::int64_t(m_xResolution) * length / 300);
}

void CExclusionAreas::Init() {
  m_width = CoGetValue(kAnalysisWidth);
  const std::int32_t height = CoGetValue(kAnalysisHeight);
  m_xResolution = CoGetValue(kAnalysisResolution);
  const char* model = CoGetPointer<const char>(kScannerModel);
  m_model = model != nullptr ? std::string(model).substr(0, 127) : "";
  m_blankTop = m_blankLeft = m_blankRight = m_lineCounter = 0;
  m_blankBottomFrom = CoGetValue(kHeight) + 1;
  m_count = CoGetValue(kScannerUseXPA) != 0 ? 0 : CoGetValue(kNumExclusionAreas);
  m_areas = CoGetPointer<const ExclusionArea>(kExclusionAreas);
  WriteLogInt("Num Exclusion Areas", m_count);
  if (m_count <= 0 || m_areas == nullptr) {
    m_count = 0;
    return;
  }
  for (std::int32_t i = 0; i < m_count; ++i) {
    const ExclusionArea& a = m_areas[i];
    WriteLogFmt("  <%d>  L %d, T %d, R %d, B %d", a.usage, a.left, a.top, a.right, a.bottom);
    if ((a.usage & 1) == 0) continue;
    const std::int32_t l = ToPixels(a.left), rr = ToPixels(a.right);
    const std::int32_t t = ToPixels(a.top), b = ToPixels(a.bottom);
    // A side margin must lie wholly in an outer quarter: for width 640, it ends at 160 or before,
    // or starts at 480 or after.
    if (rr <= m_width / 4) {
      m_blankLeft = rr - l + 1;
    } else if (l >= m_width * 3 / 4) {
      m_blankRight = rr - l + 1;
    }
    if (b <= height / 4) {
      m_blankTop = b;
    } else if (t >= height * 3 / 4 &&
               !(CoGetValue(kAdfPresent) != 0 && CoGetValue(kScannerHasConvolutions) != 0)) {
      m_blankBottomFrom = t;
    }
  }
  // A margin never reaches past the line.
  m_blankLeft = std::clamp(m_blankLeft, 0, m_width);
  m_blankRight = std::clamp(m_blankRight, 0, m_width);
}

std::int32_t CExclusionAreas::ApplyExclusionAreas(std::uint8_t* band, std::int32_t lines) {
  const std::uint8_t v = FillValue(CoGetValue(kScannerLidColor) & 0xFF);
  if (m_count == 0) return 1;
  ColourArea colour[kMaxColourAreas];
  std::int32_t colours = 0;
  bool neutralTest = false;
  const bool modelRanges = m_model == "Z901" || m_model == "Z902" || m_model == "Z903";
  for (std::int32_t i = 0; i < m_count && colours < kMaxColourAreas; ++i) {
    const ExclusionArea& a = m_areas[i];
    if ((a.usage & (8 | 16)) == 0) continue;
    // Model ranges go by an area's position among the colour areas, not in the whole list; the
    // seventh and eighth take the default.
    const Ranges r = modelRanges && colours < 6 ? kModelRanges[colours] : kDefaultRanges;
    colour[colours++] = {
        ToPixels(a.left), ToPixels(a.top), ToPixels(a.right), ToPixels(a.bottom), r.low1, r.high1,
        r.low2,           r.high2};
    neutralTest = (a.usage & 8) != 0;
  }
  const bool active = colours > 0 && (CoGetValue(kAdfPresent) != 0 || CoGetValue(kXpaReady) != 0);
  const std::size_t lineBytes = std::size_t(m_width) * 3;
  for (std::int32_t y = 0; y < lines; ++y) {
    std::uint8_t* line = band + std::size_t(y) * lineBytes;
    const std::int32_t n = ++m_lineCounter;
    if (n <= m_blankTop || n >= m_blankBottomFrom) {
      std::fill(line, line + lineBytes, v);
      continue;
    }
    std::fill(line, line + std::size_t(m_blankLeft) * 3, v);
    std::fill(line + std::size_t(m_width - m_blankRight) * 3, line + lineBytes, v);
    if (!active) continue;
    for (std::int32_t x = m_blankLeft; x < m_width - m_blankRight; ++x) {
      std::uint8_t* p = line + std::size_t(x) * 3;
      for (std::int32_t c = 0; c < colours; ++c) {
        const ColourArea& a = colour[c];
        // Both ends of the rectangle are inclusive; x counts from 0 but n from 1.
        if (x < a.left || x > a.right || n < a.top || n > a.bottom) continue;
        const Ranges r{a.low1, a.high1, a.low2, a.high2};
        if (!neutralTest || Neutral(p, r)) {
          p[0] = p[1] = p[2] = v;
          break;
        }
      }
    }
  }
  return 1;
}

}  // namespace orv::finding
