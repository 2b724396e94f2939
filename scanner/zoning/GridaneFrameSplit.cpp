// The negative finder's film border closing and frame split: film running
// out of the picture closed off along the border, and one piece of film
// cut into frames by the rows and columns whose film-coloured pixels make
// a frame.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneFilmSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv::zoning::engine {

namespace {

// One border of the picture: all dark, a non-dark span accepted, or one
// rejected; and whether its middle half is dark.
struct Border {
  // The defaults describe a border without film. `accepted` has a meaning only once `dark` is
  // false; not dark and not accepted is what the caller treats as rejected.
  bool dark = true, accepted = false, middle_dark = true;
};

// Measures one border line through `at`, where a value of `t` or more is not dark. The span runs
// from the first such pixel to the last, and dark gaps inside it are not looked at.
template <class At>
Border MeasureBorder(std::int32_t length, std::int32_t t, std::int32_t l, At at) {
  Border b;
  std::int32_t first = -1, end = -1;
  for (std::int32_t i = 0; i < length; ++i) {
    if (at(i) >= t) {
      if (first < 0) first = i;
      end = i + 1;
    }
  }
  b.dark = first < 0;
  if (!b.dark) {
    // A tenth more than `l` is allowed: for 100 the span may be 110 pixels, but not 111.
    const bool too_long = end - first > std::int32_t(1.1 * l + 0.5);
    // On a border longer than two lengths the span must reach the middle: with `l` 100 and a
    // border of 300, a span from 160 to 250 is rejected. Shorter borders skip this test.
    const bool off_middle = length > 2 * l && (first > length / 2 || end < length / 2);
    b.accepted = !too_long && !off_middle;
  }
  for (std::int32_t i = length / 4; i < 3 * length / 4; ++i) {
    if (at(i) >= t) b.middle_dark = false;
  }
  return b;
}

}  // namespace

// Blackens either the first and last row or the first and last column of the map, depending on
// which borders the film crosses. The borders are judged on the gray values, not on the map. Film
// through top and bottom closes the rows, film through left and right the columns. With one such
// pair dark and both others crossed, at least one by a rejected span, nothing is closed.
std::int32_t GridaneAnalysis::GridaneCleanUpBlackScratchpadForNegatives(
    std::uint8_t* map, std::int32_t t, std::int32_t w, std::int32_t h, const std::uint8_t* gray,
    std::int32_t l) {
  if (w <= 0 || h <= 0) return 0;
  auto g = [&](std::int32_t x, std::int32_t y) {
    return std::int32_t(gray[std::int64_t(y) * w + x]);
  };
  const Border top = MeasureBorder(w, t, l, [&](std::int32_t i) { return g(i, 0); });
  const Border bottom = MeasureBorder(w, t, l, [&](std::int32_t i) { return g(i, h - 1); });
  const Border left = MeasureBorder(h, t, l, [&](std::int32_t i) { return g(0, i); });
  const Border right = MeasureBorder(h, t, l, [&](std::int32_t i) { return g(w - 1, i); });
  auto rejected = [](const Border& b) { return !b.dark && !b.accepted; };
  auto close_rows = [&] {
    for (std::int32_t x = 0; x < w; ++x) map[x] = map[std::int64_t(h - 1) * w + x] = m_black;
  };
  auto close_columns = [&] {
    for (std::int32_t y = 0; y < h; ++y)
      map[std::int64_t(y) * w] = map[std::int64_t(y) * w + w - 1] = m_black;
  };
  if (top.accepted && bottom.accepted && left.middle_dark && right.middle_dark) {
    close_rows();
  } else if (left.accepted && right.accepted && top.middle_dark && bottom.middle_dark) {
    close_columns();
  } else if (top.accepted && bottom.accepted && left.dark && right.dark) {
    close_rows();
  } else if (top.dark && bottom.dark && left.accepted && right.accepted) {
    close_columns();
  } else if ((top.dark && bottom.dark &&
              ((left.accepted && rejected(right)) || (rejected(left) && !right.dark))) ||
             (left.dark && right.dark &&
              ((bottom.accepted && rejected(top)) || (rejected(bottom) && !top.dark)))) {
    // Film running out on one side only: left open.
  } else {
    // When the borders do not decide, the map does: nearly full black rows speak for closing the
    // columns, nearly full black columns for closing the rows. A picture with four dark borders
    // ends up here too.
    std::int32_t rows = 0, columns = 0;
    // In a width of 200 a row needs 195 black pixels.
    const std::int32_t row_least = GridaneRoundedValue(0.975 * w);
    const std::int32_t column_least = GridaneRoundedValue(0.975 * h);
    for (std::int32_t y = 0; y < h; ++y) {
      std::int32_t n = 0;
      for (std::int32_t x = 0; x < w; ++x) n += map[std::int64_t(y) * w + x] == m_black;
      rows += n >= row_least;
    }
    for (std::int32_t x = 0; x < w; ++x) {
      std::int32_t n = 0;
      for (std::int32_t y = 0; y < h; ++y) n += map[std::int64_t(y) * w + x] == m_black;
      columns += n >= column_least;
    }
    // A tie, such as no full line either way, closes the columns.
    if (double(rows) / w >= double(columns) / h) {
      close_columns();
    } else {
      close_rows();
    }
  }
  return 0;
}

