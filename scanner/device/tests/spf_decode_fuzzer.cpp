// Any bytes as a compressed profile, decoded from memory: the decoder stays
// inside its table and its limits, and its text is terminated.
#include "scanner/device/profile/Huff.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CHuff huff;
  orv::scandevice::MemoryByteSource source(data, size);
  const int result = huff.HuffDecode(source);
  if (result < CHuff::kDone || result > CHuff::kEndOfStream) std::abort();
  if (huff.GetSize() > orv::scandevice::kMaxProfileText) std::abort();
  if (huff.Text() != nullptr && huff.Text()[huff.GetSize()] != '\0') std::abort();
  return 0;
}
