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
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/Arguments.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

constexpr orv::tools::Usage kUsage{
    "orv-rawconvert",
    "usage: orv-rawconvert --type CODE [--quality N] IN... OUT\n"
    "  CODE: TIFF, PNGf, JPEG, jp2, BMP, PICT (or any four-character code), or PDF\n"
    "  N: the JPEG and JPEG 2000 quality, -32768 ... 32767 (clamped to 1 ... 100)\n"};

int Usage(const std::string& why) { return kUsage.Refuse(std::cerr, why); }

}  // namespace

int main(int argc, char** argv) {
  std::string type;
  bool haveQuality = false;
  long quality = 0;
  std::vector<std::string> words;
  orv::tools::Arguments arguments;  // "-" alone is a file
  arguments.Text("--type", type)
      .Value("--quality",
             [&](const std::string& value) -> std::string {
               char* end = nullptr;
               errno = 0;
               quality = std::strtol(value.c_str(), &end, 10);
               if (errno != 0 || *end != '\0' || value.empty() || quality < -32768 ||
                   quality > 32767) {
                 return "the quality is not a 16-bit number";
               }
               haveQuality = true;
               return {};
             })
      .Words(words);
  if (const orv::tools::Fault fault =
          arguments.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    return Usage(fault.message);
  }
  std::vector<const char*> paths;
  for (const std::string& word : words) paths.push_back(word.c_str());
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
