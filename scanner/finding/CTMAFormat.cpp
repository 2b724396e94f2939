/*
 * Derives a template type number from a 24-bit image and the configuration's identification
 * records. The constructor does all the work: it runs four tests in turn, each looking for records
 * of its own kind and leaving the type alone when there are none. They all write m_templateType,
 * so the last test that reaches a verdict wins. Positions in the records are inches, turned into
 * pixels at the analysis resolution.
 */
#include "scanner/finding/CTMAFormat.h"

#include "scanner/finding/FindingMemory.h"
#include "scanner/finding/ImageUtils.h"

#include <algorithm>
#include <vector>

namespace orv::finding {

CTMAFormat::CTMAFormat(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                       std::int32_t rowBytes)
    : m_image(image),
      m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_rowBytes(rowBytes),
      m_resolution(CoGetValue(kAnalysisResolution)),
      m_log("TemplateLog", "_LogTemplate.txt") {
  m_log.ClearLog();
  // Shares a pointer into this object, so the object must outlive its readers; the destructor
  // withdraws it.
  CoPutPointer(kTemplateFeatures, m_reference.data());
  m_records = CoGetPointer<const std::vector<STMAIDDescr>>(kConfigTemplateIds);
  if (m_image == nullptr || m_width == 0 || m_height == 0) return;
  IdentifyTemplateFromHoles();
  IdentifyTemplateFromFeatures();
  IdentifyTemplateFromCodeBox();
  IdentifyLidMedia();
}

CTMAFormat::~CTMAFormat() {
  // The reference pair goes with this object.
  if (CoGetPointer<std::int32_t>(kTemplateFeatures) == m_reference.data()) {
    CoPutPointer<std::int32_t>(kTemplateFeatures, nullptr);
  }
}

std::int32_t CTMAFormat::Pixels(float inches) const {
  return TruncPixels(float(m_resolution) * inches);
}

std::int32_t CTMAFormat::Grey(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p = m_image + std::size_t(y) * std::size_t(m_rowBytes) + std::size_t(x) * 3;
  return (p[0] + p[1] + p[2]) / 3;
}

// Turns one hole record into test areas: shape 0 or less gives the whole rectangle, 1 a square at
// its start, 2 squares at both ends, 3 or more one in the middle as well. A hole 3 by 1 inches at
// 100 pixels per inch with shape 3 gives squares of 100 at X, X + 200 and X + 100. Groups outside
// 0 to 3 are dropped because the group later indexes tables of four.
void CTMAFormat::LoadArea(AreaTable& areas, std::int32_t& count, const SIDHole& h) const {
  if (h.group < 0 || h.group > 3) return;
  const float r = float(m_resolution);
  const std::int32_t X = Pixels(h.x), Y = Pixels(h.y), W = Pixels(h.width), H = Pixels(h.height);
  const std::int32_t m = std::min(W, H);
  auto add = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t hh) {
    // Areas beyond the table's capacity are silently left out.
    if (count < 0 || count >= kMaxAreas) return;
    areas[std::size_t(count++)] = AreaStruct{x, y, w, hh, h.group, 0, 0, 0};
  };
  add(X, Y, h.shape > 0 ? m : W, h.shape > 0 ? m : H);
  const bool wide = W > H;
  if (h.shape >= 2) {
    if (wide) {
      add(TruncPixels((h.x + h.width - h.height) * r), Y, m, m);
    } else {
      add(X, TruncPixels((h.y + h.height - h.width) * r), m, m);
    }
  }
  if (h.shape >= 3) {
    if (wide) {
      add(TruncPixels(r * (h.x + (h.width - h.height) * 0.5f)), Y, m, m);
    } else {
      add(X, TruncPixels(r * (h.y + (h.height - h.width) * 0.5f)), m, m);
    }
  }
}

