#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/server/ServerText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::uint32_t number = ConvertToVersionNumber(text.c_str());
  // A number is only ever made of a short text, and its stage is a known one.
  if (number != 0) {
    if (std::strlen(text.c_str()) > 10) std::abort();
    const std::uint32_t stage = (number >> 8) & 0xff;
    if (stage != 0x20 && stage != 0x40 && stage != 0x60 && stage != 0x80) std::abort();
  }
  return 0;
}
