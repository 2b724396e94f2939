// orv-vardeen: the image-finding engine on a picture file (README.md).

#include "scanner/finding/Vardeen.h"
#include "tests/scanner-sim/SimFile.h"
#include "tests/support/scan/ScanTruth.h"
#include "tools/common/Arguments.h"
#include "tools/gridane/GridaneScore.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// This text is written by hand apart from the option table in main, so an option added or changed
// there has to be changed here too.
const orv::tools::Usage kUsage{
    "orv-vardeen",
    "usage: orv-vardeen PICTURE [--resolution DPI] [--strip-lines N] [--analysis-mode N]\n"
    "         [--multi-photo 0|1] [--document] [--xpa] [--negative] [--model TEXT]\n"
    "         [--xpa-model TEXT] [--lid-color L] [--exclusion USAGE,L,T,R,B]... [--rcf FILE]\n"
    "         [--support DIR] [--truth FILE.truth.plist]\n"};

// Five 32-bit fields in the order of the option's text. The engine gets a plain array of these by
// address and count, so the layout is part of the call.
struct Exclusion {
  std::int32_t usage, left, top, right, bottom;
};

// Answers an empty string on success and the refusal text otherwise; `out` is written only on
// success.
std::string Integer(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  // Base 0 takes decimal, hexadecimal and octal: "0x10" is 16 and "010" is 8. A number too big for
  // long comes back as the largest long, which the range check then refuses.
  const long v = std::strtol(text.c_str(), &end, 0);
  // Empty text needs its own test, because strtol stops at once on its end and `*end` is already
  // '\0'.
  if (text.empty() || *end != '\0' || v < low || v > high) {
    return "\"" + text + "\" is no number from " + std::to_string(low) + " to " +
           std::to_string(high);
  }
  out = v;
  return "";
}

