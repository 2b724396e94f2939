// The job-settings block of a PPD, read from bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "driver/server/JobSettingsCacheBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    DeserializeJobSettingsBlock(reinterpret_cast<const char*>(data), size);
  } catch (const std::exception&) {
  }
  return 0;
}
