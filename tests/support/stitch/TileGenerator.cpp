/*
 * Builds synthetic scenes in floating point and cuts integer tiles from them, with a seeded
 * generator deciding everything random. MakeScene layers noise and shapes; Crop, RolledView and
 * CylinderView then read the scene through At or Sample, apply a gain and quantise with ToSample.
 * For a grid, GridSceneSize gives the scene size to build first, and MakeGrid, given the same
 * spec, cuts the tiles and records where each came from. ToFormat and FromFormat move finished
 * images into and out of the frame layouts.
 */
#include "tests/support/stitch/TileGenerator.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace orv::stitch::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCoarsestCell = 32.0;
constexpr double kPersistence = 0.75;

// Value noise: random values on a lattice of the given cell, smoothly
// interpolated.
class ValueNoise {
 public:
  // Two extra nodes per side leave room for the right and lower neighbours. A scene 100 wide with
  // cells of 32 asks for 4 cells and gets 6 nodes, while its last pixel reads nodes 3 and 4.
  ValueNoise(int cellsX, int cellsY, std::mt19937& rng) : nx_(cellsX + 2), ny_(cellsY + 2) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    values_.resize(static_cast<std::size_t>(nx_) * ny_);
    for (float& v : values_) v = u(rng);
  }
  float At(double x, double y) const {  // x, y in cells
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double fx = Smooth(x - ix), fy = Smooth(y - iy);
    const double a = V(ix, iy), b = V(ix + 1, iy), c = V(ix, iy + 1), d = V(ix + 1, iy + 1);
    return static_cast<float>((a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy);
  }

 private:
  // Eases the blend so that its slope is zero at both ends and cell borders show no crease; 0.25
  // becomes 0.15625.
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  double V(int x, int y) const {
    x = std::min(std::max(x, 0), nx_ - 1);
    y = std::min(std::max(y, 0), ny_ - 1);
    return values_[static_cast<std::size_t>(y) * nx_ + x];
  }
  int nx_, ny_;
  std::vector<float> values_;
};

// Rounds halves up, then clamps before the cast, so a gain that pushes a level past 1 saturates
// instead of wrapping. For 8 bits 0.5 gives floor(127.5 + 0.5) = 128.
template <typename T>
T ToSample(double v) {
  const double maximum = sizeof(T) == 2 ? 65535.0 : 255.0;
  const double s = std::floor(v * maximum + 0.5);
  return static_cast<T>(s < 0 ? 0 : (s > maximum ? maximum : s));
}

}  // namespace

float Scene::Sample(double x, double y, int c) const {
  x = std::min(std::max(x, 0.0), static_cast<double>(width - 1));
  y = std::min(std::max(y, 0.0), static_cast<double>(height - 1));
  // Holding the left index at width - 2 lets the last column be reached with a fraction of 1: with
  // width 100, x = 99 gives ix = 98 and fx = 1. A width of 1 uses column 0 on both sides.
  const int ix = std::min(static_cast<int>(x), width - 2 < 0 ? 0 : width - 2);
  const int iy = std::min(static_cast<int>(y), height - 2 < 0 ? 0 : height - 2);
  const int jx = std::min(ix + 1, width - 1), jy = std::min(iy + 1, height - 1);
  const double fx = x - ix, fy = y - iy;
  return static_cast<float>((At(ix, iy, c) * (1 - fx) + At(jx, iy, c) * fx) * (1 - fy) +
                            (At(ix, jy, c) * (1 - fx) + At(jx, jy, c) * fx) * fy);
}

