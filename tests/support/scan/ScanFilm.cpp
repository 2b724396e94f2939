// Film on the bed: mounted slides in a template (kind "slides"), colour
// negative strips (kind "negatives") and a negative of a grey step wedge
// (kind "wedge"). Levels of transmitted light in 16-bit units.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "tests/support/scan/ScanBeds.h"

namespace orv_scan_images {

// The table is built on the first call and shared afterwards. Its first entry is the default of
// MakeSlides, and the order of a template's holes gives the slot numbers of --empty: row by row,
// from 0.
const std::vector<SlideTemplate>& SlideTemplates() {
  // 2 × 2 in mounts side by side; holes 36 × 24 mm (1.417 × 0.945 in).
  static const std::vector<SlideTemplate> table = [] {
    std::vector<SlideTemplate> t;
    const double hw = 36.0 / 25.4, hh = 24.0 / 25.4;
    SlideTemplate four{"slides4", {0.5, 0.5, 5.0, 5.5}, {0.75, 5.2, 1.0, 0.25}, {}};
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        const bool portrait = r == 1 && c == 1;
        const double w = portrait ? hh : hw, h = portrait ? hw : hh;
        // Each hole is centred in its 2 in mount, and mounts repeat every 2.25 in. The first hole
        // starts at 0.75 + (2 - 1.417) / 2 = 1.041 in; the portrait one, last in the list, starts
        // at 3.0 + (2 - 0.945) / 2 = 3.528 in from the left.
        four.holes.push_back(
            {0.75 + 2.25 * c + (2.0 - w) / 2, 0.75 + 2.25 * r + (2.0 - h) / 2, w, h, portrait});
      }
    }
    t.push_back(four);
    SlideTemplate twelve{"slides12", {0.25, 0.25, 8.0, 10.0}, {0.5, 9.6, 1.5, 0.4}, {}};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) {
        twelve.holes.push_back(
            {0.5 + 2.6 * c + (2.0 - hw) / 2, 0.5 + 2.3 * r + (2.0 - hh) / 2, hw, hh, false});
      }
    }
    t.push_back(twelve);
    return t;
  }();
  return table;
}

namespace detail {

namespace {

// Corners run from the top left through the top right to the bottom left. FillBox reads corners 0
// and 2 as the smallest and largest coordinates, so it needs boxes in this order and without
// rotation.
Quad Box(double x0, double y0, double w, double h) {
  return {Point{x0, y0}, Point{x0 + w, y0}, Point{x0 + w, y0 + h}, Point{x0, y0 + h}};
}

// Fills the pixels whose centres lie in the box (1/300 inch) by `f(x, y, c, u, v)`,
// u and v the centre's fractions across the box.
template <typename F>
void FillBox(Picture& p, const Quad& b, F f) {
  const double unit = 300.0 / p.resolution;
  // The pixel range is a little wider than the box and cut to the picture, so a box reaching over
  // the edge is clipped; the centre test below decides which pixels are filled.
  const int x0 = std::max(0, static_cast<int>(b[0].x / unit) - 1);
  const int y0 = std::max(0, static_cast<int>(b[0].y / unit) - 1);
  const int x1 = std::min(p.width, static_cast<int>(b[2].x / unit) + 2);
  const int y1 = std::min(p.height, static_cast<int>(b[2].y / unit) + 2);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double cx = p.centreX(x), cy = p.centreY(y);
      // Left and top edges belong to the box, right and bottom ones don't, so a pixel centre on an
      // edge shared by two boxes is filled by one of them only.
      if (cx < b[0].x || cx >= b[2].x || cy < b[0].y || cy >= b[2].y) continue;
      const double u = (cx - b[0].x) / (b[2].x - b[0].x), v = (cy - b[0].y) / (b[2].y - b[0].y);
      // Calls f for channels 0, 1, 2 in turn at each pixel. Noise whose key leaves out c is
      // therefore the same in all three channels.
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = f(x, y, c, u, v);
    }
  }
}

