/*
 * Turns a job's picture files into one panorama while a sheet shows progress. RunStitchAction is
 * the way in: it checks each file, gives the controller the job and action, then calls
 * StitchImages, which copies the pictures into the cache folder and hands the copies to
 * PanoStitch. During Stitch the worker calls back into the controller for progress and results,
 * and the results become job parameters. Cancel only raises a flag that the next Progress call
 * consumes, while failures go through ReportFailure, where the job's answer decides whether the
 * workflow goes on.
 */
#include "actions/stitchbundle/StitchController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "actions/runtime/AppUtils.h"
#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionsError.h"
#include "destinations/helplauncher/HelpLauncher.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/foundation/NSString.h"
#include "platform/imageio/ImageIO.h"
#include "stitch/action/OrvImageUtils.h"
#include "stitch/action/PanoStitch.h"

namespace orv::actions {

namespace {

constexpr int kErrorFile = 1;
constexpr int kErrorAccess = 2;
constexpr int kErrorStitch = 3;
constexpr int kErrorColorModel = 4;

// The part after the last slash, so "/a/tile_2.jpg" gives "tile_2.jpg". A path without a slash
// comes back whole.
std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the file rather than reading its mode bits, so the answer is what the system really grants
// this process.
bool Readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// The size is repeated in the header's extern declaration, so a new key means changing both. Error
// passes the file name to its texts whatever the flag says.
const StitchTextKey kStitchTextKeys[12] = {
    {"CANCELING", false},
    {"CREATING_PANORAMA", false},
    {"ERROR_MESSAGE", false},
    {"ERROR_CREATING_PANORAMA_IMAGE", false},
    {"OK", false},
    {"CANNOT_OPEN_TITLE", true},
    {"ERROR_CANNOT_FIND_FILE", false},
    {"ERROR_ACCESS_RIGHTS", true},
    {"ERROR_NOT_AN_IMAGE", true},
    {"UNSUPPORTED_COLOR_MODEL_MSG", true},
    {"UNSUPPORTED_COLOR_MODEL", true},
    {"ERROR_NO_IMAGES", false},
};

StitchController::StitchController(std::shared_ptr<StitchProgressSheet> sheet,
                                   StitchLocalizer localizer)
    : fSheet(std::move(sheet)), fLocalize(std::move(localizer)) {}

StitchController::~StitchController() {
  if (fObserving) NSNotificationCenter::DefaultCenter().RemoveObserver(this);
}

// Needs a shared_ptr that already owns the controller, since shared_from_this fails inside the
// constructor. That is why observing is a separate call after make_shared.
void StitchController::Observe() {
  auto self = std::static_pointer_cast<StitchController>(shared_from_this());
  // Only this controller's stitches: another job's failure is not ours.
  NSNotificationCenter::DefaultCenter().AddObserver(self, &StitchController::StitchFailed,
                                                    orv::stitch::kStitchFailedNotification, self);
  fObserving = true;
}

// One name fills both the description and the suggestion. Errors that concern no single file pass
// an empty path, which gives an empty name.
std::shared_ptr<NSError> StitchController::Error(int code, std::string_view description,
                                                 std::string_view suggestion,
                                                 const std::string& file) const {
  const std::string name = LastComponent(file);
  return NSError::ErrorWithDomain(
      kOrvStitchActionErrorDomain, code,
      {{NSLocalizedDescriptionKey, StringWithFormat(fLocalize(description), name)},
       {kRecoverySuggestionKey, StringWithFormat(fLocalize(suggestion), name)},
       {kRecoveryOptionsKey, PlistValue::Array{fLocalize("OK")}}});
}

// The checks run from cheap to costly, and the first that fails picks the error: a missing file is
// 1, one that won't open or decode is 2, a decoded picture in another colour model is 4.
std::shared_ptr<NSError> StitchController::IsValidFile(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return Error(kErrorFile, "CANNOT_OPEN_TITLE", "ERROR_CANNOT_FIND_FILE", path);
  }
  if (!Readable(path)) {
    return Error(kErrorAccess, "CANNOT_OPEN_TITLE", "ERROR_ACCESS_RIGHTS", path);
  }
  const std::unique_ptr<orv::imageio::ImageSource> source =
      orv::imageio::ImageSource::CreateWithFile(path);
  if (source == nullptr) {
    return Error(kErrorAccess, "CANNOT_OPEN_TITLE", "ERROR_NOT_AN_IMAGE", path);
  }
  if (source->Properties().colorModel != orv::imageio::kColorModelRGB) {
    return Error(kErrorColorModel, "UNSUPPORTED_COLOR_MODEL_MSG", "UNSUPPORTED_COLOR_MODEL", path);
  }
  return nullptr;
}

std::shared_ptr<NSError> StitchController::HasSufficientImages(
    const std::vector<std::string>& files) const {
  if (files.size() >= 2) return nullptr;
  return Error(kErrorFile, "ERROR_MESSAGE", "ERROR_NO_IMAGES", {});
}

// Expects SetActionJob and SetAction to have been called if results and failures are to reach a
// job; without a job the stitch still runs, but its results are dropped.
void StitchController::StitchImages(const std::vector<std::string>& files) {
  const std::string cache = AppUtils::cacheFolderPath();
  // Tiles of an earlier run go first. A failure to delete is ignored, because CacheImages
  // overwrites files of the same name.
  if (!cache.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
  }
  fImageList = files;
  // Cleared before the sheet opens, so a cancel left over from an earlier run can't stop this one.
  fCancelStitch.store(false);
  fSheet->SetStatus(fLocalize("CREATING_PANORAMA"));
  SetBar(0);
  fSheet->EnableCancel(true);
  fSheet->Begin();
  if (fImageList.empty()) {
    CloseSheet();
    return;
  }
  // Must come before CacheImages, which replaces the user's file names with Tile_0, Tile_1 and so
  // on. The last picture names the result: "tile_2.jpg" gives "tile_2-Panorama.jpg". A name
  // without a dot is kept whole before the suffix.
  const std::string last = LastComponent(fImageList.back());
  fRecommendedOutputFileName = last.substr(0, last.rfind('.')) + "-Panorama.jpg";
  if (fJob != nullptr) fJob->SetParameterValue(fRecommendedOutputFileName, "RECOMMENDED_FILE_NAME");
  // Two steps for each picture: three pictures make 100 / 6, about 16.7 a callback, so the sixth
  // would reach 100 and SetBar holds it at 98.
  fProgStep = 100.0 / (2.0 * double(fImageList.size()));
  fCompressionFactor = orv::destinations::GetJPEGImageCompressionFactor();

  auto stitcher = std::make_shared<orv::stitch::PanoStitch>();
  stitcher->InitStitcher();
  CacheImages();
  // Counts the copies, not the files given: with no cache folder or failed copies, even a long
  // list can end here.
  if (fImageList.size() < 2) {
    ReportFailure();
    return;
  }
  const int count = int(fImageList.size());
  stitcher->InitStitchParams(count, 1, count, fImageList, AppUtils::tempPanoPath());
  stitcher->Stitch(*this);
  // Done, cancelled or failed (answered either way): the sheet is gone.
  CloseSheet();
}

// Tiles are numbered by place in the given list, so order is kept and a failed copy leaves a gap:
// if the second of three fails, the worker gets Tile_0 and Tile_2.
void StitchController::CacheImages() {
  const std::string cache = AppUtils::cacheFolderPath();
  std::vector<std::string> cached;
  for (std::size_t i = 0; i < fImageList.size(); ++i) {
    const std::string& file = fImageList[i];
    const std::string tile = cache + "/Tile_" + std::to_string(i);
    bool copied = false;
    if (!cache.empty() && ValidateAndCreatePath(cache)) {
      // A picture whose orientation needs it is saved again upright; when any of the three
      // conditions fails, the plain copy below is made instead.
      copied = orv::stitch::OrvImageUtils::IsTigerOrAbove() &&
               orv::stitch::OrvImageUtils::requiresResaveWithNormalOrientation(file) &&
               orv::stitch::OrvImageUtils::resaveFile(file, tile);
      std::error_code error;
      if (!copied) {
        copied = std::filesystem::copy_file(
            file, tile, std::filesystem::copy_options::overwrite_existing, error);
      }
    }
    // A tile that could not be copied is left out.
    if (copied) cached.push_back(tile);
  }
  fImageList = std::move(cached);
}

// Leaves the sheet open with "CANCELING" on it; Progress closes it once the worker calls back.
void StitchController::CancelStitch() {
  fSheet->SetStatus(fLocalize("CANCELING"));
  SetBar(0);
  fSheet->EnableCancel(false);
  if (fJob != nullptr) fJob->TerminateWorkflow();
  fCancelStitch.store(true);
}

int StitchController::Progress(int, int, int, int) {
  // The exchange takes the flag and clears it in one step, so one cancel yields one -10. That
  // value tells the worker to stop; 0 lets it go on.
  if (fCancelStitch.exchange(false)) {
    CloseSheet();
    return -10;
  }
  SetBar(fBar + fProgStep);
  return 0;
}

void StitchController::SetBar(double value) {
  // From 99 up the bar is held at 98, so it never looks finished while the sheet is still open.
  fBar = value >= 99 ? 98 : value;
  fSheet->SetProgress(fBar);
}

void StitchController::CloseSheet() {
  // Several paths end a stitch and may each call this, so the check keeps End from running twice.
  if (fSheet->IsShown()) fSheet->End();
}

bool StitchController::ValidateAndCreatePath(const std::string& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  std::filesystem::create_directories(folder, error);
  // Asks again instead of trusting the result of create_directories, which is false when the
  // folder already exists.
  return std::filesystem::is_directory(folder, error);
}

void StitchController::setImageRepresentation(const orv::stitch::PanoBitmap& bitmap) {
  if (fJob != nullptr) {
    // Over the engine's pixels, no copy; the representation holds the engine.
    std::shared_ptr<NSBitmapImageRep> image = NSBitmapImageRep::WithBitmapData(
        const_cast<std::uint8_t*>(bitmap.pixels), bitmap.owner, bitmap.width, bitmap.height,
        bitmap.bitsPerSample, bitmap.samplesPerPixel, false, NSCalibratedRGBColorSpace,
        std::int32_t(bitmap.bytesPerRow));
    if (image) fJob->SetParameterValue(std::move(image), "IMAGE_REPRESENTATION");
  }
}

void StitchController::setPreviewImageFilePath(const std::string& path) {
  if (fJob != nullptr) fJob->SetParameterValue(path, "PREVIEW_IMAGE_FILE");
}

void StitchController::setCompressionFactor(float factor) {
  if (fJob != nullptr) fJob->SetParameterValue(double(factor), "COMPRESSION_FACTOR");
}

void StitchController::stitchCompleted() { CloseSheet(); }

void StitchController::StitchFailed(const NSNotification&) { ReportFailure(); }

// An answer of 0, also assumed when there is no job, ends the workflow and empties the job. Any
// other answer only closes the sheet and leaves the job's contents alone.
void StitchController::ReportFailure() {
  const std::shared_ptr<NSError> error =
      Error(kErrorStitch, "ERROR_MESSAGE", "ERROR_CREATING_PANORAMA_IMAGE", {});
  const int answer = fJob != nullptr ? fJob->ActionDidFailWithError(fAction, error) : 0;
  if (answer == 0) {
    // No longer observing, so a later failure notice from the same stitch isn't reported a second
    // time.
    if (fObserving) {
      NSNotificationCenter::DefaultCenter().RemoveObserver(this);
      fObserving = false;
    }
    // Asked before CloseSheet below hides the sheet; a worker still running then gets -10 at its
    // next callback.
    if (fSheet->IsShown()) fCancelStitch.store(true);
    if (fJob != nullptr) {
      fJob->RemoveAllData();
      fJob->RemoveAllParameters();
      fJob->TerminateWorkflow();
    }
  }
  CloseSheet();
}

void RunStitchAction(const std::shared_ptr<OrvAction>& action, OrvActionJob& job,
                     StitchController& controller) {
  // An error the job's delegate will not pass over ends the run.
  auto stops = [&](const std::shared_ptr<NSError>& error) {
    // A null error returns first, so the delegate is asked only about real failures.
    if (error == nullptr || job.ActionDidFailWithError(action, error) != 0) return false;
    job.RemoveAllData();
    job.TerminateWorkflow();
    return true;
  };
  std::vector<std::string> files;
  for (const PlistValue& item : job.Data()) {
    const auto data = std::dynamic_pointer_cast<OrvActionData>(item.AsObject());
    const std::optional<std::string> path = data != nullptr ? data->GetURL() : std::nullopt;
    // Items that aren't action data or have no path are skipped without an error.
    if (!path) continue;
    const std::shared_ptr<NSError> error = controller.IsValidFile(*path);
    if (stops(error)) return;
    // A bad file the delegate passes over is just left out: of three files with one rejected, the
    // other two are stitched.
    if (error == nullptr) files.push_back(*path);
  }
  controller.SetActionJob(&job);
  controller.SetAction(action);
  if (stops(controller.HasSufficientImages(files))) return;
  controller.StitchImages(files);
  // Reached after failures that were passed over too, so the source pictures don't go on to the
  // next action.
  job.RemoveAllData();
}

}  // namespace orv::actions
