#pragma once
// The image-enhancement pre-filter of the sub-filter chain: the driver
// bundle's "orvImager", run before the rasteriser when the job asks for an
// enhancement, smart black extraction or the image-over-black fix.  It gets
// only the options set here, and "-plugins <the bundle's PlugIns folder>"
// after the CUPS filter arguments.

#include <cstdint>

#include "driver/process/AFilter.h"

class AImager : public AFilter {
 public:
  static constexpr const char* kExecutableName = "orvImager";

  // Null when the main bundle has no such executable, or on any failure.
  static AImager* Create(const AJob& job);

  AImager(const AJob& job, const AOrvString& path) : AFilter(job, path) {}
  ~AImager() override = default;

  bool AdoptJobSettings(const AJobSettingsServer* settings, IPrinterInformation* printer) override;
  // Throws AOrvNotReadyException "Plug-ins folder does not present inside
  // filter" when the bundle has no PlugIns folder.
  const char** GetArguments() const override;

  // An enhancement level as an option value.
  static const char* LevelName(std::int32_t level);
  // A print quality as the value of "OutputMode".
  static const char* OutputModeName(std::int32_t quality);

 private:
  bool AdoptImageEnhancements(const AJobSettingsServer& settings, IPrinterInformation& printer);
  bool AdoptSmartBlackExtraction(IPrinterInformation& printer);
  bool AdoptImageOverBlackFix(IPrinterInformation& printer);
  void AdoptCommonSettings(const AJobSettingsServer& settings);
};
