// The page-image mode of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --png DIR [--width PIXELS] [FILE]

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLPages.h"
#include "tools/pcldecode/PNGWriter.h"

namespace {

int PNGUsage() {
  std::cerr << "usage: orv-pcldecode --png DIR [--width PIXELS] [FILE]\n";
  return 2;
}

}  // namespace

int PNGMain(int argc, char** argv) {
  if (argc < 3) return PNGUsage();
  std::filesystem::path const dir = argv[2];
  std::size_t width = 0;
  char const* path = nullptr;
  for (int i = 3; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--width" && i + 1 < argc) {
      char* end = nullptr;
      unsigned long long const value = std::strtoull(argv[++i], &end, 10);
      if (*end != '\0' || value == 0 || value > (1u << 24)) return PNGUsage();
      width = static_cast<std::size_t>(value);
    } else if (path == nullptr && arg.rfind("--", 0) != 0) {
      path = argv[i];
    } else {
      return PNGUsage();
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
  std::size_t pages = 0;
  try {
    std::filesystem::create_directories(dir);
    pcldecode::ForEachRowPage(
        reinterpret_cast<std::uint8_t const*>(input.data()), input.size(), width,
        [&](pcldecode::RowPage const& page) {
          std::filesystem::path const name = dir / ("page-" + std::to_string(page.number) + ".png");
          if (page.height == 0) {
            throw std::runtime_error("page " + std::to_string(page.number) + " has no rows");
          }
          pcldecode::WritePNG(name.string(), page.width, page.height, page.xdpi, page.ydpi,
                              [&](std::size_t y, std::uint8_t* out) { page.Composite(y, out); });
          std::cout << name.string() << ": " << page.width << "x" << page.height << " pixels, ";
          if (page.xdpi > 0 && page.ydpi > 0) {
            std::cout << page.xdpi << "x" << page.ydpi << " dpi\n";
          } else {
            std::cout << "resolution unknown\n";
          }
          pages = page.number;
        });
    // Pages of an earlier, longer job in the same directory would read as
    // this job's.
    for (std::size_t n = pages + 1;; ++n) {
      std::filesystem::path const stale = dir / ("page-" + std::to_string(n) + ".png");
      if (!std::filesystem::remove(stale)) break;
    }
  } catch (pcldecode::DecodeError const& error) {
    std::cerr << "orv-pcldecode: " << error.what() << "\n";
    return 1;
  } catch (std::exception const& error) {
    std::cerr << "orv-pcldecode: " << error.what() << "\n";
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
