// Members whose work belongs to the rendering and status layers of the
// printer model: each throws AOrvNotReadyException
// "APrinterInformation::<operation> is not available" until they are built.

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

#define ORV_LATER(Result, Name, Parameters, Qualifier)                                        \
  Result APrinterInformation::Name Parameters Qualifier {                                     \
    throw AOrvNotReadyException("APrinterInformation::" #Name " is not available");           \
  }

// clang-format off
ORV_LATER(long, GetRasterFlushBufferSize, (), const)
ORV_LATER(std::vector<PMResolution>, GetSuggestedRes, (), const)
ORV_LATER(std::vector<PMResolution>, GetMinimumRes, (), const)
ORV_LATER(std::vector<PMResolution>, GetMaximumRes, (), const)
ORV_LATER(bool, ModelNeedsMHCompression, (), const)
ORV_LATER(bool, ModelNeedsDallowProcessing, (), const)
ORV_LATER(IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>, GetPrintQualities, (), const)
ORV_LATER(IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>, GetPrintQualitiesForPaperType, (AOrvString const& /*paperType*/), const)
ORV_LATER(IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>, GetColorModes, (), const)
ORV_LATER(std::set<IRasterFormat*>, CreateSupportedPixelFormats, (), const)
ORV_LATER(long, GetKFortificationForMediaType, (), const)
ORV_LATER(long, GetOrvQualityForPrintQualityForJob, (PrintQualityMode), const)
ORV_LATER(long, GetPVQualityForPrintQuality, (PrintQualityMode), const)
ORV_LATER(IPrinterInformation::AOrvString, GetPDLCommandKeyForPrintQuality, (PrintQualityMode), const)
ORV_LATER(PrintQualityMode, GetAdjustedPrintQualityForPCL, (), const)
ORV_LATER(PrintQualityMode, GetPrintQualityForJob, (), const)
ORV_LATER(long, GetDallowCompressionSlope, (PrintQualityMode), const)
ORV_LATER(long, GetDallowCompressionIntercept, (PrintQualityMode), const)
ORV_LATER(bool, NeedsTurnONMaxDetailPJL, (), const)
ORV_LATER(bool, NeedsTurnONOptimizePJL, (), const)
ORV_LATER(long, GetBandHeight, (), const)
ORV_LATER(long, GetBandHeightMultiply, (), const)
ORV_LATER(PMResolution, GetInputResolution, (long /*mediaType*/, PrintQualityMode, InstalledPensType), const)
ORV_LATER(PMResolution, GetInputResolutionForJob, (), const)
ORV_LATER(void, GetRendererMaxResolutions, (std::set<PMResolution>& /*out*/), const)
ORV_LATER(PMResolution, GetBlackRendererResolution, (long /*mediaType*/, PrintQualityMode, InstalledPensType), const)
ORV_LATER(PMResolution, GetBlackRendererResolutionForJob, (), const)
ORV_LATER(PMResolution, GetRGBRendererResolutionForJob, (), const)
ORV_LATER(PMResolution, GetBlackOutputResolutionForJob, (), const)
ORV_LATER(PMResolution, GetCMYOutputResolution, (long /*mediaType*/, PrintQualityMode, InstalledPensType), const)
ORV_LATER(PMResolution, GetCMYOutputResolutionForJob, (), const)
ORV_LATER(long, GetBlackOutputLevelsForJob, (), const)
ORV_LATER(long, GetCMYOutputLevelsForJob, (), const)
ORV_LATER(bool, GetOutputResolutionName, (long /*mediaType*/, PrintQualityMode, std::vector<AOrvString> const&, AOrvString& /*out*/), const)
ORV_LATER(IRasterFormat*, GetOrvDataFormatForJob, (), const)
ORV_LATER(bool, ModelRequiresBlackExtractionForJob, (), const)
ORV_LATER(double, GetBlackExtractionAccuracyForJob, (), const)
ORV_LATER(bool, ModelRequiresReducingKChannelForJob, (), const)
ORV_LATER(InstalledPensType, GetPensInUseForJob, (), const)
ORV_LATER(IPenRegistry*, GetPenRegistry, (), const)
ORV_LATER(IPensConfigRegistry*, GetPensConfigRegistry, (), const)
ORV_LATER(long, GetRequiredPen, (), const)
ORV_LATER(long, GetLDLProductTypeCode, (), const)
ORV_LATER(long, GetLDLProductVariantCode, (InstalledPensType, long), const)
ORV_LATER(IPrinterInformation::ABuffer, GetPDLString, (AOrvString const& /*key*/), const)
ORV_LATER(bool, TarnwickIsActive, (), const)
ORV_LATER(long, GetLIDILQualityForPrintQuality, (PrintQualityMode), const)
ORV_LATER(long, GetDallowCompressionElement, (PrintQualityMode, AOrvString const&), const)
ORV_LATER(IPrinterInformation::AAttribute const*, GetQualityAttrib, (PrintQualityMode), const)
ORV_LATER(IPrinterInformation::AAttribute const*, GetMediaTypeResolutionAttrib, (PrintQualityMode, long, InstalledPensType), const)
ORV_LATER(IPrinterInformation::AAttribute const*, GetMediaTypeResolutionAttribForJob, (), const)
ORV_LATER(IPrinterInformation::AAttributePath, GetMediaTypeResolutionPath, (PrintQualityMode, long, InstalledPensType), const)
ORV_LATER(PMResolution, GetSpecifiedResolutionForJob, (long, PrintQualityMode, InstalledPensType, AOrvString const&, AOrvString const&, AOrvString const&), const)
ORV_LATER(PrintQualityMode, MapPrintQualityForJob, (PrintQualityMode), const)
// clang-format on
#undef ORV_LATER
