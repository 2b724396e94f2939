/*
 * Keeps the driver's string names in four X-macro lists and expands each list twice: once into
 * CFStringRef constants and once into a constexpr table of ANamedConstant rows, so a constant and
 * its generated row cannot drift apart. Tree names and status keys land in the nested namespace
 * PrinterInfoDefs; keywords and the remaining driver keys land directly in the enclosing
 * namespace. The lists and the two row macros have to come before the expansions, and the row
 * macros are undefined after the last one, while the list macros stay visible to including files.
 * The overspray scale names form an array, which the lists cannot express, so their table rows are
 * written by hand.
 */
#pragma once
// The names of the model attribute tree and the other keys of the driver.
//
// Every constant is a constant CFString (CFSTR): never released, usable from
// static initialisers of any file that includes this header. The texts of
// the tree names are the element names written in the model files (see
// docs/model-files.md, one line per constant: path, value kind, readers).
// A text holding blanks is a path of several components: an AAttributePath
// made from it splits it at the blanks.
//
// The lists are also kept as tables (kTreeNames, kOtherKeys) so that tools
// and tests can walk every constant.

#include "platform/cf/CFString.h"

#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

// clang-format off

// Names of nodes of the model attribute tree (PrinterInfoDefs::k...).
// Each text is distinct, except where two constants name one node on purpose
// (the "Default" section of the discovery names is the default marker).
#define ORV_PRINTER_INFO_TREE_NAMES(X)                                              \
    /* the tree and the model node */                                               \
    X(kPrinterInfoAttr,                   "printer-info")                           \
    X(kClassRegistryAttr,                 "class-registry")                         \
    X(kIOInterfaceFactoryAttr,            "io-interface-factories")                 \
    X(kPBMInfoAttr,                       "pbm-info")                               \
    X(kPBMInfoDefaultAttr,                "Default")                                \
    X(kPBMInfoMDLAttr,                    "MDL")                                    \
    X(kDefaultTagAttr,                    "Default")                                \
    X(kIconFileAttr,                      "icon-file")                              \
    X(kMakeAndModelNameAttr,              "make-and-model-name")                    \
    X(kShortNameAttr,                     "short-name")                             \
    X(kNickNameAttr,                      "nick-name")                              \
    X(kProductTypeAttr,                   "product-type")                           \
    X(kPVProductAttr,                     "pv-product")                             \
    X(kVMTResourceRepositoryAttr,         "halftone-resource-repository")           \
    X(kPrinterTicketStdAttr,              "printer-ticket")                         \
    /* capability flags */                                                          \
    X(kSupportsColorAttr,                 "supports-color")                         \
    X(kSupportsAutoDuplex,                "supports-auto-duplex")                   \
    X(kSupportsAutoWidthSensor,           "supports-auto-width-sensor")             \
    X(kDontValidateCustomPaperSizeAttr,   "dont-validate-custom-paper-size")        \
    X(kSupportsBornOnDate,                "supports-born-on-date")                  \
    X(kPersistentDryTimeAttr,             "persistent-dry-time")                    \
    X(kNeedsFixImageOverBlack,            "needs-fix-image-over-black")             \
    X(kDuplexerCustomPaperInfoAttr,       "duplexer-custom-paper-info")             \
    X(kSupportsAutoCutter,                "supports-auto-cutter")                   \
    X(kSupportsOptimization,              "supports-optimization")                  \
    X(kSupportsMaxDetail,                 "supports-max-detail")                    \
    X(kReversePageOrderDefault,           "reverse-page-order-default")             \
    X(kSupportsDynamicCounterRequest,     "supports-dynamic-counter-request")       \
    X(kSupportsResolutionReporting,       "supports-resolution-reporting")          \
    X(kSkipImageAccess,                   "skip-image-access")                      \
    X(kSkipKestrun,                       "skip-kestrun")                           \
    X(kSkipDallow,                        "skip-dallow")                            \
    /* setting nodes and media */                                                   \
    X(kPenConfigurationsAttr,             "pen-configurations")                     \
    X(kPenConfigDyesAttr,                 "dyes")                                   \
    X(kPenConfigValueAttr,                "installed-pens")                         \
    X(kCartridgeDyeSetsAttr,              "cartridge-dye-sets")                     \
    X(kMediaSizeAttr,                     "media-sizes")                            \
    X(kMediaTypeAttr,                     "media-types")                            \
    X(kMediaSrcAttr,                      "media-sources")                          \
    X(kColorModeAttr,                     "color-modes")                            \
    X(kDataAttr,                          "data")                                   \
    X(kPCLMediaTypeAttr,                  "pcl-media-type")                         \
    X(kKCMYEnumAttr,                      "kcmy-media")                             \
    X(kTPVMediaEnumAttr,                  "pv-media")                               \
    X(kTVXPCLMediaDriverwareTypeAttr,     "driverware-media-type")                  \
    X(kKFortificationAttr,                "k-fortification")                        \
    X(kPaperPrintQualityAttr,             "paper-print-qualities")                  \
    X(kPCLMediaSizeAttr,                  "pcl-media-size")                         \
    X(kPaperSrcKeyAttr,                   "pdl-source-key")                         \
    X(kPaperSrcBannerKeyAttr,             "pdl-banner-source-key")                  \
    X(kDisallowedMediaTypesAttr,          "disallowed-media-types")                 \
    X(kDisallowedQualitiesAttr,           "disallowed-qualities")                   \
    /* paper geometry, lengths in 1/2400 inch */                                    \
    X(kSizeInfoAttr,                      "size-info")                              \
    X(kPaperWidthAttr,                    "width")                                  \
    X(kPaperLengthAttr,                   "length")                                 \
    X(kCustomPaperInfoAttr,               "custom-paper-info")                      \
    X(kCustomPaperMinimumAttr,            "minimum")                                \
    X(kCustomPaperMaximumAttr,            "maximum")                                \
    X(kMarginInfoAttr,                    "margins")                                \
    X(kTopMarginAttr,                     "top-margin")                             \
    X(kLeftMarginAttr,                    "left-margin")                            \
    X(kBottomMarginAttr,                  "bottom-margin")                          \
    X(kRightMarginAttr,                   "right-margin")                           \
    X(kMaxPrintSwathWidthAttr,            "max-print-swath-width")                  \
    X(kOverspraySizeAttr,                 "overspray")                              \
    X(kLeftAttr,                          "left")                                   \
    X(kRightAttr,                         "right")                                  \
    X(kTopAttr,                           "top")                                    \
    X(kBottomAttr,                        "bottom")                                 \
    X(kTopLeftMarginExtraSkipAttr,        "top-left-extra-skip")                    \
    X(kOversprayMultipliersAttr,          "overspray-multipliers")                  \
    /* colour profiles */                                                           \
    X(kColorSyncProfileListAttr,          "color-sync-profiles")                    \
    X(kCustomProfilesAttr,                "custom-profiles")                        \
    X(kCustomProfileCount,                "count")                                  \
    X(kCustomProfileFirstID,              "first-id")                               \
    X(kCustomProfileURL,                  "url")                                    \
    /* PPD section */                                                               \
    X(kPPDAttr,                           "ppd")                                    \
    X(kPPDAttributesAttr,                 "attributes")                             \
    X(kPPDUpdatersAttr,                   "updaters")                               \
    X(kPPDAttributeNameAttr,              "name")                                   \
    X(kPPDAttributeValueAttr,             "value")                                  \
    X(kPPDAttributeSpecAttr,              "spec")                                   \
    X(kPPDAttributeTranslationAttr,       "translation")                            \
    /* print-ticket mapping */                                                      \
    X(kSarnetSettingsAttr,                "ticket-mapping")                         \
    X(kSarnetAttr,                        "sarnet-value")                           \
    X(kPelvanoAttr,                       "ticket-key")                             \
    /* qualities, resolutions and rendering */                                      \
    X(kPrintQualityAttr,                  "quality-modes")                          \
    X(kPrintQualitiesAttr,                "print-qualities")                        \
    X(kPrintQualityModeAttr,              "print-quality-mode")                     \
    X(kOrvQualityModeAttr,                "printer-quality-mode")                   \
    X(kPVQualityModeAttr,                 "pv-quality-mode")                        \
    X(kPDLQualityCommandKeyAttr,          "pdl-quality-command-key")                \
    X(kMappedPrintQuality,                "mapped-print-quality")                   \
    X(kRendererInfoAttr,                  "renderer-info")                          \
    X(kResolutionsAttr,                   "resolutions")                            \
    X(kResolutionsKCMYAttr,               "resolutions-kcmy")                       \
    X(kResolutionsKCCMMYAttr,             "resolutions-kccmmy")                     \
    X(kResolutionsKAttr,                  "resolutions-k")                          \
    X(kResolutionsCMYAttr,                "resolutions-cmy")                        \
    X(kMediaTypeTypeNumberAttr,           "media-type-")                            \
    X(kFromConverterAttr,                 "from-converter")                         \
    X(kToRendererAttr,                    "to-renderer")                            \
    X(kToDeviceAttr,                      "to-device")                              \
    X(kHorizontalResAttr,                 "horizontal-res")                         \
    X(kVerticalResAttr,                   "vertical-res")                           \
    X(kResHorizontalRGBAttr,              "rgb-horizontal-res")                     \
    X(kResVerticalRGBAttr,                "rgb-vertical-res")                       \
    X(kResHorizontalKAttr,                "k-horizontal-res")                       \
    X(kResVerticalKAttr,                  "k-vertical-res")                         \
    X(kResHorizontalCMYAttr,              "cmy-horizontal-res")                     \
    X(kResVerticalCMYAttr,                "cmy-vertical-res")                       \
    X(kDataFormatAttr,                    "data-format")                            \
    X(kLevelsPerColorCMYAttr,             "cmy-levels")                             \
    X(kLevelsPerColorKAttr,               "k-levels")                               \
    X(kBlackExtractionAttr,               "black-extraction")                       \
    X(kBlackExtractionAccuracyAttr,       "black-extraction-accuracy")              \
    X(kReduceKChannelAttr,                "reduce-k-channel")                       \
    X(kRasterFlushBufferSizeAttr,         "raster-flush-buffer-size")               \
    X(kBandHeightAttr,                    "band-height")                            \
    X(kBandHeightMultiplyAttr,            "band-height-multiply")                   \
    X(kSuggestedResAttr,                  "suggested-resolutions")                  \
    X(kMinimumResAttr,                    "minimum-resolutions")                    \
    X(kMaximumResAttr,                    "maximum-resolutions")                    \
    X(kOutputRenderResolutionsAttr,       "output-render-resolutions")              \
    X(kPDLCommandsAttr,                   "pdl-commands")                           \
    X(kPDLJobCommandsAttr,                "pdl-job-commands")                       \
    X(kDallowCompressionValuesAttr,       "dallow-compression")                     \
    X(kDallowCompressionSlopeAttr,        "slope")                                  \
    X(kDallowCompressionInterceptAttr,    "intercept")                              \
    /* status maps and status settings */                                           \
    X(kPrinterStatusMaps,                 "other-printer-settings printer-status-maps") \
    X(kPrinterStateEvents,                "printer-state-events")                   \
    X(kOrvInternalErrorEvents,            "orv-internal-error-events")              \
    X(kPenInkSuplyEvents,                 "pen-ink-supply-events")                  \
    X(kCartridgeColors,                   "cartridge-colors")                       \
    X(kErrorCode,                         "error-code")                             \
    X(kEventType,                         "event-type")                             \
    X(kMessageText,                       "message-text")                           \
    X(kIPPHelpTag,                        "ipp-help")                               \
    X(kIPPMessage,                        "ipp-message")                            \
    X(kIPPReasonPrefix,                   "ipp-reason-prefix")                      \
    X(kMessageMultiple,                   "message-multiple")                       \
    X(kMessageTextPrefix,                 "prefix")                                 \
    X(kMessageTextSuffix,                 "suffix")                                 \
    X(kIPPMessagePrefix,                  "ipp-message-prefix")                     \
    X(kIPPMessageSuffix,                  "ipp-message-suffix")                     \
    X(kStatusIntervalCountAttr,           "status-interval-count")                  \
    X(kStatusIntervalValueAttr,           "status-interval-value")                  \
    X(kJobCancelingTimeout,               "job-canceling-timeout")                  \
    X(kDriverSupportsMultInkReport,       "supports-multiple-ink-report")           \
    X(kStatusDefaultsAttr,                "status-defaults")                        \
    X(kZMFStatusConfigurationAttr,        "status-configuration")