// Finds the peak with the largest rise over the minimum before it. A swing must exceed 10 to count
// as a rise or fall, which keeps noise out. For 0, 0, 50, 50, 0, 0 the rise is 50 at index 2, the
// flanks below 40 are at 1 and 4, so the centre is 2 and the strength 3 * 50 / 10 = 15.
PeakResult CTMAFormat::FindPeak(const std::int32_t* p, std::int32_t n) {
  PeakResult out;
  if (p == nullptr || n <= 0) return out;
  enum { kStart, kRising, kFalling } state = kStart;
  std::int32_t minimum = 255, peakIndex = 0, peakValue = 0, bestRise = 0, bestIndex = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t v = p[i];
    minimum = std::min(minimum, v);
    if (v > peakValue) {
      peakIndex = i;
      peakValue = v;
    }
    if (state != kRising && v > minimum + 10) {
      if (peakValue - minimum > bestRise) {
        bestRise = peakValue - minimum;
        bestIndex = peakIndex;
      }
      peakIndex = i;
      peakValue = v;
      state = kRising;
    }
    if (state != kFalling && v < peakValue - 10) {
      ++out.falls;
      if (peakValue - minimum > bestRise) {
        bestRise = peakValue - minimum;
        bestIndex = peakIndex;
      }
      // The next rise is measured from this fall, not from the lowest value of the whole line.
      minimum = v;
      state = kFalling;
    }
  }
  // Catches a peak still climbing when the line ends.
  if (peakValue - minimum > bestRise) {
    bestRise = peakValue - minimum;
    bestIndex = peakIndex;
  }
  const std::int32_t t = p[bestIndex] - 10;
  std::int32_t left = 0, right = n - 1;
  for (std::int32_t j = bestIndex - 1; j > 0; --j) {
    if (p[j] < t) {
      left = j;
      break;
    }
  }
  for (std::int32_t j = bestIndex + 1; j < n; ++j) {
    if (p[j] < t) {
      right = j;
      break;
    }
  }
  out.centre = (left + right) / 2;
  // Peaks up to 9 wide are marked down in proportion to their width, so a bright speck scores far
  // less than a real hole.
  out.strength = right - left <= 9 ? (right - left) * bestRise / 10 : bestRise;
  return out;
}

// Searches in two passes: the row with the highest mean is scanned for its peak column, then that
// column is scanned downwards. Peak positions count from the corner of the validated rectangle,
// and an area with nothing left scores 0.
void CTMAFormat::EvaluateArea(AreaStruct& a) const {
  a.score = a.peakX = a.peakY = 0;
  tagRECT r{a.x, a.y, a.x + a.width, a.y + a.height};
  ValidateBmpRect(r, m_width, m_height);
  const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  std::int32_t brightest = 0;
  std::int64_t best = -1;
  for (std::int32_t y = 0; y < h; ++y) {
    std::int64_t sum = 0;
    for (std::int32_t x = 0; x < w; ++x) sum += Grey(r.left + x, r.top + y);
    if (sum / w > best) {
      best = sum / w;
      brightest = y;
    }
  }
  std::vector<std::int32_t> line(std::size_t(std::max(w, h)));
  for (std::int32_t x = 0; x < w; ++x) line[std::size_t(x)] = Grey(r.left + x, r.top + brightest);
  const PeakResult across = FindPeak(line.data(), w);
  for (std::int32_t y = 0; y < h; ++y)
    line[std::size_t(y)] = Grey(r.left + across.centre, r.top + y);
  const PeakResult down = FindPeak(line.data(), h);
  a.peakX = across.centre;
  a.peakY = down.centre;
  a.score = (across.strength + down.strength) / 2;
}

