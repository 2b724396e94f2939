#pragma once
// PanoSaverCore: the panorama save action without its sheet. It takes the
// job's panorama, quality and names at the start of a run, writes the
// panorama as JPEG at a quality (the estimate files of the cache folder,
// and the file the user chose), and words the estimated size. The save
// sheet (the panel's accessory view, its alerts) is the bundle's part, to
// come.
//
// Estimate files are the cache folder's "TempPanoSaved_%1.1f.JPG" of the
// quality (1.0 too): qualities that read alike with one decimal share one
// file within a run, and a run starts without those of an earlier run.
// Writes replace the file atomically (a temporary file renamed over it).
// One thread at a time uses it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "actions/runtime/BundleStrings.h"
#include "actions/runtime/OrvActionJob.h"

class NSBitmapImageRep;

namespace orv::actions {

using PanoSaverLocalizer = BundleTexts;

// The estimate's text: "0"; "%d <BYTES>" up to 1023; "%4.1f <KB>" up to
// 1048575; "%4.1f <MB>" beyond; every "." then `decimalSeparator`.
std::string EstimatedSizeText(std::uint64_t bytes, const PanoSaverLocalizer& localize,
                              char decimalSeparator);

class PanoSaverCore {
 public:
  explicit PanoSaverCore(PanoSaverLocalizer localizer);

  // The start of a run: the job's "IMAGE_REPRESENTATION",
  // "RECOMMENDED_FILE_NAME", "PREVIEW_IMAGE_FILE" and "COMPRESSION_FACTOR"
  // (0.75 when missing or not a number) taken; the earlier run's estimate
  // files removed.
  void BeginRun(const OrvActionJob& job);

  const std::shared_ptr<NSBitmapImageRep>& Image() const { return fImage; }
  const std::string& RecommendedFileName() const { return fRecommendedFileName; }
  const std::string& PreviewImageFile() const { return fPreviewImageFile; }
  float Quality() const { return fQuality; }
  void SetQuality(float quality) { fQuality = quality; }

  // The estimate file of the quality; empty without the cache folder.
  std::string EstimatePathForQuality(float quality) const;
  // The panorama as JPEG at the quality, replacing `path` atomically; false
  // without a panorama or when it cannot be written.
  bool SaveFileAt(const std::string& path, float quality) const;
  // The estimate of the current quality (its file written when missing,
  // reused when there), worded with the locale's decimal separator.
  std::string EstimatedSize(char decimalSeparator) const;

 private:
  const PanoSaverLocalizer fLocalize;
  std::shared_ptr<NSBitmapImageRep> fImage;
  std::string fRecommendedFileName;
  std::string fPreviewImageFile;
  float fQuality = 0.75f;
};

}  // namespace orv::actions
