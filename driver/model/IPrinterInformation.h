#pragma once
// IPrinterInformation: the one interface through which every part of the
// driver asks about the printer model of a queue (identity, capabilities,
// settings value lists, media, paper geometry, resolutions and rendering
// parameters, command strings, status vocabulary, and the class names the
// model registers for the replaceable components).
//
// Objects are reference counted (CreatableProtocol): made by
// ACRPrinterInformation::Create with a count of 1 and released with Release.
// Operations whose names end in ForJob, and every operation that reads the
// job's paper, quality or pens, need the job settings attached by
// SetJSServer first.  Operations that read a model attribute let the utility
// library's exceptions pass unless they name a default.  Results returned by
// value belong to the caller; pointers returned stay owned by the object.
//
// The operations, in slot order after the three reference-counting
// operations and the destructor, are listed once in
// ORV_PRINTER_INFORMATION_OPERATIONS(OP): OP(result, name, (parameters),
// qualifier) for each, so that implementations and test doubles follow the
// list.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "driver/model/StatusEnums.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/settings/IJobSettingsLists.h"
#include "platform/pmticket/PMTicket.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AOrvString;
class AAttribute;
class AAttributePath;
class AArray;
class ADictionary;
class ABuffer;
class AJobSettingsServer;
class ASettingValueResource;
class IAttributeMgr;
template <class T>
struct ValuePick;
}  // namespace com_orv_cups_tessel1_util_1_0

// Types of the layers above the model (status, raster, command language,
// PPD); they are declared there.
class PrinterStatusInfo;
class CartridgeStatus;
class Cartridge;
class IRasterFormat;
class APPDAttribute;
class IPDLProvider;
class IPenRegistry;
class IPensConfigRegistry;
class IColorSyncInfoSerializer;

// Print-quality codes as the model files and the job settings store them;
// any code a model file names is a valid value.
enum PrintQualityMode : int {
  kPrintQualityMaxDetail = 15,
};

// Installed pen sets, 0 to 8.
enum InstalledPensType : int {
  kInstalledPens0 = 0,
  kInstalledPens1 = 1,
  kInstalledPens2 = 2,
  kInstalledPens3 = 3,
  kInstalledPens4 = 4,
  kInstalledPens5 = 5,
  kInstalledPens6 = 6,
  kInstalledPens7 = 7,
  kInstalledPens8 = 8,
};

// Resolutions are ordered by horizontal, then vertical resolution.
inline bool operator<(const PMResolution& a, const PMResolution& b) {
  return a.hRes != b.hRes ? a.hRes < b.hRes : a.vRes < b.vRes;
}
inline bool operator==(const PMResolution& a, const PMResolution& b) {
  return a.hRes == b.hRes && a.vRes == b.vRes;
}

// The model's provider of extra PPD attributes.  Its own count starts at 1;
// the caller of CreatePPDAttributeProvider releases it.
class IPPDAttributeProvider {
 public:
  virtual void GetAllAttributes(std::list<APPDAttribute>& out) = 0;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual ~IPPDAttributeProvider() {}
};

