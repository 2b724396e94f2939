#pragma once
// Test scenes and tiles for the mosaic engine, all from a seed:
//
// - a scene of any size: value noise in six octaves (cells of 32 down to
//   one pixel) with discs, bars and
//   lines over it, in levels 0.15 .. 0.75 of the range (room for gains of
//   0.8 .. 1.25), one or three channels;
// - tiles cut from it: a grid of rows x columns with an overlap, jitter,
//   a gain per tile and a roll angle per row (bilinear sampling), with the
//   ground truth of each tile beside it;
// - pinhole views of the scene wrapped on a cylinder (focal length
//   max(w, h), the projection the engine undoes), whose cylinder offsets
//   f x (angle difference) are the truth after the engine's warp;
// - frames in any data format code (padded rows, bottom row first, BGR
//   for code 3).

#include <cstdint>
#include <vector>

namespace orv::stitch::test {

// Samples in [0, 1], interleaved.
struct Scene {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<float> samples;
  float At(int x, int y, int c) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
  // Bilinear, clamped at the borders.
  float Sample(double x, double y, int c) const;
};

// octaves: the noise octaves (6 for the full scene; fewer give the smooth
// images of the blend tests). shapes: discs, bars and lines drawn over it.
Scene MakeScene(int width, int height, int channels, std::uint32_t seed, int octaves = 6,
                bool shapes = true);

template <typename T>
struct Image {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<T> px;
  T* data() { return px.data(); }
  const T* data() const { return px.data(); }
};

// Samples of the scene as T: round(v x gain x maximum), clamped.
template <typename T>
Image<T> Quantise(const Scene& scene, double gain = 1.0);
// The integer crop w x h at (x, y), times gain.
template <typename T>
Image<T> Crop(const Scene& scene, int x, int y, int w, int h, double gain = 1.0);
// A w x h view centred on scene point (cx, cy), turned by roll degrees,
// sampled bilinearly, times gain.
template <typename T>
Image<T> RolledView(const Scene& scene, double cx, double cy, int w, int h, double rollDegrees,
                    double gain = 1.0);
// A pinhole view w x h of the scene wrapped on a cylinder of radius
// f = max(w, h): the view's centre column (w / 2) looks at scene column
// centreU, its centre row (h / 2) at scene row centreV.
template <typename T>
Image<T> CylinderView(const Scene& scene, double centreU, double centreV, int w, int h,
                      double gain = 1.0);
// 8-bit samples as 16-bit ones (x 257).
Image<unsigned short> Widen(const Image<unsigned char>& img);

struct TileTruth {
  int row = 0;
  int column = 0;
  double x = 0;  // the tile's top-left corner in the scene (before roll)
  double y = 0;
  double gain = 1.0;
  double roll = 0.0;  // degrees
};

struct GridSpec {
  int rows = 1;
  int columns = 2;
  int tileW = 160;
  int tileH = 120;
  double overlap = 0.3;  // of the tile, between neighbours
  int jitterX = 0;       // at most, either way
  int jitterY = 0;
  double gainLow = 1.0;  // each tile's gain drawn from [low, high]
  double gainHigh = 1.0;
  double rollDegrees = 0.0;  // each row's roll drawn from [-r, r]
  std::uint32_t seed = 1;
};

template <typename T>
struct Grid {
  std::vector<Image<T>> tiles;  // row-major
  std::vector<TileTruth> truth;
};

// The scene must hold the grid: tiles step (1 - overlap) x size, jitter
// inside. Tiles without roll are integer crops.
template <typename T>
Grid<T> MakeGrid(const Scene& scene, const GridSpec& spec);
// The scene size a grid needs.
void GridSceneSize(const GridSpec& spec, int& width, int& height);

// A frame in data format `format`: rows padded to 4 samples for 1, 3, 11
// and 13; bottom row first for 1 and 3; blue first for 3.
template <typename T>
std::vector<T> ToFormat(const Image<T>& img, int format);
// And back to packed, top row first, RGB.
template <typename T>
Image<T> FromFormat(const std::vector<T>& frame, int w, int h, int channels, int format);

}  // namespace orv::stitch::test
