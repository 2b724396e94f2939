// Data-store paths from outside.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devicemodel/base/DMCategories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DataStoreDomainName(text);
  if (std::optional<std::vector<std::string>> keys = DataStoreKeyList(text)) {
    // Success must mean at least one key: a path without item parts gives nothing, so an empty
    // list stops the run.
    if (keys->empty()) std::abort();
  }
  return 0;
}
