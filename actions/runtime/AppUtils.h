#pragma once
// AppUtils: the panorama cache folder and the names of its files, shared
// by the stitching and saving actions.
//
// The folder is "OrvPanorama" in the private per-user folder
// (orv::cf::PrivateFolderPath(): $TMPDIR or /tmp, then "orv-<euid>",
// 0700), made 0700 when it is missing; an existing folder is left as it is
// unless it is a link or not a folder, which is refused. Any thread may
// call.

#include <string>

namespace orv::actions {

class AppUtils {
 public:
  // The cache folder, made when missing; empty when it cannot be had.
  static std::string cacheFolderPath();
  // The preview JPEG of the stitching action: the cache folder's
  // "TempPano.JPG"; empty without the folder.
  static std::string tempPanoPath();
  // tempPanoPath for quality 1.0, else the cache folder's
  // "TempPanoSaved_%1.1f.JPG" of the quality.
  static std::string savedTempPanoPathForQuality(float quality);
};

}  // namespace orv::actions
