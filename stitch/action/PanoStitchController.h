#pragma once
// PanoStitchController: what the stitch worker and the JPEG writer ask of
// the stitch controller (the photo actions' AppController implements it;
// orv-stitch has a console one). The worker calls it on the worker's
// thread only; the controller must outlive the worker's Stitch call.
//
// PanoBitmap: the job's in-memory picture of the cropped panorama, a
// value: 8-bit RGB samples, top row first, over the engine's own pixels;
// `owner` keeps the engine (and so the pixels) alive for as long as any
// copy of the bitmap lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

namespace orv::stitch {

struct PanoBitmap {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int samplesPerPixel = 3;
  int bitsPerSample = 8;
  std::size_t bytesPerRow = 0;
  std::shared_ptr<const void> owner;
};

class PanoStitchController : public NSObject {
 public:
  // The engine's progress (render_cbDLL's four values): 0 goes on, -10
  // cancels the stitch.
  virtual int Progress(int a, int b, int c, int d) = 0;
  virtual void SetStitchInProgress(bool) {}
  virtual void DisableAllButtons() {}
  virtual void DisableCancel() {}
  // Makes the folder (and those on its way); false when it cannot.
  virtual bool ValidateAndCreatePath(const std::string& folder) = 0;
  // The job parameters "IMAGE_REPRESENTATION", "PREVIEW_IMAGE_FILE" and
  // "COMPRESSION_FACTOR".
  virtual void setImageRepresentation(const PanoBitmap& bitmap) = 0;
  virtual void setPreviewImageFilePath(const std::string& path) = 0;
  virtual void setCompressionFactor(float factor) = 0;
  // The controller's own JPEG factor.
  virtual float compressionFactor() const = 0;
  virtual void stitchCompleted() {}

  // Answers the controller may give (none: std::nullopt). The size limit
  // of the JPEG in bytes (0: none) and the factor used without a limit.
  virtual std::optional<std::int64_t> GetMaxFileSize() { return std::nullopt; }
  virtual std::optional<float> GetCompressionFactor() { return std::nullopt; }
};

}  // namespace orv::stitch
