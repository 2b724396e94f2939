/*
 * Applies the paper rules when a job's settings are read, and computes the custom size range a
 * model offers. Reading goes from the container into the settings, then through the type and size
 * checks, and last through the optional repair. Null arguments throw, whereas a bad paper choice
 * is only recorded on the interpreter and processing goes on.
 */
#include "driver/model/APDEManager.h"

#include <algorithm>
#include <memory>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The settings this class reads, by their positions in kSettingCodeNames.
constexpr JobSetting kFromPrintJob = kJobSettingFromPrintJob;        // 0
constexpr JobSetting kPaperType = kJobSettingMediaType;              // 2
constexpr JobSetting kPaperSize = kJobSettingPhysicalMediaSize;      // 4
constexpr JobSetting kPaperSource = kJobSettingPaperSource;          // 5
constexpr JobSetting kRejectPaperSize = kJobSettingRejectPaperSize;  // 63

}  // namespace

AJobSettings* APDEManager::CreateJobSettings(IPrinterInformation* info,
                                             const IAttributeMgr& mgr) const {
  AJobSettingsParser parser;
  AJobSettings* settings = parser.CreateJobSettings(info, mgr);
  // Locked only after the parser has filled the settings in.
  settings->SetImmutable(true);
  return settings;
}

void APDEManager::ReadCurrentValuesFromContainer(AJobSettings& settings,
                                                 const ISettingsContainer& container,
                                                 IPrinterInformation* info,
                                                 IStatusInterpreter* interpreter, bool makeValid) {
  if (info == nullptr || interpreter == nullptr) {
    throw AOrvBadParameterException("Bad parameter in APDEManager::ReadJobTicket");
  }
  // Set before the container is read, so the settings are already marked as a job's when its
  // values come in.
  settings.SettingFromCodeName(AJobSettings::IndexCodeName(kFromPrintJob))
      ->SetValue(OrvSettingValue::BoolToValue(true), false, true);
  settings.ReadFromContainer(container, true);
  // Both checks come before MakeValid so that they judge the values as the job gave them, not as
  // repaired.
  CheckIsValidPaperType(info, interpreter, &settings);
  CheckIsValidPaperSize(info, interpreter, &settings);
  if (makeValid) {
    settings.MakeValid(false, false);
  }
}

void APDEManager::CheckIsValidPaperType(IPrinterInformation* info, IStatusInterpreter* interpreter,
                                        AJobSettings* settings) {
  if (info == nullptr || interpreter == nullptr || settings == nullptr) {
    throw AOrvBadParameterException("Bad parameter in APDEManager::CheckIsValidPaperType");
  }
  // The lookup that does not throw is used because a model may lack this setting; nothing is
  // recorded then.
  ASetting* paperType =
      settings->SettingFromCodeNameNoThrow(AJobSettings::IndexCodeName(kPaperType));
  // Only the lowest bit counts: states 1 and 3 pass, 0 and 2 record the error.
  if (paperType != nullptr && (paperType->GetEnabledState() & 1) == 0) {
    RecordOrvInternalError(interpreter, kBadPaperTypeError);
  }
}

void APDEManager::CheckIsValidPaperSize(IPrinterInformation* info, IStatusInterpreter* interpreter,
                                        AJobSettings* settings) {
  if (info == nullptr || interpreter == nullptr || settings == nullptr) {
    throw AOrvBadParameterException("Bad parameter in APDEManager::ValidateCustomPaperSize");
  }
  // The reject flag is looked at first. When it is set, the size goes back to its default and the
  // method returns, so the default is not validated in its place.
  if (OrvSettingValue::ValueToBool(settings->GetSettingValue(kRejectPaperSize))) {
    RecordOrvInternalError(interpreter, kBadCustomMediaSizeError);
    if (ASetting* paperSize =
            settings->SettingFromCodeName(AJobSettings::IndexCodeName(kPaperSize))) {
      ASettingValueResource original = paperSize->GetDefaultValue();
      paperSize->SetValue(original, false, true);
    }
    return;
  }
  ASettingValueResource size = settings->GetSettingValue(kPaperSize);
  // Sizes that are not custom pass without a check against the limits.
  if (OrvSettingValue::ValueToPaperSize(size).IsCustom()) {
    ValidateCustomPaperSize(size, info, interpreter, settings);
  }
}

