/*
 * Builds the bytes of PCL commands from the job settings, the printer model and the provider's
 * parameters. RegisterHandlerFxns binds the keys of ORV_PCL_COMMAND_KEYS to handler methods, and a
 * handler gets its key back as the argument when it is called. It reads the settings at that
 * moment and hands the key and the values to GetPDLString. Where a command does not apply to the
 * job or the model, the handler returns an empty buffer. The handlers change no state of the
 * server, so their results depend only on the settings, model, parameters and clock.
 */
#include "driver/pdl/PDLServer/APCLServer.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/PDLServer/PCLCommandKeys.h"
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {
// Carries the name under which ACRPDLServer::Create looks the class up; it has to stay although
// nothing else here refers to it.
ACRPDLServer::AClassFactory<APCLServer> sPCLServerFactory("APCLServer");
}  // namespace

APCLServer::~APCLServer() = default;

// High byte first: 300 becomes 01 2C. Higher bits are dropped, so 65536 would become 00 00;
// callers that need a limit apply it before.
ABuffer APCLServer::TwoBytes(unsigned long value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8 & 0xFF),
                                  static_cast<unsigned char>(value & 0xFF)};
  return ABuffer(bytes, 2);
}

// Drops the fraction and limits the value to 0..65535: 2550.9 gives 2550 (09 F6), 70000 gives FF
// FF. The limits come before the cast because converting a double outside the target's range is
// undefined.
ABuffer APCLServer::ClampedTwoBytes(double value) {
  // Written as a negation so that NaN, which fails every comparison, also ends as 0.
  if (!(value > 0)) {
    return TwoBytes(0);
  }
  if (value >= 65535) {
    return TwoBytes(65535);
  }
  return TwoBytes(static_cast<unsigned long>(value));
}

// The callable keeps its own copy of the key and passes it to the handler, so one method can serve
// several keys. It also holds `this`, so it must not be called after the server is gone.
void APCLServer::RegisterKey(const char* key, HandlerFxn handler) {
  const AOrvString name(key);
  RegisterHandler(name, [this, handler, name] { return (this->*handler)(name); });
}

// Expands the key table into one RegisterKey call per row. The table's `parameters` column is not
// used here, and a new row needs a member function of the name it gives.
void APCLServer::RegisterHandlerFxns() {
#define ORV_REGISTER_PCL_KEY(key, parameters, handler) RegisterKey(key, &APCLServer::handler);
  ORV_PCL_COMMAND_KEYS(ORV_REGISTER_PCL_KEY)
#undef ORV_REGISTER_PCL_KEY
}

// The string of a key taken without values, mostly used as a building block inside or after
// another command.
ABuffer APCLServer::Raw(const char* key) const {
  return GetPDLString(AOrvString(key).GetCFString());
}

// Nests two strings: the bytes of `subKey` become the value placed in the command of `key`.
ABuffer APCLServer::WithSubKey(const AOrvString& key, const char* subKey) const {
  return GetPDLString(key, Raw(subKey));
}

bool APCLServer::NumberParameter(const char* name, long long& value) const {
  return NumberParameter(AOrvString(name), value);
}

// False when the parameter is missing, null or not a CFNumber; the type is checked before the cast
// because the dictionary can hold other kinds of values. Read `value` only after true.
bool APCLServer::NumberParameter(const AOrvString& name, long long& value) const {
  CFTypeRef stored = nullptr;
  if (!GetPDLParameters().GetDataAsCFType(name, stored) || stored == nullptr ||
      CFGetTypeID(stored) != CFNumberGetTypeID()) {
    return false;
  }
  return CFNumberGetValue(static_cast<CFNumberRef>(stored), kCFNumberLongLongType, &value);
}

// The feed setting counts only while duplex is on. GetDryTimePDL and GetDuplexModePDL share this
// test, so the two commands agree.
bool APCLServer::DuplexFeedOne() const {
  return GetJobSettingsServer()->GetDuplex() && GetJobSettingsServer()->GetDuplexFeed() == 1;
}

// --- job-level and colour keys

ABuffer APCLServer::GetSimplePDL(const AOrvString& key) { return GetPDLString(key.GetCFString()); }
ABuffer APCLServer::GetLanguageVersionPDL(const AOrvString& key) { return GetSimplePDL(key); }
ABuffer APCLServer::GetResetPDL(const AOrvString& key) { return GetSimplePDL(key); }
ABuffer APCLServer::GetEndOfJobPDL(const AOrvString& key) { return GetSimplePDL(key); }
ABuffer APCLServer::GetFormFeedPDL(const AOrvString& key) { return GetSimplePDL(key); }
ABuffer APCLServer::GetMediaSourceAutoPickPDL(const AOrvString& key) { return GetSimplePDL(key); }

