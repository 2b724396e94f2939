// orv-scanbed: writes a generated scan bed and its ground truth (README.md).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/scan/ScanBeds.h"

namespace {

namespace si = orv_scan_images;

void Help(std::FILE* out) {
  std::fprintf(out,
               "usage: orv-scanbed KIND OUT.png [--seed N] [--resolution DPI] [--skew DEG]\n"
               "         [--depth 8|16] [--size W,H] [kind options]\n"
               "Writes OUT.png and OUT.png.truth.plist (lengths in 1/300 inch).\n"
               "  --seed N          the noise's seed (default 1)\n"
               "  --resolution DPI  the picture's resolution (default 300)\n"
               "  --skew DEG        the page's turn, counter-clockwise (page)\n"
               "  --depth 8|16      bits per sample (default 8)\n"
               "  --size W,H        the picture's size in inches (default the bed, a page Letter)\n"
               "kinds:\n");
  for (const si::KindInfo& k : si::Kinds()) {
    std::fprintf(out, "  %s: %s\n", k.name, k.summary);
    for (const si::KindOption& o : k.options) {
      std::fprintf(out, "    --%s%s%s  %s\n", o.name, *o.value != '\0' ? " " : "", o.value, o.help);
    }
  }
}

[[noreturn]] void Usage(const std::string& message) {
  std::fprintf(stderr, "orv-scanbed: %s\n", message.c_str());
  Help(stderr);
  std::exit(2);
}

double Number(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0) Usage(std::string(what) + " is a number");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      Help(stdout);
      return 0;
    }
  }
  if (argc < 3) Usage("a kind and an output file are needed");
  const std::string kind = argv[1], out = argv[2];
  const si::KindInfo* info = si::FindKind(kind);
  if (info == nullptr) Usage("unknown kind \"" + kind + "\"");
  si::BedOptions options;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) Usage("unexpected argument \"" + arg + "\"");
    arg = arg.substr(2);
    const si::KindOption* own = nullptr;
    for (const si::KindOption& o : info->options) {
      if (arg == o.name) own = &o;
    }
    const bool flag = own != nullptr && *own->value == '\0';
    if (flag) {
      options.values.emplace(arg, "");
      continue;
    }
    if (i + 1 >= argc) Usage("--" + arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "seed") {
      options.seed = static_cast<std::uint64_t>(Number(value, "--seed"));
    } else if (arg == "resolution") {
      options.resolution = Number(value, "--resolution");
    } else if (arg == "skew") {
      options.skew = Number(value, "--skew");
    } else if (arg == "depth") {
      options.depth = static_cast<int>(Number(value, "--depth"));
    } else if (arg == "size") {
      const std::size_t comma = value.find(',');
      if (comma == std::string::npos) Usage("--size is W,H in inches");
      options.width = Number(value.substr(0, comma), "--size");
      options.height = Number(value.substr(comma + 1), "--size");
    } else if (own != nullptr) {
      options.values.emplace(arg, value);
    } else {
      Usage("--" + arg + " is not an option of " + kind);
    }
  }
  try {
    const si::Bed bed = si::MakeBed(kind, options);
    si::WriteBed(bed, out, options);
  } catch (const si::BedError& e) {
    std::fprintf(stderr, "orv-scanbed: %s\n", e.what());
    return 1;
  }
  return 0;
}
