// Dates read with a format: the first line of the input is the format, the
// rest the text.
#include <cstdint>
#include <string_view>

#include "devicemodel/base/DMCategories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  DateUsingFormat(input.substr(newline + 1), input.substr(0, newline));
  return 0;
}