ABuffer APCLServer::GetBannerFormFeedPDL(const AOrvString& key) {
  return GetJobSettingsServer()->IsPhysicalMediaSizeBanner() ? GetSimplePDL(key) : ABuffer();
}

// Local time as 14 digits without separators: 5 March 2024, 07:08:09 gives 20240305070809.
ABuffer APCLServer::GetBornOnDatePJL(const AOrvString& key) {
  std::tm const now = APCLClock::LocalNow();
  char text[64];
  std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return GetPDLString(key, static_cast<const char*>(text));
}

ABuffer APCLServer::GetBornOnDatePCL(const AOrvString& key) {
  if (!GetPrinterInformation()->ModelSupportsBornOnDate()) {
    return ABuffer();
  }
  std::tm const now = APCLClock::LocalNow();
  auto byte = [](int value) { return static_cast<unsigned char>(value); };
  // Seven single bytes, with month and weekday counted from 1 and Sunday as 1. Tuesday 5 March
  // 2024, 07:08:09 gives 24, 3, 5, 3, 7, 8, 9.
  return GetPDLString(key, byte(now.tm_year % 100), byte(now.tm_mon + 1), byte(now.tm_mday),
                      byte(now.tm_wday + 1), byte(now.tm_hour), byte(now.tm_min), byte(now.tm_sec));
}

ABuffer APCLServer::GetPageCountPDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  const long sides = job->GetTotalSidesImaged();
  // A count is sent only for a one-sided job whose number fits two bytes: 65535 goes out as FF FF,
  // while 65536 becomes 0 instead of losing its high bits.
  const unsigned long count =
      job->GetDuplex() || sides >= 65536 ? 0 : static_cast<unsigned long>(sides);
  return GetPDLString(key, TwoBytes(count));
}

// The value is fixed; the job's tone level has its effect through GetColorBrightnessPDL, as the
// saturation level does.
ABuffer APCLServer::GetColorTonePDL(const AOrvString& key) {
  return GetPDLString(key, static_cast<unsigned char>(4));
}

ABuffer APCLServer::GetColorSaturationPDL(const AOrvString& key) {
  return GetPDLString(key, static_cast<unsigned char>(4));
}

// Looks at seven levels, not just brightness: 4 when all of them are at their defaults, 0 as soon
// as one differs.
ABuffer APCLServer::GetColorBrightnessPDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  const bool defaults =
      job->GetSaturationLevel() == job->GetDefaultSaturationLevel() &&
      job->GetBrightnessLevel() == job->GetDefaultBrightnessLevel() &&
      job->GetColorToneLevel() == job->GetDefaultColorToneLevel() &&
      job->GetBlackAdjustmentLevel() == job->GetDefaultBlackAdjustmentLevel() &&
      job->GetCyanAdjustmentLevel() == job->GetDefaultCyanAdjustmentLevel() &&
      job->GetMagentaAdjustmentLevel() == job->GetDefaultMagentaAdjustmentLevel() &&
      job->GetYellowAdjustmentLevel() == job->GetDefaultYellowAdjustmentLevel();
  return GetPDLString(key, static_cast<unsigned char>(defaults ? 4 : 0));
}

ABuffer APCLServer::GetInkDensityPDL(const AOrvString& key) {
  const long level = GetJobSettingsServer()->GetInkDensityLevel();
  // Shifts the signed level into an unsigned byte: -4 becomes 0, 0 becomes 4 and 3 becomes 7.
  return GetPDLString(key, static_cast<unsigned char>((level + 4) & 0xFF));
}

ABuffer APCLServer::GetColorOnPagePDL(const AOrvString& key) {
  return GetPDLString(key, static_cast<unsigned char>(1));
}

// Colour mode 5 decides before the profile is looked at. Otherwise profiles 3 and 7 select
// AdobeRGB, those above 7 ColorSync, and the rest, such as 0 or 5, stay with sRGB.
ABuffer APCLServer::GetColorSpaceModePDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  const char* subKey = "pdl-color-space-sRGB";
  if (job->GetColorMode() == 5) {
    subKey = "pdl-color-space-ColorSync-ICM";
  } else {
    const long profile = job->GetColorSyncProfileID();
    if (profile == 3 || profile == 7) {
      subKey = "pdl-color-space-AdobeRGB";
    } else if (profile > 7) {
      subKey = "pdl-color-space-ColorSync-ICM";
    }
  }
  return WithSubKey(key, subKey);
}