// Keys of the status dictionaries and of the status processor; the texts are
// the ones the status code exchanges with the device-model service.
#define ORV_STATUS_KEYS(X)                                                          \
    X(kCartridgeColorAttr,                "color")                                  \
    X(kCartridgeTypeAttr,                 "type")                                   \
    X(kDropVolumeAttr,                    "drop-volume")                            \
    X(kDropVolumesKey,                    "drop-volumes")                           \
    X(kSuppliesConfigurationKey,          "supplies-configuration")                 \
    X(kPrinterStateAttr,                  "printer-state")                          \
    X(kPenLidStateAttr,                   "pen-lid-state")                          \
    X(kDuplexerPresentAttr,               "duplexer-present")                       \
    X(kMediaSourceInfoAttr,               "mediasource-info")                       \
    X(kMediaSourceTypeAttr,               "mediasource-type")                       \
    X(kMediaSourcePresentAttr,            "mediasource-present")

// Keywords of the string resolution (IAttributeMgr::ResolveString) and the
// folder names of the model files.
#define ORV_ATTRIBUTE_KEYWORDS(X)                                                   \
    X(kRegionKeyword,                     "$(Region)")                              \
    X(kPrinterRootKeyword,                "$(PrinterRoot)")                         \
    X(kPMResourcesSpecialLocationKeyword, "$(PMResources)")                         \
    X(kPrintersDirectoryKey,              "Printers")                               \
    X(kXMLDataFolderName,                 "XMLData")                                \
    X(kAttributeFileRootTag,              "orv-attributes")