// The film: a colour negative's density of a scene's linear level s (0 … 1)
// is the orange mask's plus gamma × (log10 s + 1.3), never below the mask; the
// light through it is 65535 × 10^−density.
constexpr double kMask[3] = {0.25, 0.55, 0.85};
constexpr double kGamma = 0.6;

// The inner maximum keeps the logarithm defined when s is 0 or noise has made it negative. Full
// light, s = 1, gives red 0.25 + 0.6 × 1.3 = 1.03; from s = 10^−1.3, about 0.05, downwards only
// the mask is left.
double FilmDensity(double s, int c) {
  return kMask[c] + kGamma * std::max(0.0, std::log10(std::max(s, 1e-6)) + 1.3);
}

// Density 0 passes the full 65535; a red density of 1.03 passes about 6116.
double Through(double density) { return 65535.0 * std::pow(10.0, -density); }

// Level takes the 0 to 255 scale, and 65535 / 257 = 255.
std::uint16_t Stored(const Picture& p, double level16) { return Level(p, level16 / 257.0); }

}  // namespace

Bed MakeSlides(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = MakeBlank(o).picture;
  // Copied before the template is drawn, because empty holes show the lid's own pixels later.
  const Picture lid = p;
  const std::string name = o.Value("template", SlideTemplates().front().name);
  const SlideTemplate* t = nullptr;
  for (const SlideTemplate& s : SlideTemplates()) t = s.name == name ? &s : t;
  if (t == nullptr) throw BedError("--template: no template \"" + name + "\"");
  std::vector<bool> empty(t->holes.size(), false);
  // Without --empty the last slot is empty. Giving the option replaces this default, and giving it
  // with no list fills every slot.
  empty.back() = true;
  if (o.Has("empty")) {
    std::fill(empty.begin(), empty.end(), false);
    const std::string list = o.Value("empty");
    for (double v : list.empty() ? std::vector<double>{} : Numbers(list, "empty")) {
      // Checked before the conversion to an index: slides4 takes 0 up to, but not including, 4. A
      // fraction is cut off, so 1.5 means slot 1.
      if (v < 0 || v >= static_cast<double>(empty.size()))
        throw BedError("--empty: no slot " + std::to_string(v));
      empty[static_cast<std::size_t>(v)] = true;
    }
  }
  auto box = [](const SlideTemplate::Rect& r) {
    return Box(r.left * 300, r.top * 300, r.width * 300, r.height * 300);
  };
  // The template's body, a code box of bars, the slides in their holes.
  FillBox(p, box(t->outline), [&](int, int, int, double, double) { return Level(p, 40); });
  // Drawn after the body, which would otherwise cover it. The width is split into 16 bars, bright
  // where the bar's index is even, so the box starts bright and ends dark.
  FillBox(p, box(t->codeBox), [&](int, int, int, double u, double) {
    return Level(p, static_cast<int>(u * 16) % 2 == 0 ? 250 : 10);
  });
  bed.truth = BaseTruth("slides", p, o);
  Truth& row = bed.truth.Set("template", Truth::Dict());
  row.Set("name", Truth::Text(t->name));
  row.Set("outline", Truth::Corners(box(t->outline)));
  row.Set("codeBox", Truth::Corners(box(t->codeBox)));
  Truth& slots = bed.truth.Set("slots", Truth::Array());
  for (std::size_t i = 0; i < t->holes.size(); ++i) {
    const Quad q = box(t->holes[i]);
    FillBox(p, q, [&](int x, int y, int c, double u, double v) {
      if (empty[i]) return lid.at(x, y, c);
      double rgb[3];
      // In a portrait hole the photo is turned a quarter clockwise: the hole's top left corner (0,
      // 0) reads the photo at (0, 1), its bottom left, and the photo's top edge lies along the
      // hole's right side.
      PhotoColour(t->holes[i].portrait ? v : u, t->holes[i].portrait ? 1 - u : v, rgb);
      return Level(p, rgb[c] + 3.0 * Gaussian(o.seed, 30, static_cast<std::uint64_t>(x),
                                              static_cast<std::uint64_t>(y)));
    });
    Truth& s = slots.Add(Truth::Dict());
    s.Set("corners", Truth::Corners(q));
    s.Set("orientation", Truth::Text(t->holes[i].portrait ? "portrait" : "landscape"));
    s.Set("empty", Truth::Flag(empty[i]));
  }
  return bed;
}