void CTMAFormat::IdentifyTemplateFromHoles() {
  if (m_records == nullptr) return;
  AreaTable areas{};
  std::int32_t count = 0;
  bool any = false;
  for (const STMAIDDescr& d : *m_records) {
    if (d.kind != 'H') continue;
    any = true;
    LoadArea(areas, count,
             {d.value[0].i, d.value[1].i, d.value[2].f, d.value[3].f, d.value[4].f, d.value[5].f});
  }
  if (!any) return;
  // Group 0 starts with a score of 10, a bar the others must reach: if their averages all stay
  // below it, the type is 0.
  std::array<std::int64_t, 4> sum{10, 0, 0, 0}, n{1, 0, 0, 0};
  for (std::int32_t i = 0; i < count; ++i) {
    AreaStruct& a = areas[std::size_t(i)];
    EvaluateArea(a);
    sum[std::size_t(a.group)] += a.score;
    ++n[std::size_t(a.group)];
  }
  m_templateType = TypeFromGroups(sum, n);
}

std::int32_t CTMAFormat::TypeFromGroups(std::array<std::int64_t, 4> sum,
                                        const std::array<std::int64_t, 4>& n) {
  // Averages groups 1 to 3; a group without areas stays at 0 and is not divided.
  for (std::size_t g = 1; g < 4; ++g) {
    if (n[g] > 0) sum[g] /= n[g];
  }
  // Ties go to the higher group. Scores of 10, 20, 90 and 30 put 1 ahead of 0 and 2 ahead of 3,
  // and 20 against 90 then gives 2.
  const std::size_t a = sum[0] <= sum[1] ? 1 : 0;
  const std::size_t b = sum[2] > sum[3] ? 2 : 3;
  return std::int32_t(sum[a] <= sum[b] ? b : a);
}

const STMAIDDescr* CTMAFormat::First(char kind) const {
  if (m_records == nullptr) return nullptr;
  const auto d = std::find_if(m_records->begin(), m_records->end(),
                              [&](const STMAIDDescr& r) { return r.kind == kind; });
  // The pointer leads into the shared vector and holds only while that vector is unchanged.
  return d != m_records->end() ? &*d : nullptr;
}

tagRECT CTMAFormat::ImageRect(const DescrValue* v) const {
  const std::int32_t X = Pixels(v[0].f), Y = Pixels(v[1].f);
  tagRECT r{X, Y, X + Pixels(v[2].f), Y + Pixels(v[3].f)};
  ValidateBmpRect(r, m_width, m_height);
  return r;
}

void CTMAFormat::IdentifyTemplateFromFeatures() {
  const STMAIDDescr* f = First('F');
  if (f == nullptr) return;
  // The record holds two types, then the rectangle, then the threshold; a mean exactly at the
  // threshold gives the second type.
  const tagRECT r = ImageRect(f->value + 2);
  const std::int64_t area = std::int64_t(r.right - r.left) * std::int64_t(r.bottom - r.top);
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::int64_t sum = 0;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    const std::uint8_t* p = m_image + std::size_t(y) * std::size_t(m_rowBytes);
    for (std::int32_t x = r.left; x < r.right; ++x) sum += p[x * 3] + p[x * 3 + 1] + p[x * 3 + 2];
  }
  m_templateType = sum / (area * 3) > f->value[6].i ? f->value[0].i : f->value[1].i;
}

void CTMAFormat::IdentifyTemplateFromCodeBox() {
  const STMAIDDescr* b = First('B');
  if (b == nullptr) return;
  const std::int32_t X = Pixels(b->value[0].f);
  const tagRECT box = ImageRect(b->value);
  if (box.right <= box.left || box.bottom <= box.top) return;
  std::int32_t hx = 0, hy = 0;
  // With no hole located, the type from the earlier tests stands.
  if (!LocateHole(m_image, box, m_rowBytes, 24, hx, hy)) return;
  const double d = double(hx) - double(X);
  const auto near = static_cast<std::int32_t>(m_resolution * 0.315);
  const auto mid = static_cast<std::int32_t>(m_resolution * 0.63);
  // At 100 pixels per inch the limits are 31 and 63, so a hole 20 from the box's nominal left
  // gives 3, one at 40 gives 2 and one at 80 gives 1.
  m_templateType = d < near ? 3 : d < mid ? 2 : 1;
}