// Keys that are not tree names: Info.plist "Connections" entries, the I/O
// parameter bucket, class-registry roles, PPD keywords, print-ticket entries,
// halftoning bucket keys, thread names and device-model keys. Grouped here so
// that every constant of the driver has one place.
#define ORV_DRIVER_KEYS(X)                                                          \
    /* Info.plist "Connections" */                                                  \
    X(kConnectionInfoKey,                 "Connections")                            \
    X(kConnectionXMLKeyKey,               "key")                                    \
    X(kConnectionDescriptionKey,          "description")                            \
    X(kModelKeyKey,                       "model-key")                              \
    X(kDeviceIDTemplateKey,               "device-id-template")                     \
    X(kConnectionURIKey,                  "uri-scheme")                             \
    X(kConnectionTypeKey,                 "type")                                   \
    X(kPrinterAddressURIKey,              "Printer URI")                            \
    /* I/O parameter bucket */                                                      \
    X(kIOStdOutFdKey,                     "IOStdOutFdKey")                          \
    X(kIOTypeKey,                         "IOTypeKey")                              \
    X(kIODeviceURIKey,                    "IODeviceURIKey")                         \
    X(kIOTeeOutFdKey,                     "IOTeeOutFdKey")                          \
    X(kIOTimeoutKey,                      "IOTimeout")                              \
    /* class-registry roles and threads */                                          \
    X(kOrvImagerClassRegistryKey,         "AImager")                                \
    X(kStatusThreadKey,                   "StatusReporter")                         \
    /* PPD keywords and job-settings keys */                                        \
    X(kJobSettingsCacheKey,               "OrvJobSettingsCache")                    \
    X(kPaperSizePPDNameTag,               "ppd-name")                               \
    X(kPPDModelNameKey,                   "OrvProductName")                         \
    X(kPPDFileVersionKey,                 "FileVersion")                            \
    X(kPPDFileVersionKeyOrv,              "OrvFileVersion")                         \
    X(kPPDLanguageVersionKey,             "LanguageVersion")                        \
    X(kPPDLanguages12Key,                 "cupsLanguages")                          \
    X(kPPDCUPSVersionKey,                 "cupsVersion")                            \
    X(kPPDAutoSetupToolKey,               "APAutoSetupTool")                        \
    /* option text codec and print tickets */                                       \
    X(kEndOfKey,                          "..")                                     \
    X(kTicketTypeEntryKey,                "com.apple.print.ticket.type")            \
    X(kPageFormatSubTicketEntryKey,       "com.apple.print.subTicket.page_format_ticket") \
    X(kPaperInfoSubTicketEntryKey,        "com.apple.print.subTicket.paper_info_ticket")  \
    X(kPrinterInfoSubTicketEntryKey,      "com.apple.print.subTicket.printer_info_ticket") \
    /* halftoning parameter bucket */                                               \
    X(kVMTDropVolumesKey,                 "dropVolumesArray")                       \
    X(kVMTNeedsAbortKey,                  "needsAbort")                             \
    X(kVMTShouldEmitORVBandKey,           "shouldEmitBand")                         \
    /* USB personalities */                                                         \
    X(kIOKitPersonalitiesKey,             "IOKitPersonalities")                     \
    X(kIOProviderMergePropertiesKey,      "IOProviderMergeProperties")              \
    X(kClassicMustNotSeizeKey,            "ClassicMustNotSeize")                    \
    X(kUSBPrintingClassKey,               "USB Printing Class")                     \
    /* device-model database and discovery */                                       \
    X(kZMFKey,                            "ZMF")                                    \
    X(kDMInformationKey,                  "Information")                            \
    X(kDMVendorNameKey,                   "VendorName")                             \
    X(kDMFamilyKey,                       "Family")                                 \
    X(kDMModelCodeNameKey,                "ModelCodeName")                          \
    X(kDMModelIdKey,                      "ModelId")                                \
    X(kDMPathToIconKey,                   "IconPath")                               \
    X(kDMUtilityNameKey,                  "UtilityName")                            \
    X(kDMUtilitySignatureKey,             "UtilitySignature")                       \
    X(kDMDeviceClassKey,                  "DeviceClass")                            \
    X(kDMClassNameKey,                    "ClassName")                              \
    X(kDMServiceListKey,                  "ServiceList")                            \
    X(kDMServiceKey,                      "Service")                                \
    X(kDMConnectionListKey,               "ConnectionList")                         \
    X(kDMConnectionKey,                   "Connection")                             \
    X(kDMSpecificInfoKey,                 "SpecificInfo")                           \
    X(kDMProtocolsListKey,                "ProtocolsList")                          \
    X(kDMProtocolKey,                     "Protocol")                               \
    X(kDMProtocolImplementorKey,          "ImplementorClass")                       \
    X(kDMFeaturesListKey,                 "FeaturesList")                           \
    X(kDMFeatureKey,                      "Feature")                                \
    X(kDMPropertyKey,                     "Property")                               \
    X(kDMParentNameKey,                   "Parent")                                 \
    X(kDMRemoveKey,                       "removedKeys")                            \
    X(kDMPlistTag,                        "<plist")                                 \
    X(kDMXMLTag,                          "<?xml")                                  \
    X(kDMModelInfoChangedTableKey,        "changedTable")                           \
    X(kDMLogPoolThreadLogsKey,            "DMLogPoolThreadLogs")                    \
    X(kDMDiscoveryOwnerContextKey,        "DMDiscoveryOwnerContext")                \
    X(kDMDiscoveryProtocolContextKey,     "protocol")                               \
    X(kDMDiscoveryConnectionTypeContextKey, "connectionType")

