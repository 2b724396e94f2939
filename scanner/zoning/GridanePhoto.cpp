// Photo discrimination of the solids: the region's pixels clustered in an
// intensity and two colour-difference channels; a wide spread around the
// clusters, or very many clusters, means a photograph, a tight spread
// around few a flat-colour drawing.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

// Scores solid regions of an 8 or 24 bit image as photograph or drawing. GridaneFindPhoto cuts out
// a region's box as a mask and three channel maps, and Gridane_SH_Discriminate clusters the masked
// pixels twice, by colour in Colours and then by intensity inside a colour cluster in Intensities.
// Both clusterings start at the highest peak and alternate between finding peaks and growing them
// while the level falls. Mean squared distances to the resulting centres form one spread, which
// GridanePhotoLikelihood maps to 0..1. Discriminate reports -1 for a failed allocation and -4 for
// a clustering that gave up.
constexpr std::int32_t kBins = 256;
constexpr std::int32_t kMostLabels = 100;
// Lies outside -1..-15, the range AddPoints uses for labels set during a sweep, so a closed bin is
// not mistaken for one.
constexpr std::int32_t kClosed = -16;

std::int32_t At(std::int32_t i, std::int32_t j) { return i * kBins + j; }

// Undoes the channel mapping: with i = (r + g + b) / 3 and c1 = 128 + (2r - g - b) / 4, red is
// about i + (c1 - 128) * 4 / 3, green follows from c2 in the same way and blue is the rest. Pixel
// (120, 30, 30) has i 60 and c1 173, so d1 is 60 and red comes back as 120. One channel above 8 is
// enough.
bool NonBlack(std::int32_t i, std::int32_t c1, std::int32_t c2) {
  const std::int32_t d1 = std::int32_t((c1 - 128) * 4 / 3.0);
  const std::int32_t d2 = std::int32_t((c2 - 128) * 4 / 3.0);
  return d1 + i > 8 || d2 + i > 8 || i - d1 - d2 > 8;
}

// The 2-D clustering of one region's colour histogram.
struct Colours {
  // Tables of 256 x 256 bins indexed by At(c1, c2): raw counts, smoothed counts and labels. A
  // label is 0 when free, positive for a cluster, -1..-15 while a sweep is under way, or kClosed.
  std::unique_ptr<std::int32_t[]> h, s, l;  // Hc, Sc, Lc
  // Sums and means are over bin positions, one vote per bin whatever its count. AddPoints leaves
  // them alone, so a mean stays where FindPeaks put it.
  double sum1[kMostLabels] = {}, sum2[kMostLabels] = {}, m1[kMostLabels] = {}, m2[kMostLabels] = {};
  std::int32_t count[kMostLabels] = {};

  double Hmax() const {
    double best = 0;
    for (std::int32_t b = 0; b < kBins * kBins; ++b) {
      if (l[b] == 0 && h[b] >= 1) best = std::max(best, double(s[b]));
    }
    return best;
  }
  // keep and drop must differ, since equal labels would double the sums and then zero the count.
  // The zero count is what tells FindPeaks to skip the dropped label when it renumbers.
  void Combine(std::int32_t keep, std::int32_t drop) {
    for (std::int32_t b = 0; b < kBins * kBins; ++b) {
      if (l[b] == drop) l[b] = keep;
    }
    sum1[keep] += sum1[drop];
    sum2[keep] += sum2[drop];
    count[keep] += count[drop];
    count[drop] = 0;
  }
  void Join(std::int32_t label, std::int32_t i, std::int32_t j) {
    l[At(i, j)] = label;
    sum1[label] += i;
    sum2[label] += j;
    ++count[label];
  }

