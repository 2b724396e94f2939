#pragma once
// StitchController: the stitch action's controller without its window. It
// validates the files of a job, shows progress on a sheet, copies the
// pictures into the panorama cache folder, runs the stitch worker
// (stitch/action's PanoStitch), moves the bar as the worker calls back,
// handles Cancel, and writes the results into the job as parameters for
// the next action. The sheet (StitchProgressSheet) is the window's part:
// the bundle's panel, or a test's recording.
//
// Texts come from a localiser by key ("CANCELING", "CREATING_PANORAMA",
// "ERROR_MESSAGE", "ERROR_CREATING_PANORAMA_IMAGE", "OK",
// "CANNOT_OPEN_TITLE", "ERROR_CANNOT_FIND_FILE", "ERROR_ACCESS_RIGHTS",
// "ERROR_NOT_AN_IMAGE", "UNSUPPORTED_COLOR_MODEL_MSG",
// "UNSUPPORTED_COLOR_MODEL", "ERROR_NO_IMAGES"); the texts about one file
// are formats of its file name ("%@").
//
// Errors are NSErrors of the domain "com.orv.actionError.stitch" with a
// description, a recovery suggestion and one recovery option ("OK"):
//   1  the file does not exist; fewer than two pictures
//   2  the file cannot be read, or does not decode as a picture
//   3  the panorama could not be made (also: under two copies in the cache)
//   4  the picture is not RGB
//
// Threads: everything runs on the workflow's thread except CancelStitch,
// which the sheet's Cancel button calls on the main thread; the cancel
// flag is atomic. The sheet is always closed when a stitch ends: done,
// cancelled, failed, or with nothing to stitch.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "actions/runtime/BundleStrings.h"
#include "actions/runtime/OrvAction.h"
#include "actions/runtime/OrvActionJob.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "stitch/action/PanoStitchController.h"

namespace orv::actions {

inline constexpr char kOrvStitchActionErrorDomain[] = "com.orv.actionError.stitch";
inline constexpr char kRecoverySuggestionKey[] = "NSLocalizedRecoverySuggestion";
inline constexpr char kRecoveryOptionsKey[] = "NSLocalizedRecoveryOptions";

// The progress sheet on the host window. Begin and End return when the
// sheet is shown or gone; the others may return before the window shows
// them.
class StitchProgressSheet {
 public:
  virtual ~StitchProgressSheet() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
  virtual bool IsShown() const = 0;
  virtual void SetProgress(double value) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void EnableCancel(bool enabled) = 0;
};

using StitchLocalizer = BundleTexts;
// The keys the controller asks for, and whether each is a format of a
// file name.
struct StitchTextKey {
  const char* key;
  bool namesFile;
};
extern const StitchTextKey kStitchTextKeys[12];

class StitchController : public orv::stitch::PanoStitchController {
 public:
  // Make it with std::make_shared and call Observe: it hears "StitchFailed".
  StitchController(std::shared_ptr<StitchProgressSheet> sheet, StitchLocalizer localizer);
  ~StitchController() override;
  void Observe();

  std::string ClassName() const override { return "AppController"; }

  // The job and action the stitch reports to; the job must outlive the run.
  void SetActionJob(OrvActionJob* job) { fJob = job; }
  void SetAction(std::shared_ptr<OrvAction> action) { fAction = std::move(action); }

  // Null, or the error of the file (above).
  std::shared_ptr<NSError> IsValidFile(const std::string& path) const;
  // Null for two or more files, else the error 1.
  std::shared_ptr<NSError> HasSufficientImages(const std::vector<std::string>& files) const;
  // The whole stitch; returns when the worker has ended.
  void StitchImages(const std::vector<std::string>& files);
  // Cancel: the worker stops at its next callback; the workflow ends.
  void CancelStitch();

  // PanoStitchController.
  int Progress(int a, int b, int c, int d) override;
  bool ValidateAndCreatePath(const std::string& folder) override;
  void setImageRepresentation(const orv::stitch::PanoBitmap& bitmap) override;
  void setPreviewImageFilePath(const std::string& path) override;
  void setCompressionFactor(float factor) override;
  float compressionFactor() const override { return fCompressionFactor; }
  void stitchCompleted() override;
  std::optional<std::int64_t> GetMaxFileSize() override { return 2147483647; }
  std::optional<float> GetCompressionFactor() override { return fCompressionFactor; }

  // For tests: the bar as the controller last set it, and the paths given
  // to the worker.
  double Bar() const { return fBar; }
  const std::vector<std::string>& ImageList() const { return fImageList; }

 private:
  std::shared_ptr<NSError> Error(int code, std::string_view description,
                                 std::string_view suggestion, const std::string& file) const;
  void StitchFailed(const NSNotification& notification);
  void ReportFailure();
  void CacheImages();
  void SetBar(double value);
  void CloseSheet();

  const std::shared_ptr<StitchProgressSheet> fSheet;
  const StitchLocalizer fLocalize;
  OrvActionJob* fJob = nullptr;
  std::shared_ptr<OrvAction> fAction;
  std::vector<std::string> fImageList;
  std::string fRecommendedOutputFileName;
  double fProgStep = 0;
  double fBar = 0;
  float fCompressionFactor = 0.75f;
  std::atomic<bool> fCancelStitch{false};
  bool fObserving = false;
};

// The stitch action's run (its RunWithInput): the job's files validated,
// the valid ones stitched; the job holds no data items afterwards.
void RunStitchAction(const std::shared_ptr<OrvAction>& action, OrvActionJob& job,
                     StitchController& controller);

}  // namespace orv::actions
