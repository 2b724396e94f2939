#pragma once
// MacImageWriter: holds the finished panorama (8-bit RGB, top row first,
// rows of width x colour planes bytes: the engine's mosaic, borrowed, its
// data size at least width x height x 3) and
// writes it as the preview JPEG. readImage and writeImage do nothing.
//
// writeImageAsJPG(path): 0 on success, -1 on failure; nothing is written
// for an empty image (a file already at the path stays) or when no JPEG
// data can be made. The controller's GetMaxFileSize, when it answers a
// non-zero limit, makes the factor go 0.9, 0.8, ... 0.1 until the data
// fits; none fitting at 0.1 is -1. Without a limit the factor is the
// controller's GetCompressionFactor, when it answers, else 1.0. The file is
// written whole or not at all. One thread uses an object.

#include <string>

#include "stitch/engine/ImageIO.h"

namespace orv::stitch {

class PanoStitchController;

class MacImageWriter : public iImageIO {
 public:
  static constexpr float kLowestFactor = 0.1f;

  MacImageWriter() = default;
  ~MacImageWriter() override;

  iImageIO* CreateImageIO() override { return new MacImageWriter(); }
  int readImage() override { return 0; }
  int writeImage() override { return 0; }
  // Not owned; it must outlive the writer's calls.
  void setController(PanoStitchController* controller) { controller_ = controller; }
  int writeImageAsJPG(const char* path);
  // The factors of the last writeImageAsJPG, in the order tried.
  const std::string& factorsTried() const { return tried_; }

 private:
  PanoStitchController* controller_ = nullptr;
  std::string tried_;
};

}  // namespace orv::stitch