Bed MakeNegatives(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, kBedWidth / 300.0, kBedHeight / 300.0, 3);
  const std::vector<double> frame = Numbers(o.Value("frame", "36,24"), "frame");
  if (frame.size() != 2 || frame[0] <= 0 || frame[1] <= 0)
    throw BedError("--frame: ALONG,ACROSS in mm");
  const double pitch = o.Number("pitch", 38), strips = o.Number("strips", 3),
               frames = o.Number("frames", 6);
  // The pitch must exceed the frame's length so that a gap of film remains between neighbouring
  // frames; the gaps and their colour are part of the truth.
  if (pitch <= frame[0]) throw BedError("--pitch: longer than the frame");
  const double mm = 300.0 / 25.4;
  const double along = frame[0] * mm, across = frame[1] * mm, film = 35.0 * mm;
  // Strip s starts at 5 + 40 s mm, so the last one ends at strips × 40 mm: this product already
  // holds the left margin. Lengthwise the margin is added once: 6 frames at 38 mm need 233 mm.
  if (strips < 1 || frames < 1 || strips * (film + 5 * mm) > p.width * 300.0 / p.resolution ||
      frames * pitch * mm + 5 * mm > p.height * 300.0 / p.resolution) {
    throw BedError("--strips, --frames: the strips must fit on the bed");
  }
  // Light where no film lies.
  for (auto& s : p.samples) s = Stored(p, 65535);
  bed.truth = BaseTruth("negatives", p, o);
  Truth& list = bed.truth.Set("strips", Truth::Array());
  for (int s = 0; s < static_cast<int>(strips); ++s) {
    const double left = 5 * mm + s * (film + 5 * mm), top = 5 * mm;
    const Quad strip = Box(left, top, film, frames * pitch * mm);
    // The whole strip first gets the unexposed film's mask colour. The frames are drawn over it,
    // and what stays visible between them is the gap colour measured below.
    FillBox(p, strip, [&](int x, int y, int c, double, double) {
      return Stored(p, Through(kMask[c]) + 150 * Gaussian(o.seed, 40, static_cast<std::uint64_t>(x),
                                                          static_cast<std::uint64_t>(y) * 4 + c));
    });
    Truth& st = list.Add(Truth::Dict());
    st.Set("corners", Truth::Corners(strip));
    Truth fl = Truth::Array(), gl = Truth::Array();
    const double fx = left + (film - across) / 2;
    std::vector<Quad> gaps;
    for (int f = 0; f < static_cast<int>(frames); ++f) {
      // Half of the spare length lies on either side of a frame. With the defaults the first frame
      // starts at 5 + 1 = 6 mm and the next at 44 mm.
      const double fy = top + (pitch - frame[0]) / 2 * mm + f * pitch * mm;
      const Quad q = Box(fx, fy, across, along);
      FillBox(p, q, [&](int x, int y, int c, double u, double v) {
        double rgb[3];
        PhotoColour(v, 1 - u, rgb);  // the photo turned a quarter to run down the strip
        // The noise is added to the scene's linear level, before the film, so it comes out
        // compressed by the film's curve; it may push a dark level below 0, which FilmDensity
        // allows for.
        const double n = 0.01 * Gaussian(o.seed, 41, static_cast<std::uint64_t>(x),
                                         static_cast<std::uint64_t>(y));
        return Stored(p, Through(FilmDensity(rgb[c] / 255.0 + n, c)));
      });
      fl.Add(Truth::Corners(q));
      if (f > 0) {
        // The previous frame's lower edge: for the second frame 44 - 38 + 36 = 42 mm, so the gap
        // runs from 42 to 44 mm. Only the frames' width is taken, and the film before the first
        // and after the last frame isn't counted.
        const double prevBottom = fy - pitch * mm + along;
        gaps.push_back(Box(fx, prevBottom, across, fy - prevBottom));
        gl.Add(Truth::Corners(gaps.back()));
      }
    }
    st.Set("frames", std::move(fl));
    st.Set("gaps", std::move(gl));
    // The gap colour: the mean of the gaps' pixels.
    double sum[3] = {0, 0, 0};
    long n = 0;
    for (const Quad& g : gaps) {
      // FillBox serves as a reader here: the function returns the value already stored, so the
      // picture doesn't change. The pixel count rises on channel 0 only, since the function runs
      // once per channel.
      FillBox(p, g, [&](int x, int y, int c, double, double) {
        sum[c] += p.at(x, y, c);
        n += c == 0 ? 1 : 0;
        return p.at(x, y, c);
      });
    }
    // The mean is in the picture's own sample units. The key is left out when there is no gap
    // pixel: with a single frame, or when the gaps are so narrow that no pixel centre falls in
    // them.
    if (n > 0) st.Set("gapColour", Truth::Triple(sum[0] / n, sum[1] / n, sum[2] / n));
  }
  return bed;
}

