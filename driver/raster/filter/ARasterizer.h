#pragma once
// The PDF rasteriser of the job's sub-filter chain: a CUPS filter that turns
// the document into CUPS raster.  Its path is the environment's
// ORV_RASTERIZER (cupsd sets it from cups-files.conf), by default
// cups-filters' gstoraster; pdftoraster works as well.  The rasteriser
// applies options only through the PPD's code, so the options set here
// name PPD choices ("Resolution", "ColorModel") besides the standard ones.

#include "driver/process/AFilter.h"

class ARasterizer : public AFilter {
 public:
  static constexpr char const* kRasterizerVariable = "ORV_RASTERIZER";
  static constexpr char const* kDefaultRasterizerPath = "/usr/lib/cups/filter/gstoraster";
  static constexpr char const* kPrivateOptionPrefix = "com.orv.print.PrintSettingsST.";

  // Null when the rasteriser's path is not an executable file.
  static ARasterizer* Create(AJob const& job);
  // The path Create uses.
  static AOrvString RasterizerPath();

  ARasterizer(AJob const& job, AOrvString const& path) : AFilter(job, path) {}
  ~ARasterizer() override = default;

  // Drops the driver's private options and sets resolution, media, sides,
  // colour model, borderless scaling and colour matching.  Throws
  // AOrvInternalException "Unsupported input format" for a data format
  // without description.
  bool AdoptJobSettings(AJobSettingsServer const* settings, IPrinterInformation* printer) override;

 private:
  void AdoptICCProfile(AJobSettingsServer const& settings);
};
