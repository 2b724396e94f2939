// Arbitrary bytes as a picture (the file without its 512-byte header)
// through the graphics importer's reader: refused, or decoded whole within
// the bound given; nothing is read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "scanner/bundles/converter/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxSamples = std::size_t{1} << 22;
  orv::converter::PictImage image;
  if (!orv::converter::ReadPicture(data, size, &image, kMaxSamples)) return 0;
  const std::size_t samples = std::size_t{image.channels} * image.width * image.height;
  if (image.samples.size() != samples || samples > kMaxSamples) __builtin_trap();
  return 0;
}
