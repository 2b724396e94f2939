#pragma once
// The code names of the job settings and the other constants of the
// settings library.
//
// A JobSetting is an index into kSettingCodeNames; the entry is the code
// name of the setting, which is also the element name of the setting's node
// in the model files (below "job-settings") and the PPD keyword of its
// option. Positions that no setting uses hold null. Two positions may name
// one setting (kJobSettingPenConfigurationAlias).
//
// docs/job-settings.md lists every setting with its value type and its
// model-file form.

#include "platform/cf/CFString.h"

#include <array>
#include <cstddef>

namespace com_orv_cups_tessel1_util_1_0 {

enum JobSetting : int {
  kJobSettingFromPrintJob = 0,             // bool: set true while a job's values are read
  kJobSettingPaperSize = 1,                // paper-size: the size the document asks for
  kJobSettingMediaType = 2,                // paper-type
  kJobSettingAdjustedPrintQuality = 3,     // int, follows 7
  kJobSettingPhysicalMediaSize = 4,        // paper-size, follows 1: the sheet fed to the printer
  kJobSettingPaperSource = 5,              // paper-source
  kJobSettingOutputBin = 6,                // int
  kJobSettingPrintQuality = 7,             // int (PrintQualityMode)
  kJobSettingPrintToDisk = 8,              // bool
  kJobSettingDumpRawImage = 9,             // bool
  kJobSettingDontSendPCLToDevice = 10,     // bool
  kJobSettingOversprayScale = 11,          // int (1, 2 or 3)
  kJobSettingManualBorderless = 12,        // bool
  kJobSettingColorMode = 13,               // int: 2 grayscale, every other mode colour
  kJobSettingPenConfigurationAlias = 14,   // the pen configuration again
  kJobSettingPenConfiguration = 15,        // int (InstalledPensType)
  kJobSettingGrayscaleMode = 16,           // int
  kJobSettingAMCColorMode = 17,            // int
  kJobSettingColorSyncProfile = 18,        // color-sync-profile
  kJobSettingColorMatchingMode = 19,       // int
  kJobSettingDuplex = 20,                  // int: 1 none, 2 binding on the side, 3 at the top
  kJobSettingPhotoOptions = 21,            // bool: switch of the photo options
  kJobSettingDigitalFlash = 22,            // int level
  kJobSettingContrastEnhance = 23,         // int level
  kJobSettingSmartFocus = 24,              // int (1 on)
  kJobSettingRedEye = 25,                  // int (1 on)
  kJobSettingSmoothing = 26,               // int level
  kJobSettingSharpness = 27,               // int level
  kJobSettingDuplexFeed = 28,              // int
  kJobSettingTotalSidesImaged = 29,        // int
  kJobSettingSaturation = 30,              // int level
  kJobSettingBrightness = 31,              // int level
  kJobSettingColorTone = 32,               // int level
  kJobSettingBlackAdjustment = 33,         // int level
  kJobSettingCyanAdjustment = 34,          // int level
  kJobSettingAutoCutter = 35,              // bool
  kJobSettingMagentaAdjustment = 36,       // int level
  kJobSettingYellowAdjustment = 37,        // int level
  kJobSettingInkDensity = 38,              // int level
  kJobSettingInkDryTime = 39,              // int
  kJobSettingMediaWidthSensor = 40,        // bool
  kJobSettingMinimizeBottomMargin = 41,    // bool
  kJobSettingPageOrientation = 42,         // int: 0 portrait, 1 landscape, 2 and 3 reversed
  kJobSettingQuietMode = 43,               // bool
  kJobSettingPrintOptimization = 44,       // int
  kJobSettingClipContentByMargins = 45,    // bool
  kJobSettingJobTitle = 52,                // string
  kJobSettingRejectPaperSize = 63,         // bool: the chosen paper size is refused
  kJobSettingTarnwickActive = 68,          // bool
  kJobSettingMirrorPrinting = 71,          // bool
  kJobSettingSelectedMediaSize = 76,       // paper-size, follows 1
  kJobSettingSimpleImageEnhancement = 79,  // int
  kJobSettingLowerTray = 119,              // bool, installable option
  kJobSettingAutoDuplexer = 120,           // bool, installable option
  kJobSettingCustomMediaType = 124,        // int
};

inline constexpr std::size_t kSettingCodeNameCount = 125;
// The code name at each JobSetting position, or null.
extern const std::array<CFStringRef, kSettingCodeNameCount> kSettingCodeNames;

// The code name of `setting`: null for a position outside the table or one
// that no setting uses.
CFStringRef SettingCodeName(int setting) noexcept;

// PPD choice keywords of boolean settings.
inline const CFStringRef kPPDTrue = CFSTR("True");
inline const CFStringRef kPPDFalse = CFSTR("False");
// Code names of the colour-mode values "ColorSync" and "Grayscale".
inline const CFStringRef kColorSyncCodeName = CFSTR("ColorSync");
inline const CFStringRef kColorGrayscaleCodeName = CFSTR("Grayscale");
// Code name of the "off" value of the simple image enhancement.
inline const CFStringRef kSimpleImageEnhancementOffCodeName = CFSTR("off");
// Prefix of the code names of the stand-in media of custom media types.
inline const CFStringRef kCustomDummmyMediaPrefix = CFSTR("OrvCustomMedia");
// Path of a model's pre-built job settings inside the driver bundle's
// resources; "%s" stands for the model name.
inline const CFStringRef kJobSettingsCachePath = CFSTR("JobSettings/%s.jobsettings");

}  // namespace com_orv_cups_tessel1_util_1_0