Bed MakeWedge(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, 2.0, 1.5, 3);
  const double steps = o.Number("steps", 11), step = o.Number("step", 0.2);
  if (steps < 2 || steps > 64 || step <= 0)
    throw BedError("--steps: 2 to 64; --step: a positive density");
  const double mm = 300.0 / 25.4;
  // Half the picture's size in 1/300 inch: 600 pixels at 300 dpi give 300.
  const double cx = p.width * 150.0 / p.resolution, cy = p.height * 150.0 / p.resolution;
  const Quad ring = Box(cx - 20 * mm, cy - 14 * mm, 40 * mm, 28 * mm);
  const Quad frame = Box(cx - 18 * mm, cy - 12 * mm, 36 * mm, 24 * mm);
  // The film is centred, so checking its left and top edges covers the right and bottom ones too.
  if (ring[0].x < 0 || ring[0].y < 0) throw BedError("--size: smaller than the film");
  for (auto& s : p.samples) s = Stored(p, 65535);
  // Unexposed film, 40 × 28 mm, drawn before the steps, which leave a 2 mm border of it visible on
  // every side. There is no noise in this kind, so flat areas are exactly flat.
  FillBox(p, ring, [&](int, int, int c, double, double) { return Stored(p, Through(kMask[c])); });
  bed.truth = BaseTruth("wedge", p, o);
  bed.truth.Set("frame", Truth::Corners(frame));
  bed.truth.Set("ring", Truth::Corners(ring));
  bed.truth.Set("gamma", Truth::Number(kGamma));
  bed.truth.Set("mask", Truth::Triple(kMask[0], kMask[1], kMask[2]));
  Truth& list = bed.truth.Set("steps", Truth::Array());
  // The steps share the frame's 36 mm equally, whatever their number.
  const double w = 36 * mm / steps;
  for (int k = 0; k < static_cast<int>(steps); ++k) {
    // Step k of the wedge lets 10^−(k step) of the light onto the film.
    const double density = k * step;
    const Quad q = Box(frame[0].x + k * w, frame[0].y, w, 24 * mm);
    // A denser wedge step lets less light onto the film and so leaves the negative thinner. With
    // the default step of 0.2, step 6 (density 1.2) is still 0.06 above the mask, while steps 7 to
    // 10 are below the film's threshold and all show the bare mask; filmDensity in the truth is
    // equally flat there.
    FillBox(p, q, [&](int, int, int c, double, double) {
      return Stored(p, Through(FilmDensity(std::pow(10.0, -density), c)));
    });
    Truth& t = list.Add(Truth::Dict());
    t.Set("corners", Truth::Corners(q));
    t.Set("density", Truth::Number(density));
    t.Set("filmDensity", Truth::Triple(FilmDensity(std::pow(10.0, -density), 0),
                                       FilmDensity(std::pow(10.0, -density), 1),
                                       FilmDensity(std::pow(10.0, -density), 2)));
  }
  return bed;
}

