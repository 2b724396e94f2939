// The listing modes of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --list [--k-width BYTES] [--rgb-width PIXELS] [FILE]
//   orv-pcldecode --encode [FILE]

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLStreamListing.h"

namespace {

int ListUsage() {
  std::cerr << "usage: orv-pcldecode --list [--k-width BYTES] [--rgb-width PIXELS] [FILE]\n"
               "       orv-pcldecode --encode [FILE]\n";
  return 2;
}

bool Width(char const* text, std::size_t& out) {
  char* end = nullptr;
  unsigned long long const value = std::strtoull(text, &end, 10);
  if (*end != '\0' || value == 0 || value > (1u << 24)) return false;
  out = static_cast<std::size_t>(value);
  return true;
}

}  // namespace

int ListMain(int argc, char** argv) {
  std::string const mode = argv[1];
  pcldecode::ListingOptions options;
  char const* path = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string const arg = argv[i];
    if (mode == "--list" && arg == "--k-width" && i + 1 < argc) {
      if (!Width(argv[++i], options.kWidth)) return ListUsage();
    } else if (mode == "--list" && arg == "--rgb-width" && i + 1 < argc) {
      if (!Width(argv[++i], options.rgbWidth)) return ListUsage();
    } else if (path == nullptr && arg.rfind("--", 0) != 0) {
      path = argv[i];
    } else {
      return ListUsage();
    }
  }
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != nullptr) {
    file.open(path, std::ios::binary);
    if (!file) {
      std::cerr << "orv-pcldecode: cannot open " << path << "\n";
      return 1;
    }
    in = &file;
  }
  std::string const input((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
  try {
    if (mode == "--list") {
      std::cout << pcldecode::ListStream(reinterpret_cast<std::uint8_t const*>(input.data()),
                                         input.size(), options);
    } else {
      std::vector<std::uint8_t> const bytes = pcldecode::EncodeListing(input);
      std::cout.write(reinterpret_cast<char const*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
    }
  } catch (pcldecode::DecodeError const& error) {
    std::cerr << "orv-pcldecode: " << error.what() << "\n";
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
