// The statistics and plane modes of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --stats [--halftoned] [--width PIXELS] [--tile PIXELS]
//                 [--white REFERENCE]... [FILE]
//   orv-pcldecode --planes DIR [--width PIXELS] [FILE]

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLPages.h"
#include "tools/pcldecode/PCLPlanes.h"
#include "tools/pcldecode/PCLStatistics.h"

namespace {

int StatsUsage() {
  std::cerr << "usage: orv-pcldecode --stats [--halftoned] [--width PIXELS] [--tile PIXELS]\n"
               "                     [--white REFERENCE]... [FILE]\n"
               "       orv-pcldecode --planes DIR [--width PIXELS] [FILE]\n";
  return 2;
}

bool Count(char const* text, std::size_t& out) {
  char* end = nullptr;
  unsigned long long const value = std::strtoull(text, &end, 10);
  if (*end != '\0' || value == 0 || value > (1u << 24)) return false;
  out = static_cast<std::size_t>(value);
  return true;
}

}  // namespace

int StatsMain(int argc, char** argv) {
  std::string const mode = argv[1];
  bool halftoned = mode == "--planes";
  std::size_t width = 0;
  std::size_t tile = 64;
  std::vector<std::string> references;
  std::filesystem::path dir;
  char const* path = nullptr;
  int i = 2;
  if (mode == "--planes") {
    if (argc < 3) return StatsUsage();
    dir = argv[2];
    i = 3;
  }
  for (; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--width" && i + 1 < argc) {
      if (!Count(argv[++i], width)) return StatsUsage();
    } else if (mode == "--stats" && arg == "--tile" && i + 1 < argc) {
      if (!Count(argv[++i], tile)) return StatsUsage();
    } else if (mode == "--stats" && arg == "--white" && i + 1 < argc) {
      references.emplace_back(argv[++i]);
    } else if (mode == "--stats" && arg == "--halftoned") {
      halftoned = true;
    } else if (path == nullptr && arg.rfind("--", 0) != 0) {
      path = argv[i];
    } else {
      return StatsUsage();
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
  auto const* data = reinterpret_cast<std::uint8_t const*>(input.data());
  bool dotsOnWhite = false;
  try {
    std::vector<pcldecode::WhiteReference> white;
    for (std::string const& reference : references) {
      white.push_back(pcldecode::ReadWhiteReference(reference));
    }
    auto measure = [&](std::size_t number, std::vector<pcldecode::InkPlane> const& planes) {
      // One reference for every page, or one per page.
      pcldecode::WhiteReference const* reference = nullptr;
      if (white.size() == 1) reference = &white[0];
      if (white.size() > 1) {
        if (number > white.size()) {
          throw std::runtime_error("no white reference for page " + std::to_string(number));
        }
        reference = &white[number - 1];
      }
      std::vector<pcldecode::PlaneStatistics> statistics;
      for (pcldecode::InkPlane const& plane : planes) {
        statistics.push_back(pcldecode::Measure(plane, tile, reference));
        dotsOnWhite = dotsOnWhite || statistics.back().dotsOnWhite > 0;
      }
      std::cout << pcldecode::FormatStatistics(number, statistics);
    };
    if (mode == "--planes") {
      std::filesystem::create_directories(dir);
      pcldecode::ForEachPlanePage(data, input.size(), width, [&](pcldecode::PlanePage const& page) {
        for (std::size_t p = 0; p < page.planes.size(); ++p) {
          std::filesystem::path const name = dir / ("page-" + std::to_string(page.number) +
                                                    "-plane-" + std::to_string(p + 1) + ".pbm");
          std::size_t const pixels = width > 0 ? width : 8 * page.planeBytes[p];
          std::ofstream out(name, std::ios::binary);
          out << "P4\n" << pixels << " " << page.height << "\n";
          out.write(reinterpret_cast<char const*>(page.planes[p].data()),
                    static_cast<std::streamsize>(page.planes[p].size()));
          if (!out) throw std::runtime_error("cannot write " + name.string());
          std::cout << name.string() << ": " << pixels << "x" << page.height << " pixels\n";
        }
      });
    } else if (halftoned) {
      pcldecode::ForEachPlanePage(data, input.size(), width, [&](pcldecode::PlanePage const& page) {
        std::vector<pcldecode::InkPlane> planes = pcldecode::InkPlanes(page);
        if (width > 0) {
          for (pcldecode::InkPlane& plane : planes) plane.width = width;
        }
        measure(page.number, planes);
      });
    } else {
      pcldecode::ForEachRowPage(data, input.size(), width, [&](pcldecode::RowPage const& page) {
        measure(page.number, pcldecode::InkPlanes(page));
      });
    }
  } catch (std::exception const& error) {
    std::cerr << "orv-pcldecode: " << error.what() << "\n";
    return 1;
  }
  std::cout.flush();
  if (!std::cout) return 1;
  return dotsOnWhite ? 3 : 0;
}