// clang-format off
#define ORV_PRINTER_INFORMATION_OPERATIONS(OP) \
  OP(AOrvString, GetRegisteredClass, (AOrvString /*key*/), const) \
  OP(void, GetSupportedConnectionTypes, (std::vector<AOrvString>& /*out*/), const) \
  OP(void, SetJSServer, (AJobSettingsServer const&), ) \
  OP(AJobSettingsServer const*, GetJSServer, (), const) \
  OP(IPDLProvider*, GetPDLProvider, (), ) \
  OP(AOrvString, GetRegionName, (), const) \
  OP(AOrvString, GetModel, (), const) \
  OP(AOrvString, GetCodeName, (), const) \
  OP(AOrvString, GetMakeAndModelName, (), const) \
  OP(AOrvString, GetShortName, (), const) \
  OP(AOrvString, GetNickName, (), const) \
  OP(AOrvString, GetIconFileName, (), const) \
  OP(AOrvString, GetSettingsFileName, (), const) \
  OP(AOrvString, GetVMTResourceRepositoryName, (), const) \
  OP(long, GetRasterFlushBufferSize, (), const) \
  OP(std::vector<PMResolution>, GetSuggestedRes, (), const) \
  OP(std::vector<PMResolution>, GetMinimumRes, (), const) \
  OP(std::vector<PMResolution>, GetMaximumRes, (), const) \
  OP(AColorSyncProfileMappings, GetColorSyncProfileMappings, (), const) \
  OP(IColorSyncInfoSerializer*, GetColorSyncInfoSerializer, (), ) \
  OP(std::unique_ptr<ADictionary>, GetCustomColorSyncProfilesInfo, (), const) \
  OP(std::set<ASettingValueResource>, GetAllColorSyncProfiles, (), const) \
  OP(bool, ModelSupportsColor, (), const) \
  OP(bool, ModelSupportsAutoDuplex, (), const) \
  OP(bool, ModelCanSupportIOSuspended, (), const) \
  OP(bool, ModelSupportsIODuringErrors, (), const) \
  OP(bool, ModelNeedsMHCompression, (), const) \
  OP(bool, ModelNeedsDallowProcessing, (), const) \
  OP(bool, ModelSupportsAutoWidthSensor, (), const) \
  OP(bool, GetNeedsToSendMargins, (), const) \
  OP(bool, ModelSupportsCustomPaperSizes, (), const) \
  OP(bool, PaperSourceSupportsCustomPaperSize, (AOrvString const& /*source*/), const) \
  OP(bool, DontValidateCustomPaperSize, (), const) \
  OP(bool, ModelSupportsBornOnDate, (), const) \
  OP(bool, PersistentDryTime, (), const) \
  OP(bool, ModelNeedsFixImageOverBlack, (), const) \
  OP(bool, DuplexerSupportsCustomPaperSize, (), const) \
  OP(bool, SupportsConcurrentDeviceIDQueries, (), const) \
  OP(bool, ModelSupportsAutoCutter, (), const) \
  OP(bool, ModelSupportsOptimization, (), const) \
  OP(bool, ModelSupportsMaxDetail, (), const) \
  OP(bool, GetReversePageOrderDefault, (), const) \
  OP(long, GetOrvProductType, (), const) \
  OP(long, GetPVProduct, (), const) \
  OP(ValuePick<ASettingValueResource>, GetPenConfigurations, (), const) \
  OP(ASettingValueResource, GetDefaultPenConfiguration, (), const) \
  OP(ValuePick<ASettingValueResource>, GetPaperSizes, (), const) \
  OP(ValuePick<ASettingValueResource>, GetPaperTypes, (), const) \
  OP(ValuePick<ASettingValueResource>, GetPaperSources, (), const) \
  OP(ValuePick<ASettingValueResource>, GetPrintQualities, (), const) \
  OP(ValuePick<ASettingValueResource>, GetPrintQualitiesForPaperType, (AOrvString const& /*paperType*/), const) \
  OP(ValuePick<ASettingValueResource>, GetColorModes, (), const) \
  OP(void, GetPaperTypesCodeNamesForColorSync, (std::vector<AOrvString>& /*out*/), const) \
  OP(std::set<IRasterFormat*>, CreateSupportedPixelFormats, (), const) \
  OP(PMRect, GetPhysicalCustomPaperSizeConstraints, (AOrvString const& /*source*/, PMResolution), const) \
  OP(PMRect, GetCustomPaperSizeMargins, (AOrvString const& /*source*/, PMRect const& /*page*/, PMResolution), const) \
  OP(PMRect, GetCustomPaperSizeMinMax, (AOrvString const& /*source*/, PMResolution), const) \
  OP(long, GetKFortificationForMediaType, (), const) \
  OP(long, GetOrvQualityForPrintQualityForJob, (PrintQualityMode), const) \
  OP(long, GetPVQualityForPrintQuality, (PrintQualityMode), const) \
  OP(AOrvString, GetPDLCommandKeyForPrintQuality, (PrintQualityMode), const) \
  OP(long, GetPCLMediaType, (AOrvString const& /*paperType*/, InstalledPensType), const) \
  OP(long, GetPCLMediaTypeForPrinter, (), const) \
  OP(long, GetMediaTypeIDForPrinter, (), const) \
  OP(PrintQualityMode, GetAdjustedPrintQualityForPCL, (), const) \
  OP(PrintQualityMode, GetPrintQualityForJob, (), const) \
  OP(long, GetDallowCompressionSlope, (PrintQualityMode), const) \
  OP(long, GetDallowCompressionIntercept, (PrintQualityMode), const) \
  OP(bool, NeedsTurnONMaxDetailPJL, (), const) \
  OP(bool, NeedsTurnONOptimizePJL, (), const) \
  OP(bool, NeedsSendAutoCutterCommand, (), const) \
  OP(bool, IsDynamicCounterSupported, (), const) \
  OP(long, GetPCLXLMediaType, (AOrvString const& /*paperType*/), const) \
  OP(long, GetKCMYMediaType, (AOrvString const& /*paperType*/, InstalledPensType), const) \
  OP(long, GetTPVMediaType, (AOrvString const& /*paperType*/), const) \
  OP(long, GetPCLTVXMediaDriverwareType, (AOrvString const& /*paperType*/), const) \
  OP(long, GetPCLMediaSize, (AOrvString const& /*paperSize*/), const) \
  OP(void, GetDisallowedPaperTypeList, (AOrvString const& /*paperSize*/, std::vector<AOrvString>& /*out*/), const) \
  OP(void, GetDisallowedQualitiesForPaperSize, (AOrvString const& /*paperSize*/, std::vector<AOrvString>& /*out*/), const) \
  OP(unsigned short, GetVertSkipUnitForPCL, (), const) \
  OP(long, GetBandHeight, (), const) \
  OP(long, GetBandHeightMultiply, (), const) \
  OP(PMResolution, GetInputResolution, (long /*mediaType*/, PrintQualityMode, InstalledPensType), const) \
  OP(PMResolution, GetInputResolutionForJob, (), const) \
  OP(void, GetRendererMaxResolutions, (std::set<PMResolution>& /*out*/), const) \
  OP(PMResolution, GetBlackRendererResolution, (long /*mediaType*/, PrintQualityMode, InstalledPensType), const) \
  OP(PMResolution, GetBlackRendererResolutionForJob, (), const) \
  OP(PMResolution, GetRGBRendererResolutionForJob, (), const) \
  OP(PMResolution, GetBlackOutputResolutionForJob, (), const) \
  OP(PMResolution, GetCMYOutputResolution, (long /*mediaType*/, PrintQualityMode, InstalledPensType), const) \
  OP(PMResolution, GetCMYOutputResolutionForJob, (), const) \
  OP(long, GetBlackOutputLevelsForJob, (), const) \
  OP(long, GetCMYOutputLevelsForJob, (), const) \
  OP(bool, GetOutputResolutionName, (long /*mediaType*/, PrintQualityMode, std::vector<AOrvString> const&, AOrvString& /*out*/), const) \
  OP(bool, GetJobCancelingTimeout, (double* /*out*/), const) \
  OP(unsigned long, GetMaxRasterWidthForResolution, (PMResolution const&), const) \
  OP(PMRect, GetRasterRectForResolution, (PMResolution const&), const) \
  OP(PMRect, GetRasterRectAdjusted, (PMResolution const&), const) \
  OP(double, GetOversprayScalingFactor, (), const) \
  OP(PMRect, GetRasterRectWithOverspray, (PMResolution const&), const) \
  OP(bool, ModelSupportsResolutionReporting, (), const) \
  OP(IRasterFormat*, GetOrvDataFormatForJob, (), const) \
  OP(bool, ModelRequiresBlackExtractionForJob, (), const) \
  OP(double, GetBlackExtractionAccuracyForJob, (), const) \
  OP(bool, ModelRequiresReducingKChannelForJob, (), const) \
  OP(InstalledPensType, GetPensInUseForJob, (), const) \
  OP(IPenRegistry*, GetPenRegistry, (), const) \
  OP(IPensConfigRegistry*, GetPensConfigRegistry, (), const) \
  OP(long, GetRequiredPen, (), const) \
  OP(AOrvString, GetPclKeyForPaperSource, (AOrvString const& /*source*/, bool /*banner*/), const) \
  OP(long, GetPCLXLForPaperSource, (AOrvString const& /*source*/, bool /*banner*/), const) \
  OP(PMRect, GetPaperWidthHeight, (AOrvString const& /*paperSize*/), const) \
  OP(PMRect, GetOverspraySizes, (AOrvString const& /*paperSize*/, int), const) \
  OP(PMRect, GetTopLeftMarginExtraSkip, (AOrvString const& /*paperSize*/), const) \
  OP(AOrvString, GetPrinterKindString, (), ) \
  OP(void, SetPrinterKindString, (AOrvString /*kind*/), ) \
  OP(unsigned long, GetPrinterVersionNumber, (), ) \
  OP(void, SetPrinterVersionNumber, (unsigned long), ) \
  OP(void, SetBiDirectionalConnectionEnabled, (bool), ) \
  OP(bool, IsBiDirectionalConnectionEnabled, (), const) \
  OP(long, GetLDLProductTypeCode, (), const) \
  OP(long, GetLDLProductVariantCode, (InstalledPensType, long), const) \
  OP(ABuffer, GetPDLString, (AOrvString const& /*key*/), const) \
  OP(AOrvString, GetTicketMapping, (long, AOrvString), ) \
  OP(long, GetStatusIntervalCount, (), const) \
  OP(long, GetStatusIntervalValue, (), const) \
  OP(std::unique_ptr<ADictionary>, GetDefaultDeviceState, (), const) \
  OP(bool, TarnwickIsActive, (), const) \
  OP(long, GetLIDILQualityForPrintQuality, (PrintQualityMode), const) \
  OP(bool, NeedsSkipImageAccess, (), const) \
  OP(bool, NeedsSkipKestrun, (), const) \
  OP(bool, NeedsSkipDallow, (), const) \
  OP(PrinterStatusInfo, GetPrinterStateEvent, (PrinterState), const) \
  OP(PrinterStatusInfo, GetPrinterStateEventForTag, (AOrvString const& /*tag*/), const) \
  OP(PrinterStatusInfo, GetOrvInternalErrorEvent, (OrvInternalError), const) \
  OP(PrinterStatusInfo, GetMultipleCartridgeStatus, (CartridgeStatus const&, std::list<InkColorType> const&), const) \
  OP(long, GetStatusSeverityLevel, (CartridgeStatus const&), const) \
  OP(PrinterStatusInfo, GetMultipleCartridgeStatus, (AOrvString const&, AOrvString const&, AArray const&), const) \
  OP(std::list<Cartridge>, GetUnsupportedCartridges, (), const) \
  OP(void, GetPrinterStateEvents, (StatusEventType, std::list<PrinterState>& /*out*/), const) \
  OP(void, GetOrvInternalEvents, (StatusEventType, std::list<OrvInternalError>& /*out*/), const) \
  OP(void, GetSupportedCartridgeTypes, (std::set<CartridgeType>& /*out*/), const) \
  OP(void, GetSupportedColorsForCartridgeType, (CartridgeType, std::set<InkColorType>& /*out*/), const) \
  OP(void, GetPPDAttributes, (std::list<APPDAttribute>& /*out*/), ) \
  OP(void, GetPPDUpdaters, (std::vector<AOrvString>& /*out*/), const) \
  OP(void, GetPPDUpdaterKeywords, (AOrvString const& /*updater*/, std::vector<AOrvString>& /*out*/), const) \
  OP(std::unique_ptr<ADictionary>, GetZMFStatusConfiguration, (), const)