std::string ReadText(const std::string& path, std::string& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "cannot read " + path;
  char buffer[4096];
  std::size_t n = 0;
  out.clear();
  // Stops at the end of the file or once 1 MiB is held (256 full reads of 4096 bytes); what
  // follows that is left out without an error.
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && out.size() < (1u << 20)) {
    out.append(buffer, n);
  }
  std::fclose(file);
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string picture, model = "Unknown", xpaModel = "Unknown", rcfPath, support, truthPath;
  long resolution = 0, strip = 37, mode = 1, multi = 1, lid = 240;
  bool document = false, xpa = false, negative = false, help = false;
  std::vector<Exclusion> areas;
  orv::tools::Arguments arguments;
  // Makes the checker of one numeric option. It keeps a reference to `out`, so the variable has to
  // live until Parse has run, as the locals of main do.
  auto number = [](long low, long high, long& out) {
    return [low, high, &out](const std::string& v) { return Integer(v, low, high, out); };
  };
  arguments.Value("--resolution", number(1, 9600, resolution))
      .Value("--strip-lines", number(1, 100000, strip))
      .Value("--analysis-mode", number(0, 3, mode))
      .Value("--multi-photo", number(0, 1, multi))
      .Flag("--document", document)
      .Flag("--xpa", xpa)
      .Flag("--negative", negative)
      .Text("--model", model)
      .Text("--xpa-model", xpaModel)
      .Value("--lid-color", number(0, 255, lid))
      .Value("--exclusion",
             [&areas](const std::string& v) {
               // The extra %c catches text after the fifth number: "1,0,0,60,3000" converts 5
               // items, "1,0,0,60,3000x" converts 6 and "1,2,3" only 3, so just the first is
               // accepted.
               Exclusion e{};
               char tail = 0;
               if (std::sscanf(v.c_str(), "%d,%d,%d,%d,%d%c", &e.usage, &e.left, &e.top, &e.right,
                               &e.bottom, &tail) != 5) {
                 return "\"" + v + "\" is no USAGE,L,T,R,B";
               }
               areas.push_back(e);
               return std::string();
             })
      .Text("--rcf", rcfPath)
      .Text("--support", support)
      .Text("--truth", truthPath)
      .Flag("--help", help)
      .Words([&picture](const std::string& w) {
        // An empty `picture` stands for none seen yet, so a second plain word is refused rather
        // than replacing the first.
        if (!picture.empty()) return "one picture only: " + w;
        picture = w;
        return std::string();
      });
  // Mistakes on the command line leave through Refuse with the usage text and status 2; files or
  // an engine that cannot be had end with status 1.
  if (const orv::tools::Fault fault = arguments.Parse(words)) {
    return kUsage.Refuse(std::cerr, fault.message);
  }
  if (help) {
    std::cout << kUsage.text;
    return 0;
  }
  if (picture.empty()) return kUsage.Refuse(std::cerr, "a picture is needed");
  // Declared ahead of the engine because the engine is handed its address below; locals go in
  // reverse order, so the text outlives the engine.
  std::string rcf;
  if (!rcfPath.empty()) {
    if (const std::string error = ReadText(rcfPath, rcf); !error.empty()) {
      std::cerr << "orv-vardeen: " << error << "\n";
      return 1;
    }
  }
  // The support folder is the installation's: a root whose
  // "Library/Application Support/Orvane/Scanwise/Support" is DIR.
  if (!support.empty()) {
    const std::string suffix = "/Library/Application Support/Orvane/Scanwise/Support";
    // Trailing slashes are dropped first, so that DIR with and without one compare alike.
    std::string dir = support;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The length must be greater than the suffix's, not equal, so that a non-empty root remains:
    // "/tmp/r" followed by the suffix gives ORV_ROOT "/tmp/r".
    if (dir.size() <= suffix.size() ||
        dir.compare(dir.size() - suffix.size(), suffix.size(), suffix) != 0) {
      std::cerr << "orv-vardeen: --support must end in \"" << suffix.substr(1) << "\"\n";
      return 1;
    }
    ::setenv("ORV_ROOT", dir.substr(0, dir.size() - suffix.size()).c_str(), 1);
  }
  // Read before the picture is decoded and analysed, so an unreadable truth ends the run before
  // the long work and before any region is printed.
  std::optional<orv_scan_images::Truth> truth;
  if (!truthPath.empty()) {
    truth = orv_scan_images::ReadTruth(truthPath);
    if (!truth) {
      std::cerr << "orv-vardeen: " << truthPath << ": not a truth file\n";
      return 1;
    }
  }
  std::string error;
  const auto image = orv_scanner_sim::DecodeImageFile(picture, &error);
  if (image == nullptr) {
    std::cerr << "orv-vardeen: " << picture << " " << error << "\n";
    return 1;
  }
  // The calls on the engine have an order: all parameters, Init, the strips from top to bottom,
  // DoAnalysis, the questions about the result, and Term last.
  const std::unique_ptr<orv::finding::Vardeen> engine = orv::finding::MakeVardeen();
  if (engine == nullptr) {
    std::cerr << "orv-vardeen: no engine\n";
    return 1;
  }
  const std::int32_t width = std::int32_t(image->width), height = std::int32_t(image->height);
  // One sample stays one channel; any other count is read as three, so a fourth sample would not
  // reach the engine.
  const std::int32_t channels = image->samples == 1 ? 1 : 3;
  // Zero can only mean that --resolution was not given, since the option accepts nothing below 1;
  // the picture's own horizontal resolution is used then.
  const std::int32_t dpi = resolution != 0 ? std::int32_t(resolution) : std::int32_t(image->xdpi);
  engine->SetParameter(22, 1);
  engine->SetParameter(1, document ? 1 : 0);
  engine->SetParameter(2, width);
  engine->SetParameter(3, height);
  // Follows from the channel count alone: a 16-bit picture gives the same 8 or 24 as an 8-bit one,
  // and the strips hold 16-bit samples in both cases.
  engine->SetParameter(4, channels == 1 ? 8 : 24);
  engine->SetParameter(5, dpi);
  engine->SetParameter(8, mode);
  engine->SetParameter(63, xpa ? 1 : 0);
  engine->SetParameter(65, negative ? 1 : 0);
  engine->SetParameter(66, lid);
  engine->SetParameter(67, multi);
  // Texts and arrays go in as addresses cast to integers. `model`, `xpaModel`, `areas` and `rcf`
  // must not be changed from here on, as that could move their storage.
  engine->SetParameter(68, reinterpret_cast<std::intptr_t>(model.c_str()));
  engine->SetParameter(69, reinterpret_cast<std::intptr_t>(xpaModel.c_str()));
  // Count and address belong together; without --exclusion the count is 0 and the address may be
  // null.
  engine->SetParameter(73, std::int32_t(areas.size()));
  engine->SetParameter(74, reinterpret_cast<std::intptr_t>(areas.data()));
  // Zero says that no file was given, while a given but empty file still passes the address of an
  // empty text. No length goes with it.
  engine->SetParameter(77, rcfPath.empty() ? 0 : reinterpret_cast<std::intptr_t>(rcf.c_str()));
  engine->Init();
  std::vector<std::uint16_t> lines;
  // With 450 lines and strips of 37, twelve strips cover 444 lines and a last one holds the
  // remaining 6.
  for (std::int32_t y = 0; y < height; y += std::int32_t(strip)) {
    const std::int32_t n = std::min<std::int32_t>(std::int32_t(strip), height - y);
    // The product starts as size_t, so that a large strip of a wide picture cannot overflow 32
    // bits. The buffer is resized for each strip because the last may be shorter.
    lines.assign(std::size_t(n) * width * channels, 0);
    for (std::int32_t r = 0; r < n; ++r) {
      for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t c = 0; c < channels; ++c) {
          const std::uint32_t v = image->Sample(std::uint32_t(x), std::uint32_t(y + r), c);
          // Channels lie side by side within a pixel: at width 600 with 3 channels, row 1, x 2,
          // channel 1 lands at (600 + 2) * 3 + 1 = 1807. Multiplying by 257 spreads 8 bits over
          // the full 16-bit range, 0 to 0 and 255 to 65535.
          lines[(std::size_t(r) * width + x) * channels + c] =
              std::uint16_t(image->depth == 8 ? v * 257 : v);
        }
      }
    }
    engine->ImageStrip16(lines.data(), n);
  }
  engine->DoAnalysis();
  const std::intptr_t count = engine->GetParameter(9);
  std::cout << "regions " << count << " (" << dpi << " dpi pixels)\n";
  std::vector<orv::gridane::FoundPhoto> found;
  for (std::intptr_t i = 0; i < count; ++i) {
    orv::finding::RegionTypedef r;
    engine->GetRegion(std::int32_t(i), &r);
    // printf and std::cout are mixed here; the lines keep their order because the standard streams
    // are synchronised with stdio unless that is switched off.
    std::printf("region %ld: left %d top %d right %d bottom %d skew %.3f type %d image type %d\n",
                long(i), r.left, r.top, r.right, r.bottom, r.skew, r.regionType, r.uiImageType);
    // Pushed in the engine's order, so that an index into `found` is also the region number
    // printed above.
    found.push_back({double(r.left), double(r.top), double(r.right), double(r.bottom), r.skew});
  }
  if (truth) {
    const auto scores = orv::gridane::ScorePhotos(found, *truth, double(dpi));
    for (std::size_t i = 0; i < scores.size(); ++i) {
      std::printf("truth photo %zu: region %d iou %.3f angle error %.3f\n", i, scores[i].region,
                  scores[i].iou, scores[i].angle_error);
    }
  }
  std::cout << "template " << engine->GetParameter(64) << "\n";
  // The answer is an address as an integer, and null means there is no table. It is read before
  // Term, while the engine is still in use.
  const auto* gaps = reinterpret_cast<const orv::finding::InterframeGap*>(engine->GetParameter(78));
  int shown = 0;
  for (int i = 0; gaps != nullptr && i < 5; ++i) {
    // An entry with equal edges has no width and counts as unused. The printed number stays the
    // entry's place in the table, so numbers may skip.
    if (gaps[i].left == gaps[i].right) continue;
    std::printf("gap %d: left %d right %d colour %d %d %d\n", i, gaps[i].left, gaps[i].right,
                gaps[i].red, gaps[i].green, gaps[i].blue);
    ++shown;
  }
  std::cout << "gaps " << shown << "\n";
  engine->Term();
  return 0;
}