  // New peaks on the plateau at `level`: their number, -4 past 99 labels,
  // -5 at a fourteenth.
  std::int32_t FindPeaks(std::int32_t first, double level, double floor) {
    std::int32_t next = first;
    auto fresh = [&](std::int32_t i, std::int32_t j) {
      if (next >= kMostLabels) return false;
      sum1[next] = sum2[next] = 0;
      count[next] = 0;
      Join(next++, i, j);
      return true;
    };
    for (std::int32_t i = 0; i < kBins; ++i) {
      for (std::int32_t j = 0; j < kBins; ++j) {
        const std::int32_t b = At(i, j);
        // Exact equality works because the level handed in is a value Hmax read from s, which
        // holds whole numbers.
        if (!(h[b] > 0 && double(s[b]) == level && l[b] == 0)) continue;
        if (i == 0) {
          const std::int32_t left = j > 0 ? l[At(i, j - 1)] : 0;
          if (left >= first) {
            Join(left, i, j);
          } else if (!fresh(i, j)) {
            return -4;
          }
          continue;
        }
        const std::int32_t up = l[At(i - 1, j)];
        const std::int32_t upleft = j > 0 ? l[At(i - 1, j - 1)] : 0;
        const std::int32_t upright = j + 1 < kBins ? l[At(i - 1, j + 1)] : 0;
        const std::int32_t left = j > 0 ? l[At(i, j - 1)] : 0;
        if (up >= first) {
          Join(up, i, j);
        } else if (j > 0 && upleft >= first) {
          if (upright >= first && upright != upleft) Combine(upleft, upright);
          Join(upleft, i, j);
        } else if (upright >= first) {
          if (j > 0 && left >= first && left != upright) Combine(upright, left);
          Join(l[At(i - 1, j + 1)], i, j);
        } else if (j > 0 && left >= first) {
          Join(left, i, j);
        } else if (!fresh(i, j)) {
          return -4;
        }
      }
    }
    // Flood depth: half the level, or a quarter when half falls below the floor. With floor 2,
    // level 40 floods bins above 20, while level 3 gives 1.5, below 2, so the limit drops to 0.75.
    const double limit = level * 0.5 >= floor ? level * 0.5 : level * 0.25;
    for (bool changed = true; changed;) {
      changed = false;
      for (std::int32_t i = 0; i < kBins; ++i) {
        for (std::int32_t j = 0; j < kBins; ++j) {
          const std::int32_t label = l[At(i, j)];
          if (label < first) continue;
          const std::int32_t around[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
          for (const auto& nb : around) {
            if (nb[0] < 0 || nb[1] < 0 || nb[0] >= kBins || nb[1] >= kBins) continue;
            const std::int32_t other = l[At(nb[0], nb[1])];
            if (other == label || double(s[At(nb[0], nb[1])]) <= limit) continue;
            if (other <= 0) {
              Join(label, nb[0], nb[1]);
              changed = true;
            } else if (other >= first) {
              Combine(label, other);
              changed = true;
            } else {
              // A shoulder of an older peak.
              for (std::int32_t b = 0; b < kBins * kBins; ++b) {
                // Closing the bins keeps them from seeding another peak, as Hmax and the plateau
                // scan want label 0. AddPoints may still hand them to a neighbouring cluster.
                if (l[b] == label) l[b] = kClosed;
              }
              count[label] = 0;
              break;
            }
          }
        }
      }
    }
    // Survivors are packed from first upwards: with first = 1 and labels 1, 3 and 4 left, they
    // become 1, 2 and 3. The new number is at most the old one, so copying in place overwrites
    // nothing still to be read.
    std::int32_t renumbered = first;
    std::int32_t map[kMostLabels] = {};
    for (std::int32_t label = first; label < next; ++label) {
      if (count[label] <= 0) continue;
      if (renumbered >= 14) return -5;
      map[label] = renumbered;
      m1[renumbered] = sum1[label] / count[label];
      m2[renumbered] = sum2[label] / count[label];
      sum1[renumbered] = sum1[label];
      sum2[renumbered] = sum2[label];
      count[renumbered] = count[label];
      ++renumbered;
    }
    for (std::int32_t b = 0; b < kBins * kBins; ++b) {
      if (l[b] >= first) l[b] = map[l[b]];
    }
    return renumbered - first;
  }

  // Grows the labels into bins of `table` at least `limit`, nearest mean
  // first, one ring a sweep.
  void AddPoints(double limit, const std::int32_t* table) {
    for (bool labelled = true; labelled;) {
      labelled = false;
      for (std::int32_t i = 0; i < kBins; ++i) {
        for (std::int32_t j = 0; j < kBins; ++j) {
          std::int32_t& here = l[At(i, j)];
          if (here < 0 && here >= -15) {
            here = -here;
            continue;
          }
          if (!(double(table[At(i, j)]) >= limit && (here == 0 || here == kClosed))) continue;
          std::int32_t best_label = 0;
          double best = 130050;
          const std::int32_t around[4][2] = {{i - 1, j}, {i, j - 1}, {i + 1, j}, {i, j + 1}};
          for (std::int32_t k = 0; k < 4; ++k) {
            const std::int32_t y = around[k][0], x = around[k][1];
            if (y < 0 || x < 0 || y >= kBins || x >= kBins) continue;
            std::int32_t label = l[At(y, x)];
            // Bins below and to the right have not been visited yet in this sweep, so a negative
            // label there dates from the last sweep and counts. Above and to the left it was set
            // in this sweep and is ignored, which limits growth to one ring a sweep.
            if (k >= 2 && label < 0 && label >= -15) label = -label;
            if (label < 1) continue;
            const double d = (m1[label] - i) * (m1[label] - i) + (m2[label] - j) * (m2[label] - j);
            if (d < best) {
              best = d;
              best_label = label;
            }
          }
          if (best_label > 0) {
            here = -best_label;
            labelled = true;
          }
        }
      }
    }
    for (std::int32_t b = 0; b < kBins * kBins; ++b) {
      if (l[b] < 0 && l[b] >= -15) l[b] = -l[b];
    }
  }
};

// The 1-D clustering of one colour cluster's intensities.
struct Intensities {
  std::int32_t b[kBins] = {}, u[kBins] = {}, a[kBins] = {};
  double centre[kMostLabels] = {};
  std::int32_t width[kMostLabels] = {}, height[kMostLabels] = {};

