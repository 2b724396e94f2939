// orv-stitchtiles: writes a set of generator tiles as image files, with
// their ground truth (truth.plist) and the scene they are cut from
// (scene.png); on request a tile stored turned with the EXIF orientation
// that rights it, a grey tile and a broken file.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "tests/support/stitch/TileGenerator.h"
#include "tools/common/Arguments.h"

namespace {

namespace gen = orv::stitch::test;
namespace io = orv::imageio;

// The command line becomes a GridSpec, from which the scene and then the grid of tiles are made,
// so the files and truth.plist describe the same data. The order counts: every check comes before
// the folder is made, scene.png and the tiles are written next, and the plist text grows with each
// saved tile but is written last. The optional extra files are all derived from tile 0 and have no
// entry in the plist. Any failed write ends the run with 1 and leaves the files written so far.
constexpr orv::tools::Usage kUsage = {
    "orv-stitchtiles",
    "usage: orv-stitchtiles --out DIR [--rows R] [--cols C] [--width W] [--height H]\n"
    "         [--overlap F] [--jitter-x PX] [--jitter-y PX] [--gain-low G] [--gain-high G]\n"
    "         [--roll DEGREES] [--seed N] [--format jpeg|png|tiff|bmp] [--quality F]\n"
    "         [--orientations] [--grey] [--broken]\n"
    "Writes DIR/tile_NN.EXT (row by row), DIR/truth.plist and DIR/scene.png;\n"
    "--orientations adds turned_O.EXT (tile 0 stored turned, EXIF orientation O = 1..8),\n"
    "--grey grey.EXT (tile 0 in grey), --broken broken.EXT (tile 0 cut short).\n"};

// The name is what --format takes, the type goes to the image writer, and the extension ends the
// file names; name and extension can differ, as with jpeg and jpg.
struct Format {
  const char* name;
  const char* type;
  const char* extension;
};
constexpr Format kFormats[] = {{"jpeg", io::kTypeJPEG, "jpg"},
                               {"png", io::kTypePNG, "png"},
                               {"tiff", io::kTypeTIFF, "tif"},
                               {"bmp", io::kTypeBMP, "bmp"}};

// Makes a check for one option that writes through the reference, so the variable must outlive
// Parse(). Both bounds are allowed, and an empty string means accepted.
orv::tools::Arguments::Take Number(double& out, double low, double high) {
  return [&out, low, high](const std::string& v) {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    // strtod() also reads "nan", for which every comparison is false. Written as a negated range
    // the test refuses it; d < low || d > high would let it through.
    if (v.empty() || *end != '\0' || !(d >= low && d <= high))
      return "not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + v;
    out = d;
    return std::string();
  };
}

// The orientation is only recorded in the file and turns no pixels here, so the caller must pass
// pixels that are already stored turned to match it.
bool Save(const std::string& path, const io::RGBImage& img, const std::string& type, double quality,
          int orientation = 0) {
  auto d = io::ImageDestination::CreateWithFile(path, type);
  std::string why;
  d->AddImage(io::ViewOf(img), {orientation, quality});
  // Write errors are picked up here, with the reason in `why`; callers only have to stop.
  if (!d->Finalize(&why)) {
    std::cerr << "orv-stitchtiles: " << why << "\n";
    return false;
  }
  return true;
}

// Four decimals, so 0.3 is written as 0.3000; snprintf() cuts a longer text at the buffer's end
// instead of overrunning it.
std::string Real(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Whole numbers are held as doubles too, because Number() serves every numeric option; they are
  // converted when the spec is filled.
  double rows = 1, cols = 5, width = 640, height = 480, overlap = 0.3, jitterX = 0, jitterY = 0,
         gainLow = 1, gainHigh = 1, roll = 0, seed = 1, quality = 0.9;
  std::string out, format = "jpeg";
  bool orientations = false, grey = false, broken = false;
  orv::tools::Arguments args;
  args.Text("--out", out)
      .Value("--rows", Number(rows, 1, 16))
      .Value("--cols", Number(cols, 1, 64))
      .Value("--width", Number(width, 16, 8000))
      .Value("--height", Number(height, 16, 8000))
      .Value("--overlap", Number(overlap, 0.05, 0.8))
      .Value("--jitter-x", Number(jitterX, 0, 1000))
      .Value("--jitter-y", Number(jitterY, 0, 1000))
      .Value("--gain-low", Number(gainLow, 0.5, 2))
      .Value("--gain-high", Number(gainHigh, 0.5, 2))
      .Value("--roll", Number(roll, 0, 10))
      .Value("--seed", Number(seed, 0, 4294967295.0))
      .Value("--quality", Number(quality, 0.01, 1))
      .Text("--format", format)
      .Flag("--orientations", orientations)
      .Flag("--grey", grey)
      .Flag("--broken", broken);
  std::vector<std::string> words(argv + 1, argv + argc);
  if (const orv::tools::Fault fault = args.Parse(words))
    return kUsage.Refuse(std::cerr, fault.message);
  if (out.empty()) return kUsage.Refuse(std::cerr, "--out is needed");
  const Format* f = nullptr;
  for (const Format& k : kFormats)
    if (format == k.name) f = &k;
  if (f == nullptr) return kUsage.Refuse(std::cerr, "unknown format " + format);
  if (gainLow > gainHigh) return kUsage.Refuse(std::cerr, "--gain-low is above --gain-high");
  // Two neighbours can each move by the jitter towards one another, so twice the jitter must stay
  // below the step. A width of 640 with overlap 0.3 has a step of 448: 223 passes, 224 is refused.
  // A single row or column has no neighbour in that direction.
  if ((rows > 1 && jitterY * 2 >= height * (1 - overlap)) ||
      (cols > 1 && jitterX * 2 >= width * (1 - overlap)))
    return kUsage.Refuse(std::cerr, "the jitter does not fit the step between tiles");

  gen::GridSpec spec;
  // The conversions cut off fractions: --rows 2.9 gives 2 rows.
  spec.rows = int(rows);
  spec.columns = int(cols);
  spec.tileW = int(width);
  spec.tileH = int(height);
  spec.overlap = overlap;
  spec.jitterX = int(jitterX);
  spec.jitterY = int(jitterY);
  spec.gainLow = gainLow;
  spec.gainHigh = gainHigh;
  spec.rollDegrees = roll;
  // Number() limits the seed to 4294967295, the largest 32-bit value, so the cast cannot overflow.
  spec.seed = static_cast<std::uint32_t>(seed);
  int sw = 0, sh = 0;
  // The scene's size follows from the grid, so the spec must be complete by now.
  gen::GridSceneSize(spec, sw, sh);
  std::error_code made;
  std::filesystem::create_directories(out, made);
  // A folder that already exists is no error, and files of the same names in it are replaced.
  if (made) {
    std::cerr << "orv-stitchtiles: cannot make " << out << "\n";
    return 1;
  }
  const gen::Scene scene = gen::MakeScene(sw, sh, 3, spec.seed);
  const gen::Grid<unsigned char> grid = gen::MakeGrid<unsigned char>(scene, spec);
  // A byte version only for saving; the tiles are cut from `scene` itself.
  const gen::Image<unsigned char> whole = gen::Quantise<unsigned char>(scene);
  if (!Save(out + "/scene.png", {whole.width, whole.height, whole.px}, io::kTypePNG, 1.0)) return 1;

  std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "  <key>scene</key><dict><key>width</key><integer>" +
      std::to_string(sw) + "</integer><key>height</key><integer>" + std::to_string(sh) +
      "</integer><key>seed</key><integer>" + std::to_string(spec.seed) +
      "</integer></dict>\n  <key>rows</key><integer>" + std::to_string(spec.rows) +
      "</integer>\n  <key>columns</key><integer>" + std::to_string(spec.columns) +
      "</integer>\n  <key>tiles</key>\n  <array>\n";
  for (std::size_t i = 0; i < grid.tiles.size(); ++i) {
    char name[32];
    // At least two digits, so names sort in tile order up to 99. The largest grid, 16 x 64, ends
    // at tile_1023, well within the buffer.
    std::snprintf(name, sizeof name, "tile_%02zu.%s", i, f->extension);
    const gen::Image<unsigned char>& t = grid.tiles[i];
    if (!Save(out + "/" + name, {t.width, t.height, t.px}, f->type, quality)) return 1;
    // Tiles and truth run in parallel: entry i describes the file just saved.
    const gen::TileTruth& tr = grid.truth[i];
    plist += std::string("    <dict><key>file</key><string>") + name +
             "</string><key>row</key><integer>" + std::to_string(tr.row) +
             "</integer><key>column</key><integer>" + std::to_string(tr.column) +
             "</integer><key>x</key><real>" + Real(tr.x) + "</real><key>y</key><real>" +
             Real(tr.y) + "</real><key>gain</key><real>" + Real(tr.gain) +
             "</real><key>roll</key><real>" + Real(tr.roll) + "</real></dict>\n";
  }
  plist += "  </array>\n</dict>\n</plist>\n";
  // Rows and columns are at least 1, so there is always a tile 0.
  const gen::Image<unsigned char>& first = grid.tiles[0];
  const io::RGBImage upright{first.width, first.height, first.px};
  const std::string ext = f->extension;
  // The same number goes to Unorient() and into the file, so a reader that follows the orientation
  // gets the upright tile 0 from all eight files.
  if (orientations)
    for (int o = 1; o <= 8; ++o)
      if (!Save(out + "/turned_" + std::to_string(o) + "." + ext, io::Unorient(upright, o), f->type,
                quality, o))
        return 1;
  if (grey) {
    io::RGBImage g = upright;
    // The picture keeps three channels, all set to the same luma, and does not become a
    // single-channel image.
    for (std::size_t i = 0; i + 2 < g.pixels.size(); i += 3) {
      // The weights add up to 1, so the result stays within 0 to 255. Pure green gives 149.685,
      // rounded to 150.
      const auto y = static_cast<std::uint8_t>(
          std::lround(0.299 * g.pixels[i] + 0.587 * g.pixels[i + 1] + 0.114 * g.pixels[i + 2]));
      g.pixels[i] = g.pixels[i + 1] = g.pixels[i + 2] = y;
    }
    if (!Save(out + "/grey." + ext, g, f->type, quality)) return 1;
  }
  if (broken) {
    std::vector<std::uint8_t> bytes;
    // Encoded in memory first, so that the file can be cut before it is written.
    auto d = io::ImageDestination::CreateWithData(&bytes, f->type);
    d->AddImage(io::ViewOf(upright), {0, quality});
    d->Finalize();
    // Half the bytes stay, so the file begins like a real picture and ends too early; it is not
    // just noise.
    bytes.resize(bytes.size() / 2);
    if (!io::WriteFileWhole(out + "/broken." + ext, bytes)) return 1;
  }
  std::ofstream truth(out + "/truth.plist");
  truth << plist;
  // A file that did not open and a write that failed both show in the stream after the flush, so
  // one test covers them.
  if (!truth.flush()) {
    std::cerr << "orv-stitchtiles: cannot write " << out << "/truth.plist\n";
    return 1;
  }
  std::cout << "orv-stitchtiles: " << grid.tiles.size() << " tiles of " << spec.tileW << " x "
            << spec.tileH << " (" << f->name << ") from a scene of " << sw << " x " << sh << " in "
            << out << "\n";
  return 0;
}
