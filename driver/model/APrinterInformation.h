#pragma once
// The printer model object: APrinterInformation, the read-only view of one
// printer model's root node in the model attribute tree together with the
// job settings of the current job, and ACRPrinterInformation, the family
// root and registry of printer-information classes that creates it.
//
// Creation: ACRPrinterInformation::Create(model, mgr, settings) finds the
// model's root node (PrinterInfoXMLUtility.h), reads the class the node
// registers for the role "APrinterInformation", and creates that class
// through the registry with a count of 1.  The factory runs FinalConstruct:
// SetAttributeMgr, SetPrinterModel and, with job settings, SetJSServer.
//
// Lengths in the tree are integers in 1/2400 inch; a length becomes dots at
// a resolution {hRes, vRes} as length * res / 2400 (hRes across the page,
// vRes along it); job pages are in points.
//
// Operations that read a model attribute let the utility library's
// exceptions pass unless their comment names a default.  Operations on the
// job (those ending in ForJob, the raster rectangles, the PCL media type of
// the printer) need job settings: without them they throw
// AOrvNotReadyException "No job settings attached in APrinterInformation::<op>".
//
// Operations that hand out objects of the raster, command, PPD and status
// layers (pixel formats, the command-sequence provider, the PPD attribute
// provider, the pens models) throw AOrvNotReadyException
// "APrinterInformation::<op> is not available" until those layers provide
// them.
//
// Threads: the object is set up on one thread (creation, SetJSServer, the
// setters) and then read from the job's thread and the status reporter
// thread.  The root node, the code maps and the print-quality list are
// built on first use under the object's own locks, once and whole.

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/model/APrinterInfoMaps.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusTypes.h"
#include "driver/registry/AClassFactory.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/ValuePick.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/ISettingValue.h"

// Shared constants of the model code.
inline constexpr PMResolution k72DPIRes{72.0, 72.0};
inline constexpr PMResolution k2400DPIRes{2400.0, 2400.0};
// Points per 1/2400 inch.
inline constexpr double kPointsPerUnit = 0.03;
// Delimiters of the parameters of a command template: "$%" and "%$".
extern const com_orv_cups_tessel1_util_1_0::ABuffer kPCLParamStart;
extern const com_orv_cups_tessel1_util_1_0::ABuffer kPCLParamEnd;

class ACRPrinterInformationEnvir {
 public:
  // The construction record the factory hands to FinalConstruct.
  struct AConstructParam {
    const com_orv_cups_tessel1_util_1_0::AOrvString* model;
    const com_orv_cups_tessel1_util_1_0::IAttributeMgr* attributeMgr;
    const com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings;  // may be null
  };
};

class ACRPrinterInformation
    : public ACreatable<IPrinterInformation, ACRPrinterInformationEnvir::AConstructParam*>,
      public AKeyClassRegistry<ACRPrinterInformation>,
      public ACRPrinterInformationEnvir {
 public:
  // A new printer model object (count 1, the caller releases it) of the
  // class that the model registers for "APrinterInformation".
  //   unknown model or no class: AOrvBadParameterException
  //     "Unknown printer model passed to ACRPrinterInformation::Create: <model>";
  //   class without factory (or not-found while constructing):
  //     AOrvNotFoundException "ACRPrinterInformation::Create - not registered: <class>";
  //   other errors of the construction pass unchanged.
  static IPrinterInformation* Create(const com_orv_cups_tessel1_util_1_0::AOrvString& model,
                                     const com_orv_cups_tessel1_util_1_0::IAttributeMgr& mgr,
                                     const com_orv_cups_tessel1_util_1_0::AJobSettings* settings);

  // The class name at class-registry/<key> of the model's root node; empty
  // on any error.
  static com_orv_cups_tessel1_util_1_0::AOrvString _GetRegisteredClass(
      const com_orv_cups_tessel1_util_1_0::IAttributeMgr& mgr,
      const com_orv_cups_tessel1_util_1_0::AOrvString& key,
      const com_orv_cups_tessel1_util_1_0::AOrvString& model);
  // The model's root node; none throws AOrvNotFoundException
  // "Printer root tag is not found.".
  static const com_orv_cups_tessel1_util_1_0::AAttribute* _GetPrinterRootTag(
      const com_orv_cups_tessel1_util_1_0::IAttributeMgr& mgr,
      const com_orv_cups_tessel1_util_1_0::AOrvString& model);

 protected:
  ~ACRPrinterInformation() override {}
};

class APrinterInformation : public ACRPrinterInformation {
 public:
  APrinterInformation();
  ~APrinterInformation() override;
  APrinterInformation(const APrinterInformation&) = delete;
  APrinterInformation& operator=(const APrinterInformation&) = delete;

