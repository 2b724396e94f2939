// The page-image mode of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --png DIR [--width PIXELS] [FILE]

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/pcldecode/PCLPages.h"
#include "tools/pcldecode/PNGWriter.h"
#include "tools/pcldecode/ToolInput.h"

namespace {

// Shown when DIR is missing, and passed to ModeInput for a command line it refuses.
constexpr const char* kUsage = "usage: orv-pcldecode --png DIR [--width PIXELS] [FILE]\n";

}  // namespace

// Options start at argv[3], after the mode word and DIR. Once the input is read, each page is
// written as soon as ForEachRowPage delivers it, so a later failure leaves the earlier pages'
// files in place and ends with status 1.
int PNGMain(int argc, char** argv) {
  if (argc < 3) return pcldecode::Refuse(kUsage, "--png needs a DIR");
  std::filesystem::path const dir = argv[2];
  std::size_t width = 0;
  orv::tools::Arguments arguments("--");
  arguments.Value("--width", pcldecode::Count("--width", width));
  int status = 0;
  const std::optional<std::string> input =
      pcldecode::ModeInput(arguments, argc, argv, 3, kUsage, status);
  if (!input) return status;
  std::size_t pages = 0;
  try {
    std::filesystem::create_directories(dir);
    pcldecode::ForEachRowPage(
        reinterpret_cast<const std::uint8_t*>(input->data()), input->size(), width,
        [&](const pcldecode::RowPage& page) {
          std::filesystem::path const name = dir / ("page-" + std::to_string(page.number) + ".png");
          // Checked here so that the message names the page; WritePNG would refuse a height of 0
          // with only the path and the size.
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
          // Set after the page's file is complete, as the cleanup below starts at the number after
          // it.
          pages = page.number;
        });
    // Pages of an earlier, longer job in the same directory would read as
    // this job's.
    for (std::size_t n = pages + 1;; ++n) {
      // Stops at the first number without a file: after a job of 3 pages, leftovers page-4 and
      // page-5 go, and the missing page-6 ends the loop.
      std::filesystem::path const stale = dir / ("page-" + std::to_string(n) + ".png");
      if (!std::filesystem::remove(stale)) break;
    }
  } catch (const std::exception& error) {
    return pcldecode::Fail(error.what());
  }
  return pcldecode::Finish(0);
}