void APDEManager::ValidateCustomPaperSize(const ASettingValueResource& size,
                                          IPrinterInformation* info,
                                          IStatusInterpreter* interpreter, AJobSettings* settings) {
  if (info == nullptr || interpreter == nullptr || settings == nullptr) {
    throw AOrvBadParameterException("Bad parameter in APDEManager::ValidateCustomPaperSize");
  }
  if (info->DontValidateCustomPaperSize()) {
    return;
  }
  // The limits depend on the source chosen in the job, so the same size can pass for one source
  // and fail for another.
  AOrvString source = settings->GetSettingValue(kPaperSource).ToCodeString();
  if (!info->PaperSourceSupportsCustomPaperSize(source)) {
    RecordOrvInternalError(interpreter, kCustomMediaSizeNotSupportedError);
    return;
  }
  // Not a rectangle on the page but two ranges: top to bottom is the least and greatest height,
  // left to right the least and greatest width. With top 200 and bottom 1000, a height of 792
  // passes and 1001 is recorded as bad.
  PMRect limits = info->GetPhysicalCustomPaperSizeConstraints(source, k72DPIRes);
  PMRect paper = OrvSettingValue::ValueToPaperSize(size).GetPaperRect();
  double height = paper.bottom - paper.top;
  double width = paper.right - paper.left;
  // A page without length or width is never a size to print on, whatever
  // the limits say (a source without a minimum has limits of 0).
  if (!(height > 0) || !(width > 0) || limits.top > height || height > limits.bottom ||
      limits.left > width || width > limits.right) {
    RecordOrvInternalError(interpreter, kBadCustomMediaSizeError);
  }
}

// Picks one source that takes custom sizes to start from, then widens the result with every such
// source in the list. The combined range can hold sizes no single source takes: 600 x 1000 and 500
// x 1400 together give 600 x 1400. A job's size is therefore still checked against its own source.
void APDEManager::GetCustomPaperSizeParameters(const IPrinterInformation* info, PMRect& limits,
                                               PMRect& margins) {
  if (info == nullptr) {
    throw AOrvBadParameterException("Bad parameter in APDEManager::GetCustomPaperSizeParameters");
  }
  IPrinterInformation::ValuePick<ASettingValueResource> sources = info->GetPaperSources();
  auto supports = [](const ASettingValueResource& value) {
    return value_cast<APaperSource>(value)->SupportsCustomPaperSizes();
  };
  // Points into the local sources, which must stay alive and unchanged while it is used. The
  // default source is preferred, then the first suitable one in the list.
  const ASettingValueResource* chosen = nullptr;
  if (!sources.value.empty() && supports(sources.value)) {
    chosen = &sources.value;
  } else {
    for (const ASettingValueResource& source : sources.values) {
      if (supports(source)) {
        chosen = &source;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    throw AOrvNotReadyException(
        "Not support custom paper size for PaperSources in APDEManager::CreateJobTemplate.");
  }
  // The limits and margins of one source, its margins for a paper of its
  // own greatest size.
  auto measure = [&](const ASettingValueResource& source, PMRect& sourceLimits,
                     PMRect& sourceMargins) {
    AOrvString code = source.ToCodeString();
    sourceLimits = info->GetPhysicalCustomPaperSizeConstraints(code, k72DPIRes);
    // A page at the origin with the greatest height as its bottom and the greatest width as its
    // right edge.
    PMRect page{0, 0, sourceLimits.bottom, sourceLimits.right};
    sourceMargins = info->GetCustomPaperSizeMargins(code, page, k72DPIRes);
  };
  PMRect resultLimits;
  PMRect resultMargins;
  // Starting from a real source avoids made-up initial values for the minima and maxima below. If
  // the list holds this source too, measuring it again changes nothing.
  measure(*chosen, resultLimits, resultMargins);
  for (const ASettingValueResource& source : sources.values) {
    if (!supports(source)) {
      continue;
    }
    PMRect sourceLimits;
    PMRect sourceMargins;
    measure(source, sourceLimits, sourceMargins);
    // Minima shrink and maxima grow: heights of 200 to 1000 and 300 to 1400 combine to 200 to
    // 1400.
    resultLimits.top = std::min(resultLimits.top, sourceLimits.top);
    resultLimits.left = std::min(resultLimits.left, sourceLimits.left);
    resultLimits.bottom = std::max(resultLimits.bottom, sourceLimits.bottom);
    resultLimits.right = std::max(resultLimits.right, sourceLimits.right);
    // All four margins take the minimum, bottom and right included, since these are distances and
    // not coordinates: 12 and 18 give 12.
    resultMargins.top = std::min(resultMargins.top, sourceMargins.top);
    resultMargins.left = std::min(resultMargins.left, sourceMargins.left);
    resultMargins.bottom = std::min(resultMargins.bottom, sourceMargins.bottom);
    resultMargins.right = std::min(resultMargins.right, sourceMargins.right);
  }
  // The caller's rectangles are written only here, so an exception from any measurement leaves
  // them as they were.
  limits = resultLimits;
  margins = resultMargins;
}