// The model names the sub key for the adjusted quality; an empty name means that no command is
// sent.
ABuffer APCLServer::GetPrintQualityPDL(const AOrvString& key) {
  IPrinterInformation* model = GetPrinterInformation();
  const AOrvString subKey =
      model->GetPDLCommandKeyForPrintQuality(model->GetAdjustedPrintQualityForPCL());
  if (subKey.IsEmpty()) {
    return ABuffer();
  }
  return GetPDLString(key, GetPDLString(subKey.GetCFString()));
}

// --- page and media keys

ABuffer APCLServer::GetMediaSizePDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  // A custom size has no code of its own to look up and takes 101, the code GetPaperWidthHeightPDL
  // also tests for.
  const long code =
      job->IsPhysicalMediaSizeCustom()
          ? 101
          : GetPrinterInformation()->GetPCLMediaSize(job->GetPhysicalMediaSizeCodeName());
  char text[32];
  // Sign included and padded with zeros to four characters: 26 gives "+026" and 101 gives "+101".
  std::snprintf(text, sizeof text, "%+04ld", code);
  const ABuffer perfSkip =
      job->IsPhysicalMediaSizeBanner() ? Raw("pdl-media-size-perf-skip") : ABuffer();
  return GetPDLString(key, static_cast<const char*>(text), perfSkip);
}

// Goes with GetMediaSizePDL: the dimensions are sent when the size code is 101, whether the size
// is custom or the model maps a named one to it. Width comes before height, in dots of the job's
// input resolution; 8.5 by 11 inches at 300 dpi is 2550 by 3300.
ABuffer APCLServer::GetPaperWidthHeightPDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  if (!job->IsPhysicalMediaSizeCustom() &&
      GetPrinterInformation()->GetPCLMediaSize(job->GetPhysicalMediaSizeCodeName()) != 101) {
    return ABuffer();
  }
  const PMRect paper =
      job->GetPhysicalMediaSizePaperRect(GetPrinterInformation()->GetInputResolutionForJob());
  return GetPDLString(key, ClampedTwoBytes(paper.right - paper.left),
                      ClampedTwoBytes(paper.bottom - paper.top));
}

// Sends a value of 0 for banner paper or a model that asks for margins, and nothing otherwise.
ABuffer APCLServer::GetSetMarginsPDL(const AOrvString& key) {
  if (!GetJobSettingsServer()->IsPhysicalMediaSizeBanner() &&
      !GetPrinterInformation()->GetNeedsToSendMargins()) {
    return ABuffer();
  }
  return GetPDLString(key, 0ul);
}

ABuffer APCLServer::GetMediaTypePDL(const AOrvString& key) {
  return GetPDLString(key, static_cast<long>(GetPrinterInformation()->GetPCLMediaTypeForPrinter()));
}

ABuffer APCLServer::GetMediaTypeSubTypePDL(const AOrvString& key) {
  const long type = GetPrinterInformation()->GetPCLTVXMediaDriverwareType(
      GetJobSettingsServer()->GetMediaTypeCodeName());
  // Only the low 16 bits are sent, so a type of -1 would go out as FF FF.
  return GetPDLString(key, TwoBytes(static_cast<unsigned long>(type)));
}

ABuffer APCLServer::GetMediaSourcePDL(const AOrvString& key) {
  struct Source {
    const char* name;
    const char* subKey;
    const char* appended;
  };
  // Maps a paper source name to the sub key placed in the command. `appended`, where present,
  // names a second string that follows the finished command: ManualFeed and RearManualFeed share a
  // sub key and differ only in that.
  static const Source sources[] = {
      {"Tray1", "pdl-media-source-tray-one", nullptr},
      {"Tray2", "pdl-media-source-tray-two", nullptr},
      {"Hagaki", "pdl-media-source-hagaki", nullptr},
      {"ManualFeed", "pdl-media-source-manual-feed", nullptr},
      {"RearManualFeed", "pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"},
      {"Autoselect", "pdl-media-source-auto-select", nullptr},
      {"UpperThenLower", "pdl-media-source-upper-then-lower", "pdl-media-source-auto-pick"},
      {"LowerThenUpper", "pdl-media-source-lower-then-upper", "pdl-media-source-auto-pick"},
      {"PhotoTray", "pdl-media-source-photo-tray", "pdl-media-source-auto-pick"},
      {"CDTray", "pdl-media-source-cd-tray", "pdl-media-source-auto-pick-disabled"},
      {"SpecialTray", "pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"},
  };
  const auto* job = GetJobSettingsServer();
  // Banner paper overrides the chosen source, so this test has to come before the table.
  if (job->IsPhysicalMediaSizeBanner()) {
    return WithSubKey(key, "pdl-media-source-tray-one-banner");
  }
  const AOrvString source = job->GetPaperSourceCodeName();
  for (const Source& s : sources) {
    if (source == AOrvString(s.name)) {
      ABuffer result = WithSubKey(key, s.subKey);
      if (s.appended != nullptr) {
        result.append(Raw(s.appended));
      }
      return result;
    }
  }
  // A source name that is not in the table falls back to tray one.
  return WithSubKey(key, "pdl-media-source-tray-one");
}

