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
// parameter 1; and "pdl-flush-raster" gives zero bytes without a template.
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
  using HandlerFxn = ABuffer (APCLServer::*)(AOrvString const&);
  // Registers `handler` for `key`, bound to this object and to the key.
  void RegisterKey(char const* key, HandlerFxn handler);

  // The raw template of `key` (through the cache).
  ABuffer Raw(char const* key) const;
  // The template of `key` with `subKey`'s raw template as parameter 1.
  ABuffer WithSubKey(AOrvString const& key, char const* subKey) const;

  // A number stored in the PDL parameters under `name`; false when none is.
  bool NumberParameter(char const* name, long long& value) const;

  // The handlers, each bound to the key it is asked for.
 public:
  // --- job-level and colour keys
  ABuffer GetSimplePDL(AOrvString const& key);
  ABuffer GetLanguageVersionPDL(AOrvString const& key);
  ABuffer GetResetPDL(AOrvString const& key);
  ABuffer GetEndOfJobPDL(AOrvString const& key);
  ABuffer GetFormFeedPDL(AOrvString const& key);
  ABuffer GetBannerFormFeedPDL(AOrvString const& key);
  ABuffer GetBornOnDatePJL(AOrvString const& key);
  ABuffer GetBornOnDatePCL(AOrvString const& key);
  ABuffer GetPageCountPDL(AOrvString const& key);
  ABuffer GetColorTonePDL(AOrvString const& key);
  ABuffer GetColorSaturationPDL(AOrvString const& key);
  ABuffer GetColorBrightnessPDL(AOrvString const& key);
  ABuffer GetInkDensityPDL(AOrvString const& key);
  ABuffer GetColorOnPagePDL(AOrvString const& key);
  ABuffer GetColorSpaceModePDL(AOrvString const& key);
  ABuffer GetPrintQualityPDL(AOrvString const& key);
  // --- page and media keys
  ABuffer GetMediaSizePDL(AOrvString const& key);
  ABuffer GetPaperWidthHeightPDL(AOrvString const& key);
  ABuffer GetSetMarginsPDL(AOrvString const& key);
  ABuffer GetMediaTypePDL(AOrvString const& key);
  ABuffer GetMediaTypeSubTypePDL(AOrvString const& key);
  ABuffer GetMediaSourcePDL(AOrvString const& key);
  ABuffer GetMediaSourcePreLoadPDL(AOrvString const& key);
  ABuffer GetMediaSourceAutoPickPDL(AOrvString const& key);
  ABuffer GetDryTimePDL(AOrvString const& key);
  ABuffer GetDuplexModePDL(AOrvString const& key);
  ABuffer GetMediaWidthSensorPDL(AOrvString const& key);
  ABuffer GetFullBleedOverspraysPDL(AOrvString const& key);
  ABuffer GetMinimizeBottomMarginPDL(AOrvString const& key);
  ABuffer GetPageOrientationPDL(AOrvString const& key);
  // --- raster keys
  ABuffer GetRasterDataFormatPDL(AOrvString const& key);
  ABuffer GetPlotveraRasterDataFormatRGBPDL(AOrvString const& key);
  ABuffer GetJobResolutionPDL(AOrvString const& key);
  ABuffer GetVerticalSkipPDL(AOrvString const& key);
  ABuffer GetMaxRasterWidthPDL(AOrvString const& key);
  ABuffer GetFlushRasterPDL(AOrvString const& key);

 private:
  bool DuplexFeedOne() const;
};