namespace {

// The transparency adapter's film: its area is 2 x 5 in from its origin;
// the film's holder (a slide template or a negative strip's) is opaque.
constexpr double kAdapterWidth = 2.0, kAdapterHeight = 5.0;
constexpr double kHolder = 200.0;  // 16-bit light through the holder

// Numbers that select the random draws. Specks and scratches use different ones, and each draw is
// keyed by its item's index, so changing --specks doesn't move the scratches, and adding specks
// leaves the earlier ones in place.
enum AdapterStream : std::uint64_t {
  kFilmNoise = 50,
  kSpeckPlace = 51,
  kScratchPlace = 52,
};

// --specks N and --scratches N on the film's frames: specks of radius 2 to
// 6 pixels, scratches 1 to 2 pixels wide and 0.1 to 0.4 in long, each in
// frame k mod the frames, wholly inside it. The truth's "dust" is the
// simulator's adapter "dust" as it is.
Truth AdapterDust(const BedOptions& o, const Picture& p, const std::vector<Quad>& frames) {
  const double specks = o.Number("specks", 0), scratches = o.Number("scratches", 0);
  if (specks < 0 || specks > 10000) throw BedError("--specks: 0 to 10000");
  if (scratches < 0 || scratches > 100) throw BedError("--scratches: 0 to 100");
  // Dust sizes are chosen in pixels of this picture but stored in 1/300 inch: at 600 dpi a radius
  // of 2 to 6 pixels is stored as 1 to 3.
  const double pixel = 300.0 / p.resolution;
  // The dust goes into the truth alone; no pixel of the picture is changed. UnderAdapterDust later
  // decides which pixels of a scan it covers.
  Truth dust = Truth::Dict();
  Truth& specksTruth = dust.Set("specks", Truth::Array());
  for (int k = 0; k < static_cast<int>(specks); ++k) {
    // Items go to the frames in turn: of 5 specks on two frames the first gets 3, the second 2.
    // The list of frames must not be empty.
    const Quad& f = frames[static_cast<std::size_t>(k) % frames.size()];
    const auto key = static_cast<std::uint64_t>(k);
    const double radius = (2.0 + 4.0 * Uniform(o.seed, kSpeckPlace, key, 0)) * pixel;
    // The centre stays a radius away from both sides, so the whole disc lies in the frame.
    const double x =
        f[0].x + radius + (f[2].x - f[0].x - 2 * radius) * Uniform(o.seed, kSpeckPlace, key, 1);
    const double y =
        f[0].y + radius + (f[2].y - f[0].y - 2 * radius) * Uniform(o.seed, kSpeckPlace, key, 2);
    Truth& one = specksTruth.Add(Truth::Dict());
    one.Set("x", Truth::Number(x));
    one.Set("y", Truth::Number(y));
    one.Set("radius", Truth::Number(radius));
  }
  Truth& scratchesTruth = dust.Set("scratches", Truth::Array());
  for (int k = 0; k < static_cast<int>(scratches); ++k) {
    const Quad& f = frames[static_cast<std::size_t>(k) % frames.size()];
    const auto key = static_cast<std::uint64_t>(k);
    const double width = (1.0 + Uniform(o.seed, kScratchPlace, key, 0)) * pixel;
    const double length = (0.1 + 0.3 * Uniform(o.seed, kScratchPlace, key, 1)) * 300.0;
    const double angle = 2 * std::numbers::pi * Uniform(o.seed, kScratchPlace, key, 2);
    // Keeps a scratch's end a full width from the frame's sides, more than the half width by which
    // the scratch reaches beyond its centre line. std::clamp needs ordered limits, so a frame must
    // be at least two widths across.
    auto inside = [&](double v, double lo, double hi) {
      return std::clamp(v, lo + width, hi - width);
    };
    const double x0 =
        inside(f[0].x + (f[2].x - f[0].x) * Uniform(o.seed, kScratchPlace, key, 3), f[0].x, f[2].x);
    const double y0 =
        inside(f[0].y + (f[2].y - f[0].y) * Uniform(o.seed, kScratchPlace, key, 4), f[0].y, f[2].y);
    Truth& one = scratchesTruth.Add(Truth::Dict());
    one.Set("x0", Truth::Number(x0));
    one.Set("y0", Truth::Number(y0));
    // Each coordinate of the far end is clamped by itself, so a scratch that would cross the
    // frame's edge becomes shorter and can change direction.
    one.Set("x1", Truth::Number(inside(x0 + length * std::cos(angle), f[0].x, f[2].x)));
    one.Set("y1", Truth::Number(inside(y0 + length * std::sin(angle), f[0].y, f[2].y)));
    one.Set("width", Truth::Number(width));
  }
  return dust;
}

// The adapter's picture: the holder everywhere (as far as --size reaches),
// the truth's common keys and the adapter's size.
Bed AdapterBed(const std::string& kind, const BedOptions& o) {
  Bed bed;
  bed.picture = BlankPicture(o, kAdapterWidth, kAdapterHeight, 3);
  for (auto& s : bed.picture.samples) s = Stored(bed.picture, kHolder);
  bed.truth = BaseTruth(kind, bed.picture, o);
  // The adapter's size is fixed at 600 × 1500 in 1/300 inch, even when --size makes the picture
  // larger or smaller.
  bed.truth.Set("adapter", Truth::Pair(kAdapterWidth * 300, kAdapterHeight * 300));
  return bed;
}

}  // namespace

