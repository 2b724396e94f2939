// Flattened capabilities from anywhere: a rebuilt capability flattens back
// to the bytes it was read from, and reads again the same way.
#include "platform/twain/TwainCapability.h"

#include <cstdlib>
#include <cstring>

using namespace orv::twain;

// Reads arbitrary bytes as a capability and, if that succeeds with or without a container,
// flattens, reads and flattens again, aborting on any difference. Both capabilities are freed
// here, the first one whatever the reader returned.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TW_CAPABILITY cap{0, 0, nullptr};
  const UnflattenResult result = UnflattenCapabilities(&cap, data, size);
  if (result == UnflattenResult::kContainer || result == UnflattenResult::kNoContainer) {
    std::uint8_t flat[kMaxFlattenedCapability];
    const std::size_t length = FlattenCapabilities(cap, flat);
    // The flat form may be shorter than the input, because bytes after it are tolerated, but it
    // must be an exact prefix.
    if (length < kFlattenedHeaderSize || length > size || std::memcmp(flat, data, length) != 0)
      std::abort();
    TW_CAPABILITY again{0, 0, nullptr};
    if (UnflattenCapabilities(&again, flat, length) != result) std::abort();
    std::uint8_t twice[kMaxFlattenedCapability];
    if (FlattenCapabilities(again, twice) != length || std::memcmp(flat, twice, length) != 0)
      std::abort();
    // Only the calls matter; their results are ignored.
    std::uint8_t items[kMaxFlattenedCapability];
    GetEnumeration(&again, nullptr, nullptr, nullptr, nullptr, items, sizeof items);
    GetArray(&again, nullptr, nullptr, items, sizeof items);
    FreeContainer(&again);
  }
  FreeContainer(&cap);
  return 0;
}