  // The dip on one side of j (step -1 left, +1 right): false when a
  // labelled position comes first.
  bool Dip(std::int32_t j, std::int32_t step, std::int32_t& dip) const {
    // The closer the nearest labelled peak, the deeper the valley has to be. With width 20, a
    // centre less than 20 away asks for a drop to a quarter, 30 away for 0.25 + 0.25 * 10 / 20 =
    // 0.375, and 40 or more for a half. Without a label on this side it stays a half.
    double ratio = 0.5;
    for (std::int32_t q = j + step; q >= 0 && q < kBins; q += step) {
      if (a[q] > 0) {
        const double d = std::fabs(j - centre[a[q]]), w = width[a[q]];
        ratio = w > d ? 0.25 : (2 * w > d ? 0.25 + 0.25 * (d - w) / w : 0.5);
        break;
      }
    }
    for (std::int32_t q = j + step; q >= 0 && q < kBins; q += step) {
      if (a[q] > 0) return false;
      if (u[q] <= u[j] * ratio) {
        dip = q;
        return true;
      }
    }
    dip = step < 0 ? 0 : kBins - 1;
    return true;
  }
  bool Dips(std::int32_t j, std::int32_t& left, std::int32_t& right) const {
    left = 0;
    right = kBins - 1;
    const bool l = j == 0 || Dip(j, -1, left);
    const bool r = j == kBins - 1 || Dip(j, 1, right);
    return l && r;
  }
  double Hmax() const {
    double best = 0;
    for (std::int32_t j = 0; j < kBins; ++j) {
      std::int32_t l = 0, r = 0;
      if (a[j] == 0 && b[j] > 0 && Dips(j, l, r)) best = std::max(best, double(u[j]));
    }
    return best;
  }
  // The next free label, or -4 past 99.
  std::int32_t FindPeaks(std::int32_t first, double level) {
    std::int32_t next = first;
    for (std::int32_t j = 0; j < kBins; ++j) {
      std::int32_t l = 0, r = 0;
      if (!(b[j] > 0 && u[j] >= level && a[j] == 0 && Dips(j, l, r))) continue;
      if (next >= kMostLabels) return -4;
      const std::int32_t label = next++;
      centre[label] = j;
      // At either end one side is missing, so the other is mirrored: a peak at 255 with its dip at
      // 235 gets 510 - 470 = 40.
      width[label] = j == 0 ? 2 * r : (j == kBins - 1 ? 510 - 2 * l : r - l);
      height[label] = u[j];
      a[j] = label;
      double sum = j;
      std::int32_t n = 1;
      for (std::int32_t q = j + 1; q < kBins && a[q] == 0 && u[q] >= u[j]; ++q) {
        a[q] = label;
        sum += q;
        ++n;
        j = q;
      }
      centre[label] = (j == kBins - 1 && n == 1) ? 255.0 : sum / n;
    }
    return next;
  }
  void AddPoints(double limit) {
    for (bool changed = true; changed;) {
      changed = false;
      for (std::int32_t j = 0; j < kBins; ++j) {
        if (!(u[j] >= limit && a[j] == 0)) continue;
        // A label spreads only to positions no higher than its recorded height. It takes effect at
        // once, so a rightward run can finish in one sweep while leftward growth moves one
        // position a sweep.
        const std::int32_t l = j > 0 && a[j - 1] > 0 && height[a[j - 1]] >= u[j] ? a[j - 1] : 0;
        const std::int32_t r =
            j + 1 < kBins && a[j + 1] > 0 && height[a[j + 1]] >= u[j] ? a[j + 1] : 0;
        const double dl = l ? std::fabs(j - centre[l]) : 0, dr = r ? std::fabs(j - centre[r]) : 0;
        // The distance to the centre of the nearest labelled position on a side.
        auto nearest = [&](std::int32_t step, double fallback) {
          for (std::int32_t q = j + step; q >= 0 && q < kBins; q += step) {
            if (a[q] > 0) return std::fabs(j - centre[a[q]]);
          }
          return fallback;
        };
        std::int32_t take = 0;
        if (r && !l) {
          // With a usable label on one side, its centre must be less than 2.5 widths away and no
          // farther than that of the nearest label on the other side. The fallback dr + 1 lets the
          // test pass when there is none.
          if (dr < 2.5 * width[r] && dr <= nearest(-1, dr + 1)) take = r;
        } else if (l && !r) {
          if (dl < 2.5 * width[l] && dl <= nearest(1, dl + 1)) take = l;
        } else if (l && r) {
          if (dl < dr) {
            take = dl < 2.5 * width[l] ? l : 0;
          } else if (dl == dr) {
            take = dl < 2.5 * width[l] ? l : (dr < 2.5 * width[r] ? r : 0);
          } else {
            take = dr < 2.5 * width[r] ? r : 0;
          }
        }
        if (take) {
          a[j] = take;
          changed = true;
        }
      }
    }
  }
};

}  // namespace

