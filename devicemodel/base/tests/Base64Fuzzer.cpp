// Base64 text from outside (the info trees of model files): decoding never
// fails badly, and what decodes encodes to the same data part.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devicemodel/base/DMCategories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<NSData> bytes = DataDecodedWithBase64(text)) {
    if (DataDecodedWithBase64(Base64String(*bytes)) != bytes) std::abort();
  }
  return 0;
}
