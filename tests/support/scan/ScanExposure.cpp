// A photo at a chosen exposure under a colour cast (kinds "exposure" and
// "slide"); levels in 16-bit units.
#include <algorithm>
#include <cmath>

#include "tests/support/scan/ScanBeds.h"

namespace orv_scan_images::detail {

namespace {

// The scene: a photo's picture in 16-bit units, flat in the grey patches.
constexpr double kScale = 230.0;

// Returns true inside a grey patch; the caller then adds no noise there, so a patch stays exactly
// flat. PhotoColour gives 0 to 255, so the middle patch's 128 becomes 128 × 230 = 29440.
bool Scene(double pu, double pv, double out[3]) {
  PhotoColour(pu, pv, out);
  for (int c = 0; c < 3; ++c) out[c] *= kScale;
  return PatchAt(pu, pv) >= 0;
}

struct Exposed {
  int x0, y0, w, h;  // the photo's pixels
};

// Draws the exposed photo into `p` and sets its truth (patches, level, cast,
// the exposure factor) into `t`.
void DrawExposed(Picture& p, const Exposed& at, const BedOptions& o, Truth& t) {
  const double level = o.Number("level", 60000);
  if (level <= 0 || level > 65535) throw BedError("--level: 1 to 65535");
  const std::vector<double> cast = Numbers(o.Value("cast", "1,1,1"), "cast");
  if (cast.size() != 3 || *std::min_element(cast.begin(), cast.end()) <= 0) {
    throw BedError("--cast: three positive gains R,G,B");
  }
  std::vector<double> scene(static_cast<std::size_t>(at.w) * at.h * 3);
  for (int y = 0; y < at.h; ++y) {
    for (int x = 0; x < at.w; ++x) {
      double* s = &scene[(static_cast<std::size_t>(y) * at.w + x) * 3];
      const bool flat = Scene((x + 0.5) / at.w, (y + 0.5) / at.h, s);
      for (int c = 0; !flat && c < 3; ++c) {
        // Each channel has its own noise: y * 4 + c differs for every c from 0 to 2. Noise goes in
        // before the exposure and is scaled with it; the floor at 0 keeps dark samples from
        // turning negative.
        s[c] = std::max(0.0, s[c] + 600 * Gaussian(o.seed, 20, static_cast<std::uint64_t>(x),
                                                   static_cast<std::uint64_t>(y) * 4 + c));
      }
    }
  }
  // The exposure: the brightest 0.5 % of the samples at the level.
  std::vector<double> sorted = scene;
  // The three channels are ranked together and before the cast, so the exposure factor doesn't
  // depend on the cast. A 1800 × 1200 photo has 6480000 samples and takes the one at rank 6447600.
  const std::size_t rank = sorted.size() * 995 / 1000;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank),
                   sorted.end());
  const double exposure = level / sorted[rank];
  for (int y = 0; y < at.h; ++y) {
    for (int x = 0; x < at.w; ++x) {
      const double* s = &scene[(static_cast<std::size_t>(y) * at.w + x) * 3];
      // Exposure and cast multiply the scene; dividing by 257 (65535 / 255) brings 16-bit units to
      // the 0 to 255 scale that Level takes.
      for (int c = 0; c < 3; ++c)
        p.at(at.x0 + x, at.y0 + y, c) = Level(p, s[c] * exposure * cast[c] / 257.0);
    }
  }
  const double unit = 300.0 / p.resolution;
  Truth& patches = t.Set("patches", Truth::Array());
  for (int i = 0; i < 3; ++i) {
    // The patch's fractions become pixels of the photo, then 1/300 inch: at 600 dpi the unit is
    // 0.5.
    const auto b = Patch(i);
    const double x0 = (at.x0 + b[0] * at.w) * unit, x1 = (at.x0 + b[2] * at.w) * unit;
    const double y0 = (at.y0 + b[1] * at.h) * unit, y1 = (at.y0 + b[3] * at.h) * unit;
    Truth& patch = patches.Add(Truth::Dict());
    patch.Set("corners",
              Truth::Corners({Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}));
    double grey[3];
    PhotoColour((b[0] + b[2]) / 2, (b[1] + b[3]) / 2, grey);
    // This is the scene's level, before exposure and cast. A patch's expected sample in channel c
    // is level × exposure × cast[c].
    patch.Set("level", Truth::Number(grey[0] * kScale));
  }
  t.Set("level", Truth::Number(level));
  t.Set("cast", Truth::Triple(cast[0], cast[1], cast[2]));
  t.Set("exposure", Truth::Number(exposure));
}

}  // namespace

Bed MakeExposure(const BedOptions& o) {
  Bed bed;
  bed.picture = BlankPicture(o, 6.0, 4.0, 3);
  bed.truth = BaseTruth("exposure", bed.picture, o);
  DrawExposed(bed.picture, {0, 0, bed.picture.width, bed.picture.height}, o, bed.truth);
  return bed;
}

Bed MakeSlide(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, 2.0, 2.0, 3);
  const double surround = o.Number("surround", 64000);
  if (surround < 0 || surround > 65535) throw BedError("--surround: 0 to 65535");
  // The surround is laid down first and the slide drawn over it, so neither exposure nor cast
  // changes it.
  for (auto& s : p.samples) s = Level(p, surround / 257.0);
  bed.truth = BaseTruth("slide", p, o);
  // A 36 × 24 mm slide in the middle.
  const int w = PixelsFor(36.0 / 25.4 * 300.0, p.resolution);
  const int h = PixelsFor(24.0 / 25.4 * 300.0, p.resolution);
  // Without this check the centred origin below could be negative and the drawing would leave the
  // picture.
  if (w > p.width || h > p.height) throw BedError("--size: smaller than the slide");
  const Exposed at{(p.width - w) / 2, (p.height - h) / 2, w, h};
  DrawExposed(p, at, o, bed.truth);
  const double unit = 300.0 / p.resolution;
  // The corners come from the whole pixels drawn, not from the nominal millimetres, so they match
  // the picture at every resolution.
  const double x0 = at.x0 * unit, y0 = at.y0 * unit, x1 = (at.x0 + w) * unit,
               y1 = (at.y0 + h) * unit;
  bed.truth.Set("slide",
                Truth::Corners({Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}));
  bed.truth.Set("surround", Truth::Number(surround));
  return bed;
}

}  // namespace orv_scan_images::detail