// Fills the maps row by row without gaps, starting at the box's top left corner. The box has to
// lie inside the image, as its bounds are not compared with the image here; GridaneFindPhoto clips
// it beforehand.
std::int32_t GridaneAnalysis::Gridane_SH_GenerateCrigSpaceMaps(std::int32_t x0, std::int32_t x1,
                                                               std::int32_t y0, std::int32_t y1,
                                                               std::uint8_t* i, std::uint8_t* c1,
                                                               std::uint8_t* c2) const {
  if (!i || !c1 || !c2 || x1 <= x0 || y1 <= y0 || !m_gray) return -4;
  const bool colour = m_bits_per_pixel == 24 && m_red && m_green && m_blue;
  std::int64_t at = 0;
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x, ++at) {
      const std::int64_t p = std::int64_t(y) * m_width + x;
      if (!colour) {
        i[at] = m_gray[p];
        c1[at] = c2[at] = 128;
        continue;
      }
      const std::int32_t r = m_red[p], g = m_green[p], b = m_blue[p];
      i[at] = std::uint8_t((r + g + b) / 3);
      // The quotient runs from -127 to 127, and 128 stands for no difference: pure red gives 510 /
      // 4 = 127 and so 255, a grey pixel 128.
      c1[at] = std::uint8_t(std::clamp(128 + (2 * r - g - b) / 4, 0, 255));
      c2[at] = std::uint8_t(std::clamp(128 + (2 * g - r - b) / 4, 0, 255));
    }
  }
  return 0;
}

