#include "driver/pdl/PDLServer/ATVXPCLServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/PDLServer/AProvisorCalls.h"
#include "driver/pdl/PDLServer/PCLCommandKeys.h"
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
  // A handler the TVX server inherits converts to a member of its own.
  auto key = [this](const char* name, ABuffer (ATVXPCLServer::*handler)(const AOrvString&)) {
    RegisterKey(name, static_cast<HandlerFxn>(handler));
  };
#define ORV_REGISTER_TVX_KEY(name, parameters, handler) key(name, &ATVXPCLServer::handler);
  ORV_TVX_PCL_COMMAND_KEYS(ORV_REGISTER_TVX_KEY)
#undef ORV_REGISTER_TVX_KEY
}

ABuffer ATVXPCLServer::GetBornOnDateMobilePDL(const AOrvString& key) {
  if (!GetPrinterInformation()->ModelSupportsBornOnDate()) {
    return ABuffer();
  }
  char text[32];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(APCLClock::Now()));
  return GetPDLString(key, static_cast<const char*>(text));
}

ABuffer ATVXPCLServer::GetBornOnDateInstallTimePDL(const AOrvString& key) {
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
  return GetPDLString(key, static_cast<const char*>(text));
}

ABuffer ATVXPCLServer::SensorOnOff(const AOrvString& key, const char* on, const char* off) {
  if (!GetPrinterInformation()->ModelSupportsAutoWidthSensor()) {
    return ABuffer();
  }
  return WithSubKey(key, GetJobSettingsServer()->GetMediaWidthSensor() ? on : off);
}

ABuffer ATVXPCLServer::GetMediaWidthSensorOnOffPDL(const AOrvString& key) {
  return SensorOnOff(key, "pdl-media-sensor-on-off-on", "pdl-media-sensor-on-off-off");
}

ABuffer ATVXPCLServer::GetMediaWidthSensorQuesselOnOffPDL(const AOrvString& key) {
  return SensorOnOff(key, "pdl-media-sensor-quessel-on-off-on",
                     "pdl-media-sensor-quessel-on-off-off");
}

ABuffer ATVXPCLServer::GetQuietModePDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
  if (!job->IsQuietModeSupport()) {
    return ABuffer();
  }
  return WithSubKey(key, job->GetQuietMode() ? "pdl-quiet-mode-on" : "pdl-quiet-mode-off");
}

ABuffer ATVXPCLServer::GetFlipVerticalPDL(const AOrvString& key) {
  return GetPDLString(key, static_cast<unsigned char>(0));
}

ABuffer ATVXPCLServer::GetColorModePDL(const AOrvString& key) {
  const auto* job = GetJobSettingsServer();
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
  AResourceMgr(const AProvisorCalls& calls, OrvResourceMgrRef mgr) : fCalls(calls), fMgr(mgr) {}
  ~AResourceMgr() {
    if (fMgr != nullptr) fCalls.destroy(fMgr);
  }
  AResourceMgr(const AResourceMgr&) = delete;
  AResourceMgr& operator=(const AResourceMgr&) = delete;
  OrvResourceMgrRef get() const { return fMgr; }

 private:
  const AProvisorCalls& fCalls;
  OrvResourceMgrRef fMgr;
};

const char* const kPacketKeys[3] = {"pdl-brindware-resource-mgr-resources",
                                    "pdl-brindware-slider-values",
                                    "pdl-brindware-media-signatures"};

}  // namespace

TPVConfiguration ATVXPCLServer::GetResourceConfiguration() const {
  const IPrinterInformation* info = GetPrinterInformation();
  const auto* job = GetJobSettingsServer();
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
  const unsigned profile =
      job->GetAMCColorMode() == 1 ? 0u : static_cast<unsigned>(job->GetColorSyncProfileID());
  config.colorSpace = static_cast<std::int32_t>(CalvaneUtil::MapColorSpace(profile));
  config.inkSet = ProvisorUtils::MapInkSet(job->GetPenConfig());
  config.blackAdjustment = SliderByte(job->GetBlackAdjustmentLevel());
  config.cyanAdjustment = SliderByte(job->GetCyanAdjustmentLevel());
  config.magentaAdjustment = SliderByte(job->GetMagentaAdjustmentLevel());
  config.yellowAdjustment = SliderByte(job->GetYellowAdjustmentLevel());
  return config;
}

ABuffer ATVXPCLServer::GetSlidersBrindwarePDL(const AOrvString&) {
  ABuffer result;
  const TPVConfiguration config = GetResourceConfiguration();
  const AProvisorCalls& calls = AProvisorCalls::Current();
  std::int32_t status = 0;
  const AResourceMgr mgr(calls, calls.create(&status));
  if (mgr.get() == nullptr) {
    return result;
  }
  calls.configure(mgr.get(), &config);
  for (std::size_t kind = 0; kind < 3; ++kind) {
    const AProvisorCalls::Kind& k = calls.kinds[kind];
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

ABuffer ATVXPCLServer::GetTVXRasterDataFormatKRGBPDL(const AOrvString& key) {
  const PMResolution resolution = GetPrinterInformation()->GetInputResolutionForJob();
  const ABuffer h = ClampedTwoBytes(resolution.hRes);
  const ABuffer v = ClampedTwoBytes(resolution.vRes);
  return GetPDLString(key, h, v, h, v);
}

ABuffer ATVXPCLServer::GetTVXRasterDataFormatRGBPDL(const AOrvString& key) {
  const PMResolution resolution = GetPrinterInformation()->GetInputResolutionForJob();
  return GetPDLString(key, ClampedTwoBytes(resolution.hRes), ClampedTwoBytes(resolution.vRes));
}

ABuffer ATVXPCLServer::GetDynamicCounterValuePDL(const AOrvString& key) {
  long long stored = 0;
  // The request is compared by its low 8 bits, whatever number type the
  // renderer stored it as.
  // Asked on every band: the parameter's name is made once.
  static const AOrvString kDynamicCounterValue("DynamicCounterValue");
  const unsigned char value =
      NumberParameter(kDynamicCounterValue, stored) ? static_cast<unsigned char>(stored & 0xFF) : 0;
  if (value == 0x00 || value == 0xC8 || value == 0xC9 || value == 0xCA) {
    return GetPDLString(key, value);
  }
  return ABuffer();
}
