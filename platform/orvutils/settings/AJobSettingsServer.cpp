/*
 * Answers typed questions about one job by looking a setting up by its index in a shared,
 * unchanging copy of the job's settings and converting its value. The lookup decides what a gap
 * means: one helper throws when the setting is absent, one gives null for an absent or disabled
 * setting, and the paper helper falls back to the logical paper size. Small converters on top of
 * these yield integers, booleans or paper sizes, and the public questions mostly just pair an
 * index with a converter. Nothing here writes to the settings, so the questions can be asked in
 * any order.
 */
#include "platform/orvutils/settings/AJobSettingsServer.h"

#include <cstdio>

namespace com_orv_cups_tessel1_util_1_0 {

// Copying a server later copies only the shared pointer, so this one settings object lives until
// the last server holding it is gone.
AJobSettingsServer::AJobSettingsServer(const AJobSettings& settings)
    : fSettings(std::make_shared<const AJobSettings>(settings)) {}

// Callers dereference the result without a null test, because the lookup throws for a missing
// setting. The enabled state is not looked at, so a disabled setting still gives its value.
const ASetting* AJobSettingsServer::Required(JobSetting index) const {
  return fSettings->SettingFromIndex(index);
}

// Null stands for both a missing and a disabled setting; callers cannot tell the two apart.
const ASetting* AJobSettingsServer::Active(JobSetting index) const {
  const ASetting* setting = fSettings->SettingFromIndexNoThrow(index);
  return setting && setting->IsEnabled() ? setting : nullptr;
}

// Ignores the enabled state: a disabled physical or selected size is still used, and only a
// missing one falls back. The callers use the returned reference within one expression and never
// keep it.
const APaperSize& AJobSettingsServer::PaperSize(JobSetting index) const {
  const ASetting* setting = fSettings->SettingFromIndexNoThrow(index);
  // When the index already is the paper size, this second lookup fails as well and throws, which
  // is how a model without any paper size gets reported.
  if (!setting) setting = Required(kJobSettingPaperSize);
  return OrvSettingValue::ValueToPaperSize(setting->GetValue());
}

// The fallback covers three gaps: a missing setting, a disabled one and one without a value. A
// value of 0 is an answer and not a gap, so with fallback 1 it still gives 0.
std::int32_t AJobSettingsServer::Integer(JobSetting index, std::int32_t fallback) const {
  const ASetting* setting = Active(index);
  return setting && !setting->GetValue().empty() ? OrvSettingValue::ValueToInt(setting->GetValue())
                                                 : fallback;
}

// Unlike Integer, this does not test whether the setting is enabled. A disabled saturation setting
// whose default is 5 answers level 0 but default level 5.
std::int32_t AJobSettingsServer::DefaultInteger(JobSetting index) const {
  const ASetting* setting = fSettings->SettingFromIndexNoThrow(index);
  return setting && !setting->GetDefaultValue().empty()
             ? OrvSettingValue::ValueToInt(setting->GetDefaultValue())
             : 0;
}

// False means either a value of false or no usable setting. Callers that must know which ask the
// matching support question, where there is one.
bool AJobSettingsServer::Boolean(JobSetting index) const {
  const ASetting* setting = Active(index);
  return setting && !setting->GetValue().empty() &&
         OrvSettingValue::ValueToBool(setting->GetValue());
}

// --- paper

AOrvString AJobSettingsServer::GetLogicalMediaSizeCodeName() const {
  return PaperSize(kJobSettingPaperSize).ToCodeString();
}

PMRect AJobSettingsServer::GetLogicalMediaSizePaperRect(const PMResolution& res) const {
  return PaperSize(kJobSettingPaperSize).GetPaperRect(res);
}

PMRect AJobSettingsServer::GetLogicalMediaSizePageRect(const PMResolution& res) const {
  return PaperSize(kJobSettingPaperSize).GetPageRect(res);
}

bool AJobSettingsServer::IsLogicalMediaSizeCustom() const {
  return PaperSize(kJobSettingPaperSize).IsCustom();
}

AOrvString AJobSettingsServer::GetPhysicalMediaSizeCodeName() const {
  return PaperSize(kJobSettingPhysicalMediaSize).ToCodeString();
}

PMRect AJobSettingsServer::GetPhysicalMediaSizePaperRect(const PMResolution& res) const {
  return PaperSize(kJobSettingPhysicalMediaSize).GetPaperRect(res);
}

PMRect AJobSettingsServer::GetPhysicalMediaSizePageRect(const PMResolution& res) const {
  return PaperSize(kJobSettingPhysicalMediaSize).GetPageRect(res);
}

bool AJobSettingsServer::IsPhysicalMediaSizeCustom() const {
  return PaperSize(kJobSettingPhysicalMediaSize).IsCustom();
}

bool AJobSettingsServer::IsPhysicalMediaSizeBorderless() const {
  return PaperSize(kJobSettingPhysicalMediaSize).IsBorderless();
}

bool AJobSettingsServer::IsPhysicalMediaSizeBanner() const {
  return PaperSize(kJobSettingPhysicalMediaSize).IsBanner();
}

AOrvString AJobSettingsServer::GetSelectedMediaSizeCodeName() const {
  return PaperSize(kJobSettingSelectedMediaSize).ToCodeString();
}

PMRect AJobSettingsServer::GetSelectedMediaSizePaperRect(const PMResolution& res) const {
  return PaperSize(kJobSettingSelectedMediaSize).GetPaperRect(res);
}

PMRect AJobSettingsServer::GetSelectedMediaSizePageRect(const PMResolution& res) const {
  return PaperSize(kJobSettingSelectedMediaSize).GetPageRect(res);
}

AOrvString AJobSettingsServer::GetMediaTypeCodeName() const {
  return Required(kJobSettingMediaType)->GetValue().ToCodeString();
}

PMRect AJobSettingsServer::GetMediaTypeMarginLimitRect() const {
  // The margin limits exist only in APaperType, so the value has to be cast; the code name above
  // is available from the plain value.
  return value_cast<APaperType>(Required(kJobSettingMediaType)->GetValue())->GetMarginLimitRect();
}

AOrvString AJobSettingsServer::GetPaperSourceCodeName() const {
  return Required(kJobSettingPaperSource)->GetValue().ToCodeString();
}

// --- quality, colour and pens

PrintQualityMode AJobSettingsServer::GetPrintQuality() const {
  return static_cast<PrintQualityMode>(
      OrvSettingValue::ValueToInt(Required(kJobSettingPrintQuality)->GetValue()));
}

PrintQualityMode AJobSettingsServer::GetAdjustedPrintQuality() const {
  // Presence alone decides here: an adjusted quality that is present but disabled still wins over
  // the print quality.
  if (const ASetting* adjusted =
          fSettings->SettingFromIndexNoThrow(kJobSettingAdjustedPrintQuality))
    return static_cast<PrintQualityMode>(OrvSettingValue::ValueToInt(adjusted->GetValue()));
  return GetPrintQuality();
}

std::int32_t AJobSettingsServer::GetColorMode() const {
  return OrvSettingValue::ValueToInt(Required(kJobSettingColorMode)->GetValue());
}

std::int32_t AJobSettingsServer::GetGrayscaleMode() const {
  return Integer(kJobSettingGrayscaleMode);
}

std::int32_t AJobSettingsServer::GetAMCColorMode() const {
  return Integer(kJobSettingAMCColorMode);
}

std::int32_t AJobSettingsServer::GetColorMatchingMode() const {
  return Integer(kJobSettingColorMatchingMode);
}

// The answer 0 can mean no profile or a profile numbered 0; the text form below keeps these apart.
std::int32_t AJobSettingsServer::GetColorSyncProfileID() const {
  const ASetting* setting = Active(kJobSettingColorSyncProfile);
  return setting && !setting->GetValue().empty()
             ? value_cast<AColorSyncProfile>(setting->GetValue())->GetProfileID()
             : 0;
}

AOrvString AJobSettingsServer::GetCUPSColorSyncProfileQualifier() const {
  const ASetting* setting = Active(kJobSettingColorSyncProfile);
  // The gap is tested here first because GetColorSyncProfileID turns it into 0, and the text would
  // then be "0" instead of empty.
  if (!setting || setting->GetValue().empty()) return AOrvString();
  // The longest 32-bit number, "-2147483648", takes 11 characters and a terminator, so 16 bytes
  // hold any result.
  char text[16];
  std::snprintf(text, sizeof text, "%d", GetColorSyncProfileID());
  return AOrvString(text);
}

InstalledPensType AJobSettingsServer::GetPenConfig() const {
  return static_cast<InstalledPensType>(
      OrvSettingValue::ValueToInt(Required(kJobSettingPenConfiguration)->GetValue()));
}

AOrvString AJobSettingsServer::GetPenConfigCodeName() const {
  return Required(kJobSettingPenConfiguration)->GetValue().ToCodeString();
}

// --- borderless printing

std::int16_t AJobSettingsServer::GetOversprayScale() const {
  // The fallback is 1 because the scale picks an entry counted from 1, so 0 would name no entry.
  return static_cast<std::int16_t>(Integer(kJobSettingOversprayScale, 1));
}

bool AJobSettingsServer::GetManualBorderless() const {
  return Boolean(kJobSettingManualBorderless);
}

double AJobSettingsServer::GetManualBorderlessResolutionAdjustment(double across,
                                                                   double along) const {
  // Called without a resolution, so the page is in points like the overspray totals; mixing units
  // would spoil the ratios below.
  const PMRect page = GetPhysicalMediaSizePageRect();
  const double width = page.right - page.left;
  const double length = page.bottom - page.top;
  // Guards the divisions below against an empty page and leaves the scale unchanged.
  if (width <= 0 || length <= 0) return 1.0;
  // For a 612 by 792 page with 18 points of overspray each way, horizontal is 630 / 612 = 1.029
  // and vertical 810 / 792 = 1.023, so the result is 1.029. The smaller factor would leave the
  // width short.
  const double horizontal = (width + across) / width;
  const double vertical = (length + along) / length;
  return vertical > horizontal ? vertical : horizontal;
}

// --- debug dumps

bool AJobSettingsServer::GetPrintToDisk() const { return Boolean(kJobSettingPrintToDisk); }

bool AJobSettingsServer::GetDumpRawImage() const { return Boolean(kJobSettingDumpRawImage); }

bool AJobSettingsServer::GetDontSendPCLToDevice() const {
  return Boolean(kJobSettingDontSendPCLToDevice);
}

// --- enhancements, adjustments, sheet handling

#define ORV_INTEGER_QUESTION(Name, Index) \
  std::int32_t AJobSettingsServer::Name() const { return Integer(Index); }
// Makes a pair of methods from one index: Saturation gives GetSaturationLevel and
// GetDefaultSaturationLevel. It expands ORV_INTEGER_QUESTION where it is used, so both macros must
// stay defined until after the list.
#define ORV_LEVEL_QUESTIONS(Name, Index)        \
  ORV_INTEGER_QUESTION(Get##Name##Level, Index) \
  std::int32_t AJobSettingsServer::GetDefault##Name##Level() const { return DefaultInteger(Index); }
#define ORV_BOOLEAN_QUESTION(Name, Index) \
  bool AJobSettingsServer::Name() const { return Boolean(Index); }

// Each name must match a declaration in the class, and the index beside it alone decides which
// setting is read. GetTumbleMode, for one, reads the duplex setting.
ORV_INTEGER_QUESTION(GetDigitalFlash, kJobSettingDigitalFlash)
ORV_INTEGER_QUESTION(GetContrastEnhance, kJobSettingContrastEnhance)
ORV_INTEGER_QUESTION(GetSmoothing, kJobSettingSmoothing)
ORV_INTEGER_QUESTION(GetSharpness, kJobSettingSharpness)
ORV_INTEGER_QUESTION(GetSmartFocus, kJobSettingSmartFocus)
ORV_INTEGER_QUESTION(GetRedEye, kJobSettingRedEye)
ORV_LEVEL_QUESTIONS(Saturation, kJobSettingSaturation)
ORV_LEVEL_QUESTIONS(Brightness, kJobSettingBrightness)
ORV_LEVEL_QUESTIONS(ColorTone, kJobSettingColorTone)
ORV_LEVEL_QUESTIONS(BlackAdjustment, kJobSettingBlackAdjustment)
ORV_LEVEL_QUESTIONS(CyanAdjustment, kJobSettingCyanAdjustment)
ORV_LEVEL_QUESTIONS(MagentaAdjustment, kJobSettingMagentaAdjustment)
ORV_LEVEL_QUESTIONS(YellowAdjustment, kJobSettingYellowAdjustment)
ORV_INTEGER_QUESTION(GetInkDensityLevel, kJobSettingInkDensity)
ORV_INTEGER_QUESTION(GetInkDryTime, kJobSettingInkDryTime)
ORV_INTEGER_QUESTION(GetTumbleMode, kJobSettingDuplex)
ORV_INTEGER_QUESTION(GetDuplexFeed, kJobSettingDuplexFeed)
ORV_INTEGER_QUESTION(GetTotalSidesImaged, kJobSettingTotalSidesImaged)
ORV_INTEGER_QUESTION(GetPageOrientation, kJobSettingPageOrientation)
ORV_BOOLEAN_QUESTION(GetMirrorFlip, kJobSettingMirrorPrinting)
ORV_BOOLEAN_QUESTION(GetMediaWidthSensor, kJobSettingMediaWidthSensor)
ORV_BOOLEAN_QUESTION(GetMinimizeBottomMargin, kJobSettingMinimizeBottomMargin)
ORV_BOOLEAN_QUESTION(GetQuietMode, kJobSettingQuietMode)
ORV_BOOLEAN_QUESTION(IsClipContentByMarginsMode, kJobSettingClipContentByMargins)
ORV_BOOLEAN_QUESTION(IsTarnwickActive, kJobSettingTarnwickActive)

#undef ORV_INTEGER_QUESTION
#undef ORV_LEVEL_QUESTIONS
#undef ORV_BOOLEAN_QUESTION

bool AJobSettingsServer::GetDuplex() const {
  // A missing or disabled duplex setting gives mode 0 and so counts as one-sided.
  const std::int32_t mode = GetTumbleMode();
  return mode == 2 || mode == 3;
}

bool AJobSettingsServer::IsMirrorFlipSupport() const {
  // Support means the setting is present and enabled, whatever its value; GetMirrorFlip tells
  // whether it is switched on.
  return Active(kJobSettingMirrorPrinting) != nullptr;
}

bool AJobSettingsServer::IsMinimizeBottomMarginSupport() const {
  return Active(kJobSettingMinimizeBottomMargin) != nullptr;
}

bool AJobSettingsServer::IsQuietModeSupport() const {
  return Active(kJobSettingQuietMode) != nullptr;
}

AOrvString AJobSettingsServer::GetJobTitle() const {
  const ASetting* setting = Active(kJobSettingJobTitle);
  return setting ? setting->GetValue().ToCodeString() : AOrvString();
}

}  // namespace com_orv_cups_tessel1_util_1_0
