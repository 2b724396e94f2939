/*
 * Decides whether a job needs the pre-filter and turns its settings into the options and arguments
 * the program is run with. Create finds the executable in the main bundle. AdoptJobSettings then
 * clears the job's options and lets three checks, for enhancements, black extraction and the
 * image-over-black fix, each write their own. Its result says whether any of them applied. The
 * checks share the options held by the job, so the clearing has to come first.
 */
#include "driver/raster/filter/AImager.h"

#include <sys/stat.h>

#include <string>

#include "driver/model/IPrinterInformation.h"
#include "driver/process/AParamHolder.h"
#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingCodeNames.h"

using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AJobSettingsServer;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

AOrvString CodeName(int index) { return AOrvString(util::kSettingCodeNames.at(index)); }

const char* Bool(bool value) { return value ? "true" : "false"; }

// Exactly 1 is "on"; 0 and other values, such as 2, give "off".
const char* OnOff(std::int32_t value) { return value == 1 ? "on" : "off"; }

}  // namespace

// The caller owns the returned object. The catch-all also covers the bundle lookup and the
// constructor, so a failure shows up as null and not as an exception.
AImager* AImager::Create(const AJob& job) {
  try {
    const AOrvString path = ABundle::MainBundle()
                                .GetExecutableUrlForName(AOrvString(kExecutableName))
                                .GetFileSystemPath();
    if (path.IsEmpty()) {
      return nullptr;
    }
    return new AImager(job, path);
  } catch (...) {
    return nullptr;
  }
}

// 0 and levels outside 1 to 4 come out as "off".
const char* AImager::LevelName(std::int32_t level) {
  switch (level) {
    case 1:
      return "low";
    case 2:
      return "medium";
    case 3:
      return "high";
    case 4:
      return "automatic";
    default:
      return "off";
  }
}

// A quality without a case of its own, such as 5, falls back to "high-speed-draft".
const char* AImager::OutputModeName(std::int32_t quality) {
  switch (quality) {
    case 4:
      return "draft";
    case 6:
      return "fast-normal";
    case 8:
      return "normal";
    case 10:
      return "frontpanel";
    case 13:
      return "best";
    case 15:
      return "highest";
    default:
      return "high-speed-draft";
  }
}

bool AImager::AdoptJobSettings(const AJobSettingsServer* settings, IPrinterInformation* printer) {
  if (!AFilter::AdoptJobSettings(settings, printer) || GetExecutablePath().IsEmpty()) {
    return false;
  }
  GetJob().GetOptions().Clear();
  // Called ahead of the condition so that the enhancement options are written even when another
  // check already decides the result. Within the condition || stops at the first true: once black
  // extraction applies, the image-over-black check is not made and its option stays unset.
  const bool enhanced = AdoptImageEnhancements(*settings, *printer);
  if (AdoptSmartBlackExtraction(*printer) || AdoptImageOverBlackFix(*printer) || enhanced) {
    AdoptCommonSettings(*settings);
    return true;
  }
  return false;
}

bool AImager::AdoptImageEnhancements(const AJobSettingsServer& settings,
                                     IPrinterInformation& printer) {
  if (printer.NeedsSkipKestrun()) {
    return false;
  }
  std::int32_t const flash = settings.GetDigitalFlash();
  std::int32_t const contrast = settings.GetContrastEnhance();
  std::int32_t const smoothing = settings.GetSmoothing();
  std::int32_t const sharpness = settings.GetSharpness();
  std::int32_t const focus = settings.GetSmartFocus();
  std::int32_t const redEye = settings.GetRedEye();
  // One non-zero setting is enough to write the whole set: with sharpness 2 alone, sharpness
  // becomes "medium" and the other five "off".
  if (flash == 0 && contrast == 0 && smoothing == 0 && sharpness == 0 && focus == 0 &&
      redEye == 0) {
    return false;
  }
  ACupsOptions& options = GetJob().GetOptions();
  options.Set("OutputMode", OutputModeName(settings.GetPrintQuality()));
  options.Set("MHCompression", Bool(printer.ModelNeedsMHCompression()));
  options.Set(AOrvString("OrvImager"), printer.GetRegisteredClass(AOrvString("AImager")));
  options.Set(CodeName(util::kJobSettingTarnwickActive),
              AOrvString(Bool(printer.TarnwickIsActive())));
  options.Set(CodeName(util::kJobSettingContrastEnhance), AOrvString(LevelName(contrast)));
  options.Set(CodeName(util::kJobSettingDigitalFlash), AOrvString(LevelName(flash)));
  options.Set(CodeName(util::kJobSettingSharpness), AOrvString(LevelName(sharpness)));
  options.Set(CodeName(util::kJobSettingSmoothing), AOrvString(LevelName(smoothing)));
  options.Set(CodeName(util::kJobSettingSmartFocus), AOrvString(OnOff(focus)));
  options.Set(CodeName(util::kJobSettingRedEye), AOrvString(OnOff(redEye)));
  return true;
}

bool AImager::AdoptSmartBlackExtraction(IPrinterInformation& printer) {
  if (!printer.ModelRequiresBlackExtractionForJob()) {
    return false;
  }
  ACupsOptions& options = GetJob().GetOptions();
  options.Set("OrvSmartBlackExtraction", "true");
  // The option above is already set, so a failure here loses only the accuracy and the step still
  // counts as needed. Two decimals are kept: 0.456 is sent as "0.46".
  try {
    options.Set(AOrvString("OrvBlackExtractionAccuracy"), "%.2f",
                printer.GetBlackExtractionAccuracyForJob());
  } catch (...) {
    // The pre-filter then uses its own accuracy.
  }
  return true;
}

bool AImager::AdoptImageOverBlackFix(IPrinterInformation& printer) {
  if (!printer.ModelNeedsFixImageOverBlack()) {
    return false;
  }
  IRasterFormat* format = printer.GetOrvDataFormatForJob();
  if (format == nullptr) {
    return false;
  }
  // The pixel format is read before the release and kept in a local, because the format is not
  // touched after it. The catch releases it too, then passes the exception on, so each path
  // releases exactly once.
  bool rgbw = false;
  try {
    rgbw = format->GetPixelFormat() == kPixelFormatRGBX32SepGray8;
  } catch (...) {
    format->Release();
    throw;
  }
  format->Release();
  if (rgbw) {
    GetJob().GetOptions().Set("OrvFixImageOverBlackIssue", "true");
  }
  return rgbw;
}

void AImager::AdoptCommonSettings(const AJobSettingsServer& settings) {
  // A profile ID of 0 counts as no profile, and colour mode 1 leaves the option out whatever the
  // ID is.
  if (settings.GetAMCColorMode() != 1 && settings.GetColorSyncProfileID() != 0) {
    GetJob().GetOptions().Set(AOrvString("OrvICCProfileId"), "%d",
                              static_cast<int>(settings.GetColorSyncProfileID()));
  }
}

const char** AImager::GetArguments() const {
  const AOrvString plugins = ABundle::MainBundle().GetPluginsUrl().GetFileSystemPath();
  struct stat info;
  // A plain file at that path is refused as well as a missing one.
  if (plugins.IsEmpty() || ::stat(plugins.GetCString(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw AOrvNotReadyException("Plug-ins folder does not present inside filter");
  }
  // Fetched only after the folder check, so the throw above cannot leave an argument list without
  // an owner. The release at the end hands the list to the caller.
  AParamHolder arguments(AFilter::GetArguments());
  std::string const path = plugins.GetCString();
  const char* const extra[] = {"-plugins", path.c_str()};
  arguments.append(extra, 2);
  return arguments.release();
}
