/*
 * Writes generated tiles to image files and measures how close a panorama comes to the scene they
 * were cut from. WriteGrid makes the scene, cuts and writes the tiles and decodes them again.
 * InMemoryPanorama runs the engine on such decoded tiles, and BestShiftPsnr scores an image
 * against the scene at the shift that fits best. Images are interleaved RGB, three bytes to a
 * pixel, and both measures end in ToPsnr.
 */
#include "tests/support/stitchfront/PanoramaReference.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "stitch/action/PanoStitch.h"
#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/ImageIOMxN.h"

namespace orv::stitch::test {

using orv::imageio::RGBImage;

namespace {

// A type that is none of the three named here gets "jpg".
const char* Extension(const std::string& type) {
  if (type == orv::imageio::kTypePNG) return "png";
  if (type == orv::imageio::kTypeTIFF) return "tif";
  if (type == orv::imageio::kTypeBMP) return "bmp";
  return "jpg";
}

// The plane count is not carried over, so `img` must already have three planes.
RGBImage ToRGB(const Image<unsigned char>& img) { return {img.width, img.height, img.px}; }

// Squared error sum of `image` against the scene at (sx, sy), every
// step-th pixel.
double SquaredError(const RGBImage& image, const Image<unsigned char>& scene, int sx, int sy,
                    int step, long& count) {
  // The caller keeps the shifted image inside the scene, as nothing is clipped here. `count`
  // counts samples, not pixels: a 12 x 12 image at step 6 gives 4 pixels and so 12.
  double sum = 0;
  count = 0;
  for (int y = 0; y < image.height; y += step)
    for (int x = 0; x < image.width; x += step)
      for (int c = 0; c < 3; ++c) {
        const double d = double(image.pixels[(std::size_t(y) * image.width + x) * 3 + c]) -
                         scene.px[(std::size_t(y + sy) * scene.width + (x + sx)) * 3 + c];
        sum += d * d;
        ++count;
      }
  return sum;
}

double ToPsnr(double squared, long count) {
  if (count == 0) return 0;
  const double mse = squared / count;
  // Equal images would divide by zero, hence the infinity. A mean squared error of 1 gives about
  // 48.1 dB.
  return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TileFiles WriteRow(const std::string& folder, int columns, int w, int h, const std::string& type,
                   std::uint32_t seed, int octaves) {
  return WriteGrid(folder, 1, columns, w, h, type, seed, 0.0, octaves);
}

TileFiles WriteGrid(const std::string& folder, int rows, int columns, int w, int h,
                    const std::string& type, std::uint32_t seed, double roll, int octaves) {
  GridSpec spec;
  spec.rows = rows;
  spec.columns = columns;
  spec.tileW = w;
  spec.tileH = h;
  spec.overlap = 0.3;
  // Integer division: tiles 480 high get 12, tiles less than 40 high get 0.
  spec.jitterY = h / 40;
  spec.rollDegrees = roll;
  spec.seed = seed;
  int sw = 0, sh = 0;
  GridSceneSize(spec, sw, sh);
  TileFiles files;
  files.scene = MakeScene(sw, sh, 3, seed, octaves);
  Grid<unsigned char> grid = MakeGrid<unsigned char>(files.scene, spec);
  files.truth = grid.truth;
  for (int i = 0; i < rows * columns; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/tile_%d.%s", i, Extension(type));
    const std::string path = folder + name;
    const RGBImage tile = ToRGB(grid.tiles[std::size_t(i)]);
    auto d = orv::imageio::ImageDestination::CreateWithFile(path, type);
    d->AddImage(orv::imageio::ViewOf(tile), {0, 0.9});
    // The file has to be complete before it is read back below.
    d->Finalize();
    RGBImage back;
    // Keeps what a reader of the file gets, with the loss of a JPEG in it, not the generator's own
    // pixels. decoded[i] belongs to paths[i].
    orv::imageio::ImageSource::CreateWithFile(path)->CreateImage(back);
    files.paths.push_back(path);
    files.decoded.push_back(std::move(back));
  }
  return files;
}

Image<unsigned char> SceneAsFirstRowSawIt(const TileFiles& files) {
  return SceneTurned(files.scene, files.truth.empty() ? 0.0 : files.truth[0].roll);
}

Image<unsigned char> SceneTurned(const Scene& s, double rollDegrees) {
  // The centre lies between pixels when a side is even: a width of 100 gives 49.5.
  return RolledView<unsigned char>(s, (s.width - 1) / 2.0, (s.height - 1) / 2.0, s.width, s.height,
                                   rollDegrees);
}

RGBImage InMemoryPanorama(const std::vector<RGBImage>& tiles) {
  const int n = static_cast<int>(tiles.size());
  // Holds the converted pixels until the function returns, because the reader is given bare
  // pointers into them.
  std::vector<std::vector<unsigned char>> frames;
  for (const RGBImage& t : tiles)
    frames.push_back(ToFormat(Image<unsigned char>{t.width, t.height, 3, t.pixels}, 3));
  iImageBuffer buffers;
  CImageIOMxN reader(n, 3, 8);
  for (int i = 0; i < n; ++i)
    reader.setImageBuffer(frames[std::size_t(i)].data(), tiles[std::size_t(i)].width,
                          tiles[std::size_t(i)].height, i);
  // The engine takes rows of 260 characters, which these arrays form one after another; the names
  // are just the tile numbers.
  std::vector<std::array<char, 260>> names(std::size_t(n), std::array<char, 260>{});
  for (int i = 0; i < n; ++i) std::snprintf(names[std::size_t(i)].data(), 260, "%d", i);
  C1xNapi api(0, &buffers, &reader, 8);
  api.InitImageParam(1, 0.0, 0, 9, n, 1);
  if (api.MakeFinalImage(reinterpret_cast<const char(*)[260]>(names.data()), nullptr, 0, 0) < 0)
    return {};
  int w = 0, h = 0, planes = 0;
  // This call is for the size, from which the crop rectangle starts; the pixels are fetched after
  // the crop.
  api.GetMosaicImage(w, h, planes);
  int x = 0, y = 0, cw = w, ch = h;
  api.AutoCrop(x, y, cw, ch, 1);
  auto* pixels = static_cast<std::uint8_t*>(api.GetMosaicImage(w, h, planes));
  // Turned in place with the cropped row length, cw * 3 bytes, and copied out before `api` and its
  // buffers go.
  PanoStitch::FlipData(pixels, std::size_t(cw) * 3, ch);
  RGBImage out{cw, ch, {}};
  out.pixels.assign(pixels, pixels + std::size_t(cw) * ch * 3);
  return out;
}

double Psnr(const RGBImage& a, const RGBImage& b) {
  // Images that cannot be compared score 0, so a test for a minimum fails on them.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  return ToPsnr(sum, long(a.pixels.size()));
}

double BestShiftPsnr(const RGBImage& image, const Scene& scene) {
  return BestShiftPsnr(image, Quantise<unsigned char>(scene));
}

double BestShiftPsnr(const RGBImage& image, const Image<unsigned char>& s) {
  if (image.width > s.width || image.height > s.height || image.pixels.empty()) return 0;
  // One pixel in 36 at one shift in 4 makes the first pass about 144 times cheaper than a full
  // search.
  constexpr int kStep = 6;
  double best = std::numeric_limits<double>::max();
  int bx = 0, by = 0;
  long count = 0;
  for (int sy = 0; sy + image.height <= s.height; sy += 2)
    for (int sx = 0; sx + image.width <= s.width; sx += 2) {
      const double e = SquaredError(image, s, sx, sy, kStep, count);
      // Raw sums can be compared because each shift samples the same number of pixels. On a tie
      // the first shift stays.
      if (e < best) {
        best = e;
        bx = sx;
        by = sy;
      }
    }
  // Starts afresh, as a sum over all pixels cannot be compared with the sampled one.
  double fine = std::numeric_limits<double>::max();
  long fineCount = 0;
  // Covers the odd shifts the first pass skipped, clamped to the scene: with by = 0 and room for
  // 3, sy runs from 0 to 2.
  for (int sy = std::max(0, by - 2); sy <= std::min(s.height - image.height, by + 2); ++sy)
    for (int sx = std::max(0, bx - 2); sx <= std::min(s.width - image.width, bx + 2); ++sx) {
      const double e = SquaredError(image, s, sx, sy, 1, count);
      if (e < fine) {
        fine = e;
        fineCount = count;
      }
    }
  return ToPsnr(fine, fineCount);
}

}  // namespace orv::stitch::test
