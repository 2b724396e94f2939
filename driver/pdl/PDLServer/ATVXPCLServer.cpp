#include "driver/pdl/PDLServer/ATVXPCLServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/PDLServer/AProvisorCalls.h"
#include "driver/raster/RasterMappers.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {
ACRPDLServer::AClassFactory<ATVXPCLServer> sTVXPCLServerFactory("ATVXPCLServer");
}  // namespace

ATVXPCLServer::~ATVXPCLServer() = default;

void ATVXPCLServer::RegisterHandlerFxns() {
  APCLServer::RegisterHandlerFxns();
  auto key = [this](char const* name, ABuffer (ATVXPCLServer::*handler)(AOrvString const&)) {
    RegisterKey(name, static_cast<HandlerFxn>(handler));
  };
  key("pdl-born-on-date-mobile", &ATVXPCLServer::GetBornOnDateMobilePDL);
  key("pdl-born-on-date-local", &ATVXPCLServer::GetBornOnDateInstallTimePDL);
  key("pdl-media-sensor-on-off", &ATVXPCLServer::GetMediaWidthSensorOnOffPDL);
  key("pdl-media-sensor-quessel-on-off", &ATVXPCLServer::GetMediaWidthSensorQuesselOnOffPDL);
  key("pdl-flip-vertical", &ATVXPCLServer::GetFlipVerticalPDL);
  key("pdl-color-mode", &ATVXPCLServer::GetColorModePDL);
  key("pdl-sliders-brindware", &ATVXPCLServer::GetSlidersBrindwarePDL);
  RegisterKey("pdl-brindware-begin", &APCLServer::GetSimplePDL);
  RegisterKey("pdl-brindware-end", &APCLServer::GetSimplePDL);
  key("pdl-raster-data-format-krgb", &ATVXPCLServer::GetTVXRasterDataFormatKRGBPDL);
  key("pdl-raster-data-format-rgb", &ATVXPCLServer::GetTVXRasterDataFormatRGBPDL);
  RegisterKey("pdl-dynamic-device-info-request-start", &APCLServer::GetSimplePDL);
  key("pdl-dynamic-device-info-request", &ATVXPCLServer::GetDynamicCounterValuePDL);
  key("pdl-quiet-mode", &ATVXPCLServer::GetQuietModePDL);
  RegisterKey("pdl-zarro-configuration-command1", &APCLServer::GetSimplePDL);
  RegisterKey("pdl-zarro-configuration-command2", &APCLServer::GetSimplePDL);
}

ABuffer ATVXPCLServer::GetBornOnDateMobilePDL(AOrvString const& key) {
  if (!GetPrinterInformation()->ModelSupportsBornOnDate()) {
    return ABuffer();
  }
  char text[32];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(APCLClock::Now()));
  return GetPDLString(key, static_cast<char const*>(text));
}

ABuffer ATVXPCLServer::GetBornOnDateInstallTimePDL(AOrvString const& key) {
  if (!GetPrinterInformation()->ModelSupportsBornOnDate()) {
    return ABuffer();
  }
  std::tm now{};
  if (key == AOrvString("pdl-born-on-date-local")) {
    now = APCLClock::LocalNow();
  } else if (key == AOrvString("pdl-born-on-date-gmt")) {
    now = APCLClock::UniversalNow();
  } else {
    return ABuffer();
  }
  char text[32] = {};
  std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min);
  return GetPDLString(key, static_cast<char const*>(text));
}

ABuffer ATVXPCLServer::SensorOnOff(AOrvString const& key, char const* on, char const* off) {
  if (!GetPrinterInformation()->ModelSupportsAutoWidthSensor()) {
    return ABuffer();
  }
  return WithSubKey(key, GetJobSettingsServer()->GetMediaWidthSensor() ? on : off);
}

ABuffer ATVXPCLServer::GetMediaWidthSensorOnOffPDL(AOrvString const& key) {
  return SensorOnOff(key, "pdl-media-sensor-on-off-on", "pdl-media-sensor-on-off-off");
}

ABuffer ATVXPCLServer::GetMediaWidthSensorQuesselOnOffPDL(AOrvString const& key) {
  return SensorOnOff(key, "pdl-media-sensor-quessel-on-off-on",
                     "pdl-media-sensor-quessel-on-off-off");
}

ABuffer ATVXPCLServer::GetQuietModePDL(AOrvString const& key) {
  auto const* job = GetJobSettingsServer();
  if (!job->IsQuietModeSupport()) {
    return ABuffer();
  }
  return WithSubKey(key, job->GetQuietMode() ? "pdl-quiet-mode-on" : "pdl-quiet-mode-off");
}

ABuffer ATVXPCLServer::GetFlipVerticalPDL(AOrvString const& key) {
  return GetPDLString(key, static_cast<unsigned char>(0));
}

ABuffer ATVXPCLServer::GetColorModePDL(AOrvString const& key) {
  auto const* job = GetJobSettingsServer();
  unsigned char mode = 0;
  if (!job->IsColorModeColor()) {
    switch (job->GetGrayscaleMode()) {
      case 1:
        mode = 2;
        break;
      case 2:
        mode = 3;
        break;
      default:
        mode = 1;
        break;
    }
  }
  return GetPDLString(key, mode);
}