Bed MakeAdapterSlides(const BedOptions& o) {
  Bed bed = AdapterBed("adapter-slides", o);
  Picture& p = bed.picture;
  // Two 2 x 2 in mounts, one above the other, each with a 36 x 24 mm hole.
  const double mm = 300.0 / 25.4, hw = 36 * mm, hh = 24 * mm;
  std::vector<Quad> holes;
  Truth& slots = bed.truth.Set("slots", Truth::Array());
  for (int i = 0; i < 2; ++i) {
    const double top = (0.25 + 2.5 * i) * 300;
    // The adapter is 600 wide in 1/300 inch, so the hole is centred across it and within its
    // mount: the first is about 87 from the left and 233 from the top, the second 750 further
    // down.
    const Quad q = Box((600 - hw) / 2, top + (600 - hh) / 2, hw, hh);
    holes.push_back(q);
    FillBox(p, q, [&](int x, int y, int c, double u, double v) {
      double rgb[3];
      PhotoColour(u, v, rgb);
      const double n = 3.0 * Gaussian(o.seed, kFilmNoise, static_cast<std::uint64_t>(x),
                                      static_cast<std::uint64_t>(y));
      return Level(p, rgb[c] + n);
    });
    slots.Add(Truth::Dict()).Set("corners", Truth::Corners(q));
  }
  // Placed last because it needs the finished list of holes; specks and scratches fall only inside
  // them.
  bed.truth.Set("dust", AdapterDust(o, p, holes));
  return bed;
}