// Fills the pad with the gray values of the window at (x0, y0), except where the pad is white.
// Those become 255, which the film test `v < hi` rejects for a `hi` of up to 255. A window
// reaching outside the picture leaves the pad untouched and still returns 0.
std::int32_t GridaneAnalysis::GridaneSubstituteMapValuesIntoOffsetScratchpad(
    const std::uint8_t* gray, std::int32_t W, std::int32_t H, std::uint8_t* pad, std::int32_t x0,
    std::int32_t y0, std::int32_t w, std::int32_t h) const {
  if (x0 < 0 || y0 < 0 || x0 + w > W || y0 + h > H) return 0;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t& v = pad[std::int64_t(y) * w + x];
      v = v == m_white ? 255 : gray[std::int64_t(y0 + y) * W + x0 + x];
    }
  }
  return 0;
}

// Breaks ties in a profile. If more than L lines in a row are film across the whole counted width,
// their counts are equal and the cut at the weakest line has nothing to go by. Then the spread of
// the gray values of each line is added to its count. Without such a run the profile stays as it
// is.
std::int32_t GridaneAnalysis::CheckRowRankings(bool rows, const std::uint8_t* pad, std::int32_t w,
                                               std::int32_t h, std::int32_t margin,
                                               std::int32_t /*lo*/, std::int32_t /*hi*/,
                                               std::int32_t* profile) const {
  const std::int32_t n = rows ? h : w, across = rows ? w : h;
  const std::int32_t a = across - 2 * margin;
  if (a <= 0 || m_resolution <= 0) return 0;
  const std::int32_t l = FilmSizesHere().L;
  std::int32_t run = 0;
  bool found = false;
  for (std::int32_t i = 0; i < n && !found; ++i) {
    // `a` is the highest count a line can reach, so this run is made of completely film-coloured
    // lines.
    run = profile[i] == a ? run + 1 : 0;
    found = run > l;
  }
  if (!found) return 0;
  for (std::int32_t i = 0; i < n; ++i) {
    auto at = [&](std::int32_t k) {
      return std::int32_t(rows ? pad[std::int64_t(i) * w + k] : pad[std::int64_t(k) * w + i]);
    };
    std::int64_t sum = 0;
    for (std::int32_t k = margin; k < across - margin; ++k) sum += at(k);
    const std::int32_t mean = GridaneRoundedValue(double(sum) / a);
    double squares = 0;
    for (std::int32_t k = margin; k < across - margin; ++k) {
      squares += double(at(k) - mean) * (at(k) - mean);
    }
    // A line half 100 and half 110 has mean 105 and deviation 5, so a count of 80 becomes 85,
    // while an even line stays at 80.
    profile[i] += GridaneRoundedValue(std::sqrt(squares / a));
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneCheckHorizontalRowRankings(const std::uint8_t* pad,
                                                                std::int32_t w, std::int32_t h,
                                                                std::int32_t margin,
                                                                std::int32_t lo, std::int32_t hi,
                                                                std::int32_t* profile) const {
  return CheckRowRankings(true, pad, w, h, margin, lo, hi, profile);
}

std::int32_t GridaneAnalysis::GridaneCheckVerticalRowRankings(const std::uint8_t* pad,
                                                              std::int32_t w, std::int32_t h,
                                                              std::int32_t margin, std::int32_t lo,
                                                              std::int32_t hi,
                                                              std::int32_t* profile) const {
  return CheckRowRankings(false, pad, w, h, margin, lo, hi, profile);
}

// Marks the rows and columns of one piece of film that belong to a frame: it counts the film
// pixels of each line inside a margin, breaks ties, and lets GridaneAssignProjectionStatus cut the
// profiles. It also sets m_resolution, on which the frame sizes depend. If that is not positive it
// returns 0 with both status arrays unwritten.
std::int32_t GridaneAnalysis::GridaneAssignStatusToScratchpadForNegatives(
    const std::uint8_t* pad, std::int32_t w, std::int32_t h, std::uint8_t* row_status,
    std::uint8_t* column_status, std::int32_t lo, std::int32_t hi) {
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution <= 0) return 0;
  const FilmSizes f = FilmSizesHere();
  if (f.S <= 0 || f.L <= 0 || f.M <= 0) return 0;
  // Shares what is left over beside whole frames among them. At 75 per inch L is 103, so 320 holds
  // 3 frames with 11 over, and the margin is (11 + 1) / 3 = 4. Less than one frame gives -1, and
  // the caller takes its fallback.
  auto per_frame = [&](std::int32_t length) {
    const std::int32_t q = length / f.L;
    return q < 1 ? -1 : (length % f.L + q / 2) / q;
  };
  std::int32_t row_margin = 3;
  if (h > f.M) {
    if (w <= f.M) {
      // The excess over the short side, halved: at 75 per inch a width of 80 against 69 gives 6. A
      // width below the short side gives a negative value, which the minimum of 3 below replaces.
      row_margin = (w - f.S + 1) / 2;
    } else {
      row_margin = per_frame(w);
      if (row_margin < 0) row_margin = 3;
    }
  }
  row_margin = std::max(row_margin, 3);
  std::int32_t column_margin = row_margin;
  if (w > f.M) {
    if (h <= f.M) {
      column_margin = (h - f.S + 1) / 2;
    } else {
      const std::int32_t m = per_frame(h);
      column_margin = m < 0 ? row_margin : m;
    }
  }
  column_margin = std::max(column_margin, 3);
  std::unique_ptr<std::int32_t[]> rows = GridaneAllocate<std::int32_t>(h);
  std::unique_ptr<std::int32_t[]> columns = rows ? GridaneAllocate<std::int32_t>(w) : nullptr;
  if (!columns) return m_error = -1;
  auto film = [&](std::uint8_t v) { return v >= lo && v < hi; };
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = row_margin; x < w - row_margin; ++x)
      rows[y] += film(pad[std::int64_t(y) * w + x]);
  }
  // Must follow the complete count, since it looks for lines that reached the maximum.
  if (GridaneCheckHorizontalRowRankings(pad, w, h, row_margin, lo, hi, rows.get()) < 0) return -1;
  for (std::int32_t x = 0; x < w; ++x) {
    for (std::int32_t y = column_margin; y < h - column_margin; ++y) {
      columns[x] += film(pad[std::int64_t(y) * w + x]);
    }
  }
  if (GridaneCheckVerticalRowRankings(pad, w, h, column_margin, lo, hi, columns.get()) < 0)
    return -1;
  // A piece within the middle size both ways gets no frame: with both arrays 0,
  // GridaneWriteStatusToResidualScratchpad paints it white.
  if (h <= f.M && w <= f.M) {
    std::fill(row_status, row_status + h, 0);
    std::fill(column_status, column_status + w, 0);
    return m_error = 0;
  }
  GridaneAssignProjectionStatus(rows.get(), row_status, h, f.L, f.S);
  GridaneAssignProjectionStatus(columns.get(), column_status, w, f.L, f.S);
  return m_error = 0;
}

