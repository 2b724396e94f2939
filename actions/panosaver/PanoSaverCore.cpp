/*
 * Encodes a run's panorama to JPEG and reports how large the result is. BeginRun takes the job's
 * values and clears old estimate files; EstimatedSize then measures a real encoded file in the
 * cache folder, writing it through SaveFileAt when missing. The user's own save takes the same
 * SaveFileAt path. BeginRun must come first, since without an image nothing is written and the
 * estimate reads "0".
 */
#include "actions/panosaver/PanoSaverCore.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "actions/runtime/AppUtils.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/imageio/ImageIO.h"

namespace orv::actions {

namespace {

constexpr float kDefaultQuality = 0.75f;
constexpr char kEstimatePrefix[] = "TempPanoSaved_";

// Width 4 pads short numbers: 1536 bytes are 1.5 KB and read " 1.5 KB", with a leading space.
std::string Formatted(const char* format, double value, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::string out(text);
  out += ' ';
  out += unit;
  return out;
}

}  // namespace

std::string EstimatedSizeText(std::uint64_t bytes, const PanoSaverLocalizer& localize,
                              char decimalSeparator) {
  if (bytes == 0) return std::string(1, '0');
  std::string text;
  if (bytes < 1024) {
    text = std::to_string(bytes);
    text += ' ';
    text += localize("BYTES");
  } else if (bytes < 1048576) {
    text = Formatted("%4.1f", double(bytes) / 1024.0, localize("KB"));
  } else {
    text = Formatted("%4.1f", double(bytes) / 1048576.0, localize("MB"));
  }
  // Runs over the whole text, so a "." inside a localized unit is replaced as well.
  for (char& c : text) {
    if (c == '.') c = decimalSeparator;
  }
  return text;
}

PanoSaverCore::PanoSaverCore(PanoSaverLocalizer localizer) : fLocalize(std::move(localizer)) {}

void PanoSaverCore::BeginRun(const OrvActionJob& job) {
  fImage = std::dynamic_pointer_cast<NSBitmapImageRep>(
      job.GetParameterValueForKey("IMAGE_REPRESENTATION").AsObject());
  const PlistValue name = job.GetParameterValueForKey("RECOMMENDED_FILE_NAME");
  fRecommendedFileName = name.AsString() ? *name.AsString() : std::string();
  const PlistValue preview = job.GetParameterValueForKey("PREVIEW_IMAGE_FILE");
  fPreviewImageFile = preview.AsString() ? *preview.AsString() : std::string();
  const std::optional<double> quality =
      job.GetParameterValueForKey("COMPRESSION_FACTOR").AsNumber();
  fQuality = quality ? float(*quality) : kDefaultQuality;

  const std::string cache = AppUtils::cacheFolderPath();
  // The job's values are already taken; without a cache folder there is just nothing to clear.
  if (cache.empty()) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(cache, error)) {
    // A starts-with test: "TempPanoSaved_0.9.JPG" goes, while a preview named "TempPano.JPG"
    // stays.
    if (entry.path().filename().string().rfind(kEstimatePrefix, 0) == 0) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

std::string PanoSaverCore::EstimatePathForQuality(float quality) const {
  const std::string cache = AppUtils::cacheFolderPath();
  if (cache.empty()) return {};
  char name[64];
  // One decimal makes the sharing: 0.75 and 0.8 both give "TempPanoSaved_0.8.JPG".
  std::snprintf(name, sizeof name, "%s%1.1f.JPG", kEstimatePrefix, double(quality));
  return cache + "/" + name;
}

bool PanoSaverCore::SaveFileAt(const std::string& path, float quality) const {
  if (!fImage) return false;
  const std::optional<NSData> jpeg = fImage->RepresentationUsingType(NSJPEGFileType, quality);
  // An empty encoding counts as a failure, so it never replaces an existing file.
  if (!jpeg || jpeg->empty()) return false;
  return orv::imageio::WriteFileWhole(path, *jpeg);
}

std::string PanoSaverCore::EstimatedSize(char decimalSeparator) const {
  const std::string path = EstimatePathForQuality(fQuality);
  struct stat st {};
  // The write's result is not needed: the second stat finds no file after a failure, and 0 bytes
  // read "0".
  if (!path.empty() && ::stat(path.c_str(), &st) != 0) SaveFileAt(path, fQuality);
  const std::uint64_t bytes =
      !path.empty() && ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
  return EstimatedSizeText(bytes, fLocalize, decimalSeparator);
}

}  // namespace orv::actions