// One generator feeds all draws in a fixed order: the noise of each channel, then the shapes.
// Adding a draw or moving one changes every scene after that point, for the same seed. The noise
// is the same with and without shapes, because they draw last. The standard does not fix the
// output of its distributions, so another standard library may give other scenes.
Scene MakeScene(int width, int height, int channels, std::uint32_t seed, int octaves, bool shapes) {
  Scene s;
  s.width = width;
  s.height = height;
  s.channels = channels;
  s.samples.assign(static_cast<std::size_t>(width) * height * channels, 0.0f);
  std::mt19937 rng(seed);
  // The coarsest octave has cells of 32 pixels, each finer one halves them
  // (the sixth: one pixel) and weighs 0.75 of the one before, so that
  // every scale down to single pixels carries texture.
  for (int c = 0; c < channels; ++c) {
    // Built anew per channel, so the channels carry different textures.
    std::vector<ValueNoise> layers;
    double cell = kCoarsestCell;
    for (int o = 0; o < octaves; ++o, cell /= 2)
      layers.emplace_back(static_cast<int>(width / cell) + 1, static_cast<int>(height / cell) + 1,
                          rng);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Dividing by the sum of the weights keeps the mix in 0 to 1 for any number of octaves, so
        // the levels stay within 0.15 to 0.75. octaves must be at least 1, or norm stays zero.
        double v = 0, amp = 0.5, norm = 0;
        double cellSize = kCoarsestCell;
        for (int o = 0; o < octaves; ++o, amp *= kPersistence, cellSize /= 2) {
          v += amp * layers[static_cast<std::size_t>(o)].At(x / cellSize, y / cellSize);
          norm += amp;
        }
        s.samples[(static_cast<std::size_t>(y) * width + x) * channels + c] =
            static_cast<float>(0.15 + 0.6 * v / norm);
      }
  }
  if (!shapes) return s;
  std::uniform_real_distribution<double> ux(0, width), uy(0, height), level(0.15, 0.75),
      size(4, 24);
  // Clips to the scene, so shapes may hang over the border, and overwrites what is there, so later
  // shapes cover earlier ones.
  auto paint = [&](int x, int y, const std::vector<double>& colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    for (int c = 0; c < channels; ++c)
      s.samples[(static_cast<std::size_t>(y) * width + x) * channels + c] =
          static_cast<float>(colour[static_cast<std::size_t>(c)]);
  };
  auto colour = [&] {
    std::vector<double> col(static_cast<std::size_t>(channels));
    for (double& v : col) v = level(rng);
    return col;
  };
  // One shape per 500 pixels, but at least 4: a 400 x 300 scene gets 240, 80 of each kind.
  const int count = std::max(4, width * height / 500);
  for (int i = 0; i < count; ++i) {
    const int kind = i % 3;
    const double cx = ux(rng), cy = uy(rng), r = size(rng);
    const std::vector<double> col = colour();
    if (kind == 0) {  // disc
      for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) paint(x, y, col);
    } else if (kind == 1) {  // bar
      // For a bar the drawn point is the top-left corner, not the centre; r = 12 gives 24 x 6
      // pixels.
      const double bw = r, bh = r / 3 + 2;
      for (int y = static_cast<int>(cy); y < static_cast<int>(cy + bh); ++y)
        for (int x = static_cast<int>(cx); x < static_cast<int>(cx + bw * 2); ++x) paint(x, y, col);
    } else {  // line
      // Rescales a horizontal draw to an angle from 0 to pi, which covers every direction of a
      // line running both ways from its centre. Steps of half a pixel leave no gaps.
      const double angle = ux(rng) / width * kPi;
      for (double t = -3 * r; t <= 3 * r; t += 0.5)
        paint(static_cast<int>(cx + t * std::cos(angle)),
              static_cast<int>(cy + t * std::sin(angle)), col);
    }
  }
  return s;
}

template <typename T>
Image<T> Quantise(const Scene& scene, double gain) {
  return Crop<T>(scene, 0, 0, scene.width, scene.height, gain);
}

// Reads through At, which does not clamp, so the whole crop must lie inside the scene.
template <typename T>
Image<T> Crop(const Scene& scene, int x0, int y0, int w, int h, double gain) {
  Image<T> img{w, h, scene.channels, {}};
  img.px.resize(static_cast<std::size_t>(w) * h * scene.channels);
  std::size_t k = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < scene.channels; ++c)
        img.px[k++] = ToSample<T>(scene.At(x0 + x, y0 + y, c) * gain);
  return img;
}

