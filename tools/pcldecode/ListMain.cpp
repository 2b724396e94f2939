// The listing modes of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --list [--k-width BYTES] [--rgb-width PIXELS] [FILE]
//   orv-pcldecode --encode [FILE]

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLStreamListing.h"
#include "tools/pcldecode/ToolArguments.h"

namespace {

int ListUsage() {
  std::cerr << "usage: orv-pcldecode --list [--k-width BYTES] [--rgb-width PIXELS] [FILE]\n"
               "       orv-pcldecode --encode [FILE]\n";
  return 2;
}

}  // namespace

int ListMain(int argc, char** argv) {
  std::string const mode = argv[1];
  pcldecode::ListingOptions options;
  pcldecode::ToolArguments arguments;
  if (mode == "--list") {
    arguments.Count("--k-width", options.kWidth).Count("--rgb-width", options.rgbWidth);
  }
  if (!arguments.Parse(argc, argv, 2)) return ListUsage();
  const std::optional<std::string> input = pcldecode::ReadInput(arguments.Path());
  if (!input) return 1;
  try {
    if (mode == "--list") {
      std::cout << pcldecode::ListStream(reinterpret_cast<const std::uint8_t*>(input->data()),
                                         input->size(), options);
    } else {
      const std::vector<std::uint8_t> bytes = pcldecode::EncodeListing(*input);
      std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
    }
  } catch (const pcldecode::DecodeError& error) {
    return pcldecode::Fail(error.what());
  }
  return pcldecode::Finish(0);
}