std::int32_t GridaneAnalysis::Gridane_SH_Discriminate(const std::uint8_t* mask,
                                                      const std::uint8_t* in,
                                                      const std::uint8_t* c1,
                                                      const std::uint8_t* c2, std::int32_t w,
                                                      std::int32_t h, double& p) {
  p = 0.5;
  if (w < 1 || h < 1) return 0;
  auto colours = std::unique_ptr<Colours>(new (std::nothrow) Colours());
  if (!colours || !orv::carbon::MayAllocate(std::int64_t(sizeof(Colours)))) return -1;
  Colours& c = *colours;
  c.h = GridaneAllocate<std::int32_t>(kBins * kBins);
  c.s = c.h ? GridaneAllocate<std::int32_t>(kBins * kBins) : nullptr;
  c.l = c.s ? GridaneAllocate<std::int32_t>(kBins * kBins) : nullptr;
  if (!c.l) return -1;
  const std::int64_t pixels = std::int64_t(w) * h;
  const std::int64_t cap = pixels / 4;
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (mask[k] != m_black || !NonBlack(in[k], c1[k], c2[k])) continue;
    std::int32_t& bin = c.h[At(c1[k], c2[k])];
    // A bin stops at a quarter of the box's pixels, so one flat colour cannot tower over the rest:
    // a 40 x 40 box caps at 400.
    if (bin < cap) ++bin;
  }
  for (std::int32_t i = 0; i < kBins; ++i) {
    for (std::int32_t j = 0; j < kBins; ++j) {
      // Border bins lack a full 3 x 3 neighbourhood and keep their raw count. Inner bins get a
      // mean rounded to nearest: a sum of 13 gives 1, 14 gives 2.
      if (i == 0 || j == 0 || i == kBins - 1 || j == kBins - 1) {
        c.s[At(i, j)] = c.h[At(i, j)];
        continue;
      }
      std::int32_t sum = 0;
      for (std::int32_t di = -1; di <= 1; ++di) {
        for (std::int32_t dj = -1; dj <= 1; ++dj) sum += c.h[At(i + di, j + dj)];
      }
      c.s[At(i, j)] = (sum + 4) / 9;
    }
  }
  const double top = c.Hmax();
  const double floor = std::max(2.0, double(std::int32_t(top) / 128));
  std::int32_t n = 1;
  double f = top, e = top;
  while (f > floor && f > 2) {
    std::int32_t k = 0;
    // Peaks are sought only when an unlabelled bin reaches the working level. From 400, labels
    // grow down to 100; if the best bin left is 180, the next search starts there, but if it is 60
    // the level stays at 100 and growth down to 25 may absorb that bin first.
    if (e >= f) {
      for (;;) {
        const std::int32_t found = c.FindPeaks(n, f, floor);
        if (found == -5) {
          p = 1.0;
          return 0;
        }
        if (found < 0) return -4;
        k = found;
        if (k > 0) break;
        // No new peaks means the candidates were shoulders and are now closed, so Hmax yields a
        // lower level and the loop is bound to end.
        f = c.Hmax();
        if (f <= floor) break;
      }
    }
    n += k;
    if (n > 14) {
      p = 1.0;
      return 0;
    }
    f *= 0.25;
    c.AddPoints(std::max(floor, f), c.s.get());
    e = c.Hmax();
    f = std::max(e, f);
  }
  double threshold = f;
  for (; threshold >= 1; threshold /= 2) c.AddPoints(threshold, c.h.get());
  // Halving from 3 stops at 0.75 without a pass at 1, so it is made here; from 2 it passes through
  // 1 and stops at exactly 0.5.
  if (threshold > 0.5) c.AddPoints(1, c.h.get());
  double hsum = 0, vsum = 0;
  for (std::int32_t i = 0; i < kBins; ++i) {
    for (std::int32_t j = 0; j < kBins; ++j) {
      const std::int32_t label = c.l[At(i, j)];
      if (label < 1) continue;
      const double v = c.h[At(i, j)];
      hsum += v;
      vsum += v * ((c.m1[label] - i) * (c.m1[label] - i) + (c.m2[label] - j) * (c.m2[label] - j));
    }
  }
  // One intensity clustering per colour cluster, kept for the pixel spread.
  std::unique_ptr<Intensities[]> each(new (std::nothrow) Intensities[std::size_t(n)]);
  if (!each || !orv::carbon::MayAllocate(std::int64_t(sizeof(Intensities)) * n)) return -1;
  // Sub-clusters near black: the pixels too dark for a colour count against
  // the one there is (none when there are two).
  std::int32_t subclusters = 0, near_black = 0;
  for (std::int32_t cluster = 1; cluster < n; ++cluster) {
    Intensities& t = each[cluster];
    for (std::int64_t k = 0; k < pixels; ++k) {
      if (mask[k] == m_black && NonBlack(in[k], c1[k], c2[k]) && c.l[At(c1[k], c2[k])] == cluster) {
        ++t.b[in[k]];
      }
    }
    for (std::int32_t j = 0; j < kBins; ++j) {
      const std::int32_t from = std::max(j - 6, 0), to = std::min(j + 6, kBins - 1);
      const std::int32_t count = to - from + 1;
      std::int32_t sum = count / 2;
      for (std::int32_t q = from; q <= to; ++q) sum += t.b[q];
      t.u[j] = sum / count;
    }
    const double d = t.Hmax();
    const double g = std::max(4.0, std::floor(d / 256));
    // Too thin to cluster: clearing the label keeps its pixels out of psum, though they have
    // already counted in hsum and vsum.
    if (d <= 2) {
      for (std::int32_t b = 0; b < kBins * kBins; ++b) {
        if (c.l[b] == cluster) c.l[b] = 0;
      }
      continue;
    }
    std::int32_t next = 1;
    double level = d;
    while (level > g && level > 1) {
      next = t.FindPeaks(next, level);
      if (next < 0) return -4;
      level *= 0.25;
      t.AddPoints(std::max(g, level));
      level = std::max(t.Hmax(), level);
    }
    // A lone sub-cluster has no rival, so its reach of 2.5 widths is tripled for the growth that
    // follows: width 20 goes from 50 to 150.
    if (next == 2) t.width[1] *= 3;
    double remaining = level;
    for (; remaining >= 1; remaining /= 2) t.AddPoints(remaining);
    // Limit 0 admits empty intensities as well, which carries labels across gaps within reach.
    t.AddPoints(0);
    const double m = (c.m1[cluster] - 128) * 4, nn = (c.m2[cluster] - 128) * 4;
    for (std::int32_t label = 1; label < next; ++label) {
      if (++subclusters >= 15) {
        p = 1.0;
        return 0;
      }
      const double centre = t.centre[label];
      // The same reconstruction as in NonBlack: the estimates of red, green and blue must all be
      // below 16.
      if (centre + m / 3 < 16 && centre + nn / 3 < 16 && centre - m / 3 - nn / 3 < 16) {
        ++near_black;
      }
    }
  }
  double psum = 0;
  std::int64_t counted = 0;
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (mask[k] != m_black) continue;
    if (NonBlack(in[k], c1[k], c2[k])) {
      const std::int32_t cluster = c.l[At(c1[k], c2[k])];
      if (cluster < 1 || cluster >= n) continue;
      const std::int32_t label = each[cluster].a[in[k]];
      if (label < 1) continue;
      const double dc = each[cluster].centre[label] - in[k];
      psum += (c.m1[cluster] - c1[k]) * (c.m1[cluster] - c1[k]) +
              (c.m2[cluster] - c2[k]) * (c.m2[cluster] - c2[k]) + dc * dc;
      ++counted;
    } else if (near_black == 1) {
      // The distance is to pure black, intensity 0 with both colour channels at 128, and not to
      // the sub-cluster's centre.
      psum += double(128 - c1[k]) * (128 - c1[k]) + double(128 - c2[k]) * (128 - c2[k]) +
              double(in[k]) * in[k];
      ++counted;
    }
  }
  // The colour variance counts double. A mean of 150 there and 500 per pixel gives 300 + 500 -
  // 748.45 = 51.55, for a likelihood of 251.55 / 400, about 0.63. With nothing clustered both
  // terms are 0 and the likelihood is 0.
  const double spread = 2 * (hsum >= 1 ? vsum / hsum : vsum) +
                        (counted >= 1 ? psum / double(counted) : psum) - 748.45;
  p = GridanePhotoLikelihood(spread);
  return 0;
}

