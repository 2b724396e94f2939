/*
 * Abstract source of everything the halftone engine has to know about a job: resolutions, pens,
 * levels, tone sliders, page size, curves and the receiver of the finished bands. An engine is
 * given one client at initialisation together with a parameter bucket. Job-wide answers come
 * through the getters, while the values that travel in the bucket are looked up under the keys
 * declared here.
 */
#pragma once
// What the halftone engine asks of the job: the parameter client.  The
// getters read the job settings and the printer model when called.

#include <cstdint>

#include "driver/raster/halftone/IHalftonedBandConsumer.h"
#include "driver/raster/halftone/ILinTablesDataProvider.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/pmticket/PMTicket.h"

// Keys of the parameter bucket.
extern const char* const kVMTDropVolumesKey;        // "dropVolumesArray": std::vector<int32_t>
// When true, closing a page drops the rasters still held back, unless K fortification is on.
extern const char* const kVMTNeedsAbortKey;         // "needsAbort": bool
// A false value also drops the held rasters at page end; with the key absent they are delivered as
// if it were true.
extern const char* const kVMTShouldEmitORVBandKey;  // "shouldEmitBand": bool

class IVMTClientInterface {
 public:
  virtual ~IVMTClientInterface() = default;
  virtual PMResolution GetKResolutionForVMT() const = 0;
  virtual PMResolution GetRGBResolutionForVMT() const = 0;
  virtual PMResolution GetBlackResForVMT() const = 0;
  virtual PMResolution GetColorResForVMT() const = 0;
  virtual uint32_t GetPrinterModelForVMT() const = 0;
  virtual long GetKCMYMediaTypeForVMT() const = 0;
  virtual bool GetKFortificationForVMT() const = 0;
  virtual long GetQualityForVMT() const = 0;
  virtual long GetBlackOutputLevelsForVMT() const = 0;
  virtual long GetColorOutputLevelsForVMT() const = 0;
  virtual bool GetGrayScaleFlagForVMT() const = 0;
  virtual int GetGrayScaleModeForVMT() const = 0;
  virtual long GetPensInUseForVMT() const = 0;
  virtual unsigned GetColorSpaceForVMT() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetResourceRepositoryForVMT() const = 0;
  virtual int16_t GetBrightnessLevelForVMT() const = 0;
  virtual int16_t GetSaturationLevelForVMT() const = 0;
  virtual int16_t GetColorToneLevelForVMT() const = 0;
  virtual int16_t GetBlackAdjustmentLevelForVMT() const = 0;
  virtual int16_t GetCyanAdjustmentLevelForVMT() const = 0;
  virtual int16_t GetMagentaAdjustmentLevelForVMT() const = 0;
  virtual int16_t GetYellowAdjustmentLevelForVMT() const = 0;
  virtual int32_t GetInkDensityLevelForVMT() const = 0;
  virtual PMRect GetPageSizeForVMT() const = 0;
  // May be null: the engine still initialises and its dyes then carry no curves.
  virtual ILinTablesDataProvider* GetLinTablesDataProvider() = 0;
  virtual IHalftonedBandConsumer* GetHalftoningConsumer() = 0;
};
