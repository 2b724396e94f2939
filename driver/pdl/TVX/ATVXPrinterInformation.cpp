#include "driver/pdl/TVX/ATVXPrinterInformation.h"

namespace {

ACRPrinterInformation::AClassFactory<ATVXPrinterInformation> sTVXFactory("ATVXPrinterInformation");
ACRPrinterInformation::AClassFactory<ATVXTarnwickPrinterInformation> sTarnwickFactory(
    "ATVXTarnwickPrinterInformation");

}  // namespace

ATVXPrinterInformation::~ATVXPrinterInformation() = default;

bool ATVXPrinterInformation::ModelNeedsMHCompression() const { return true; }

IRasterFormat* ATVXPrinterInformation::WithoutPadding(IRasterFormat* format) {
  if (format != nullptr) {
    ARasterFormatFactory::Instance().AdaptRasterFormat(format,
                                                       ARasterFormatFactory::kComponentXRemove, 0);
  }
  return format;
}

IRasterFormat* ATVXPrinterInformation::GetOrvDataFormatForJob() const {
  return WithoutPadding(APrinterInformation::GetOrvDataFormatForJob());
}

ATVXTarnwickPrinterInformation::~ATVXTarnwickPrinterInformation() = default;

IRasterFormat* ATVXTarnwickPrinterInformation::ForTarnwick(IRasterFormat* format, bool tarnwick) {
  if (format != nullptr && tarnwick) {
    ARasterFormatFactory::Instance().AdaptRasterFormat(format, ARasterFormatFactory::kComponentXAdd,
                                                       0);
  }
  return format;
}

IRasterFormat* ATVXTarnwickPrinterInformation::GetOrvDataFormatForJob() const {
  IRasterFormat* format = ATVXPrinterInformation::GetOrvDataFormatForJob();
  return ForTarnwick(format, format != nullptr && TarnwickIsActive());
}

InstalledPensType ATVXTarnwickPrinterInformation::GetPensInUseForJob() const {
  return ATVXPrinterInformation::GetPensInUseForJob();
}

bool ATVXTarnwickPrinterInformation::TarnwickIsActive() const {
  try {
    const AJobSettingsServer* job = GetJSServer();
    return job != nullptr && job->IsTarnwickActive() && IsBiDirectionalConnectionEnabled();
  } catch (...) {
    return false;
  }
}