// clang-format on

#define ORV_DEFINE_CFSTRING_CONSTANT(name, text) inline const CFStringRef name = CFSTR(text);
// Turns one list row into one table row: X(kTopAttr, "top") becomes {"kTopAttr", "top"}, with the
// # operator quoting the identifier. `text` is used as it is because the lists already hold a
// string literal, which is also what CFSTR in the sibling macro takes, so a row cannot name a
// variable there. The trailing comma belongs to the row: the lists put nothing between their
// X(...) entries, and without it neighbouring rows would not parse. C++ accepts the comma left
// after the last row of an initialiser.
#define ORV_CONSTANT_TABLE_ROW(name, text) {#name, text},

// One row of the constant tables: the constant's name and its text.
struct ANamedConstant {
  // The constant's identifier as spelled in its list, without its namespace: "kTopAttr", not
  // "PrinterInfoDefs::kTopAttr". The overspray entries carry their subscript, as in
  // "kOversprayMultipliersScaleAttr[0]". Use it to report or identify a row, since it stays
  // distinct within a table even where two rows share a text; it is not a key to look up in the
  // attribute tree. It points at a string literal, so nothing has to be freed and the pointer
  // stays good for the life of the program.
  const char* name;
  // The same characters the CFString constant holds, as a plain C string literal that is not to be
  // freed. It does not identify a row: "Default" stands in kTreeNames for both kPBMInfoDefaultAttr
  // and kDefaultTagAttr, and "type" occurs in kStatusKeys as well as in kOtherKeys. It may also be
  // more than one element name: kPrinterStatusMaps holds "other-printer-settings
  // printer-status-maps", a path of two components, so code that compares texts with single
  // element names has to split at the blank first.
  const char* text;
};

