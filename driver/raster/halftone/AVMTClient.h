#pragma once
// The parameter client of the halftone engine: answers from the printer
// model object and the job settings, owns the job's engine and puts the
// measured drop volumes into the parameter bucket.  Abstract: the renderer
// that halftones derives from it and supplies the consumer of halftoned
// bands (and, when it has them, the linearisation tables).

#include <cstdint>

#include "driver/raster/halftone/AHalftoneEngine.h"
#include "driver/raster/halftone/IVMTClientInterface.h"
#include "platform/orvutils/ABucket.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettingsServer;
}
class IPrinterInformation;
class IPrinterStatus;

class AVMTClient : public IVMTClientInterface {
 public:
  AVMTClient() = default;
  AVMTClient(const AVMTClient&) = delete;
  AVMTClient& operator=(const AVMTClient&) = delete;
  ~AVMTClient() override;

  PMResolution GetKResolutionForVMT() const override;
  PMResolution GetRGBResolutionForVMT() const override;
  PMResolution GetBlackResForVMT() const override;
  PMResolution GetColorResForVMT() const override;
  uint32_t GetPrinterModelForVMT() const override;
  long GetKCMYMediaTypeForVMT() const override;
  bool GetKFortificationForVMT() const override;
  long GetQualityForVMT() const override;
  long GetBlackOutputLevelsForVMT() const override;
  long GetColorOutputLevelsForVMT() const override;
  bool GetGrayScaleFlagForVMT() const override;
  int GetGrayScaleModeForVMT() const override;
  long GetPensInUseForVMT() const override;
  unsigned GetColorSpaceForVMT() const override;
  com_orv_cups_tessel1_util_1_0::AOrvString GetResourceRepositoryForVMT() const override;
  int16_t GetBrightnessLevelForVMT() const override;
  int16_t GetSaturationLevelForVMT() const override;
  int16_t GetColorToneLevelForVMT() const override;
  int16_t GetBlackAdjustmentLevelForVMT() const override;
  int16_t GetCyanAdjustmentLevelForVMT() const override;
  int16_t GetMagentaAdjustmentLevelForVMT() const override;
  int16_t GetYellowAdjustmentLevelForVMT() const override;
  int32_t GetInkDensityLevelForVMT() const override;
  PMRect GetPageSizeForVMT() const override;
  // Null here; the halftoning renderer overrides it.
  ILinTablesDataProvider* GetLinTablesDataProvider() override { return nullptr; }

  virtual AVMTClient* InitializeVMTClient(IPrinterInformation* info,
                                          com_orv_cups_tessel1_util_1_0::AJobSettingsServer* js);
  // A new engine (the previous one deleted) initialised with this client.
  virtual void HalftoneInitialize(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  // Adds the pens' measured drop volumes under kVMTDropVolumesKey; a null
  // status does nothing, and every failure is dropped.
  virtual void FillVMTParameters(IPrinterStatus* status,
                                 com_orv_cups_tessel1_util_1_0::ABucket& parameters);

  AHalftoneEngine* GetHalftoneEngine() const { return fEngine; }
  IPrinterInformation* GetPrinterInformationForVMT() const { return fInfo; }
  com_orv_cups_tessel1_util_1_0::AJobSettingsServer* GetJobSettingsServerForVMT() const {
    return fJobSettings;
  }

  // A slider level read as a signed 16-bit value: outside -50..50 gives 0.
  static int16_t SliderLevel(int32_t stored);
  // An ink density outside -2..2 gives 0.
  static int32_t InkDensityLevel(int32_t stored);

 private:
  IPrinterInformation* fInfo = nullptr;
  com_orv_cups_tessel1_util_1_0::AJobSettingsServer* fJobSettings = nullptr;
  AHalftoneEngine* fEngine = nullptr;
};
