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
  static constexpr const char* kRasterizerVariable = "ORV_RASTERIZER";
  static constexpr const char* kDefaultRasterizerPath = "/usr/lib/cups/filter/gstoraster";
  static constexpr const char* kPrivateOptionPrefix = "com.orv.print.PrintSettingsST.";
  // Ghostscript, behind gstoraster, is asked for version 3 of the raster
  // stream, whose rows go out as they are, not version 2, whose rows are
  // run-length coded: the coding is the rasteriser's own work, about a
  // fifth of its time on a mix of text and photo pages (the job waits for
  // it), while the uncompressed rows cost the driver less to read than the
  // coded ones to decode, through the local socket the raster comes by.
  // Other rasterisers ignore the variable.
  static constexpr const char* kCompressedStreamVariable = "GS_OPTIONS=-dcupsRasterVersion=3";

  // Null when the rasteriser's path is not an executable file.
  static ARasterizer* Create(const AJob& job);
  // The path Create uses.
  static AOrvString RasterizerPath();

  ARasterizer(const AJob& job, const AOrvString& path) : AFilter(job, path) {}
  ~ARasterizer() override = default;

  // Drops the driver's private options and sets resolution, media, sides,
  // colour model, borderless scaling and colour matching.  Throws
  // AOrvInternalException "Unsupported input format" for a data format
  // without description.
  bool AdoptJobSettings(const AJobSettingsServer* settings, IPrinterInformation* printer) override;
  // The job's environment and kCompressedStreamVariable.
  const char** GetEnvironment() const override;

 private:
  void AdoptICCProfile(const AJobSettingsServer& settings);
};