namespace PrinterInfoDefs {
// Each row becomes one definition; X(kPaperWidthAttr, "width") gives: inline const CFStringRef
// kPaperWidthAttr = CFSTR("width"). No semicolon follows the call because the row macro brings its
// own. `inline` makes all including files share one variable; a plain const at namespace scope
// would give each of them its own copy. Tree names and status keys share this namespace, so a
// constant name used in both lists, or twice in one, is a redefinition and stops the build. A
// repeated text is not caught, which is what lets two constants name the same node.
ORV_PRINTER_INFO_TREE_NAMES(ORV_DEFINE_CFSTRING_CONSTANT)
ORV_STATUS_KEYS(ORV_DEFINE_CFSTRING_CONSTANT)

// The three multiplier sets of the overspray multipliers; the job's overspray
// scale s (1, 2 or 3) selects entry s - 1.
inline const CFStringRef kOversprayMultipliersScaleAttr[3] = {CFSTR("scale-1"), CFSTR("scale-2"),
                                                              CFSTR("scale-3")};

// The generated rows come first, in list order, followed by three rows for the array above, since
// the row macro can only define single constants. The first handwritten row can start right behind
// the macro call because the last generated row already ends in a comma. These three rows repeat
// the array's texts by hand: a changed or added scale has to be edited in both places, and the
// compiler does not compare them. For example, scale 2 selects index 1, whose text "scale-2" must
// match the row named "kOversprayMultipliersScaleAttr[1]". The array length follows from the
// initialiser, so walk it with a range-for loop.
inline constexpr ANamedConstant kTreeNames[] = {
    ORV_PRINTER_INFO_TREE_NAMES(ORV_CONSTANT_TABLE_ROW){"kOversprayMultipliersScaleAttr[0]",
                                                        "scale-1"},
    {"kOversprayMultipliersScaleAttr[1]", "scale-2"},
    {"kOversprayMultipliersScaleAttr[2]", "scale-3"},
};
// A table of its own, so a walk over kTreeNames does not meet these keys and take them for element
// names of the model files. Code that wants every string constant of this header has to visit four
// tables: kTreeNames and this one inside PrinterInfoDefs, then kAttributeKeywords and kOtherKeys
// in the enclosing namespace. The tables hold only character pointers to literals and are
// constexpr, so they are ready before any dynamic initialiser runs and can be read in constant
// expressions, without creating a CFString.
inline constexpr ANamedConstant kStatusKeys[] = {ORV_STATUS_KEYS(ORV_CONSTANT_TABLE_ROW)};
}  // namespace PrinterInfoDefs

