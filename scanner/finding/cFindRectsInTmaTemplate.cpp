/*
 * Searches a 24-bit image for film by narrowing down: a brightness map gives a row profile, the
 * profile or the configured hints give bands, and each band is cut into pieces along its column
 * profile. The steps pass their results through members, so they depend on the order in FindRects:
 * the image first, then both maps, then the profiles. A separate content map decides which pieces
 * survive. Settings come from the shared parameter table, some at construction and some during the
 * run.
 */
#include "scanner/finding/cFindRectsInTmaTemplate.h"

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CEdgeSnap.h"
#include "scanner/finding/FindingMemory.h"
#include "scanner/finding/WriteDebugBmp.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace orv::finding {

// These three slots are copied once, so they must be stored before the object is made; later
// changes do not reach it. The template threshold and log mode are read at each use instead.
cFindRectsInTmaTemplate::cFindRectsInTmaTemplate()
    : m_depth(static_cast<std::int16_t>(CoGetValue(kDepth))),
      m_resolution(static_cast<std::int16_t>(CoGetValue(kAnalysisResolution))),
      m_negative(CoGetValue(kPhotoNegative) != 0) {}

// Keeps the caller's pointer without copying, so the buffer must outlive the steps. A null image
// gets size 0, which leaves the pixel loops nothing to visit.
void cFindRectsInTmaTemplate::SetImage(const std::uint8_t* image, std::int32_t width,
                                       std::int32_t height) {
  m_image = image;
  m_width = image != nullptr ? std::max(width, 0) : 0;
  m_height = image != nullptr ? std::max(height, 0) : 0;
  m_pixels = std::int64_t(m_width) * m_height;
}