Bed MakeAdapterNegatives(const BedOptions& o) {
  Bed bed = AdapterBed("adapter-negatives", o);
  Picture& p = bed.picture;
  // One 35 mm strip down the adapter's middle, three 36 x 24 mm frames 38 mm
  // apart along it, each a photo's picture through the film.
  const double mm = 300.0 / 25.4, film = 35 * mm, along = 36 * mm, across = 24 * mm;
  // The strip is 35 mm wide and 3 × 38 = 114 mm long. From 75 it ends near 1421 in 1/300 inch,
  // inside the adapter's 1500.
  const double pitch = 38 * mm, left = (600 - film) / 2, top = 0.25 * 300;
  const Quad strip = Box(left, top, film, 3 * pitch);
  // Bare film over the whole strip first; the frames then replace it, leaving the mask's colour at
  // the sides and in the 2 mm gaps.
  FillBox(p, strip, [&](int x, int y, int c, double, double) {
    return Stored(
        p, Through(kMask[c]) + 150 * Gaussian(o.seed, kFilmNoise, static_cast<std::uint64_t>(x),
                                              static_cast<std::uint64_t>(y) * 4 + c));
  });
  bed.truth.Set("strip", Truth::Corners(strip));
  std::vector<Quad> frames;
  Truth& list = bed.truth.Set("frames", Truth::Array());
  for (int f = 0; f < 3; ++f) {
    const Quad q =
        Box(left + (film - across) / 2, top + (pitch - along) / 2 + f * pitch, across, along);
    frames.push_back(q);
    FillBox(p, q, [&](int x, int y, int c, double u, double v) {
      double rgb[3];
      PhotoColour(v, 1 - u, rgb);  // the photo turned a quarter to run down the strip
      const double n = 0.01 * Gaussian(o.seed, kFilmNoise + 1, static_cast<std::uint64_t>(x),
                                       static_cast<std::uint64_t>(y));
      return Stored(p, Through(FilmDensity(rgb[c] / 255.0 + n, c)));
    });
    list.Add(Truth::Corners(q));
  }
  bed.truth.Set("mask", Truth::Triple(kMask[0], kMask[1], kMask[2]));
  bed.truth.Set("dust", AdapterDust(o, p, frames));
  return bed;
}

}  // namespace detail

bool UnderAdapterDust(const Truth& dust, int x, int y, double dpi) {
  // The pixel's centre in 1/300 inch, the dust's own unit, so the scan's dpi may differ from the
  // resolution the bed was made at. Pixel 0 at 600 dpi has its centre at 0.25.
  const double cx = (x + 0.5) * 300 / dpi, cy = (y + 0.5) * 300 / dpi;
  const Truth& specks = dust["specks"];
  for (std::size_t i = 0; i < specks.size(); ++i) {
    const Truth& s = specks.at(i);
    // A centre exactly on the rim counts as covered.
    if (std::hypot(cx - s["x"].number(), cy - s["y"].number()) <= s["radius"].number()) return true;
  }
  const Truth& scratches = dust["scratches"];
  for (std::size_t i = 0; i < scratches.size(); ++i) {
    const Truth& s = scratches.at(i);
    const double x0 = s["x0"].number(), y0 = s["y0"].number();
    const double ux = s["x1"].number() - x0, uy = s["y1"].number() - y0;
    // The point of the scratch's centre line nearest to the pixel, as a fraction from its start to
    // its end. Clamping to 0 and 1 gives the scratch round ends; the small minimum avoids a
    // division by zero when both ends coincide, which makes the scratch a dot.
    const double t = std::clamp(
        ((cx - x0) * ux + (cy - y0) * uy) / std::max(ux * ux + uy * uy, 1e-12), 0.0, 1.0);
    // The stored width is the full one, so a scratch of width 2 covers centres up to 1 from its
    // line.
    if (std::hypot(cx - x0 - t * ux, cy - y0 - t * uy) <= s["width"].number() / 2) return true;
  }
  return false;
}

}  // namespace orv_scan_images