template <typename T>
Image<T> RolledView(const Scene& scene, double cx, double cy, int w, int h, double roll,
                    double gain) {
  Image<T> img{w, h, scene.channels, {}};
  img.px.resize(static_cast<std::size_t>(w) * h * scene.channels);
  const double a = roll * kPi / 180.0, ca = std::cos(a), sa = std::sin(a);
  std::size_t k = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Turns about the true middle, which falls between pixels when a side is even. With a roll
      // of 90 degrees the pixel 10 to the right of the middle reads the scene 10 rows below (cx,
      // cy). Positions outside the scene repeat its border, through Sample.
      const double u = x - (w - 1) / 2.0, v = y - (h - 1) / 2.0;
      const double sx = cx + u * ca - v * sa, sy = cy + u * sa + v * ca;
      for (int c = 0; c < scene.channels; ++c)
        img.px[k++] = ToSample<T>(scene.Sample(sx, sy, c) * gain);
    }
  return img;
}

template <typename T>
Image<T> CylinderView(const Scene& scene, double centreU, double centreV, int w, int h,
                      double gain) {
  Image<T> img{w, h, scene.channels, {}};
  img.px.resize(static_cast<std::size_t>(w) * h * scene.channels);
  // The focal length and the centre at w / 2, h / 2 must stay the same as in the projection that
  // undoes this view. In a 160 x 120 view the left column has px = -80 and reads 160 * atan(-0.5),
  // about 74 columns left of centreU.
  const double f = std::max(w, h);
  const int cx = w / 2, cy = h / 2;
  std::size_t k = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double px = x - cx, py = y - cy;
      const double u = centreU + f * std::atan(px / f);
      const double v = centreV + py * f / std::sqrt(px * px + f * f);
      for (int c = 0; c < scene.channels; ++c)
        img.px[k++] = ToSample<T>(scene.Sample(u, v, c) * gain);
    }
  return img;
}

// The factor maps the full range onto the full range, as 255 * 257 = 65535; a shift by 8 bits
// would stop at 65280.
Image<unsigned short> Widen(const Image<unsigned char>& img) {
  Image<unsigned short> out{img.width, img.height, img.channels, {}};
  out.px.resize(img.px.size());
  for (std::size_t i = 0; i < img.px.size(); ++i)
    out.px[i] = static_cast<unsigned short>(img.px[i] * 257);
  return out;
}

void GridSceneSize(const GridSpec& spec, int& width, int& height) {
  const double stepX = spec.tileW * (1.0 - spec.overlap), stepY = spec.tileH * (1.0 - spec.overlap);
  const int margin = 8;
  width = static_cast<int>(stepX * (spec.columns - 1)) + spec.tileW + 2 * (spec.jitterX + margin);
  height = static_cast<int>(stepY * (spec.rows - 1)) + spec.tileH + 2 * (spec.jitterY + margin);
  if (spec.rollDegrees != 0.0) {  // room for the turned corners
    // A quarter of the other side at each edge holds the corners for rolls up to 30 degrees, where
    // sin 30 * h / 2 = h / 4.
    width += spec.tileH / 2;
    height += spec.tileW / 2;
  }
}

template <typename T>
Grid<T> MakeGrid(const Scene& scene, const GridSpec& spec) {
  Grid<T> grid;
  std::mt19937 rng(spec.seed);
  std::uniform_int_distribution<int> jx(-spec.jitterX, spec.jitterX),
      jy(-spec.jitterY, spec.jitterY);
  std::uniform_real_distribution<double> g(spec.gainLow, spec.gainHigh),
      roll(-spec.rollDegrees, spec.rollDegrees);
  const double stepX = spec.tileW * (1.0 - spec.overlap), stepY = spec.tileH * (1.0 - spec.overlap);
  // These margins have to match those in GridSceneSize, or unrolled tiles could read past the
  // scene.
  int marginX = spec.jitterX + 8, marginY = spec.jitterY + 8;
  if (spec.rollDegrees != 0.0) {
    marginX += spec.tileH / 4;
    marginY += spec.tileW / 4;
  }
  for (int r = 0; r < spec.rows; ++r) {
    // Roll and gain are drawn only when their range is open, so opening one shifts the later
    // jitter for the same seed.
    const double rowRoll = spec.rollDegrees != 0.0 ? roll(rng) : 0.0;
    for (int c = 0; c < spec.columns; ++c) {
      TileTruth t;
      t.row = r;
      t.column = c;
      t.x = marginX + static_cast<int>(stepX * c) + jx(rng);
      t.y = marginY + static_cast<int>(stepY * r) + jy(rng);
      t.gain = spec.gainLow == spec.gainHigh ? spec.gainLow : g(rng);
      t.roll = rowRoll;
      // Without roll the tile is an exact copy of scene pixels, with no interpolation blur. A
      // rolled view wants its centre, so half the tile is added to the recorded corner.
      if (rowRoll == 0.0)
        grid.tiles.push_back(Crop<T>(scene, static_cast<int>(t.x), static_cast<int>(t.y),
                                     spec.tileW, spec.tileH, t.gain));
      else
        grid.tiles.push_back(RolledView<T>(scene, t.x + (spec.tileW - 1) / 2.0,
                                           t.y + (spec.tileH - 1) / 2.0, spec.tileW, spec.tileH,
                                           rowRoll, t.gain));
      // Pushed together with the tile, so both vectors share one index, r * columns + c.
      grid.truth.push_back(t);
    }
  }
  return grid;
}

