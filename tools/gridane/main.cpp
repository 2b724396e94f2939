// orv-gridane: runs one entry point of the zoning engine on a PNG and
// prints what it found (README.md).

#include "platform/imageio/ImageIO.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "tests/support/scan/ScanTruth.h"
#include "tools/common/Arguments.h"
#include "tools/gridane/GridaneScore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace eng = orv::zoning::engine;
namespace gs = orv::gridane;

const orv::tools::Usage kUsage{
    "orv-gridane",
    "usage: orv-gridane IMAGE.png [--entry analysis|crop|slides|negatives|strips]\n"
    "         [--resolution DPI] [--truth FILE.truth.plist]\n"
    "Runs the zoning engine on the image (8-bit grey or RGB) at DPI (default 75) and\n"
    "prints the page skew, the orientation and every full region; with --truth the\n"
    "scores of the regions against the truth's zones.\n"};

// A name that matches none of the tests runs the strips entry, so main must check the name first,
// and a new entry has to be added in both places.
std::int32_t Run(eng::GridaneAnalysis& engine, const std::string& entry) {
  if (entry == "analysis") return engine.GridanePerformAnalysis();
  if (entry == "crop") {
    double confidence = 0.0;
    return engine.GridaneCropToRectangle(confidence, 0, 0);
  }
  if (entry == "slides") return engine.GridaneFindSlides();
  if (entry == "negatives") return engine.GridaneFindNegatives();
  return engine.GridaneAnalyzePositiveStrips();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::vector<std::string> images;
  std::string entry = "analysis";
  std::string resolution_text = "75";
  std::optional<std::string> truth_path;
  orv::tools::Arguments arguments;
  arguments.Text("--entry", entry)
      .Text("--resolution", resolution_text)
      .Text("--truth", truth_path);
  // An empty string accepts the word. How many images were given is checked only after parsing.
  arguments.Words([&images](const std::string& word) {
    images.push_back(word);
    return std::string();
  });
  if (const orv::tools::Fault fault = arguments.Parse(words)) {
    return kUsage.Refuse(std::cerr, fault.message);
  }
  if (images.size() != 1) return kUsage.Refuse(std::cerr, "one image is needed");
  if (entry != "analysis" && entry != "crop" && entry != "slides" && entry != "negatives" &&
      entry != "strips") {
    return kUsage.Refuse(std::cerr, "--entry is one of analysis, crop, slides, negatives, strips");
  }
  char* end = nullptr;
  const long resolution = std::strtol(resolution_text.c_str(), &end, 10);
  // Text such as 75dpi stops the conversion at the d and is refused. Empty text would leave end on
  // the terminator, so it has its own test. The upper limit also refuses numbers too large for
  // long, and makes the later cast to 32 bits lossless.
  if (resolution_text.empty() || *end != '\0' || resolution <= 0 || resolution > 100000) {
    return kUsage.Refuse(std::cerr, "--resolution is a positive number");
  }
  std::string why;
  const auto source = orv::imageio::ImageSource::CreateWithFile(images[0], &why);
  orv::imageio::RGBImage image;
  if (!source || !source->CreateImage(image, {}, &why)) {
    std::cerr << "orv-gridane: " << images[0] << ": " << why << "\n";
    return 1;
  }
  std::optional<orv_scan_images::Truth> truth;
  // The truth is read before the engine runs, so a bad truth file ends the program before any
  // result is printed.
  if (truth_path) {
    truth = orv_scan_images::ReadTruth(*truth_path);
    if (!truth) {
      std::cerr << "orv-gridane: " << *truth_path << ": not a truth file\n";
      return 1;
    }
  }
  const bool grey = source->Properties().colorModel == "Gray";
  std::vector<std::uint8_t> samples;
  if (grey) {
    samples.reserve(image.pixels.size() / 3);
    // The decoded image holds three samples per pixel; a grey picture needs just the first of
    // each, so 300 samples become 100.
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) samples.push_back(image.pixels[i]);
  }
  eng::GridaneAnalysis engine;
  const std::int32_t r = std::int32_t(resolution);
  // The depth has to agree with the buffer passed: 8 bits with the reduced samples, 24 with the
  // RGB pixels. The vector samples is declared outside the branch, so its memory lasts until after
  // Run.
  if (engine.GridaneInternalizeScannerData(grey ? 8 : 24, image.width, image.height, r, r,
                                           grey ? samples.data() : image.pixels.data()) != 0) {
    std::cerr << "orv-gridane: the engine could not take the image\n";
    return 1;
  }
  // The engine's fields printed below are results of this call, so the image must have been handed
  // over before it and the fields read after it.
  const std::int32_t result = Run(engine, entry);
  std::printf("result %d\nm_Skew %.9f (%.4f degrees)\nm_orientation %d\nregions %d\n", result,
              engine.m_Skew, engine.m_Skew * 180.0 / M_PI, engine.m_orientation,
              engine.m_number_of_full_regions);
  std::vector<gs::Zone> zones;
  // Hidden regions are printed and stored too. That keeps the index in zones equal to the region
  // number printed here, and the truth lines further down refer to regions by that number.
  for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
    const eng::RegionFull& f = *engine.m_full_regions[i];
    std::printf("region %d %s%s box %d %d %d %d p %.3f %.3f %.3f %.3f %.3f vertices %d:", i,
                gs::TypeName(f.Regiontype), f.Hiddenflag ? " hidden" : "", f.Xmin, f.Ymin, f.Xmax,
                f.Ymax, f.Junkprobability, f.Textprobability, f.Photoprobability,
                f.Drawingprobability, f.Tableprobability, f.Nvertices);
    gs::Zone z;
    z.type = f.Regiontype;
    z.hidden = f.Hiddenflag;
    for (std::int32_t k = 0; k < f.Nvertices; ++k) {
      std::printf(" %d,%d", f.Xvertices[k], f.Yvertices[k]);
      z.outline.push_back({double(f.Xvertices[k]), double(f.Yvertices[k])});
    }
    std::printf("\n");
    zones.push_back(std::move(z));
  }
  if (truth) {
    const double truth_skew = truth->Has("skew") ? (*truth)["skew"].number() : 0.0;
    // The engine's skew is in radians with the opposite sign to the truth's, so it is negated and
    // converted: -0.034906585 prints as 2.0000 degrees.
    std::printf("truth skew %.4f degrees, found %.4f\n", truth_skew, -engine.m_Skew * 180.0 / M_PI);
    const std::vector<gs::ZoneScore> scores =
        gs::Score(zones, gs::TruthZones(*truth, double(resolution)));
    for (std::size_t i = 0; i < scores.size(); ++i) {
      const gs::ZoneScore& s = scores[i];
      std::printf(
          "truth %zu %s: best %d iou %.3f; most overlapping %d iou %.3f type %s; "
          "other type covers %.3f%s",
          i, s.kind.c_str(), s.best, s.iou, s.overlapping, s.any_iou,
          s.type_right ? "right" : "wrong", s.other, s.hidden ? "; hidden" : "");
      // A hidden match is printed as an extra, even when a visible zone was found, so a zone the
      // engine found but hid can be told from one it missed.
      if (s.hidden_best >= 0) {
        std::printf("; hidden region %d %s iou %.3f", s.hidden_best,
                    gs::TypeName(zones[std::size_t(s.hidden_best)].type), s.hidden_iou);
      }
      std::printf("\n");
    }
  }
  // Only a result of -1 makes the exit status 1; other values are printed above and count as a
  // finished run. Poor scores do not change the status.
  return result == -1 ? 1 : 0;
}