// Here the handler's own key is the inner one: its string becomes the value of the
// "pdl-media-source" command.
ABuffer APCLServer::GetMediaSourcePreLoadPDL(const AOrvString& key) {
  return GetPDLString(AOrvString("pdl-media-source"), GetPDLString(key.GetCFString()));
}

ABuffer APCLServer::GetDryTimePDL(const AOrvString& key) {
  if (!GetPrinterInformation()->PersistentDryTime() && !DuplexFeedOne()) {
    return ABuffer();
  }
  const long dryTime = GetJobSettingsServer()->GetInkDryTime();
  // Values outside -15..30 are sent as 0, not as the nearest limit: 45 gives 0. The signed byte
  // keeps negative times, -15 being F1.
  const signed char value = dryTime >= -15 && dryTime <= 30 ? static_cast<signed char>(dryTime) : 0;
  return GetPDLString(key, value);
}

// Ignores its own key and returns the string for automatic duplex, or nothing when DuplexFeedOne
// is false.
ABuffer APCLServer::GetDuplexModePDL(const AOrvString&) {
  return DuplexFeedOne() ? Raw("pdl-duplex-mode-automatic") : ABuffer();
}

ABuffer APCLServer::GetMediaWidthSensorPDL(const AOrvString& key) {
  return GetPrinterInformation()->ModelSupportsAutoWidthSensor() &&
                 GetJobSettingsServer()->GetMediaWidthSensor()
             ? GetSimplePDL(key)
             : ABuffer();
}

ABuffer APCLServer::GetFullBleedOverspraysPDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  if (!job->IsPhysicalMediaSizeBorderless()) {
    return ABuffer();
  }
  IPrinterInformation* model = GetPrinterInformation();
  const PMRect overspray =
      model->GetOverspraySizes(job->GetPhysicalMediaSizeCodeName(), job->GetOversprayScale());
  const PMResolution resolution = model->GetInputResolutionForJob();
  // Scales from 2400 units to the job's resolution, top before left. Adding 0.5 rounds to the
  // nearest dot, since ClampedTwoBytes drops the fraction: 150 at 300 dpi is 18.75, then 19.25, so
  // 19.
  return GetPDLString(key, ClampedTwoBytes(overspray.top * resolution.vRes / 2400 + 0.5),
                      ClampedTwoBytes(overspray.left * resolution.hRes / 2400 + 0.5));
}

// Three outcomes: nothing when the job does not support the setting, otherwise an explicit on or
// off, so switching it off is also sent.
ABuffer APCLServer::GetMinimizeBottomMarginPDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  if (!job->IsMinimizeBottomMarginSupport()) {
    return ABuffer();
  }
  return WithSubKey(key, job->GetMinimizeBottomMargin() ? "pdl-minimize-bottom-margin-on"
                                                        : "pdl-minimize-bottom-margin-off");
}

ABuffer APCLServer::GetPageOrientationPDL(const AOrvString& key) {
  switch (GetJobSettingsServer()->GetPageOrientation()) {
    case 1:
      return WithSubKey(key, "pdl-page-orientation-landscape");
    case 2:
      return WithSubKey(key, "pdl-page-orientation-reverse-portrait");
    case 3:
      return WithSubKey(key, "pdl-page-orientation-reverse-landscape");
    // 0 and values not listed above are sent as portrait.
    default:
      return WithSubKey(key, "pdl-page-orientation-portrait");
  }
}

// --- raster keys