// Cuts each run of non-zero lines in the profile to one frame length and marks it with 1. With `l`
// 103 and `s` 69 the mean is 86: runs over 189 are split first, runs under 34 keep their marks as
// they are, and the others are fitted to 103 if longer than 86, else to 69.
std::int32_t GridaneAnalysis::GridaneAssignProjectionStatus(const std::int32_t* profile,
                                                            std::uint8_t* status, std::int32_t n,
                                                            std::int32_t l, std::int32_t s) {
  if (s <= 0 || l <= 0) return 0;
  const std::int32_t mean = (l + s + 1) / 2;
  for (std::int32_t i = 0; i < n; ++i) status[i] = profile[i] > 0 ? 1 : 0;
  std::int32_t i = 0;
  while (i < n) {
    if (status[i] == 0) {
      ++i;
      continue;
    }
    const std::int32_t start = i;
    std::int32_t e = start;
    while (e < n && status[e] == 1) ++e;
    const std::int32_t v = e - start;
    if (v > l + mean) {
      // Too long for one frame: cut at its weakest line, then again.
      std::int32_t weakest = start;
      for (std::int32_t k = start; k < e; ++k) {
        if (profile[k] < profile[weakest]) weakest = k;
      }
      // `i` is unchanged, so the part before the cut is measured again at once. Each cut clears
      // one line, so this comes to an end; of equal lines the first is taken.
      status[weakest] = 0;
      continue;
    }
    if (v < s / 2) {
      i = e;
      continue;
    }
    const std::int32_t c = v > mean ? l : s;
    // Places the frame in the middle of the run. A run of 110 fitted to 103 leaves 7: `p` lies 4
    // lines in, `q` 107, and `d`, the stretch inside the frame used for comparison, is 14. A run
    // shorter than the frame is kept whole.
    const std::int32_t x = v - c;
    std::int32_t p = x >= 0 ? start + (x + 1) / 2 : start;
    std::int32_t q = x >= 0 ? p + c : e;
    const std::int32_t d = 2 * std::abs(x);
    auto ratio = [](double step, double inner) { return inner > 0 ? step / inner : 0.0; };
    // 0 for equal levels and 1 if either is not positive; 60 against 80 gives 0.25.
    auto unlike = [](double a, double b) {
      return a > 0 && b > 0 ? 1.0 - std::min(a, b) / std::max(a, b) : 1.0;
    };
    // The start.
    {
      const std::int32_t m = std::max(start, 0);
      std::int32_t big = 0, at = m;
      double sum = 0;
      // Looks for the largest step between neighbouring lines in the part to be cut off, since a
      // frame edge shows as a jump.
      for (std::int32_t k = m; k < p && k + 1 < n; ++k) {
        const std::int32_t step = std::abs(profile[k] - profile[k + 1]);
        if (step > big) {
          big = step;
          at = k;
        }
      }
      for (std::int32_t k = m; k < p; ++k) sum += profile[k];
      const std::int32_t outer = p > m ? GridaneRoundedValue(sum / (p - m)) : 0;
      double inner_sum = 0;
      for (std::int32_t k = p; k < p + d && k + 1 < n; ++k) inner_sum += profile[k];
      const std::int32_t inner = d > 0 ? GridaneRoundedValue(inner_sum / d) : 0;
      const double hr = ratio(big, inner), g = unlike(outer, inner);
      if (m > 0) {
        // The run's own start wins when the jump into it is larger than the jumps found, or when
        // the line before it is empty.
        if (std::abs(profile[m] - profile[m - 1]) > big || profile[m - 1] == 0) {
          p = m;
        } else if (hr > g && at < p) {
          p = at;
        }
      } else {
        if (hr > g) p = std::min(p, at);
        // At the edge of the piece there is no line before to compare with, so without a clear
        // step or difference in level nothing is cut off.
        if (!(hr >= 0.15 || g >= 0.3)) p = m;
      }
    }
    // The end, mirrored.
    {
      const std::int32_t t = std::min(n, e);
      const std::int32_t qq = std::min(t, q);
      std::int32_t big = 0, at = qq;
      double sum = 0;
      for (std::int32_t k = qq; k < t; ++k) {
        if (k <= 0) continue;
        // Compares with the line before, so `at` is the first line past the step and fits `q`,
        // which is exclusive.
        const std::int32_t step = std::abs(profile[k] - profile[k - 1]);
        if (step > big) {
          big = step;
          at = k;
        }
      }
      for (std::int32_t k = qq; k < t; ++k) sum += profile[k];
      const std::int32_t outer = t > qq ? GridaneRoundedValue(sum / (t - qq)) : 0;
      double inner_sum = 0;
      for (std::int32_t k = qq - d; k < qq; ++k) {
        if (k > 0) inner_sum += profile[k];
      }
      const std::int32_t inner = d > 0 ? GridaneRoundedValue(inner_sum / d) : 0;
      const double kr = ratio(big, inner), g = unlike(outer, inner);
      q = qq;
      if (t < n) {
        if (std::abs(profile[t] - profile[t - 1]) > big || profile[t] == 0) {
          q = t;
        } else if (kr > g && at > qq) {
          q = at;
        }
      } else {
        if (kr > g) q = std::max(qq, at);
        if (!(kr >= 0.15 || g >= 0.3)) q = t;
      }
    }
    const std::int32_t m = std::max(start, 0), t = std::min(n, e);
    // Rewrites the run so that the lines cut off at either end become 0.
    for (std::int32_t k = m; k < t; ++k) status[k] = k >= p && k < q ? 1 : 0;
    // Goes on behind the old run, so the shortened one is not fitted again.
    i = e;
  }
  return 0;
}

