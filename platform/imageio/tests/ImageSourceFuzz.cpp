// Any bytes through a source: the type sniffing, every decoder's header
// and pixels, the EXIF reader of each format, and the upright transform.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imageio/ImageIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto source =
      orv::imageio::ImageSource::CreateWithData(std::vector<std::uint8_t>(data, data + size));
  if (source == nullptr) return 0;
  orv::imageio::RGBImage image;
  orv::imageio::DecodeOptions options;
  options.applyOrientation = true;
  options.maxPixelSize = 64;
  // Large areas cost time, not coverage.
  const auto& p = source->Properties();
  if (static_cast<std::uint64_t>(p.pixelWidth) * p.pixelHeight <= 4u * 1000 * 1000)
    source->CreateImage(image, options);
  return 0;
}
