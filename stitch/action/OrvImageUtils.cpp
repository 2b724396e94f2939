/*
 * Each call opens its own ImageSource from the path, so nothing is kept between calls. resaveFile
 * and NSImageForFile decode with the same options, upright and size-limited; they differ in
 * whether the pixels go to a file or back to the caller.
 */
#include "stitch/action/OrvImageUtils.h"

#include "platform/orvutils/RegionUtils.h"

namespace orv::stitch {

using orv::imageio::DecodeOptions;
using orv::imageio::ImageDestination;
using orv::imageio::ImageSource;
using orv::imageio::RGBImage;

int OrvImageUtils::orientation(const std::string& path) {
  auto source = ImageSource::CreateWithFile(path);
  return source ? source->Properties().orientation : 0;
}

bool OrvImageUtils::requiresResaveWithNormalOrientation(const std::string& path) {
  // Orientation 1 is already upright and 0 means none recorded, so neither needs a re-save; the
  // version test runs first and can spare opening the file.
  return IsTigerOrAbove() && orientation(path) > 1;
}

bool OrvImageUtils::resaveFile(const std::string& from, const std::string& to, int maxSize) {
  auto source = ImageSource::CreateWithFile(from);
  if (!source) return false;
  RGBImage image;
  DecodeOptions options;
  options.applyOrientation = true;
  options.maxPixelSize = maxSize > 0 ? maxSize : 0;
  if (!source->CreateImage(image, options)) return false;
  auto destination = ImageDestination::CreateWithFile(to, source->Type());
  if (!destination) return false;
  // The pixels were turned while decoding, so the tag must be 1; carrying the source's 6 over
  // would have viewers turn them again.
  destination->AddImage(orv::imageio::ViewOf(image), {1, 1.0});
  return destination->Finalize();
}

std::optional<RGBImage> OrvImageUtils::NSImageForFile(const std::string& path, int maxSize) {
  auto source = ImageSource::CreateWithFile(path);
  if (!source) return std::nullopt;
  RGBImage image;
  DecodeOptions options;
  options.applyOrientation = true;
  options.maxPixelSize = maxSize > 0 ? maxSize : 0;
  if (!source->CreateImage(image, options)) return std::nullopt;
  return image;
}

bool OrvImageUtils::IsTigerOrAbove() {
  return IsTigerOrAbove(com_orv_cups_tessel1_util_1_0::RegionUtils::kSystemVersion);
}

}  // namespace orv::stitch
