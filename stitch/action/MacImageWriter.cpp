/*
 * Turns the held RGB pixels into a JPEG file in two stages: Encode compresses a view of them into
 * memory, and the finished bytes go to the path in one call. The controller is asked for a size
 * limit first, and its answer decides between a single encode and a descending search.
 */
#include "stitch/action/MacImageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "stitch/action/PanoStitchController.h"

namespace orv::stitch {

MacImageWriter::~MacImageWriter() { Dispose(); }

namespace {

bool Encode(const orv::imageio::RGBView& view, float factor, std::vector<std::uint8_t>& out) {
  auto d = orv::imageio::ImageDestination::CreateWithData(&out, orv::imageio::kTypeJPEG);
  if (!d) return false;
  d->AddImage(view, {0, static_cast<double>(factor)});
  return d->Finalize();
}

}  // namespace

int MacImageWriter::writeImageAsJPG(const char* path) {
  tried_.clear();
  const int w = std::abs(width_), h = std::abs(height_);
  // A plane count that was not set is worked out from the depth: 24 bits give 24 / 8 = 3.
  const int planes = colorPlanes_ > 0 ? colorPlanes_ : bitsPerPixel_ / 8;
  if (path == nullptr || w == 0 || h == 0 || data_ == nullptr || planes != 3) return -1;
  const std::size_t stride = static_cast<std::size_t>(w) * 3;
  if (dataSize_ < stride * static_cast<std::size_t>(h)) return -1;
  const orv::imageio::RGBView view{static_cast<const std::uint8_t*>(data_), w, h, stride};
  std::int64_t limit = 0;
  if (controller_ != nullptr) {
    if (auto answer = controller_->GetMaxFileSize()) limit = *answer;
  }
  std::vector<std::uint8_t> jpeg;
  auto note = [this](float f) {
    char text[16];
    std::snprintf(text, sizeof text, tried_.empty() ? "%.1f" : " %.1f", static_cast<double>(f));
    tried_ += text;
  };
  if (limit <= 0) {
    float factor = 1.0f;
    if (controller_ != nullptr) {
      if (auto answer = controller_->GetCompressionFactor()) factor = *answer;
    }
    note(factor);
    if (!Encode(view, factor, jpeg)) return -1;
  } else {
    bool fits = false;
    // Single precision, as the factor steps; 0.1 is the last one tried.
    for (float factor = 0.9f; factor > kLowestFactor - 0.05f; factor -= 0.1f) {
      note(factor);
      if (!Encode(view, factor, jpeg)) return -1;
      if (static_cast<std::int64_t>(jpeg.size()) <= limit) {
        fits = true;
        break;
      }
    }
    if (!fits) return -1;
  }
  if (jpeg.empty()) return -1;
  return orv::imageio::WriteFileWhole(path, jpeg) ? 0 : -1;
}

}  // namespace orv::stitch
