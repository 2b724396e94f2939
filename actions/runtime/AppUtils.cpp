/*
 * Builds the paths of the panorama files, with each path request going through cacheFolderPath, so
 * that the folder is made and checked anew before a name is added. An empty string passes the
 * failure up.
 */
#include "actions/runtime/AppUtils.h"

#include <sys/stat.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/cf/LocalSocket.h"

namespace orv::actions {

namespace {
constexpr char kCacheFolderName[] = "OrvPanorama";
constexpr char kTempPanoName[] = "TempPano.JPG";
}  // namespace

std::string AppUtils::cacheFolderPath() {
  const std::string parent = orv::cf::PrivateFolderPath();
  if (parent.empty()) return {};
  const std::string folder = parent + "/" + kCacheFolderName;
  // EEXIST is let through because the folder normally remains from an earlier call; the check
  // below then decides whether it is usable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat reports a link itself instead of its target, so a link fails S_ISDIR. A folder owned by
  // another user is refused too.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return {};
  return folder;
}

std::string AppUtils::tempPanoPath() {
  const std::string folder = cacheFolderPath();
  return folder.empty() ? folder : folder + "/" + kTempPanoName;
}

std::string AppUtils::savedTempPanoPathForQuality(float quality) {
  if (quality == 1.0f) return tempPanoPath();
  const std::string folder = cacheFolderPath();
  if (folder.empty()) return folder;
  // One decimal is kept, so 0.5 gives "TempPanoSaved_0.5.JPG", while 0.81 and 0.84 share the 0.8
  // file. Even the largest float, with 39 digits before the point, fits in 64 bytes.
  char name[64];
  std::snprintf(name, sizeof name, "TempPanoSaved_%1.1f.JPG", static_cast<double>(quality));
  return folder + "/" + name;
}

}  // namespace orv::actions
