// Hexadecimal text from outside (file names of the model database).
#include <cstdint>
#include <string_view>

#include "devicemodel/base/DMCategories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DataFromHexadecimalRepresentation(text);
  StringFromHexadecimalRepresentation(text);
  TreatFileNameStringAsKey(text);
  return 0;
}