  // Attaches the manager, selects the model, attaches job settings when the
  // record has them (all three through the virtual operations).
  void FinalConstruct(AConstructParam* param);

#define ORV_DECLARE_OVERRIDE(Result, Name, Parameters, Qualifier) \
  Result Name Parameters Qualifier override;
  ORV_PRINTER_INFORMATION_OPERATIONS(ORV_DECLARE_OVERRIDE)
#undef ORV_DECLARE_OVERRIDE

  // --- operations of the object itself
  // A new provider of the model's extra PPD attributes (the caller releases
  // it), or null when the model has none.
  virtual IPPDAttributeProvider* CreatePPDAttributeProvider();
  virtual long GetDallowCompressionElement(PrintQualityMode quality,
                                           const AOrvString& element) const;
  // The class name of the colour-profile serializer: empty.
  virtual AOrvString ColorSyncInfoSerializerClass() const;
  virtual bool GetMultipleCartridgeReportSupported() const;
  virtual PrinterStatusInfo GetSingleCartridgeStatus(const CartridgeStatus& status,
                                                     InkColorType color) const;
  // Retains the new manager, releases the old one, and sets the manager's
  // kRegionKeyword to GetRegionName().
  virtual void SetAttributeMgr(const IAttributeMgr* mgr);
  virtual const IAttributeMgr* GetAttributeMgr() const;
  // Stores the model, looks its root node up afresh (a second call finds
  // the new model's node) and sets the manager's kPrinterRootKeyword to the
  // node's path text.  A model without a node throws the lookup's
  // AOrvNotFoundException and leaves the object without a model node.
  virtual void SetPrinterModel(const AOrvString& model);
  // The model's root node, found on first use and kept.
  virtual const AAttribute* GetPrinterRootTag() const;
  // media-types/<code>/data; an empty name throws AOrvBadParameterException
  // "Bad media type code name".
  virtual const AAttribute* GetMediaTypeAttr(const AOrvString& paperType) const;
  // media-sizes/<code>; an empty name throws AOrvBadParameterException
  // "Bad media size code name".
  virtual const AAttribute* GetMediaSizeAttr(const AOrvString& paperSize) const;
  virtual const AAttribute* GetQualityAttrib(PrintQualityMode quality) const;
  virtual const AAttribute* GetMediaTypeResolutionAttrib(PrintQualityMode quality, long mediaType,
                                                         InstalledPensType pens) const;
  virtual const AAttribute* GetMediaTypeResolutionAttribForJob() const;
  virtual AAttributePath GetMediaTypeResolutionPath(PrintQualityMode quality, long mediaType,
                                                    InstalledPensType pens) const;
  virtual PMResolution GetSpecifiedResolutionForJob(long mediaType, PrintQualityMode quality,
                                                    InstalledPensType pens, const AOrvString& list,
                                                    const AOrvString& horizontal,
                                                    const AOrvString& vertical) const;
  // The physical custom-size limits and the custom-size margins of a
  // paper-source node (see the code-name forms).
  virtual PMRect GetPhysicalCustomPaperSizeConstraints(const AAttribute& source,
                                                       PMResolution res) const;
  virtual PMRect GetCustomPaperSizeMargins(const AAttribute& source, const PMRect& page,
                                           PMResolution res) const;
  // The raster of the job's physical page lengthened by the model's extra
  // skip at the top and left margins.
  virtual PMRect GetRasterRectWithExtraSkip(const PMResolution& res) const;
  virtual PrintQualityMode MapPrintQualityForJob(PrintQualityMode quality) const;
  // Whether a colour mode may ask for its own pixel format (grayscale).
  // Always true: the system versions that could not print it (10.0 to
  // 10.2.4) do not exist on Linux.
  bool CanRequestGrayscale() const;

  // --- the status vocabulary: tag names of the status enumerations, the
  // names the model files use.  Each lookup answers for every model; a
  // value or tag outside its table throws AOrvNotFoundException (for
  // example "Invalid (not mapped to tag name) PrinterState value").
  // Returned tags stay valid and unchanged until the process ends.
  static const AOrvString& GetPrinterStateEventTagName(PrinterState value);
  static PrinterState GetPrinterStateValue(const AOrvString& tag);
  static StatusError GetStatusErrorValue(const AOrvString& tag);
  static StatusEventType GetStatusEventTypeValue(const AOrvString& tag);
  static CartridgeState GetCartridgeStateValue(const AOrvString& tag);
  static const AOrvString& GetCartridgeStateTagName(CartridgeState value);
  static InkColorType GetCartridgeColorValue(const AOrvString& tag);
  static const AOrvString& GetInkColorTypeTagName(InkColorType value);
  static CartridgeType GetCartridgeTypeValue(const AOrvString& tag);
  static const AOrvString& GetCartridgeTypeTagName(CartridgeType value);
  static OrvInternalError GetOrvInternalErrorValue(const AOrvString& tag);
  static const AOrvString& GetOrvInternalErrorEventTagName(OrvInternalError value);
  // Appends the colour of each colour tag of the array (null items are
  // skipped); a tag that is no colour throws, keeping what was appended.
  static void FillColorTypeList(const AArray& colors, std::list<InkColorType>& out);

