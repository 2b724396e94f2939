#pragma once
// The typed questions the driver asks about one job's settings.
//
// A server holds its own copy of the job settings it was made from (copies
// of a server share that copy, which never changes), so it may be kept and
// asked from any thread.
//
// Answers (docs/job-settings.md maps every question to its setting):
// - Questions about the paper size, paper type, paper source, print quality,
//   colour mode and pen configuration need their setting: a model without it
//   throws AOrvNotFoundException "Setting \"<code>\" not found". The physical
//   and the selected paper size fall back to the paper size when the model
//   has no setting of their own.
// - Every other question is about a feature the model may not offer: a
//   missing or disabled setting, or one without a value, answers false, 0 or
//   the empty string (the overspray scale 1).
// - A setting whose value has another type than the question reads throws
//   the bad-cast exception of value_cast.
// Rectangles are PMRect (top, left, bottom, right), in points unless a
// resolution is given.

#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/pmticket/PMTicket.h"

#include <cstdint>
#include <memory>

// The printer model's pen-set and print-quality codes (declared in full with
// the printer model interface).
enum InstalledPensType : int;
enum PrintQualityMode : int;

namespace com_orv_cups_tessel1_util_1_0 {

class AJobSettingsServer {
 public:
  explicit AJobSettingsServer(const AJobSettings& settings);
  AJobSettingsServer(const AJobSettingsServer&) = default;
  AJobSettingsServer& operator=(const AJobSettingsServer&) = default;

  const AJobSettings& GetJobSettings() const noexcept { return *fSettings; }

  // --- paper: the size the document asks for (logical), the sheet fed to
  // the printer (physical) and the size chosen for the page (selected)
  AOrvString GetLogicalMediaSizeCodeName() const;
  PMRect GetLogicalMediaSizePaperRect(const PMResolution& res = kPoints) const;
  PMRect GetLogicalMediaSizePageRect(const PMResolution& res = kPoints) const;
  bool IsLogicalMediaSizeCustom() const;
  AOrvString GetPhysicalMediaSizeCodeName() const;
  PMRect GetPhysicalMediaSizePaperRect(const PMResolution& res = kPoints) const;
  PMRect GetPhysicalMediaSizePageRect(const PMResolution& res = kPoints) const;
  bool IsPhysicalMediaSizeCustom() const;
  bool IsPhysicalMediaSizeBorderless() const;
  bool IsPhysicalMediaSizeBanner() const;
  AOrvString GetSelectedMediaSizeCodeName() const;
  PMRect GetSelectedMediaSizePaperRect(const PMResolution& res = kPoints) const;
  PMRect GetSelectedMediaSizePageRect(const PMResolution& res = kPoints) const;
  AOrvString GetMediaTypeCodeName() const;
  // The paper type's least margins, in points.
  PMRect GetMediaTypeMarginLimitRect() const;
  AOrvString GetPaperSourceCodeName() const;

  // --- quality, colour and pens
  PrintQualityMode GetPrintQuality() const;
  // The quality the printer commands use: its own setting when the model
  // has one, else the print quality.
  PrintQualityMode GetAdjustedPrintQuality() const;
  std::int32_t GetColorMode() const;
  // Grayscale is colour mode 2; every other mode prints colour.
  bool IsColorModeGray() const { return GetColorMode() == 2; }
  bool IsColorModeColor() const { return !IsColorModeGray(); }
  std::int32_t GetGrayscaleMode() const;
  std::int32_t GetAMCColorMode() const;
  std::int32_t GetColorMatchingMode() const;
  std::int32_t GetColorSyncProfileID() const;
  // The profile number in decimal ("" without a profile setting).
  AOrvString GetCUPSColorSyncProfileQualifier() const;
  InstalledPensType GetPenConfig() const;
  AOrvString GetPenConfigCodeName() const;

  // --- borderless printing
  // 1, 2 or 3: the entry of the model's overspray multipliers.
  std::int16_t GetOversprayScale() const;
  bool GetManualBorderless() const;
  // The scale that makes the physical page cover its overspray: the larger
  // of (width + across) / width and (length + along) / length, 1 for an
  // empty page; `across` and `along` are the overspray totals in points.
  double GetManualBorderlessResolutionAdjustment(double across, double along) const;

  // --- debug dumps
  bool GetPrintToDisk() const;
  bool GetDumpRawImage() const;
  bool GetDontSendPCLToDevice() const;

  // --- image enhancements (levels; 0 is off)
  std::int32_t GetDigitalFlash() const;
  std::int32_t GetContrastEnhance() const;
  std::int32_t GetSmoothing() const;
  std::int32_t GetSharpness() const;
  std::int32_t GetSmartFocus() const;
  std::int32_t GetRedEye() const;

  // --- colour adjustments and ink
  std::int32_t GetSaturationLevel() const;
  std::int32_t GetDefaultSaturationLevel() const;
  std::int32_t GetBrightnessLevel() const;
  std::int32_t GetDefaultBrightnessLevel() const;
  std::int32_t GetColorToneLevel() const;
  std::int32_t GetDefaultColorToneLevel() const;
  std::int32_t GetBlackAdjustmentLevel() const;
  std::int32_t GetDefaultBlackAdjustmentLevel() const;
  std::int32_t GetCyanAdjustmentLevel() const;
  std::int32_t GetDefaultCyanAdjustmentLevel() const;
  std::int32_t GetMagentaAdjustmentLevel() const;
  std::int32_t GetDefaultMagentaAdjustmentLevel() const;
  std::int32_t GetYellowAdjustmentLevel() const;
  std::int32_t GetDefaultYellowAdjustmentLevel() const;
  std::int32_t GetInkDensityLevel() const;
  std::int32_t GetInkDryTime() const;

  // --- sheet handling
  // Tumble mode 2 (binding on the side) or 3 (at the top) prints duplex.
  std::int32_t GetTumbleMode() const;
  bool GetDuplex() const;
  std::int32_t GetDuplexFeed() const;
  std::int32_t GetTotalSidesImaged() const;
  std::int32_t GetPageOrientation() const;
  bool IsMirrorFlipSupport() const;
  bool GetMirrorFlip() const;
  bool GetMediaWidthSensor() const;
  bool IsMinimizeBottomMarginSupport() const;
  bool GetMinimizeBottomMargin() const;
  bool IsQuietModeSupport() const;
  bool GetQuietMode() const;
  bool IsClipContentByMarginsMode() const;
  bool IsTarnwickActive() const;
  AOrvString GetJobTitle() const;

  static constexpr PMResolution kPoints{72.0, 72.0};

 private:
  const ASetting* Required(JobSetting index) const;
  // The setting when the model has it and it is enabled, else null.
  const ASetting* Active(JobSetting index) const;
  const APaperSize& PaperSize(JobSetting index) const;
  std::int32_t Integer(JobSetting index, std::int32_t fallback = 0) const;
  std::int32_t DefaultInteger(JobSetting index) const;
  bool Boolean(JobSetting index) const;

  std::shared_ptr<const AJobSettings> fSettings;
};

}  // namespace com_orv_cups_tessel1_util_1_0