// These expansions stand after the closing brace of PrinterInfoDefs, so the constants are used
// without that qualifier, and names must be distinct across both lists. The keyword texts include
// the "$(" and ")" because SetKeyword takes the full text: pass kRegionKeyword, which is
// "$(Region)", and not "Region". Only the first three rows of the keyword list have that form. The
// other three are bare names, such as "Printers" for the folder key of Load and "orv-attributes"
// for the root element, so code walking kAttributeKeywords for keywords has to tell the two kinds
// apart.
ORV_ATTRIBUTE_KEYWORDS(ORV_DEFINE_CFSTRING_CONSTANT)
ORV_DRIVER_KEYS(ORV_DEFINE_CFSTRING_CONSTANT)

inline constexpr ANamedConstant kAttributeKeywords[] = {
    ORV_ATTRIBUTE_KEYWORDS(ORV_CONSTANT_TABLE_ROW)};
// Rows follow the list order, but the group headings in the list are comments and leave no trace
// here, so a reader of the table cannot tell which group a key belongs to. Compare these texts
// with case: "Protocol" (kDMProtocolKey) and "protocol" (kDMDiscoveryProtocolContextKey) are
// different keys that differ in one letter. Some texts are only the beginning of a tag:
// kDMPlistTag is "<plist" and kDMXMLTag is "<?xml", both without a closing bracket, so neither
// equals a complete tag. This is the last use of the row macro; a table added below the #undef
// lines would not expand.
inline constexpr ANamedConstant kOtherKeys[] = {ORV_DRIVER_KEYS(ORV_CONSTANT_TABLE_ROW)};

#undef ORV_DEFINE_CFSTRING_CONSTANT
#undef ORV_CONSTANT_TABLE_ROW

// Code base of this driver, the one its load policies are made with.
inline constexpr std::int32_t kQuillanCodeBase = 1;

// The packed system version (0xMMmb: major in BCD, minor and bug-fix digits)
// of the running system. A Linux system has no such number; it answers as
// the newest system the model files distinguish, the one a CUPS 1.2 or later
// target stands for.
inline constexpr std::uint32_t kCurrentSystemVersion = 0x1050;

}  // namespace com_orv_cups_tessel1_util_1_0
