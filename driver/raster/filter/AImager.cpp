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
namespace orv = com_orv_cups_tessel1_util_1_0;

namespace {

AOrvString CodeName(int index) { return AOrvString(orv::kSettingCodeNames.at(index)); }

char const* Bool(bool value) { return value ? "true" : "false"; }

char const* OnOff(std::int32_t value) { return value == 1 ? "on" : "off"; }

}  // namespace

AImager* AImager::Create(AJob const& job) {
  try {
    AOrvString const path = ABundle::MainBundle()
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

char const* AImager::LevelName(std::int32_t level) {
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

char const* AImager::OutputModeName(std::int32_t quality) {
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

bool AImager::AdoptJobSettings(AJobSettingsServer const* settings, IPrinterInformation* printer) {
  if (!AFilter::AdoptJobSettings(settings, printer) || GetExecutablePath().IsEmpty()) {
    return false;
  }
  GetJob().GetOptions().Clear();
  bool const enhanced = AdoptImageEnhancements(*settings, *printer);
  if (AdoptSmartBlackExtraction(*printer) || AdoptImageOverBlackFix(*printer) || enhanced) {
    AdoptCommonSettings(*settings);
    return true;
  }
  return false;
}

bool AImager::AdoptImageEnhancements(AJobSettingsServer const& settings,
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
  if (flash == 0 && contrast == 0 && smoothing == 0 && sharpness == 0 && focus == 0 &&
      redEye == 0) {
    return false;
  }
  ACupsOptions& options = GetJob().GetOptions();
  options.Set("OutputMode", OutputModeName(settings.GetPrintQuality()));
  options.Set("MHCompression", Bool(printer.ModelNeedsMHCompression()));
  options.Set(AOrvString("OrvImager"), printer.GetRegisteredClass(AOrvString("AImager")));
  options.Set(CodeName(orv::kJobSettingTarnwickActive),
              AOrvString(Bool(printer.TarnwickIsActive())));
  options.Set(CodeName(orv::kJobSettingContrastEnhance), AOrvString(LevelName(contrast)));
  options.Set(CodeName(orv::kJobSettingDigitalFlash), AOrvString(LevelName(flash)));
  options.Set(CodeName(orv::kJobSettingSharpness), AOrvString(LevelName(sharpness)));
  options.Set(CodeName(orv::kJobSettingSmoothing), AOrvString(LevelName(smoothing)));
  options.Set(CodeName(orv::kJobSettingSmartFocus), AOrvString(OnOff(focus)));
  options.Set(CodeName(orv::kJobSettingRedEye), AOrvString(OnOff(redEye)));
  return true;
}

bool AImager::AdoptSmartBlackExtraction(IPrinterInformation& printer) {
  if (!printer.ModelRequiresBlackExtractionForJob()) {
    return false;
  }
  ACupsOptions& options = GetJob().GetOptions();
  options.Set("OrvSmartBlackExtraction", "true");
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

void AImager::AdoptCommonSettings(AJobSettingsServer const& settings) {
  if (settings.GetAMCColorMode() != 1 && settings.GetColorSyncProfileID() != 0) {
    GetJob().GetOptions().Set(AOrvString("OrvICCProfileId"), "%d",
                              static_cast<int>(settings.GetColorSyncProfileID()));
  }
}

char const** AImager::GetArguments() const {
  AOrvString const plugins = ABundle::MainBundle().GetPluginsUrl().GetFileSystemPath();
  struct stat info;
  if (plugins.IsEmpty() || ::stat(plugins.GetCString(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw AOrvNotReadyException("Plug-ins folder does not present inside filter");
  }
  AParamHolder arguments(AFilter::GetArguments());
  std::string const path = plugins.GetCString();
  char const* const extra[] = {"-plugins", path.c_str()};
  arguments.append(extra, 2);
  return arguments.release();
}
