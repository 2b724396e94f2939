// orv-rawconvert --type CODE [--quality N] IN... OUT
//
// Converts through the image-converter plug-in, loaded from this program's
// built-in plug-ins folder as the scanning application loads it, and prints
// the plug-in's result code and its meaning. --type PDF joins the inputs
// into one PDF; any other code converts one raw scan file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

constexpr const char* kUsage =
    "usage: orv-rawconvert --type CODE [--quality N] IN... OUT\n"
    "  CODE: TIFF, PNGf, JPEG, jp2, BMP, PICT (or any four-character code), or PDF\n"
    "  N: the JPEG and JPEG 2000 quality, -32768 ... 32767 (clamped to 1 ... 100)\n";

int Usage(const char* why) {
  std::fprintf(stderr, "orv-rawconvert: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string type;
  bool haveQuality = false;
  long quality = 0;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--type" || arg == "--quality") && i + 1 >= argc) return Usage("missing value");
    if (arg == "--type") {
      type = argv[++i];
    } else if (arg == "--quality") {
      char* end = nullptr;
      errno = 0;
      quality = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || *end != '\0' || end == argv[i] || quality < -32768 || quality > 32767) {
        return Usage("the quality is not a 16-bit number");
      }
      haveQuality = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else {
      paths.push_back(argv[i]);
    }
  }
  std::uint32_t code = 0;
  if (!orv::rawconvert::FourCharCode(type, &code))
    return Usage("--type needs one to four characters");
  const bool pdf = type == "PDF" || type == "PDF ";
  if (paths.size() < 2) return Usage("an input and an output are needed");
  if (!pdf && paths.size() != 2) return Usage("one input, unless the type is PDF");

  orv::rawconvert::ConverterPlugIn plugIn;
  if (!plugIn.Loaded()) {
    std::fprintf(
        stderr, "orv-rawconvert: no %s in %s\n", kOrvImageConvertorBundleName,
        plugIn.PlugInsFolder().empty() ? "(no plug-ins folder)" : plugIn.PlugInsFolder().c_str());
  }
  if (haveQuality) plugIn.SetCompression(static_cast<std::int16_t>(quality));
  const char* target = paths.back();
  paths.pop_back();
  const std::int32_t result =
      pdf ? plugIn.ConvertFileToSinglePDF(paths.data(), static_cast<std::int32_t>(paths.size()),
                                          target)
          : plugIn.ConvertFileToFile(code, paths[0], target);
  std::printf("%d %s\n", result, orv::rawconvert::ResultText(result));
  return result == kOrvConvertOK ? 0 : 1;
}
