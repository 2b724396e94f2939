/*
 * Answers the halftone engine's questions by forwarding them to the printer model object and the
 * job settings, adjusting some answers on the way. Slider and ink density values outside their
 * range become 0, and grey and colour space choices are mapped to the engine's terms.
 * InitializeVMTClient must supply both sources before a getter is called or HalftoneInitialize
 * runs, since the getters use them without a null check. HalftoneInitialize then creates the
 * engine and passes this object to it as its client.
 */
#include "driver/raster/halftone/AVMTClient.h"

#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "driver/raster/RasterMappers.h"
#include "driver/status/IPrinterStatus.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

namespace util = com_orv_cups_tessel1_util_1_0;

AVMTClient::~AVMTClient() { delete fEngine; }

// Keeps the low 16 bits and reads them as signed, so a negative level stored unsigned survives:
// 65486 is 0xFFCE, which gives -50. Values out of range are not clamped to the nearest end: 51
// gives 0, not 50.
int16_t AVMTClient::SliderLevel(int32_t stored) {
  const int16_t v = int16_t(uint16_t(uint32_t(stored) & 0xFFFF));
  return v >= -50 && v <= 50 ? v : 0;
}

int32_t AVMTClient::InkDensityLevel(int32_t stored) {
  return stored >= -2 && stored <= 2 ? stored : 0;
}

PMResolution AVMTClient::GetKResolutionForVMT() const {
  return fInfo->GetBlackRendererResolutionForJob();
}
PMResolution AVMTClient::GetRGBResolutionForVMT() const {
  return fInfo->GetRGBRendererResolutionForJob();
}
PMResolution AVMTClient::GetBlackResForVMT() const {
  return fInfo->GetBlackOutputResolutionForJob();
}
PMResolution AVMTClient::GetColorResForVMT() const { return fInfo->GetCMYOutputResolutionForJob(); }
uint32_t AVMTClient::GetPrinterModelForVMT() const { return uint32_t(fInfo->GetOrvProductType()); }
long AVMTClient::GetKCMYMediaTypeForVMT() const {
  return fInfo->GetKCMYMediaType(fJobSettings->GetMediaTypeCodeName(),
                                 fJobSettings->GetPenConfig());
}
bool AVMTClient::GetKFortificationForVMT() const {
  return fInfo->GetKFortificationForMediaType() != 0;
}
long AVMTClient::GetQualityForVMT() const {
  return fInfo->GetOrvQualityForPrintQualityForJob(fInfo->GetPrintQualityForJob());
}
long AVMTClient::GetBlackOutputLevelsForVMT() const { return fInfo->GetBlackOutputLevelsForJob(); }
long AVMTClient::GetColorOutputLevelsForVMT() const { return fInfo->GetCMYOutputLevelsForJob(); }
bool AVMTClient::GetGrayScaleFlagForVMT() const { return fJobSettings->IsColorModeGray(); }
// 3 is the answer whenever no grey mode applies: the colour mode is not 2, or the stored grey mode
// lies outside 0 to 2.
int AVMTClient::GetGrayScaleModeForVMT() const {
  if (fJobSettings->GetColorMode() != 2) return 3;
  const int32_t mode = fJobSettings->GetGrayscaleMode();
  return mode >= 0 && mode <= 2 ? int(mode) : 3;
}
long AVMTClient::GetPensInUseForVMT() const { return long(fInfo->GetPensInUseForJob()); }
// An AMC colour mode of 1 overrides the job's ColorSync profile: 0 is mapped instead, and the
// profile is not asked for.
unsigned AVMTClient::GetColorSpaceForVMT() const {
  const int32_t profile =
      fJobSettings->GetAMCColorMode() == 1 ? 0 : fJobSettings->GetColorSyncProfileID();
  return CalvaneUtil::MapColorSpace(unsigned(profile));
}
util::AOrvString AVMTClient::GetResourceRepositoryForVMT() const {
  return fInfo->GetVMTResourceRepositoryName();
}
int16_t AVMTClient::GetBrightnessLevelForVMT() const {
  return SliderLevel(fJobSettings->GetBrightnessLevel());
}
int16_t AVMTClient::GetSaturationLevelForVMT() const {
  return SliderLevel(fJobSettings->GetSaturationLevel());
}
int16_t AVMTClient::GetColorToneLevelForVMT() const {
  return SliderLevel(fJobSettings->GetColorToneLevel());
}
int16_t AVMTClient::GetBlackAdjustmentLevelForVMT() const {
  return SliderLevel(fJobSettings->GetBlackAdjustmentLevel());
}
int16_t AVMTClient::GetCyanAdjustmentLevelForVMT() const {
  return SliderLevel(fJobSettings->GetCyanAdjustmentLevel());
}
int16_t AVMTClient::GetMagentaAdjustmentLevelForVMT() const {
  return SliderLevel(fJobSettings->GetMagentaAdjustmentLevel());
}
int16_t AVMTClient::GetYellowAdjustmentLevelForVMT() const {
  return SliderLevel(fJobSettings->GetYellowAdjustmentLevel());
}
int32_t AVMTClient::GetInkDensityLevelForVMT() const {
  return InkDensityLevel(fJobSettings->GetInkDensityLevel());
}
// The rectangle is requested at the colour output resolution, not the black or the renderer's one,
// so its units follow GetColorResForVMT.
PMRect AVMTClient::GetPageSizeForVMT() const {
  return fInfo->GetRasterRectAdjusted(GetColorResForVMT());
}

// Both pointers are borrowed and must outlive this client; the destructor deletes just the engine.
// Returns this object, so the call can be chained.
AVMTClient* AVMTClient::InitializeVMTClient(IPrinterInformation* info,
                                            util::AJobSettingsServer* js) {
  fInfo = info;
  fJobSettings = js;
  return this;
}

void AVMTClient::HalftoneInitialize(util::ABucket& parameters) {
  // Built before the old engine is deleted, so if construction throws, fEngine still points at a
  // live engine.
  AHalftoneEngine* engine = new AHalftoneEngine();
  delete fEngine;
  fEngine = engine;
  // Runs after fEngine is set, so an engine whose initialisation throws is still owned here and
  // deleted later.
  fEngine->Initialize(this, parameters);
}

void AVMTClient::FillVMTParameters(IPrinterStatus* status, util::ABucket& parameters) {
  if (status == nullptr) return;
  try {
    std::vector<long> volumes;
    status->GetDropVolForPens(volumes);
    // Narrows each volume from long to the 32-bit type that the engine's drop volume helpers take.
    // It is reached after the status call has succeeded, so a throw there leaves the bucket
    // without this key.
    parameters.Add(kVMTDropVolumesKey, std::vector<int32_t>(volumes.begin(), volumes.end()));
  } catch (...) {
  }
}