ABuffer APCLServer::GetRasterDataFormatPDL(const AOrvString& key) {
  IPrinterInformation* model = GetPrinterInformation();
  const long pens = model->GetPensInUseForJob();
  if (pens < 0 || pens > 8) {
    return ABuffer();
  }
  // The components in order: true for black, false for colour.
  std::vector<bool> components;
  auto add = [&components](bool black, int n) { components.insert(components.end(), n, black); };
  switch (pens) {
    case 0:
      add(true, 1);
      break;
    case 1:
    case 4:
      add(false, 3);
      break;
    case 2:
      add(true, 1);
      add(false, 3);
      break;
    case 3:
    case 5:
    case 7:
      add(true, 1);
      add(false, 5);
      break;
    default:  // 6 and 8
      // The same pen count gives 8 components for product type 26 and 10 for the others, where a
      // second group of black and three colours follows the first.
      if (model->GetOrvProductType() == 26) {
        add(true, 1);
        add(false, 7);
      } else {
        add(true, 1);
        add(false, 5);
        add(true, 1);
        add(false, 3);
      }
      break;
  }
  ABuffer payload;
  const unsigned char head[2] = {2, static_cast<unsigned char>(components.size())};
  payload.append(head, 2);
  PMResolution blackResolution{};
  PMResolution colourResolution{};
  long blackLevels = 0;
  long colourLevels = 0;
  // The first component is enough to tell, because each layout that contains black starts with it.
  const bool anyBlack = components.front();
  if (anyBlack) {
    blackResolution = model->GetBlackOutputResolutionForJob();
    blackLevels = model->GetBlackOutputLevelsForJob();
  }
  // The model is asked only for what the layout uses: 0 pens needs no colour values, 1 and 4 pens
  // need no black ones. Values not fetched stay 0 and are not read below.
  if (components.size() > 1 || !anyBlack) {
    colourResolution = model->GetCMYOutputResolutionForJob();
    colourLevels = model->GetCMYOutputLevelsForJob();
  }
  // Keeps the low 16 bits instead of limiting the value as ClampedTwoBytes does; 600 gives 02 58.
  // The step through long long keeps a negative double from being cast straight to unsigned.
  auto low16 = [](double value) {
    return static_cast<unsigned long>(static_cast<long long>(value)) & 0xFFFF;
  };
  for (bool black : components) {
    const PMResolution& resolution = black ? blackResolution : colourResolution;
    payload.append(TwoBytes(low16(resolution.hRes)));
    payload.append(TwoBytes(low16(resolution.vRes)));
    payload.append(TwoBytes(static_cast<unsigned long>(black ? blackLevels : colourLevels)));
  }
  // The payload's size goes in front of it, so the payload must be complete at this point.
  return GetPDLString(key, static_cast<unsigned long>(payload.size()), payload);
}

ABuffer APCLServer::GetPlotveraRasterDataFormatRGBPDL(const AOrvString& key) {
  const PMResolution resolution = GetPrinterInformation()->GetInputResolutionForJob();
  return GetPDLString(key, ClampedTwoBytes(resolution.hRes), ClampedTwoBytes(resolution.vRes));
}

ABuffer APCLServer::GetJobResolutionPDL(const AOrvString& key) {
  return GetPDLString(key, GetPrinterInformation()->GetInputResolutionForJob().hRes);
}

// Sent as a "pdl-resolution" command with the model's vertical skip unit as its value; the
// handler's own key is not used.
ABuffer APCLServer::GetVerticalSkipPDL(const AOrvString&) {
  return GetPDLString(AOrvString("pdl-resolution"),
                      static_cast<unsigned long>(GetPrinterInformation()->GetVertSkipUnitForPCL()));
}

ABuffer APCLServer::GetMaxRasterWidthPDL(const AOrvString& key) {
  long long width = 0;
  // "RasterWidth" comes from the provider's parameters. Without it, or with 0, the widest raster
  // the model allows at the job's input resolution is sent.
  if (!NumberParameter("RasterWidth", width) || width == 0) {
    IPrinterInformation* model = GetPrinterInformation();
    return GetPDLString(key,
                        model->GetMaxRasterWidthForResolution(model->GetInputResolutionForJob()));
  }
  return GetPDLString(key, static_cast<unsigned long>(width));
}

// The result is a buffer of the model's flush size, with no command string in front. Exceptions
// other than AOrvNotFoundException pass to the caller.
ABuffer APCLServer::GetFlushRasterPDL(const AOrvString&) {
  long size = 0;
  try {
    size = GetPrinterInformation()->GetRasterFlushBufferSize();
  } catch (const AOrvNotFoundException&) {
    // A model without a flush buffer size flushes nothing.
  }
  // The sign is tested before the cast, since a negative size would turn into a huge std::size_t.
  return size > 0 ? ABuffer(static_cast<std::size_t>(size)) : ABuffer();
}