// clang-format on

// The job settings' value lists (IJobSettingsLists) are operations of the
// list too; deriving from that interface lets the settings layer ask for
// them without knowing the printer model.
class IPrinterInformation : public com_orv_cups_tessel1_util_1_0::CreatableProtocol,
                            public com_orv_cups_tessel1_util_1_0::IJobSettingsLists {
 public:
  // The utility types of the signatures, by their short names.
  using AArray = com_orv_cups_tessel1_util_1_0::AArray;
  using AAttribute = com_orv_cups_tessel1_util_1_0::AAttribute;
  using AAttributePath = com_orv_cups_tessel1_util_1_0::AAttributePath;
  using ABuffer = com_orv_cups_tessel1_util_1_0::ABuffer;
  using ADictionary = com_orv_cups_tessel1_util_1_0::ADictionary;
  using AJobSettingsServer = com_orv_cups_tessel1_util_1_0::AJobSettingsServer;
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ASettingValueResource = com_orv_cups_tessel1_util_1_0::ASettingValueResource;
  using IAttributeMgr = com_orv_cups_tessel1_util_1_0::IAttributeMgr;
  template <class T>
  using ValuePick = com_orv_cups_tessel1_util_1_0::ValuePick<T>;
  // Colour-profile choices by setting combination.
  using AColorSyncProfileMappings =
      std::map<std::vector<AOrvString>, ValuePick<ASettingValueResource>>;

#define ORV_DECLARE_PURE(Result, Name, Parameters, Qualifier) \
  virtual Result Name Parameters Qualifier = 0;
  ORV_PRINTER_INFORMATION_OPERATIONS(ORV_DECLARE_PURE)
#undef ORV_DECLARE_PURE

 protected:
  // Not marked override: the operations above that the settings lists
  // declare first cannot be marked in the shared list, and clang wants a
  // class to mark all of its overrides or none.
  virtual ~IPrinterInformation() {}
};