namespace {

// A slider level as the record stores it: its low byte, and 0 for a level
// outside -50..50 (a wrapped byte would be another level).
std::int8_t SliderByte(std::int32_t level) {
  return level >= -50 && level <= 50 ? static_cast<std::int8_t>(level) : 0;
}

// Deletes the framework's handle however the handler leaves.
class AResourceMgr {
 public:
  AResourceMgr(AProvisorCalls const& calls, OrvResourceMgrRef mgr) : fCalls(calls), fMgr(mgr) {}
  ~AResourceMgr() {
    if (fMgr != nullptr) fCalls.destroy(fMgr);
  }
  AResourceMgr(AResourceMgr const&) = delete;
  AResourceMgr& operator=(AResourceMgr const&) = delete;
  OrvResourceMgrRef get() const { return fMgr; }

 private:
  AProvisorCalls const& fCalls;
  OrvResourceMgrRef fMgr;
};

char const* const kPacketKeys[3] = {"pdl-brindware-resource-mgr-resources",
                                    "pdl-brindware-slider-values",
                                    "pdl-brindware-media-signatures"};

}  // namespace

TPVConfiguration ATVXPCLServer::GetResourceConfiguration() const {
  IPrinterInformation const* info = GetPrinterInformation();
  auto const* job = GetJobSettingsServer();
  TPVConfiguration config{};
  config.structureSize = sizeof(TPVConfiguration);
  config.product = static_cast<std::int32_t>(info->GetPVProduct());
  config.media = static_cast<std::int32_t>(info->GetTPVMediaType(job->GetMediaTypeCodeName()));
  config.quality =
      static_cast<std::int32_t>(info->GetPVQualityForPrintQuality(info->GetPrintQualityForJob()));
  config.colorTone = SliderByte(job->GetColorToneLevel());
  config.brightness = SliderByte(job->GetBrightnessLevel());
  config.saturation = SliderByte(job->GetSaturationLevel());
  config.inkDensity = static_cast<std::uint32_t>(job->GetInkDensityLevel());
  unsigned const profile =
      job->GetAMCColorMode() == 1 ? 0u : static_cast<unsigned>(job->GetColorSyncProfileID());
  config.colorSpace = static_cast<std::int32_t>(CalvaneUtil::MapColorSpace(profile));
  config.inkSet = ProvisorUtils::MapInkSet(job->GetPenConfig());
  config.blackAdjustment = SliderByte(job->GetBlackAdjustmentLevel());
  config.cyanAdjustment = SliderByte(job->GetCyanAdjustmentLevel());
  config.magentaAdjustment = SliderByte(job->GetMagentaAdjustmentLevel());
  config.yellowAdjustment = SliderByte(job->GetYellowAdjustmentLevel());
  return config;
}

ABuffer ATVXPCLServer::GetSlidersBrindwarePDL(AOrvString const&) {
  ABuffer result;
  TPVConfiguration const config = GetResourceConfiguration();
  AProvisorCalls const& calls = AProvisorCalls::Current();
  std::int32_t status = 0;
  AResourceMgr const mgr(calls, calls.create(&status));
  if (mgr.get() == nullptr) {
    return result;
  }
  calls.configure(mgr.get(), &config);
  for (std::size_t kind = 0; kind < 3; ++kind) {
    AProvisorCalls::Kind const& k = calls.kinds[kind];
    if (k.download(mgr.get()) == 0) {
      continue;
    }
    std::uint32_t const size = k.size(mgr.get());
    ABuffer packet(static_cast<std::size_t>(size));
    if (k.fill(mgr.get(), size == 0 ? nullptr : packet.data(), size) != 0) {
      continue;
    }
    result.append(GetPDL(AOrvString("pdl-brindware-begin")));
    result.append(GetPDLString(AOrvString(kPacketKeys[kind]), static_cast<long>(size)));
    result.append(packet);
    result.append(GetPDL(AOrvString("pdl-brindware-end")));
  }
  return result;
}

ABuffer ATVXPCLServer::GetTVXRasterDataFormatKRGBPDL(AOrvString const& key) {
  PMResolution const resolution = GetPrinterInformation()->GetInputResolutionForJob();
  ABuffer const h = ClampedTwoBytes(resolution.hRes);
  ABuffer const v = ClampedTwoBytes(resolution.vRes);
  return GetPDLString(key, h, v, h, v);
}

ABuffer ATVXPCLServer::GetTVXRasterDataFormatRGBPDL(AOrvString const& key) {
  PMResolution const resolution = GetPrinterInformation()->GetInputResolutionForJob();
  return GetPDLString(key, ClampedTwoBytes(resolution.hRes), ClampedTwoBytes(resolution.vRes));
}

ABuffer ATVXPCLServer::GetDynamicCounterValuePDL(AOrvString const& key) {
  long long stored = 0;
  // The request is compared by its low 8 bits, whatever number type the
  // renderer stored it as.
  unsigned char const value = NumberParameter("DynamicCounterValue", stored)
                                  ? static_cast<unsigned char>(stored & 0xFF)
                                  : 0;
  if (value == 0x00 || value == 0xC8 || value == 0xC9 || value == 0xCA) {
    return GetPDLString(key, value);
  }
  return ABuffer();
}