void CTMAFormat::IdentifyLidMedia() {
  if (m_records == nullptr) return;
  // Searches from the back, so the last L record applies, whereas First() takes the first of its
  // kind.
  const auto l = std::find_if(m_records->rbegin(), m_records->rend(),
                              [](const STMAIDDescr& d) { return d.kind == 'L'; });
  if (l == m_records->rend()) return;
  const double r = m_resolution;
  // The margins are rows of nothing (dark) around the image.
  const std::int64_t lead = std::max(TruncPixels(l->value[0].f * float(r)), 0);
  const std::int64_t trail = std::max(TruncPixels(l->value[1].f * float(r)), 0);
  const std::int64_t total = lead + trail + m_height;
  std::vector<std::int32_t> mean;
  if (!Allocate(mean, std::size_t(total))) return;
  const auto brightLimit = static_cast<std::int32_t>(r * 1.15);
  std::int64_t brightRows = 0;
  for (std::int32_t y = 0; y < m_height; ++y) {
    std::int64_t sum = 0;
    std::int32_t bright = 0;
    for (std::int32_t x = 0; x < m_width; ++x) {
      const std::int32_t g = Grey(x, y);
      sum += g;
      bright += g > 252 ? 1 : 0;
    }
    mean[std::size_t(lead + y)] = static_cast<std::int32_t>(sum / m_width);
    // A row is bright only when more than 1.15 inches of its pixels exceed 252; a single such row
    // is enough to settle on type 4.
    brightRows += bright > brightLimit ? 1 : 0;
  }
  if (mean[std::size_t(lead + m_height - 1)] == 205) mean[std::size_t(lead + m_height - 1)] = 0;
  const std::int32_t dark = CoGetValue(kPhotoNegative) != 0 ? 20 : 10;
  // A resolution too low for a quarter inch keeps runs of one row and more.
  const std::int64_t shortest = std::max<std::int64_t>(static_cast<std::int64_t>(r * 0.26), 1);
  struct Run {
    std::int64_t start, length;
  };
  std::vector<Run> runs;
  // Collects runs of dark rows, margins included, and drops those shorter than about a quarter
  // inch.
  for (std::int64_t i = 0; i < total;) {
    if (mean[std::size_t(i)] >= dark) {
      ++i;
      continue;
    }
    std::int64_t j = i;
    while (j < total && mean[std::size_t(j)] < dark) ++j;
    if (j - i >= shortest) runs.push_back({i, j - i});
    i = j;
  }
  const auto pitch = std::max<std::int64_t>(static_cast<std::int64_t>(r * 1.95), 1);
  std::int64_t expected = total / pitch;
  std::size_t counted = runs.size();
  // A long dark run reaching the end is taken as empty space, so it earns no extra point below and
  // the expected number is worked out from the rest, rounded to the nearest pitch. With a pitch of
  // 195, 1000 rows and a last run of 300, that is (97 + 700) / 195 = 4.
  if (!runs.empty() && runs.back().start + runs.back().length > total - 5 &&
      runs.back().length > pitch / 2) {
    --counted;
    expected = (pitch / 2 + total - runs.back().length) / pitch;
  }
  const auto longRun = static_cast<std::int64_t>(r * 0.58);
  // Each run scores one point, and each counted run over 0.58 inches a second.
  std::int64_t score = std::int64_t(runs.size());
  for (std::size_t i = 0; i < counted; ++i) score += runs[i].length > longRun ? 1 : 0;
  // With 4 expected the limit is 7: three long runs score 6 and give type 5, four score 8 and give
  // 4.
  m_templateType = brightRows == 0 && score < 2 * expected - 1 ? 5 : 4;
}

}  // namespace orv::finding
