/*
 * Prepares an external raster filter for one job. Create first checks that the program can be run;
 * AdoptJobSettings then translates the job settings and the printer's data into CUPS options,
 * ending with colour matching in AdoptICCProfile. Both edit the options of the filter's own job in
 * place, so they must have run before those options are used to start the program.
 */
#include "driver/raster/filter/ARasterizer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "driver/model/IPrinterInformation.h"
#include "driver/process/AParamHolder.h"
#include "driver/raster/RasterMappers.h"
#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using com_orv_cups_tessel1_util_1_0::AJobSettingsServer;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

AOrvString ARasterizer::RasterizerPath() {
  const char* path = std::getenv(kRasterizerVariable);
  // A variable that is set but empty counts as unset.
  return AOrvString(path != nullptr && *path != '\0' ? path : kDefaultRasterizerPath);
}

ARasterizer* ARasterizer::Create(const AJob& job) {
  const AOrvString path = RasterizerPath();
  struct stat info;
  // The regular-file test is needed besides X_OK, because a directory can carry execute permission
  // too. stat follows symbolic links, so a link to a program is accepted.
  if (::stat(path.GetCString(), &info) != 0 || !S_ISREG(info.st_mode) ||
      ::access(path.GetCString(), X_OK) != 0) {
    return nullptr;
  }
  return new ARasterizer(job, path);
}

const char** ARasterizer::GetEnvironment() const {
  AParamHolder environment(AFilter::GetEnvironment());
  const char* const added[] = {kCompressedStreamVariable};
  // The 1 is the number of entries in `added` and must grow with it.
  environment.append(added, 1);
  return environment.release();
}

bool ARasterizer::AdoptJobSettings(const AJobSettingsServer* settings,
                                   IPrinterInformation* printer) {
  // When the base class declines, the options below are left untouched.
  if (!AFilter::AdoptJobSettings(settings, printer)) {
    return false;
  }
  ACupsOptions& options = GetJob().GetOptions();
  options.Subtract(options.MakeSubset(AOrvString(kPrivateOptionPrefix)));

  const PMResolution res = printer->GetInputResolutionForJob();
  // Horizontal comes first and fractions are cut off: 600 by 1200 gives "600x1200dpi".
  options.Set(AOrvString("Resolution"), "%dx%ddpi", static_cast<int>(res.hRes),
              static_cast<int>(res.vRes));

  if (settings->IsLogicalMediaSizeCustom()) {
    const PMRect paper = settings->GetLogicalMediaSizePaperRect();
    // Width comes before height, in points: a sheet 612 wide and 792 high gives
    // "Custom.612.00x792.00".
    options.Set(AOrvString("media"), "Custom.%.2fx%.2f", paper.right - paper.left,
                paper.bottom - paper.top);
  }

  // Every case sets both the PPD's choice and the standard `sides`, so the two cannot disagree.
  // Any value other than 2 or 3 prints one-sided.
  switch (settings->GetTumbleMode()) {
    case 2:
      options.Set("OrvDuplex", "OrvDuplexOnSide");
      options.Set("sides", "two-sided-short-edge");
      break;
    case 3:
      options.Set("OrvDuplex", "OrvDuplexOnTop");
      options.Set("sides", "two-sided-long-edge");
      break;
    default:
      options.Set("OrvDuplex", "Off");
      options.Set("sides", "one-sided");
      break;
  }

  IRasterFormat* format = printer->GetOrvDataFormatForJob();
  if (format == nullptr) {
    throw AOrvInternalException("Unsupported input format");
  }
  AOrvString description;
  // The format is held by reference and GetDescription may throw, so it is released on both paths,
  // before the empty description is tested.
  try {
    format->GetDescription(description);
  } catch (...) {
    format->Release();
    throw;
  }
  format->Release();
  if (description.IsEmpty()) {
    throw AOrvInternalException("Unsupported input format");
  }
  options.Set("ColorModel", description.GetCString());

  if (settings->IsPhysicalMediaSizeBorderless()) {
    double factor = 1.0;
    try {
      const PMRect overspray = printer->GetOverspraySizes(settings->GetPhysicalMediaSizeCodeName(),
                                                          settings->GetOversprayScale());
      // Opposite edges are added and scaled: an overspray of 10 left and 10 right passes 0.6 as
      // the first argument. If a lookup throws, the option still goes out, as "1.0000".
      factor = static_cast<float>(settings->GetManualBorderlessResolutionAdjustment(
          (overspray.left + overspray.right) * 0.03, (overspray.top + overspray.bottom) * 0.03));
    } catch (...) {
      factor = 1.0;
    }
    options.Set(AOrvString("cupsBorderlessScalingFactor"), "%.4f", factor);
  }

  AdoptICCProfile(*settings);
  return true;
}

void ARasterizer::AdoptICCProfile(const AJobSettingsServer& settings) {
  ACupsOptions& options = GetJob().GetOptions();
  std::int32_t const amc = settings.GetAMCColorMode();
  // With mode 1 the profile ID is not asked for and 0 is mapped instead.
  std::int32_t const profile = amc != 1 ? settings.GetColorSyncProfileID() : 0;
  if (amc != 1) {
    options.Set("OrvICCProfileId", settings.GetCUPSColorSyncProfileQualifier().GetCString());
  }
  const unsigned space = CalvaneUtil::MapColorSpace(static_cast<unsigned>(profile));
  const char* name = space == 0 ? "sRGB" : (space == 4 ? "AdobeRGB" : nullptr);
  // Matching mode 3 leaves the two matching options as the job has them; OrvICCProfileId may
  // already have been set above.
  if (settings.GetColorMatchingMode() == 3) {
    return;
  }
  if (name != nullptr) {
    options.Set("AP_ColorMatchingMode", "AP_VendorColorMatching");
    options.Set("APCustomColorMatchingProfile", name);
  } else if (amc == 1) {
    // No named space applies here, so a profile name left in the job's options must go before
    // vendor matching is chosen.
    options.Remove("APCustomColorMatchingProfile");
    options.Set("AP_ColorMatchingMode", "AP_VendorColorMatching");
  }
}
