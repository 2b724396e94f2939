// The stream parser on any bytes: it lists them or reports a bad stream,
// and a listing always gives the exact bytes back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLStreamListing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string listing;
  try {
    // The first byte picks plane widths, so the row decoders run as well.
    pcldecode::ListingOptions options;
    if (size > 0) {
      options.kWidth = data[0] & 15;
      options.rgbWidth = data[0] >> 4;
    }
    listing = pcldecode::ListStream(data, size, options);
  } catch (const pcldecode::DecodeError&) {
    return 0;
  }
  const std::vector<std::uint8_t> back = pcldecode::EncodeListing(listing);
  if (back != std::vector<std::uint8_t>(data, data + size)) {
    std::abort();
  }
  return 0;
}