  // --- readers shared by the members
  // The status record of the entry `tag` of the status map `map`; a
  // recoverable entry carries one IPP reason, its keyword the map's prefix
  // (default "com.orv") followed by `suffix`.
  PrinterStatusInfo FillSingleStatusInfo(const AOrvString& map, const AOrvString& tag,
                                         const AOrvString& suffix) const;
  // The values of the setting node at `path` below `parent` (an empty path
  // names the parent) with the default its marker child names.  A missing
  // node gives an empty result; a node without children or without marker
  // throws AOrvInternalException
  // "No default found in APrinterInformation::GetValueTypeList".
  ValuePick<ASettingValueResource> GetValueTypeList(const AOrvString& typeName,
                                                    const AAttribute& parent,
                                                    AAttributePath path) const;
  // The default alone; a missing node gives an empty value, a node without
  // a usable marker throws AOrvInternalException
  // "No default found in APrinterInformation::GetDefaultValueType".
  ASettingValueResource GetDefaultValueType(const AOrvString& typeName, const AAttribute& parent,
                                            AAttributePath path) const;
  // The default paper size of the running system's region from a paper-size
  // marker (its first child serves every region without its own child).
  ASettingValueResource GetDefaultPaperSizeForLocale(const AAttribute& sizes,
                                                     const AAttribute& marker) const;
  // The custom-size limits held by the minimum and maximum children of
  // `node`: top/left the least length/width, bottom/right the greatest.  A
  // missing value keeps its start (0 for the least); without a maximum the
  // greatest is the largest listed paper size of the model.
  PMRect GetCustomPaperSizeMinMax(const AAttribute& node, PMResolution res) const;
  // The name of the quality node of a print quality (its first node in
  // the quality list); none throws AOrvNotFoundException.
  AOrvString GetNameForPrintQuality(PrintQualityMode quality) const;
  // One resolution per child of a resolution list, in child order.
  static std::vector<PMResolution> GetResolutionArray(const AAttribute& list);
  // Multiplies the overspray by the multiplier set of `scale` (1 to 3);
  // other scales, or a model without the set, leave it unchanged.
  void AdjustOversprayRect(PMRect& overspray, int scale) const;
  // Puts the elements of `array` in the order of their indexes (the index
  // at the same position), ascending; elements of equal index in their own
  // ascending order.  An index of -1 read as unsigned sorts last.  Fewer
  // indexes than elements throws AOrvBadParameterException and leaves the
  // array as it was.
  template <class T>
  static void ReorderArrayWithIndexes(std::vector<T>& array,
                                      const std::vector<unsigned int>& indexes);

 protected:
  // The model's root node as SetPrinterModel stored it; throws
  // AOrvNotReadyException when no model is set.
  const AAttribute& ModelNode() const;
  // The attached job settings; throws AOrvNotReadyException naming `op`.
  const AJobSettingsServer& JobServer(const char* op) const;
  const APrinterInfoMaps& InfoMaps() const { return infoMaps; }

 private:
  AOrvString model;
  mutable const AAttribute* rootTag = nullptr;
  unsigned long versionNumber = 0;
  bool biDirectional = false;
  AOrvString kindString;
  const IAttributeMgr* attributeMgr = nullptr;
  std::unique_ptr<AJobSettingsServer> jsServer;
  const AAttribute* modelNode = nullptr;
  APrinterInfoMaps infoMaps;
  mutable ValuePick<ASettingValueResource> printQualityCache;
  mutable std::mutex fLock;         // guards rootTag
  mutable std::mutex fQualityLock;  // guards printQualityCache
  // The command-sequence provider, built on first use (APrinterInformationPDL.cpp).
  struct PDLProviderDelete {
    void operator()(IPDLProvider* provider) const;
  };
  std::unique_ptr<IPDLProvider, PDLProviderDelete> pdlProvider;
  std::mutex fPDLProviderLock;  // guards pdlProvider
  // The pens registries, built on first request under fPensLock; the pen
  // registry is released first.
  mutable std::mutex fPensLock;
  mutable APublishedPensObject<IPensConfigRegistry> pensConfigRegistry;
  mutable APublishedPensObject<IPenRegistry> penRegistry;
};

template <class T>
void APrinterInformation::ReorderArrayWithIndexes(std::vector<T>& array,
                                                  const std::vector<unsigned int>& indexes) {
  if (indexes.size() < array.size()) {
    throw com_orv_cups_tessel1_util_1_0::AOrvBadParameterException(
        "Fewer indexes than elements in APrinterInformation::ReorderArrayWithIndexes");
  }
  std::vector<std::pair<unsigned int, T>> pairs;
  pairs.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    pairs.emplace_back(indexes[i], array[i]);
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) {
      return a.first < b.first;
    }
    return a.second < b.second;
  });
  array.clear();
  for (auto& pair : pairs) {
    array.push_back(std::move(pair.second));
  }
}
