#pragma once
// Test support of the stitcher's front end: generator tiles written as
// image files, the panorama the engine makes of the same decoded tiles in
// memory (cropped, then turned top row first, RGB), and PSNR measures.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "tests/support/stitch/TileGenerator.h"

namespace orv::stitch::test {

struct TileFiles {
  Scene scene;
  std::vector<TileTruth> truth;
  std::vector<std::string> paths;
  std::vector<orv::imageio::RGBImage> decoded;  // as read back from the files
};

// A 1 x columns row of w x h generator tiles (overlap 0.3, a little jitter)
// written to folder/tile_<i>.<ext> as `type` (JPEG at factor 0.9), from a
// scene of `octaves` noise octaves (6: down to single pixels; fewer are
// smoother, as photographs are).
TileFiles WriteRow(const std::string& folder, int columns, int w, int h, const std::string& type,
                   std::uint32_t seed = 74, int octaves = 6);

// A rows x columns grid of w x h generator tiles (overlap 0.3 both ways,
// each row rolled by a turn drawn from [-roll, roll] degrees) written to
// folder/tile_<i>.<ext> row after row, as WriteRow writes them.
TileFiles WriteGrid(const std::string& folder, int rows, int columns, int w, int h,
                    const std::string& type, std::uint32_t seed, double roll, int octaves = 6);

// The scene as the grid's first row saw it: turned by that row's roll
// about the scene's centre (a shift search takes up the rest).
Image<unsigned char> SceneAsFirstRowSawIt(const TileFiles& files);
Image<unsigned char> SceneTurned(const Scene& scene, double rollDegrees);

// The engine's one-row panorama of the tiles, read in memory as the reader
// lays them out; empty when the engine fails.
orv::imageio::RGBImage InMemoryPanorama(const std::vector<orv::imageio::RGBImage>& tiles);

// PSNR of two images of one size (infinity when equal).
double Psnr(const orv::imageio::RGBImage& a, const orv::imageio::RGBImage& b);
// The best PSNR of the image against the scene over every integer shift
// that keeps it inside (a coarse search on a sampled grid, then a fine one
// around the best).
double BestShiftPsnr(const orv::imageio::RGBImage& image, const Scene& scene);
double BestShiftPsnr(const orv::imageio::RGBImage& image, const Image<unsigned char>& scene);

}  // namespace orv::stitch::test
