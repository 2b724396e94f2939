// The transparency adapter's templates (kind "xpa"): the identification
// marks of each, the film lying in it, and film lying free on the adapter.
// Levels on the 0 … 255 scale (Level), before the engine's tone map.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/support/scan/ScanBeds.h"

namespace orv_scan_images {

const XpaGeometry& TransparencyGeometry() {
  static const XpaGeometry g{
      5.5,
      7.0,
      {XpaGeometry::Rect{0.5, 0.1, 1.0, 0.25}, {1.75, 0.1, 1.0, 0.25}, {3.0, 0.1, 1.0, 0.25}},
      0.1,
      {0.1, 0.1, 0.25, 0.25},
      128,
      {4.2, 0.05, 1.0, 0.35},
      {50, 37, 22},
      0.08,
      1.25,
      1.5,
      2.5,
      2.0,
      2,
      2,
      {{1.25, 5.5}, {3.75, 5.5}},
      {{0.45, 0.55, 1.5, 6.2}, {2.05, 0.55, 1.5, 6.2}, {3.65, 0.55, 1.5, 6.2}},
      {{0.75, 1.25, 4.0, 5.0}},
      0.0,
      0.0};
  return g;
}

std::string TransparencyRecords(const std::string& eol) {
  const XpaGeometry& g = TransparencyGeometry();
  std::string out;
  char line[160];
  auto add = [&](int n) { out.append(line, std::size_t(std::max(n, 0))).append(eol); };
  add(std::snprintf(line, sizeof line, ">M Z907 K4"));
  add(std::snprintf(line, sizeof line,
                    "// Templates: the hole groups, the feature, the code box."));
  for (std::size_t i = 0; i < g.holes.size(); ++i) {
    const auto& h = g.holes[i];
    add(std::snprintf(line, sizeof line, ">TIH %d 3 %g %g %g %g", int(i) + 1, h.left, h.top,
                      h.width, h.height));
  }
  add(std::snprintf(line, sizeof line, ">TIF 0 1 %g %g %g %g %d", g.feature.left, g.feature.top,
                    g.feature.width, g.feature.height, g.featureThreshold));
  add(std::snprintf(line, sizeof line, ">TIB %g %g %g %g", g.codeBox.left, g.codeBox.top,
                    g.codeBox.width, g.codeBox.height));
  add(std::snprintf(line, sizeof line,
                    "// Template 1: the slide slots; 2: the strip windows; "
                    "3: the large-format hint."));
  add(std::snprintf(line, sizeof line, ">TLG 1 %g %g %g %g %d %d", g.gridLeft, g.gridTop,
                    g.gridPitchX, g.gridPitchY, g.gridColumns, g.gridRows));
  for (const auto& p : g.points) add(std::snprintf(line, sizeof line, ">TLP 1 %g %g", p[0], p[1]));
  for (const auto& w : g.stripWindows) {
    add(std::snprintf(line, sizeof line, ">TLW 2 %g %g %g %g", w.left, w.top, w.width, w.height));
  }
  for (const auto& w : g.hints) {
    add(std::snprintf(line, sizeof line, ">TLW 3 %g %g %g %g", w.left, w.top, w.width, w.height));
  }
  add(std::snprintf(line, sizeof line, ">M Z909 K4"));
  add(std::snprintf(line, sizeof line, "// Film on the lid's media: slides (4) or strips (5)."));
  add(std::snprintf(line, sizeof line, ">TIL %g %g", g.leadMargin, g.trailMargin));
  return out;
}

namespace detail {
namespace {

constexpr double kBody = 5;     // the template's body (opaque)
constexpr double kLight = 250;  // light through an opening
constexpr double kMount = 8;    // a slide's mount: opaque, nearly as dark as the body

enum XpaStream : std::uint64_t { kXpaNoise = 60, kXpaFilm = 61 };

using Rect = XpaGeometry::Rect;

Quad Inches(const Rect& r) {
  return {Point{r.left * 300, r.top * 300}, Point{(r.left + r.width) * 300, r.top * 300},
          Point{(r.left + r.width) * 300, (r.top + r.height) * 300},
          Point{r.left * 300, (r.top + r.height) * 300}};
}

// Sets the pixels whose centres lie in `r` (inches) by f(x, y, c, u, v).
template <typename F>
void Paint(Picture& p, const Rect& r, F f) {
  const double dpi = p.resolution;
  const int x0 = std::max(0, int(r.left * dpi) - 1), y0 = std::max(0, int(r.top * dpi) - 1);
  const int x1 = std::min(p.width, int((r.left + r.width) * dpi) + 2);
  const int y1 = std::min(p.height, int((r.top + r.height) * dpi) + 2);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double cx = (x + 0.5) / dpi, cy = (y + 0.5) / dpi;
      if (cx < r.left || cx >= r.left + r.width || cy < r.top || cy >= r.top + r.height) continue;
      const double u = (cx - r.left) / r.width, v = (cy - r.top) / r.height;
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = Level(p, f(x, y, c, u, v));
    }
  }
}

void Flat(Picture& p, const Rect& r, double level) {
  Paint(p, r, [&](int, int, int, double, double) { return level; });
}

double Noise(const BedOptions& o, int x, int y, double sigma) {
  return sigma * Gaussian(o.seed, kXpaNoise, std::uint64_t(x), std::uint64_t(y));
}

// A photo's picture as a positive film frame; `turned` runs it a quarter round.
void Positive(Picture& p, const BedOptions& o, const Rect& r, bool turned) {
  Paint(p, r, [&](int x, int y, int c, double u, double v) {
    double rgb[3];
    PhotoColour(turned ? v : u, turned ? 1 - u : v, rgb);
    return std::clamp(20 + rgb[c] * 0.8 + Noise(o, x, y, 6), 0.0, 255.0);
  });
}

// The colour negative of a photo: the orange mask's light through base and
// scene density (as the negatives bed's film), on the 0 … 255 scale; `base`
// more density in the film's base (one film stock from another). A scanner
// sets a negative scan's exposure on the film base, channel by channel, so
// the first stock's clear base reads near white (kBaseLevel), not the
// mask's orange of light seen through it; denser stocks a little below.
constexpr double kMask[3] = {0.25, 0.55, 0.85};
constexpr double kBaseLevel = 240;
double Negative(double s, int c, double base) {
  const double density = base + kMask[c] + 0.6 * std::max(0.0, std::log10(std::max(s, 1e-6)) + 1.3);
  return kBaseLevel * std::pow(10.0, kMask[c] - density);
}

Truth& Region(Truth& list, const Rect& r) {
  Truth& t = list.Add(Truth::Dict());
  t.Set("corners", Truth::Corners(Inches(r)));
  return t;
}

// The identification marks of template t (1 to 3): its hole group's dots,
// the feature square dark (the body), the code box's hole.
void Marks(Picture& p, const XpaGeometry& g, int t) {
  const Rect& h = g.holes[std::size_t(t - 1)];
  for (double x0 : {h.left, h.left + h.width - h.height, h.left + (h.width - h.height) / 2}) {
    const double cx = x0 + h.height / 2, cy = h.top + h.height / 2;
    Flat(p, {cx - g.holeDot / 2, cy - g.holeDot / 2, g.holeDot, g.holeDot}, kLight);
  }
  const double cx = g.codeBox.left + (g.codeHole[std::size_t(t - 1)] + 0.5) / 75.0;
  const double cy = g.codeBox.top + g.codeBox.height / 2;
  Flat(p, {cx - g.holeSize / 2, cy - g.holeSize / 2, g.holeSize, g.holeSize}, kLight);
}

// A 2 x 2 in mount around (cx, cy) with its film window 0.96 x 1.36 in
// (turned: 1.36 x 0.96); the window.
Rect Slide(Picture& p, const BedOptions& o, double cx, double cy, bool turned) {
  Flat(p, {cx - 1, cy - 1, 2, 2}, kMount);
  const double w = turned ? 1.36 : 0.96, h = turned ? 0.96 : 1.36;
  const Rect film{cx - w / 2, cy - h / 2, w, h};
  Positive(p, o, film, turned);
  return film;
}

// A 35 mm strip of `frames` frames 36 x 24 mm (pitch 38 mm) from (left,
// top) down; negative film (its base `base` denser than the first stock's),
// or positive (dark base) with frame `split` crossed by a dark band.
// Appends the frames; the gap colour's sums.
void Strip(Picture& p, const BedOptions& o, double left, double top, int frames, bool negative,
           int split, double base, Truth& strip) {
  const double mm = 1 / 25.4, film = 35 * mm, along = 36 * mm, across = 24 * mm, pitch = 38 * mm;
  const Rect body{left, top, film, frames * pitch};
  Paint(p, body, [&](int x, int y, int c, double, double) {
    return negative ? Negative(0, c, base) + Noise(o, x, y * 4 + c, 0.5) : 12.0;
  });
  strip.Set("corners", Truth::Corners(Inches(body)));
  Truth& list = strip.Set("frames", Truth::Array());
  const double fx = left + (film - across) / 2;
  for (int f = 0; f < frames; ++f) {
    const Rect q{fx, top + (pitch - along) / 2 + f * pitch, across, along};
    if (negative) {
      Paint(p, q, [&](int x, int y, int c, double u, double v) {
        double rgb[3];
        PhotoColour(v, 1 - u, rgb);
        return Negative(
            rgb[c] / 255.0 + 0.01 * Gaussian(o.seed, kXpaFilm, std::uint64_t(x), std::uint64_t(y)),
            c, base);
      });
    } else {
      Positive(p, o, q, true);
      if (f == split) Flat(p, {q.left, q.top + q.height / 2 - 0.05, q.width, 0.1}, 12.0);
    }
    Region(list, q);
  }
  if (!negative) return;
  // The gap colour: the mean of the samples between the frames, across
  // the frame's width, on the 0 … 255 scale.
  double sum[3] = {0, 0, 0};
  long n = 0;
  const double scale = p.depth == 16 ? 257.0 : 1.0;
  for (int f = 1; f < frames; ++f) {
    const Rect gap{fx, top + (pitch - along) / 2 + f * pitch - (pitch - along), across,
                   pitch - along};
    Paint(p, gap, [&](int x, int y, int c, double, double) {
      sum[c] += p.at(x, y, c) / scale;
      n += c == 0 ? 1 : 0;
      return p.at(x, y, c) / scale;
    });
  }
  if (n > 0) strip.Set("gapColour", Truth::Triple(sum[0] / n, sum[1] / n, sum[2] / n));
}

}  // namespace

