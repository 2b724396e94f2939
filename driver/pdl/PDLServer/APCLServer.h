#pragma once
// The command provider of the printers driven with PCL raster commands in a
// PJL job: 59 handlers for the model's "pdl-" keys, registered under the
// class name "APCLServer".  Each handler reads the job settings, the printer
// model and the clock when it is called and fills the model's template of
// the requested key; a handler whose condition fails gives empty bytes.
//
// Handlers fall in four kinds: a plain key gives its template unchanged; a
// filled key gives its template with computed parameters; a chosen sub-key
// gives the requested key's template with the sub-key's raw template as
// parameter 1; and "pdl-flush-raster" gives zero bytes without a template
// (none when the model has no flush buffer size).
// Two-byte values are sent high byte first.  The page sizes, oversprays and
// resolutions of the page and data-format commands are clamped to 0-65535
// (a larger value is sent as FF FF, a negative one as 00 00); the page count
// is 0 for a duplex job and for 65536 sides or more.
//
// Errors of the model, the job settings or the template filling pass to the
// caller.  Threads: the job's main thread only.

#include <ctime>

#include "driver/pdl/PDLServer/APDLServer.h"

class APCLServer : public APDLServer {
 public:
  APCLServer() = default;
  ~APCLServer() override;

  void RegisterHandlerFxns() override;

  // Two bytes, high byte first: the low 16 bits of `value`.
  static ABuffer TwoBytes(unsigned long value);
  // Two bytes of `value` cut to a whole number and clamped to 0-65535 (NaN
  // gives 0).
  static ABuffer ClampedTwoBytes(double value);

 protected:
  using HandlerFxn = ABuffer (APCLServer::*)(const AOrvString&);
  // Registers `handler` for `key`, bound to this object and to the key.
  void RegisterKey(const char* key, HandlerFxn handler);

  // The raw template of `key` (through the cache).
  ABuffer Raw(const char* key) const;
  // The template of `key` with `subKey`'s raw template as parameter 1.
  ABuffer WithSubKey(const AOrvString& key, const char* subKey) const;

  // A number stored in the PDL parameters under `name`; false when none is.
  bool NumberParameter(const char* name, long long& value) const;
  bool NumberParameter(const AOrvString& name, long long& value) const;

  // The handlers, each bound to the key it is asked for.
 public:
  // --- job-level and colour keys
  ABuffer GetSimplePDL(const AOrvString& key);
  ABuffer GetLanguageVersionPDL(const AOrvString& key);
  ABuffer GetResetPDL(const AOrvString& key);
  ABuffer GetEndOfJobPDL(const AOrvString& key);
  ABuffer GetFormFeedPDL(const AOrvString& key);
  ABuffer GetBannerFormFeedPDL(const AOrvString& key);
  ABuffer GetBornOnDatePJL(const AOrvString& key);
  ABuffer GetBornOnDatePCL(const AOrvString& key);
  ABuffer GetPageCountPDL(const AOrvString& key);
  ABuffer GetColorTonePDL(const AOrvString& key);
  ABuffer GetColorSaturationPDL(const AOrvString& key);
  ABuffer GetColorBrightnessPDL(const AOrvString& key);
  ABuffer GetInkDensityPDL(const AOrvString& key);
  ABuffer GetColorOnPagePDL(const AOrvString& key);
  ABuffer GetColorSpaceModePDL(const AOrvString& key);
  ABuffer GetPrintQualityPDL(const AOrvString& key);
  // --- page and media keys
  ABuffer GetMediaSizePDL(const AOrvString& key);
  ABuffer GetPaperWidthHeightPDL(const AOrvString& key);
  ABuffer GetSetMarginsPDL(const AOrvString& key);
  ABuffer GetMediaTypePDL(const AOrvString& key);
  ABuffer GetMediaTypeSubTypePDL(const AOrvString& key);
  ABuffer GetMediaSourcePDL(const AOrvString& key);
  ABuffer GetMediaSourcePreLoadPDL(const AOrvString& key);
  ABuffer GetMediaSourceAutoPickPDL(const AOrvString& key);
  ABuffer GetDryTimePDL(const AOrvString& key);
  ABuffer GetDuplexModePDL(const AOrvString& key);
  ABuffer GetMediaWidthSensorPDL(const AOrvString& key);
  ABuffer GetFullBleedOverspraysPDL(const AOrvString& key);
  ABuffer GetMinimizeBottomMarginPDL(const AOrvString& key);
  ABuffer GetPageOrientationPDL(const AOrvString& key);
  // --- raster keys
  ABuffer GetRasterDataFormatPDL(const AOrvString& key);
  ABuffer GetPlotveraRasterDataFormatRGBPDL(const AOrvString& key);
  ABuffer GetJobResolutionPDL(const AOrvString& key);
  ABuffer GetVerticalSkipPDL(const AOrvString& key);
  ABuffer GetMaxRasterWidthPDL(const AOrvString& key);
  ABuffer GetFlushRasterPDL(const AOrvString& key);

 private:
  bool DuplexFeedOne() const;
};
