#pragma once
// OrvImageUtils: the EXIF orientation of image files, their upright
// re-save, size-limited images, and the system version test, over
// platform/imageio. Every call stands alone; any thread may call.

#include <optional>
#include <string>

#include "platform/imageio/ImageIO.h"

namespace orv::stitch {

class OrvImageUtils {
 public:
  // The orientation of image 0, 0 when none is recorded (or no image).
  static int orientation(const std::string& path);
  // True on 10.4 or later when the orientation is above 1.
  static bool requiresResaveWithNormalOrientation(const std::string& path);
  static bool resaveFile(const std::string& from, const std::string& to) {
    return resaveFile(from, to, 0);
  }
  // Decodes the full image (never an embedded thumbnail), turns it upright,
  // limits its longer side to maxSize when non-zero, and writes it as the
  // source's own type with orientation 1, whole or not at all. True when
  // the destination was written.
  static bool resaveFile(const std::string& from, const std::string& to, int maxSize);
  // The full image turned upright, limited to maxSize when non-zero;
  // nothing when the file is no image.
  static std::optional<orv::imageio::RGBImage> NSImageForFile(const std::string& path, int maxSize);
  // The system version (platform/orvutils' kSystemVersion) above 0x103F.
  static bool IsTigerOrAbove();
  static bool IsTigerOrAbove(unsigned systemVersion) { return systemVersion > 0x103F; }
};

}  // namespace orv::stitch