Bed MakeXpa(const BedOptions& o) {
  const XpaGeometry& g = TransparencyGeometry();
  const int t = int(o.Number("template", 1));
  if (t < 0 || t > 5) throw BedError("--template: 0 to 5");
  const bool positive = o.Has("positive"), negative = o.Has("negative");
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, g.width, g.height, 3);
  const Rect all{0, 0, g.width, g.height};
  // Templates 1-3 are opaque but for their openings; film lies free on
  // light (0, 4) or on the lid's grey media (5).
  Flat(p, all, t >= 1 && t <= 3 ? kBody : t == 5 ? 128 : 255);
  bed.truth = BaseTruth("xpa", p, o);
  bed.truth.Set("templateType", Truth::Number(t));
  Truth regions = Truth::Array();
  auto frames = [&](const Truth& strip) {
    for (std::size_t i = 0; i < strip["frames"].size(); ++i) regions.Add(strip["frames"].at(i));
  };
  if (t >= 1 && t <= 3) Marks(p, g, t);
  if (t == 1) {
    // Six slots: the grid's row by row, then the points; 1 and 5 empty
    // (light through the opening), 2 turned.
    std::vector<std::array<double, 2>> slots;
    for (int r = 0; r < g.gridRows; ++r) {
      for (int c = 0; c < g.gridColumns; ++c) {
        slots.push_back({g.gridLeft + c * g.gridPitchX, g.gridTop + r * g.gridPitchY});
      }
    }
    slots.insert(slots.end(), g.points.begin(), g.points.end());
    Truth list = Truth::Array();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const bool empty = i == 1 || i == 5, turned = i == 2;
      Truth& s = list.Add(Truth::Dict());
      s.Set("empty", Truth::Flag(empty));
      s.Set("orientation", Truth::Text(turned ? "landscape" : "portrait"));
      if (empty) {
        Flat(p, {slots[i][0] - 1, slots[i][1] - 1, 2, 2}, kLight);
        continue;
      }
      const Rect film = Slide(p, o, slots[i][0], slots[i][1], turned);
      s.Set("corners", Truth::Corners(Inches(film)));
      Region(regions, film);
    }
    bed.truth.Set("slots", std::move(list));
  } else if (t == 2) {
    Truth strips = Truth::Array();
    for (std::size_t s = 0; s < g.stripWindows.size(); ++s) {
      const Rect& w = g.stripWindows[s];
      Flat(p, w, kLight);
      Truth& strip = strips.Add(Truth::Dict());
      // Three stocks, each strip's gaps a colour of their own.
      Strip(p, o, w.left + (w.width - 35 / 25.4) / 2, w.top + 0.1, 4, !positive, s == 1 ? 1 : -1,
            0.05 * double(s), strip);
      frames(strip);
    }
    bed.truth.Set("strips", std::move(strips));
  } else if (t == 3) {
    // A large sheet: the photo's picture with fine detail, thin darker lines
    // every quarter inch.
    const Rect& film = g.hints.front();
    Positive(p, o, film, false);
    const double unit = p.depth == 16 ? 257.0 : 1.0;
    for (double x = film.left + 0.125; x < film.left + film.width; x += 0.25) {
      Paint(p, {x, film.top, 1 / 75.0, film.height},
            [&](int px, int py, int c, double, double) { return p.at(px, py, c) * 0.6 / unit; });
    }
    for (double y = film.top + 0.125; y < film.top + film.height; y += 0.25) {
      Paint(p, {film.left, y, film.width, 1 / 75.0},
            [&](int px, int py, int c, double, double) { return p.at(px, py, c) * 0.6 / unit; });
    }
    Region(regions, film);
  } else if (negative || t == 5) {
    // Two strips of three frames lying free, a little apart. Without a
    // template, negative strips lie in the holder a real adapter gives
    // them (film on bare light cannot be told from the light): an opaque
    // plate below the identification marks' band, with a lit opening
    // along each strip, a little wider than the film.
    if (t == 0) Flat(p, {0, 0.5, g.width, g.height - 0.5}, kBody);
    Truth strips = Truth::Array();
    for (int s = 0; s < 2; ++s) {
      const double left = 0.75 + 2.25 * s, top = 0.75, film = 35 / 25.4, length = 3 * 38 / 25.4;
      if (t == 0) Flat(p, {left - 0.07, top, film + 0.14, length}, kLight);
      Truth& strip = strips.Add(Truth::Dict());
      Strip(p, o, left, top, 3, true, -1, 0.0, strip);
      frames(strip);
    }
    bed.truth.Set("strips", std::move(strips));
  } else {
    // Three slides lying free on the light, one turned.
    const double centres[3][2] = {{1.5, 1.5}, {4.0, 1.75}, {2.0, 4.5}};
    for (int i = 0; i < 3; ++i) {
      Region(regions, Slide(p, o, centres[i][0], centres[i][1], i == 1));
    }
  }
  bed.truth.Set("regions", std::move(regions));
  return bed;
}

}  // namespace detail
}  // namespace orv_scan_images