// Paints the window black where both its row and its column have status 1, and white elsewhere. It
// overwrites what the map held there.
std::int32_t GridaneAnalysis::GridaneWriteStatusToResidualScratchpad(
    std::uint8_t* map, std::int32_t W, std::int32_t H, std::int32_t x0, std::int32_t y0,
    std::int32_t w, std::int32_t h, const std::uint8_t* row_status,
    const std::uint8_t* column_status) const {
  // Clipped to the map, while the status arrays are still indexed from the window's own origin:
  // with x0 at -2, map column 0 reads column_status[2].
  const std::int32_t xa = std::max(x0, 0), xb = std::min(W, x0 + w);
  const std::int32_t ya = std::max(y0, 0), yb = std::min(H, y0 + h);
  for (std::int32_t y = ya; y < yb; ++y) {
    const std::uint8_t v = row_status[y - y0] == 1 ? m_black : m_white;
    for (std::int32_t x = xa; x < xb; ++x) map[std::int64_t(y) * W + x] = v;
  }
  for (std::int32_t x = xa; x < xb; ++x) {
    // Rows were painted over the full width first, so the columns without a frame have to be
    // cleared afterwards.
    if (column_status[x - x0] == 1) continue;
    for (std::int32_t y = ya; y < yb; ++y) map[std::int64_t(y) * W + x] = m_white;
  }
  return 0;
}

}  // namespace orv::zoning::engine