// No bounds check: callers keep x and y inside the image. Rows are taken as packed, three bytes a
// pixel with no padding.
std::int32_t cFindRectsInTmaTemplate::Grey(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p = m_image + (std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 3;
  return (p[0] + p[1] + p[2]) / 3;
}

// Needs SetImage first, because the rectangles are validated against the image size. The flag of
// each hint stays at its default 1, which later sends the band to create_final_regions_from_hints.
void cFindRectsInTmaTemplate::CollectHints() {
  m_hints.clear();
  const auto* layouts = CoGetPointer<const std::vector<STMALayoutDescr>>(kConfigTemplateLayouts);
  if (layouts == nullptr) return;
  const float r = m_resolution;
  for (const STMALayoutDescr& d : *layouts) {
    if (d.kind != 'W' || d.value[0].i != 3) continue;
    const float x = d.value[1].f, y = d.value[2].f, w = d.value[3].f, h = d.value[4].f;
    Hints hint;
    hint.rect = {TruncPixels(r * x), TruncPixels(r * y), TruncPixels((x + w) * r),
                 TruncPixels((y + h) * r)};
    ValidateBmpRect(hint.rect, m_width, m_height);
    m_hints.push_back(hint);
  }
}

void cFindRectsInTmaTemplate::threshold_data(std::int32_t threshold) {
  if (!Allocate(m_threshold, std::size_t(m_pixels))) return;
  for (std::int32_t y = 0; y < m_height; ++y) {
    for (std::int32_t x = 0; x < m_width; ++x) {
      const std::uint8_t* p =
          m_image + (std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 3;
      // A negative's level leaves out the third byte: (60, 80, 200) gives 70, where the three-byte
      // average would be 113.
      const std::int32_t level = m_negative ? (p[0] + p[1]) >> 1 : (p[0] + p[1] + p[2]) / 3;
      m_threshold[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = level >= threshold;
    }
  }
  if (CoGetValue(kLogMode) == 2) {
    WriteDebugMap("_RuddleThreshold.bottommp", m_threshold.data(), m_width, m_height, m_resolution);
  }
}

// Marks pixels that differ strongly from their four diagonal neighbours. The loops leave out the
// outermost rows and columns, which lack some of those neighbours.
void cFindRectsInTmaTemplate::generate_entropy_map() {
  if (!Allocate(m_content, std::size_t(m_pixels))) return;
  const std::int32_t limit = m_negative ? 25 : 120;
  for (std::int32_t y = 1; y + 1 < m_height; ++y) {
    for (std::int32_t x = 1; x + 1 < m_width; ++x) {
      const std::int32_t v = 4 * Grey(x, y) - Grey(x - 1, y - 1) - Grey(x + 1, y - 1) -
                             Grey(x - 1, y + 1) - Grey(x + 1, y + 1);
      m_content[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] =
          (std::abs(v) & 0xFF) >= limit ? 255 : 0;
    }
  }
  if (CoGetValue(kLogMode) == 2) {
    WriteDebugMap("_RuddleContent.bottommp", m_content.data(), m_width, m_height, m_resolution);
  }
}

// The profile is indexed by image coordinate, not by offset into the rectangle, so positions found
// in it serve directly as region edges.
void cFindRectsInTmaTemplate::do_projection_profile(const tagRECT& rect, profileAxis axis) {
  if (m_threshold.empty()) return;
  tagRECT r = rect;
  ValidateBmpRect(r, m_width, m_height);
  std::vector<std::uint32_t>& out = axis == kRows ? m_rowProfile : m_columnProfile;
  if (!Allocate(out, std::size_t(axis == kRows ? m_height : m_width))) return;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    const std::uint8_t* row = m_threshold.data() + std::size_t(y) * std::size_t(m_width);
    for (std::int32_t x = r.left; x < r.right; ++x) {
      if (row[x] == 0) continue;
      ++out[std::size_t(axis == kRows ? y : x)];
    }
  }
  if (axis == kColumns) {
    // Column counts are scaled to set cells per inch of band height, so that fixed limits suit
    // bands of different heights: 60 cells in 150 rows at resolution 75 give 30. Row counts stay
    // unscaled.
    const std::int64_t rows = std::min<std::int64_t>(m_height, rect.bottom - rect.top + 1);
    for (std::uint32_t& v : out) {
      v = rows > 0 ? static_cast<std::uint32_t>(std::int64_t(v) * m_resolution / rows) : 0;
    }
  }
}

void cFindRectsInTmaTemplate::smooth_array(std::uint32_t* values, std::int32_t n, std::int32_t w) {
  if (values == nullptr || n <= 0 || w <= 0) return;
  for (std::int32_t j = 0; j < n; ++j) {
    std::int32_t start = std::max(j - w / 2, 0);
    // Near the ends the window is shifted inwards rather than shortened: with n = 10 and w = 4,
    // both j = 7 and j = 9 read entries 5 to 9.
    start = std::max(std::min(start, n - 1 - w), 0);
    const std::int32_t end = std::min(start + w, n - 1);
    std::uint64_t sum = 0;
    for (std::int32_t k = start; k <= end; ++k) sum += values[k];
    values[j] = static_cast<std::uint32_t>(sum / std::uint64_t(w));
  }
}

// A band opens above the limit but continues at it. With limit 20, the profile 20, 21, 20, 19
// gives top 1 and bottom 3, the bottom being exclusive. The opening entry also passes the second
// test, so the scan always advances.
void cFindRectsInTmaTemplate::create_superRegions(const std::vector<std::uint32_t>& p) {
  const std::uint32_t limit = m_negative ? 20 : 15;
  const auto n = std::int32_t(p.size());
  for (std::int32_t i = 0; i < n;) {
    while (i < n && p[std::size_t(i)] <= limit) ++i;
    if (i >= n) break;
    const std::int32_t start = i;
    while (i < n && p[std::size_t(i)] >= limit) ++i;
    m_superRegions.push_back({0, start, m_width - 1, i});
  }
}

// Asks for at least 10 marked cells per square inch. A fifth of an inch is left out on each side
// so that marks along the border do not count, but the area is that of the whole rectangle. At
// resolution 75 a piece of 150 by 150 pixels covers 4 square inches, so it needs 40 marks inside a
// 15-pixel margin. The early return also keeps an empty rectangle from dividing by zero.
bool cFindRectsInTmaTemplate::HasContent(const tagRECT& r) const {
  if (m_content.empty() || r.right <= r.left || r.bottom <= r.top) return false;
  const auto m = static_cast<std::int32_t>(float(m_resolution) * 0.2f);
  std::int64_t count = 0;
  for (std::int32_t y = std::max(r.top + m, 0); y < std::min(r.bottom - m, m_height); ++y) {
    for (std::int32_t x = std::max(r.left + m, 0); x < std::min(r.right - m, m_width); ++x) {
      count += m_content[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] == 255 ? 1 : 0;
    }
  }
  const double squareInches =
      double(r.right - r.left) / m_resolution * (double(r.bottom - r.top) / m_resolution);
  return static_cast<std::int64_t>(double(count) / squareInches) > 9;
}

std::int32_t cFindRectsInTmaTemplate::get_median_for_vert_line(std::int32_t top,
                                                               std::int32_t bottom,
                                                               std::int32_t column) const {
  // A column outside the image answers 0, as does an empty row range, so neither looks like the
  // 255 that ends a piece.
  if (column < 0 || column >= m_width) return 0;
  std::array<std::uint32_t, 256> counts{};
  for (std::int32_t y = std::max(top, 0); y < std::min(bottom, m_height); ++y) {
    ++counts[std::size_t(Grey(column, y))];
  }
  return std::int32_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// A piece opens at a profile value above 10 and runs on while values stay above 9 and the column's
// most frequent grey is not 255. Pieces under three quarters of an inch either way are dropped,
// which is 56 pixels at resolution 75.
void cFindRectsInTmaTemplate::create_final_regions(const tagRECT& band,
                                                   const std::vector<std::uint32_t>& p) {
  const auto least = static_cast<std::int32_t>(m_resolution * 0.75);
  // Capping at the profile's size keeps the scan inside it, even when the profile is empty.
  const std::int32_t end = std::min<std::int32_t>(
      band.left + std::min(m_width, band.right - band.left + 1), std::int32_t(p.size()));
  for (std::int32_t x = std::max(band.left, 0); x < end;) {
    while (x < end && p[std::size_t(x)] <= 10) ++x;
    if (x >= end) return;
    const std::int32_t start = x;
    while (x < end && p[std::size_t(x)] > 9 &&
           get_median_for_vert_line(band.top, band.bottom, x) != 255) {
      ++x;
    }
    // Takes in the column that ended the run, and moves x on even when the opening column itself
    // has 255 as its most frequent grey.
    const std::int32_t right = std::min(x + 1, m_width);
    x = right;
    const tagRECT piece{start, band.top, right, band.bottom};
    if (right - start >= least && band.bottom - band.top >= least && HasContent(piece)) {
      m_finalRegions.push_back(piece);
    }
  }
}

// For negatives a column belongs to a piece when its count is low but present: above 1 and below
// the template threshold plus 20. A threshold of 30 thus passes over columns of 50 or more when
// looking for a start.
void cFindRectsInTmaTemplate::create_final_negatives_regions(const tagRECT& band,
                                                             const std::vector<std::uint32_t>& p) {
  const auto least = static_cast<std::int32_t>(m_resolution * 0.75);
  const auto limit = static_cast<std::uint32_t>(std::max(CoGetValue(kTemplateThreshold) + 20, 0));
  const std::int32_t end = std::min<std::int32_t>(
      band.left + std::min(m_width, band.right - band.left + 1), std::int32_t(p.size()));
  auto at = [&](std::int32_t i) { return i >= 0 && i < end ? p[std::size_t(i)] : 0u; };
  for (std::int32_t x = std::max(band.left, 0); x < end;) {
    while (x < end && !(p[std::size_t(x)] > 1 && p[std::size_t(x)] < limit)) ++x;
    if (x >= end) return;
    const std::int32_t start = x;
    // Short gaps are bridged: a zero column stays in the piece if one of the two columns on either
    // side is not zero. Away from the ends, four zeros in a row are crossed, while five end the
    // piece at the third.
    while (x < end && p[std::size_t(x)] <= limit &&
           (p[std::size_t(x)] != 0 ||
            (x > 2 && x < end - 3 &&
             (at(x - 1) != 0 || at(x - 2) != 0 || at(x + 1) != 0 || at(x + 2) != 0)))) {
      ++x;
    }
    const tagRECT piece{start, band.top, x, band.bottom};
    if (x - start >= least && band.bottom - band.top >= least && HasContent(piece)) {
      m_finalRegions.push_back(piece);
    }
    if (x == start) ++x;
  }
}

// A hint is kept whole or dropped; neither the profile nor the minimum size applies to it.
void cFindRectsInTmaTemplate::create_final_regions_from_hints(const tagRECT& hint) {
  if (HasContent(hint)) m_finalRegions.push_back(hint);
}

std::int32_t cFindRectsInTmaTemplate::FindRects(const std::uint8_t* image, std::int32_t width,
                                                std::int32_t height, std::int32_t& count,
                                                std::vector<tagRECT>& rects) {
  count = 0;
  // The object can be reused, so its regions are emptied here, while the caller's rects only grow.
  m_superRegions.clear();
  m_finalRegions.clear();
  // Only the 24-bit image is searched.
  if (m_depth != 24 || image == nullptr || width <= 0 || height <= 0) return 0;
  SetImage(image, width, height);
  CollectHints();
  const std::int32_t threshold = CoGetValue(kTemplateThreshold);
  // Positives are thresholded at half the stored value: 40 becomes 20.
  threshold_data(m_negative ? threshold : threshold / 2);
  generate_entropy_map();
  do_projection_profile({0, 0, m_width - 1, m_height - 1}, kRows);
  smooth_array(m_rowProfile.data(), std::int32_t(m_rowProfile.size()), 4);
  if (m_hints.empty()) {
    create_superRegions(m_rowProfile);
  } else {
    // One band per hint in the same order, so that index k below finds a band's own hint.
    for (const Hints& h : m_hints) m_superRegions.push_back(h.rect);
  }
  for (std::size_t k = 0; k < m_superRegions.size(); ++k) {
    const tagRECT band = m_superRegions[k];
    do_projection_profile(band, kColumns);
    smooth_array(m_columnProfile.data(), std::int32_t(m_columnProfile.size()), 4);
    if (k < m_hints.size() && m_hints[k].flag == 1) {
      create_final_regions_from_hints(band);
    } else if (m_negative) {
      create_final_negatives_regions(band, m_columnProfile);
    } else {
      create_final_regions(band, m_columnProfile);
    }
  }
  CEdgeSnap snapper(image, m_width, m_height, m_width * 3, true);
  // Snaps copies, so finalRegions still gives the rectangles as they were before snapping.
  for (tagRECT r : m_finalRegions) {
    snapper.SnapRect(r, 0.0f);
    rects.push_back(r);
    ++count;
  }
  return 0;
}

}  // namespace orv::finding