double GridaneAnalysis::GridanePhotoLikelihood(double spread) {
  if (spread > 200) return 1.0;
  if (spread < -200) return 0.0;
  return (spread + 200) / 400;
}

std::int32_t GridaneAnalysis::GridaneFindPhoto() {
  if (m_bits_per_pixel != 8 && m_bits_per_pixel != 24) return 0;
  for (std::int32_t index = 0; index < m_number_of_polygon_regions; ++index) {
    RegionPolygon& r = *m_polygon_regions[index];
    if (!r.Solidflag || !r.Pyrange) continue;
    const std::int32_t x0 = std::max(r.Xmin, 0), x1 = std::min(r.Xmax, m_width);
    const std::int32_t y0 = std::max(r.Ymin, 0), y1 = std::min(r.Ymax, m_height);
    if (x1 <= x0 || y1 <= y0) continue;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    const std::int64_t size = std::int64_t(w) * h;
    std::unique_ptr<std::uint8_t[]> mask = GridaneAllocate<std::uint8_t>(size);
    std::unique_ptr<std::uint8_t[]> in = mask ? GridaneAllocate<std::uint8_t>(size) : nullptr;
    std::unique_ptr<std::uint8_t[]> c1 = in ? GridaneAllocate<std::uint8_t>(size) : nullptr;
    std::unique_ptr<std::uint8_t[]> c2 = c1 ? GridaneAllocate<std::uint8_t>(size) : nullptr;
    // The allocations are chained, so a null c2 also covers a failure of the other three. One
    // failure ends the whole pass and leaves later regions unscored.
    if (!c2) return -1;
    GridaneWriteToScratchpadFromScanLineSegments(mask.get(), r.Pyrange.get(), r.Xcoordinates.get(),
                                                 w, h, x0, y0, m_black);
    const auto fixed = [&r] {
      r.Photoprobability = 0.36;
      r.Drawingprobability = 0.34;
      r.Junkprobability = r.Textprobability = r.Tableprobability = 0.1;
    };
    if (Gridane_SH_GenerateCrigSpaceMaps(x0, x1, y0, y1, in.get(), c1.get(), c2.get()) == -4) {
      fixed();
      continue;
    }
    double p = 0.5;
    m_error = Gridane_SH_Discriminate(mask.get(), in.get(), c1.get(), c2.get(), w, h, p);
    if (m_error == -1) return -1;
    if (m_error == -4) {
      fixed();
      continue;
    }
    r.Photoprobability = p + 0.1;
    r.Drawingprobability = 1 - p + 0.1;
    r.Junkprobability = r.Textprobability = r.Tableprobability = 0.1;
  }
  return 0;
}

}  // namespace orv::zoning::engine
