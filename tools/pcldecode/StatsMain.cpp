// The statistics and plane modes of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --stats [--halftoned] [--width PIXELS] [--tile PIXELS]
//                 [--white REFERENCE]... [FILE]
//   orv-pcldecode --planes DIR [--width PIXELS] [FILE]

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLPages.h"
#include "tools/pcldecode/PCLPlanes.h"
#include "tools/pcldecode/PCLStatistics.h"
#include "tools/pcldecode/ToolInput.h"

namespace {

constexpr const char* kUsage =
    "usage: orv-pcldecode --stats [--halftoned] [--width PIXELS] [--tile PIXELS]\n"
    "                     [--white REFERENCE]... [FILE]\n"
    "       orv-pcldecode --planes DIR [--width PIXELS] [FILE]\n";

}  // namespace

// Needs argv[1], the mode word, to be there. The options are bound to local variables that
// ModeInput fills, so width, tile and the references have their final values only after that call.
int StatsMain(int argc, char** argv) {
  std::string const mode = argv[1];
  bool halftoned = mode == "--planes";
  std::size_t width = 0;
  std::size_t tile = 64;
  std::vector<std::string> references;
  std::filesystem::path dir;
  orv::tools::Arguments arguments("--");
  arguments.Value("--width", pcldecode::Count("--width", width));
  int first = 2;
  if (mode == "--planes") {
    if (argc < 3) return pcldecode::Refuse(kUsage, "--planes needs a DIR");
    dir = argv[2];
    first = 3;
  } else {
    // Named for --stats alone; --planes takes a DIR and --width.
    arguments.Value("--tile", pcldecode::Count("--tile", tile))
        .Texts("--white", references)
        .Flag("--halftoned", halftoned);
  }
  int status = 0;
  const std::optional<std::string> input =
      pcldecode::ModeInput(arguments, argc, argv, first, kUsage, status);
  if (!input) return status;
  const auto* data = reinterpret_cast<const std::uint8_t*>(input->data());
  std::size_t const size = input->size();
  // Gathered over the planes of all pages, as it decides the exit status at the end.
  bool dotsOnWhite = false;
  try {
    // The references are read before the first page, so one that cannot be read stops the run
    // before any statistics are printed. The vector is not changed afterwards, which keeps the
    // pointers taken in `measure` valid.
    std::vector<pcldecode::WhiteReference> white;
    for (const std::string& reference : references) {
      white.push_back(pcldecode::ReadWhiteReference(reference));
    }
    auto measure = [&](std::size_t number, const std::vector<pcldecode::InkPlane>& planes) {
      // One reference for every page, or one per page.
      pcldecode::WhiteReference const* reference = nullptr;
      // Without references the pointer stays null. With three, page 2 is measured against white[1]
      // and page 4 is an error; references beyond the last page go unused.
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
        // The flag stands on the left of the || so that a later plane without such dots cannot
        // clear it.
        dotsOnWhite = dotsOnWhite || statistics.back().dotsOnWhite > 0;
      }
      std::cout << pcldecode::FormatStatistics(number, statistics);
    };
    if (mode == "--planes") {
      std::filesystem::create_directories(dir);
      pcldecode::ForEachPlanePage(data, size, width, [&](const pcldecode::PlanePage& page) {
        for (std::size_t p = 0; p < page.planes.size(); ++p) {
          // Planes are numbered from 1 in the file name, though the index starts at 0.
          std::filesystem::path const name = dir / ("page-" + std::to_string(page.number) +
                                                    "-plane-" + std::to_string(p + 1) + ".pbm");
          // A P4 row packs eight pixels to a byte, so without --width a plane of 100 bytes a row
          // is 800 pixels wide. The planes of one page may differ in width.
          std::size_t const pixels = width > 0 ? width : 8 * page.planeBytes[p];
          std::ofstream out(name, std::ios::binary);
          out << "P4\n" << pixels << " " << page.height << "\n";
          out.write(reinterpret_cast<char const*>(page.planes[p].data()),
                    static_cast<std::streamsize>(page.planes[p].size()));
          if (!out) throw std::runtime_error("cannot write " + name.string());
          std::cout << name.string() << ": ";
          if (pixels == 0) {
            // Not a dot in the plane on the page, so no width either.
            std::cout << "empty, no dots sent (" << page.height << " rows of 0 pixels)\n";
          } else {
            std::cout << pixels << "x" << page.height << " pixels\n";
          }
        }
      });
    } else if (halftoned) {
      pcldecode::ForEachPlanePage(data, size, width, [&](const pcldecode::PlanePage& page) {
        std::vector<pcldecode::InkPlane> planes = pcldecode::InkPlanes(page);
        // A given width replaces the one InkPlanes set, before `measure` sees the planes; without
        // the option each plane keeps its own.
        if (width > 0) {
          for (pcldecode::InkPlane& plane : planes) plane.width = width;
        }
        measure(page.number, planes);
      });
    } else {
      // Here the width goes to ForEachRowPage alone, and the planes are measured as InkPlanes
      // returns them.
      pcldecode::ForEachRowPage(data, size, width, [&](const pcldecode::RowPage& page) {
        measure(page.number, pcldecode::InkPlanes(page));
      });
    }
  } catch (const std::exception& error) {
    return pcldecode::Fail(error.what());
  }
  // Status 3 tells a script that the run succeeded but found dots on white. An error has already
  // returned 1, and a failed standard output turns the 3 into 1 too.
  return pcldecode::Finish(dotsOnWhite ? 3 : 0);
}