template <typename T>
std::vector<T> ToFormat(const Image<T>& img, int format) {
  const bool padded = format == 1 || format == 3 || format == 11 || format == 13;
  const bool bottomUp = format == 1 || format == 3;
  const bool bgr = format == 3 && img.channels == 3;
  const long row = static_cast<long>(img.width) * img.channels;
  // Padding counts samples, not bytes: 5 RGB pixels are 15 samples stored as 16, which is 32 bytes
  // for 16-bit data. The extra samples stay zero.
  const long stored = padded ? (row + 3) / 4 * 4 : row;
  std::vector<T> out(static_cast<std::size_t>(stored) * img.height, T(0));
  for (int y = 0; y < img.height; ++y) {
    const T* s = img.px.data() + y * row;
    T* d = out.data() + (bottomUp ? img.height - 1 - y : y) * stored;
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < img.channels; ++c)
        d[x * img.channels + c] = s[x * img.channels + (bgr ? 2 - c : c)];
  }
  return out;
}

// The layout flags must agree with those in ToFormat for a round trip to restore the image. The
// frame must hold the padded row length times h; padding is skipped, and swapping first and third
// channel again restores RGB.
template <typename T>
Image<T> FromFormat(const std::vector<T>& frame, int w, int h, int channels, int format) {
  const bool padded = format == 1 || format == 3 || format == 11 || format == 13;
  const bool bottomUp = format == 1 || format == 3;
  const bool bgr = format == 3 && channels == 3;
  const long row = static_cast<long>(w) * channels;
  const long stored = padded ? (row + 3) / 4 * 4 : row;
  Image<T> img{w, h, channels, {}};
  img.px.resize(static_cast<std::size_t>(row) * h);
  for (int y = 0; y < h; ++y) {
    const T* s = frame.data() + (bottomUp ? h - 1 - y : y) * stored;
    T* d = img.px.data() + y * row;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) d[x * channels + c] = s[x * channels + (bgr ? 2 - c : c)];
  }
  return img;
}

// The template bodies are not in the header, so callers can link only against the sample types
// instantiated here. A new type needs its own line below, and a new public template its own entry
// in the macro.
#define ORV_STITCH_GENERATOR(T)                                                            \
  template Image<T> Quantise<T>(const Scene&, double);                                     \
  template Image<T> Crop<T>(const Scene&, int, int, int, int, double);                     \
  template Image<T> RolledView<T>(const Scene&, double, double, int, int, double, double); \
  template Image<T> CylinderView<T>(const Scene&, double, double, int, int, double);       \
  template Grid<T> MakeGrid<T>(const Scene&, const GridSpec&);                             \
  template std::vector<T> ToFormat<T>(const Image<T>&, int);                               \
  template Image<T> FromFormat<T>(const std::vector<T>&, int, int, int, int);
ORV_STITCH_GENERATOR(unsigned char)
ORV_STITCH_GENERATOR(unsigned short)
#undef ORV_STITCH_GENERATOR

}  // namespace orv::stitch::test
