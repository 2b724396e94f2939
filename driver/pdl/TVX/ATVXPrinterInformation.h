#pragma once
// The printer model objects of the TVX family, registered with the printer
// model's family under "ATVXPrinterInformation" and
// "ATVXTarnwickPrinterInformation".  They answer like APrinterInformation
// except:
// - both need MH compression;
// - a TVX raster carries no padding component: the job's data format is
//   the base's without it (RGBX32 becomes RGB24);
// - a Tarnwick model carries one again while Tarnwick is active for the job
//   (the job settings ask for it and the two-way link is enabled); asking
//   never throws (false on any error).
// They add no state; threads as APrinterInformation.

#include "driver/model/APrinterInformation.h"
#include "driver/raster/formats/ARasterFormat.h"

class ATVXPrinterInformation : public APrinterInformation {
 public:
  ATVXPrinterInformation() = default;
  ~ATVXPrinterInformation() override;

  bool ModelNeedsMHCompression() const override;
  IRasterFormat* GetOrvDataFormatForJob() const override;

  // `format` without its padding component (the old one released); null
  // stays null.
  static IRasterFormat* WithoutPadding(IRasterFormat* format);
};

class ATVXTarnwickPrinterInformation : public ATVXPrinterInformation {
 public:
  ATVXTarnwickPrinterInformation() = default;
  ~ATVXTarnwickPrinterInformation() override;

  IRasterFormat* GetOrvDataFormatForJob() const override;
  InstalledPensType GetPensInUseForJob() const override;
  bool TarnwickIsActive() const override;

  // `format` with a padding component again when `tarnwick` (the old one
  // released); null stays null.
  static IRasterFormat* ForTarnwick(IRasterFormat* format, bool tarnwick);
};
