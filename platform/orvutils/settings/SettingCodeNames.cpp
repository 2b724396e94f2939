#include "platform/orvutils/settings/SettingCodeNames.h"

namespace com_orv_cups_tessel1_util_1_0 {

#define ROW(index, text) names[index] = CFSTR(text)

const std::array<CFStringRef, kSettingCodeNameCount> kSettingCodeNames = [] {
  std::array<CFStringRef, kSettingCodeNameCount> names{};
  ROW(kJobSettingFromPrintJob, "OrvFromPrintJob");
  ROW(kJobSettingPaperSize, "PageSize");
  ROW(kJobSettingMediaType, "MediaType");
  ROW(kJobSettingAdjustedPrintQuality, "OrvAdjustedOutputMode");
  ROW(kJobSettingPhysicalMediaSize, "OrvPhysicalMediaSize");
  ROW(kJobSettingPaperSource, "OrvPaperSource");
  ROW(kJobSettingOutputBin, "OrvOutputBin");
  ROW(kJobSettingPrintQuality, "OutputMode");
  ROW(kJobSettingPrintToDisk, "OrvPrintToDisk");
  ROW(kJobSettingDumpRawImage, "OrvDumpRawImage");
  ROW(kJobSettingDontSendPCLToDevice, "OrvDontSendPCLToDevice");
  ROW(kJobSettingOversprayScale, "OrvOversprayScale");
  ROW(kJobSettingManualBorderless, "OrvManualBorderless");
  ROW(kJobSettingColorMode, "OrvColorMode");
  ROW(kJobSettingPenConfigurationAlias, "OrvPenConfiguration");
  ROW(kJobSettingPenConfiguration, "OrvPenConfiguration");
  ROW(kJobSettingGrayscaleMode, "OrvGrayscaleMode");
  ROW(kJobSettingAMCColorMode, "OrvAMCColorMode");
  ROW(kJobSettingColorSyncProfile, "OrvColorSyncProfile");
  ROW(kJobSettingColorMatchingMode, "OrvColorMatchingMode");
  ROW(kJobSettingDuplex, "OrvDuplex");
  ROW(kJobSettingPhotoOptions, "OrvPhotoOptions");
  ROW(kJobSettingDigitalFlash, "OrvDigitalFlash");
  ROW(kJobSettingContrastEnhance, "OrvContrastEnhance");
  ROW(kJobSettingSmartFocus, "OrvSmartFocus");
  ROW(kJobSettingRedEye, "OrvRedEye");
  ROW(kJobSettingSmoothing, "OrvSmoothing");
  ROW(kJobSettingSharpness, "OrvSharpness");
  ROW(kJobSettingDuplexFeed, "OrvDuplexFeed");
  ROW(kJobSettingTotalSidesImaged, "OrvTotalSidesImaged");
  ROW(kJobSettingSaturation, "OrvSaturation");
  ROW(kJobSettingBrightness, "OrvBrightness");
  ROW(kJobSettingColorTone, "OrvColorTone");
  ROW(kJobSettingBlackAdjustment, "OrvBlackAdjustment");
  ROW(kJobSettingCyanAdjustment, "OrvCyanAdjustment");
  ROW(kJobSettingAutoCutter, "OrvAutoCutter");
  ROW(kJobSettingMagentaAdjustment, "OrvMagentaAdjustment");
  ROW(kJobSettingYellowAdjustment, "OrvYellowAdjustment");
  ROW(kJobSettingInkDensity, "OrvInkDensity");
  ROW(kJobSettingInkDryTime, "OrvInkDryTime");
  ROW(kJobSettingMediaWidthSensor, "OrvMediaWidthSensor");
  ROW(kJobSettingMinimizeBottomMargin, "OrvMinimizeBottomMargin");
  ROW(kJobSettingPageOrientation, "OrvPageOrientation");
  ROW(kJobSettingQuietMode, "OrvQuietMode");
  ROW(kJobSettingPrintOptimization, "OrvPrintOptimization");
  ROW(kJobSettingClipContentByMargins, "OrvClipContentByMargins");
  ROW(kJobSettingJobTitle, "OrvJobTitle");
  ROW(kJobSettingRejectPaperSize, "OrvRejectPaperSize");
  ROW(kJobSettingTarnwickActive, "OrvTarnwickRendering");
  ROW(kJobSettingMirrorPrinting, "OrvMirrorPrinting");
  ROW(kJobSettingSelectedMediaSize, "OrvSelectedMediaSize");
  ROW(kJobSettingSimpleImageEnhancement, "OrvSimpleImageEnhancement");
  ROW(kJobSettingLowerTray, "OrvLowerTray");
  ROW(kJobSettingAutoDuplexer, "OrvAutoDuplexer");
  ROW(kJobSettingCustomMediaType, "OrvCustomMediaType");
  return names;
}();

#undef ROW

CFStringRef SettingCodeName(int setting) noexcept {
  if (setting < 0 || static_cast<std::size_t>(setting) >= kSettingCodeNameCount) return nullptr;
  return kSettingCodeNames[setting];
}

}  // namespace com_orv_cups_tessel1_util_1_0
