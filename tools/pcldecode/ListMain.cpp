// The listing modes of orv-pcldecode (tools/pcldecode/README.md):
//
//   orv-pcldecode --list [--k-width BYTES] [--rgb-width PIXELS] [FILE]
//   orv-pcldecode --encode [FILE]

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLStreamListing.h"
#include "tools/pcldecode/ToolInput.h"

namespace {

constexpr const char* kUsage =
    "usage: orv-pcldecode --list [--k-width BYTES] [--rgb-width PIXELS] [FILE]\n"
    "       orv-pcldecode --encode [FILE]\n";

}  // namespace

// Needs argv[1], so the caller must have checked that a mode was given. Any mode other than
// "--list" is handled as "--encode".
int ListMain(int argc, char** argv) {
  std::string const mode = argv[1];
  pcldecode::ListingOptions options;
  orv::tools::Arguments arguments("--");
  // The width options are declared for the listing alone; they write straight into `options`,
  // which must outlive the parsing.
  if (mode == "--list") {
    arguments.Value("--k-width", pcldecode::Count("--k-width", options.kWidth))
        .Value("--rgb-width", pcldecode::Count("--rgb-width", options.rgbWidth));
  }
  int status = 0;
  // The 2 skips the program name and the mode. `status` is the exit code to use when no input
  // comes back.
  const std::optional<std::string> input =
      pcldecode::ModeInput(arguments, argc, argv, 2, kUsage, status);
  if (!input) return status;
  try {
    if (mode == "--list") {
      std::cout << pcldecode::ListStream(reinterpret_cast<const std::uint8_t*>(input->data()),
                                         input->size(), options);
    } else {
      const std::vector<std::uint8_t> bytes = pcldecode::EncodeListing(*input);
      // write takes an explicit length, so zero bytes in the encoded stream are kept.
      std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
    }
  } catch (const pcldecode::DecodeError& error) {
    // Listing and encoding are complete before output starts, so a DecodeError leaves no partial
    // result behind.
    return pcldecode::Fail(error.what());
  }
  return pcldecode::Finish(0);
}
