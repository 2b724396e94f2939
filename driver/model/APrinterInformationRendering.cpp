// Rendering parameters of the model: the media-type resolution nodes and
// the print-quality mapping, resolutions, raster parameters, print-quality
// lists and codes, command strings and the Dallow compression values.
//
// A media-type resolution node lies at
//   renderer-info / resolutions / media-type-<PCL media type> / <quality name>
// for one media type number and print quality; one node serves every pen
// set.

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <string>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

AAttributePath Path(CFStringRef name) { return AAttributePath(name); }

// Joins two fixed names into a two-level path.
AAttributePath Path(CFStringRef first, CFStringRef second) {
  AAttributePath path(first);
  path += second;
  return path;
}

// "media-type-" followed by the number in decimal.
AOrvString MediaTypeComponent(long mediaType) {
  // The constant is only the prefix, and the number completes the name of the node: type 5 gives
  // "media-type-5".
  AOrvString component(PrinterInfoDefs::kMediaTypeTypeNumberAttr);
  component += std::to_string(mediaType).c_str();
  return component;
}

}  // namespace

// --- media-type resolution nodes and the print-quality mapping

const IPrinterInformation::AAttribute* APrinterInformation::GetQualityAttrib(
    PrintQualityMode quality) const {
  // Callers hold the quality as a number, while the model files it under a name. The node is
  // therefore found by its stored mode value, not by its path.
  const AAttribute* list =
      ModelNode().GetRelativeChild(Path(PrinterInfoDefs::kPrintQualityAttr), true);
  return list->FindAttribByValue(Path(PrinterInfoDefs::kPrintQualityModeAttr),
                                 AAttribVal(static_cast<std::int32_t>(quality)));
}

IPrinterInformation::AOrvString APrinterInformation::GetNameForPrintQuality(
    PrintQualityMode quality) const {
  // The name of the node doubles as a path component: the resolution, K fortification and Dallow
  // compression lookups all use it.
  return GetQualityAttrib(quality)->GetName();
}

IPrinterInformation::AAttributePath APrinterInformation::GetMediaTypeResolutionPath(
    PrintQualityMode quality, long mediaType, InstalledPensType) const {
  // The type number comes before the quality name; both are appended as whole components. The
  // unnamed pens argument does not change the path.
  AAttributePath path = Path(PrinterInfoDefs::kRendererInfoAttr, PrinterInfoDefs::kResolutionsAttr);
  path.AppendPathComponent(MediaTypeComponent(mediaType));
  path.AppendPathComponent(GetNameForPrintQuality(quality));
  return path;
}

const IPrinterInformation::AAttribute* APrinterInformation::GetMediaTypeResolutionAttrib(
    PrintQualityMode quality, long mediaType, InstalledPensType pens) const {
  return ModelNode().GetRelativeChild(GetMediaTypeResolutionPath(quality, mediaType, pens), true);
}

const IPrinterInformation::AAttribute* APrinterInformation::GetMediaTypeResolutionAttribForJob()
    const {
  // This is the quality after mapping. MapPrintQualityForJob must therefore not call this method,
  // or the two would call each other without end; it uses GetMediaTypeResolutionAttrib instead.
  PrintQualityMode quality = GetPrintQualityForJob();
  const AJobSettingsServer& job = JobServer("GetMediaTypeResolutionAttribForJob");
  InstalledPensType pens = job.GetPenConfig();
  long mediaType = GetPCLMediaType(job.GetMediaTypeCodeName(), pens);
  return GetMediaTypeResolutionAttrib(quality, mediaType, pens);
}

PrintQualityMode APrinterInformation::MapPrintQualityForJob(PrintQualityMode quality) const {
  try {
    const AJobSettingsServer& job = JobServer("MapPrintQualityForJob");
    InstalledPensType pens = job.GetPenConfig();
    long mediaType = GetPCLMediaType(job.GetMediaTypeCodeName(), pens);
    // The node is looked up under the quality that was asked for, since that node says which
    // quality replaces it.
    const AAttribute* node = GetMediaTypeResolutionAttrib(quality, mediaType, pens);
    // The mapping is applied once: the quality found here is returned as it is, even if its own
    // node names a further one.
    if (node->NamedChildExists(AOrvString(PrinterInfoDefs::kMappedPrintQuality), true)) {
      return static_cast<PrintQualityMode>(node->GetIntegerValForChild(
          Path(PrinterInfoDefs::kMappedPrintQuality, PrinterInfoDefs::kPrintQualityModeAttr)));
    }
  } catch (const std::exception&) {
    // The quality stays as asked.
  }
  return quality;
}

PrintQualityMode APrinterInformation::GetPrintQualityForJob() const {
  // Reading the job's quality happens outside the try block of MapPrintQualityForJob, so a failure
  // of this call reaches the caller.
  return MapPrintQualityForJob(JobServer("GetPrintQualityForJob").GetPrintQuality());
}

PrintQualityMode APrinterInformation::GetAdjustedPrintQualityForPCL() const {
  // Starts from the job's adjusted quality, then applies the same mapping as
  // GetPrintQualityForJob.
  return MapPrintQualityForJob(
      JobServer("GetAdjustedPrintQualityForPCL").GetAdjustedPrintQuality());
}

bool APrinterInformation::NeedsTurnONMaxDetailPJL() const {
  // Tested after mapping, so a quality the model maps to max detail counts, and max detail mapped
  // to something else does not.
  return GetPrintQualityForJob() == kPrintQualityMaxDetail;
}

bool APrinterInformation::NeedsTurnONOptimizePJL() const { return false; }

InstalledPensType APrinterInformation::GetPensInUseForJob() const {
  // Indexed by the job's pen configuration value: 8 gives 4, for instance. New entries must keep
  // the order, because the position is the key.
  static const int kPensInUse[] = {2, 0, 1, 3, 3, 0, 3, 3, 4, 5, 5, 6, 3, 3, 7, 3, 3, 8, 7};
  // The cast to unsigned turns a negative value into a very large one, so the single bounds test
  // covers both ends; -1 and 19 both give 3.
  unsigned installed = static_cast<unsigned>(JobServer("GetPensInUseForJob").GetPenConfig());
  return static_cast<InstalledPensType>(installed < std::size(kPensInUse) ? kPensInUse[installed]
                                                                          : 3);
}

// --- resolutions

PMResolution APrinterInformation::GetSpecifiedResolutionForJob(
    long mediaType, PrintQualityMode quality, InstalledPensType pens, const AOrvString& list,
    const AOrvString& horizontal, const AOrvString& vertical) const {
  // The quality is used as passed in. Callers that want the model's mapping have to apply it
  // first, as the ForJob methods do.
  const AAttribute* node = GetMediaTypeResolutionAttrib(quality, mediaType, pens);
  PMResolution res{0, 0};
  AAttributePath h;
  h.AppendPathComponent(list);
  h.AppendPathComponent(horizontal);
  // Both values lie in the same list node and both are required; a missing one throws, so no
  // half-filled resolution is returned.
  res.hRes = node->GetIntegerValForChild(h);
  AAttributePath v;
  v.AppendPathComponent(list);
  v.AppendPathComponent(vertical);
  res.vRes = node->GetIntegerValForChild(v);
  return res;
}

namespace {

// Says where a resolution sits below a media-type resolution node: the list first, then one name
// for each direction. The resolution getters differ only in these three names.
struct ResolutionNames {
  CFStringRef list, horizontal, vertical;
};
// Functions, not constants: the names are themselves made at start-up.
ResolutionNames Input() {
  // The converter list holds one pair of values for all colours, so the names carry no K, RGB or
  // CMY part.
  return {PrinterInfoDefs::kFromConverterAttr, PrinterInfoDefs::kHorizontalResAttr,
          PrinterInfoDefs::kVerticalResAttr};
}
ResolutionNames BlackRenderer() {
  // The value names are the same as in BlackOutput; only the list differs, here the one towards
  // the renderer.
  return {PrinterInfoDefs::kToRendererAttr, PrinterInfoDefs::kResHorizontalKAttr,
          PrinterInfoDefs::kResVerticalKAttr};
}
ResolutionNames RGBRenderer() {
  return {PrinterInfoDefs::kToRendererAttr, PrinterInfoDefs::kResHorizontalRGBAttr,
          PrinterInfoDefs::kResVerticalRGBAttr};
}
ResolutionNames BlackOutput() {
  // The device list can hold a different black resolution from the renderer list, so the two must
  // not be exchanged.
  return {PrinterInfoDefs::kToDeviceAttr, PrinterInfoDefs::kResHorizontalKAttr,
          PrinterInfoDefs::kResVerticalKAttr};
}
ResolutionNames CMYOutput() {
  return {PrinterInfoDefs::kToDeviceAttr, PrinterInfoDefs::kResHorizontalCMYAttr,
          PrinterInfoDefs::kResVerticalCMYAttr};
}

}  // namespace

// The job's media type number, quality and pens for a resolution.
#define ORV_JOB_RESOLUTION(which, op)                                                              \
  do {                                                                                             \
    ResolutionNames names = which();                                                               \
    InstalledPensType pens = JobServer(op).GetPenConfig();                                         \
    PrintQualityMode quality = GetPrintQualityForJob();                                            \
    long mediaType = GetPCLMediaType(JobServer(op).GetMediaTypeCodeName(), pens);                  \
    return GetSpecifiedResolutionForJob(mediaType, quality, pens, AOrvString(names.list),          \
                                        AOrvString(names.horizontal), AOrvString(names.vertical)); \
  } while (false)

PMResolution APrinterInformation::GetInputResolution(long mediaType, PrintQualityMode quality,
                                                     InstalledPensType pens) const {
  // Takes the quality exactly as given, while GetInputResolutionForJob maps the job's quality
  // first. The two can differ for the same job.
  ResolutionNames names = Input();
  return GetSpecifiedResolutionForJob(mediaType, quality, pens, AOrvString(names.list),
                                      AOrvString(names.horizontal), AOrvString(names.vertical));
}
PMResolution APrinterInformation::GetBlackRendererResolution(long mediaType,
                                                             PrintQualityMode quality,
                                                             InstalledPensType pens) const {
  // As in GetInputResolution, no job is read and no quality is mapped.
  ResolutionNames names = BlackRenderer();
  return GetSpecifiedResolutionForJob(mediaType, quality, pens, AOrvString(names.list),
                                      AOrvString(names.horizontal), AOrvString(names.vertical));
}
PMResolution APrinterInformation::GetCMYOutputResolution(long mediaType, PrintQualityMode quality,
                                                         InstalledPensType pens) const {
  // Reads the CMY pair of the device list for the caller's own media type and quality.
  ResolutionNames names = CMYOutput();
  return GetSpecifiedResolutionForJob(mediaType, quality, pens, AOrvString(names.list),
                                      AOrvString(names.horizontal), AOrvString(names.vertical));
}
PMResolution APrinterInformation::GetInputResolutionForJob() const {
  // The macro contains the return statement, so nothing placed after it would run.
  ORV_JOB_RESOLUTION(Input, "GetInputResolutionForJob");
}
PMResolution APrinterInformation::GetBlackRendererResolutionForJob() const {
  ORV_JOB_RESOLUTION(BlackRenderer, "GetBlackRendererResolutionForJob");
}
PMResolution APrinterInformation::GetRGBRendererResolutionForJob() const {
  // GetVertSkipUnitForPCL takes its row count from this resolution, so a change here also changes
  // the PCL skip unit.
  ORV_JOB_RESOLUTION(RGBRenderer, "GetRGBRendererResolutionForJob");
}
PMResolution APrinterInformation::GetBlackOutputResolutionForJob() const {
  ORV_JOB_RESOLUTION(BlackOutput, "GetBlackOutputResolutionForJob");
}
PMResolution APrinterInformation::GetCMYOutputResolutionForJob() const {
  // Black and CMY output are stored apart in the device list and can have different resolutions
  // within one job.
  ORV_JOB_RESOLUTION(CMYOutput, "GetCMYOutputResolutionForJob");
}
#undef ORV_JOB_RESOLUTION

std::vector<PMResolution> APrinterInformation::GetResolutionArray(const AAttribute& list) {
  std::vector<PMResolution> out;
  // The order of the children is the order of the result. One child without both values throws,
  // and the whole list is lost with it.
  for (const AAttribute* child : list.GetChildrenByOrder(true)) {
    // Read as a float here, while the resolutions of a job are read as integers.
    double h = child->GetNamedChild(AOrvString(PrinterInfoDefs::kHorizontalResAttr), true)
                   ->GetValue(true)
                   .GetFloat();
    double v = child->GetNamedChild(AOrvString(PrinterInfoDefs::kVerticalResAttr), true)
                   ->GetValue(true)
                   .GetFloat();
    out.push_back(PMResolution{h, v});
  }
  return out;
}

std::vector<PMResolution> APrinterInformation::GetSuggestedRes() const {
  // The suggested, minimum and maximum lists have the same layout and share one reader. Each node
  // has to exist, or the call throws.
  return GetResolutionArray(
      *ModelNode().GetRelativeChild(Path(PrinterInfoDefs::kSuggestedResAttr), true));
}
std::vector<PMResolution> APrinterInformation::GetMinimumRes() const {
  return GetResolutionArray(
      *ModelNode().GetRelativeChild(Path(PrinterInfoDefs::kMinimumResAttr), true));
}
std::vector<PMResolution> APrinterInformation::GetMaximumRes() const {
  return GetResolutionArray(
      *ModelNode().GetRelativeChild(Path(PrinterInfoDefs::kMaximumResAttr), true));
}

void APrinterInformation::GetRendererMaxResolutions(std::set<PMResolution>& out) const {
  // Emptied first, so after a failure the set holds only what this call found.
  out.clear();
  try {
    // The search starts at the printer's root tag, not at the model node used by the job lookups.
    const AAttribute* info = GetPrinterRootTag()->GetRelativeChildNoThrow(
        Path(PrinterInfoDefs::kRendererInfoAttr), true);
    // Without renderer information the set stays empty, and that is not an error.
    if (info == nullptr) {
      return;
    }
    // Each table is optional, and all that exist feed the same set.
    for (CFStringRef table :
         {PrinterInfoDefs::kResolutionsAttr, PrinterInfoDefs::kResolutionsKCMYAttr,
          PrinterInfoDefs::kResolutionsKCCMMYAttr, PrinterInfoDefs::kResolutionsKAttr,
          PrinterInfoDefs::kResolutionsCMYAttr}) {
      const AAttribute* tableNode = info->GetRelativeChildNoThrow(Path(table), true);
      if (tableNode == nullptr) {
        continue;
      }
      // Below a table come the media types and below those the qualities, the same two levels that
      // GetMediaTypeResolutionPath builds.
      for (const AAttribute* media : tableNode->GetChildrenByOrder(true)) {
        for (const AAttribute* quality : media->GetChildrenByOrder(true)) {
          const AAttribute* renderer =
              quality->GetRelativeChildNoThrow(Path(PrinterInfoDefs::kToRendererAttr), true);
          // A quality without renderer values adds nothing.
          if (renderer == nullptr) {
            continue;
          }
          // A quality node that does not read is left out; the others
          // still count.
          try {
            // All four values are read before the insert, so an incomplete node never adds a
            // partial resolution.
            std::int32_t hRGB =
                renderer->GetIntegerValForChild(Path(PrinterInfoDefs::kResHorizontalRGBAttr));
            std::int32_t hK =
                renderer->GetIntegerValForChild(Path(PrinterInfoDefs::kResHorizontalKAttr));
            std::int32_t vRGB =
                renderer->GetIntegerValForChild(Path(PrinterInfoDefs::kResVerticalRGBAttr));
            std::int32_t vK =
                renderer->GetIntegerValForChild(Path(PrinterInfoDefs::kResVerticalKAttr));
            // Each direction takes the larger of RGB and K by itself: RGB 1200 x 600 with K 600 x
            // 1200 gives 1200 x 1200. Equal results from several nodes are held once, as `out` is
            // a set.
            out.insert(PMResolution{static_cast<double>(std::max(hRGB, hK)),
                                    static_cast<double>(std::max(vRGB, vK))});
          } catch (const AOrvException&) {
          }
        }
      }
    }
  } catch (const std::exception&) {
    // What was gathered stays.
  }
}

bool APrinterInformation::GetOutputResolutionName(long, PrintQualityMode,
                                                  const std::vector<AOrvString>& keys,
                                                  AOrvString& out) const {
  try {
    const AAttribute* matrix =
        ModelNode()
            .GetRelativeChild(Path(PrinterInfoDefs::kSupportsResolutionReporting), true)
            ->GetRelativeChild(Path(PrinterInfoDefs::kOutputRenderResolutionsAttr), true);
    // Only the keys choose the cell; the media type and quality arguments are unnamed and unused.
    // If a step throws, the assignment does not happen and `out` keeps the text it came with.
    out = matrix->GetMatrixCell(keys)->GetValue(true).GetString();
  } catch (const std::exception&) {
  }
  // The result is true when `out` is empty and false when it holds a name, so callers must not
  // read true as "found".
  return out.IsEmpty();
}

// --- raster parameters

long APrinterInformation::GetRasterFlushBufferSize() const {
  // There is no default: a model without this value throws, unlike the two band height getters.
  return ModelNode().GetIntegerValForChild(
      Path(PrinterInfoDefs::kRendererInfoAttr, PrinterInfoDefs::kRasterFlushBufferSizeAttr));
}

long APrinterInformation::GetBandHeight() const {
  try {
    return ModelNode().GetIntegerValForChild(Path(PrinterInfoDefs::kBandHeightAttr));
  } catch (const std::exception&) {
    // A band height that is missing or cannot be read counts as 75 rows.
    return 75;
  }
}

long APrinterInformation::GetBandHeightMultiply() const {
  try {
    return ModelNode().GetIntegerValForChild(Path(PrinterInfoDefs::kBandHeightMultiplyAttr));
  } catch (const std::exception&) {
    // The neutral factor, so a model without the value leaves the band height as it is.
    return 1;
  }
}

long APrinterInformation::GetCMYOutputLevelsForJob() const {
  // Levels belong to the job's media type and mapped quality. A job without a matching resolution
  // node throws.
  return GetMediaTypeResolutionAttribForJob()->GetIntegerValForChild(
      Path(PrinterInfoDefs::kToDeviceAttr, PrinterInfoDefs::kLevelsPerColorCMYAttr));
}

long APrinterInformation::GetBlackOutputLevelsForJob() const {
  return GetMediaTypeResolutionAttribForJob()->GetIntegerValForChild(
      Path(PrinterInfoDefs::kToDeviceAttr, PrinterInfoDefs::kLevelsPerColorKAttr));
}

double APrinterInformation::GetBlackExtractionAccuracyForJob() const {
  // The 0.0 stands in for a missing accuracy value only; the resolution node itself still has to
  // exist.
  return GetMediaTypeResolutionAttribForJob()->GetChildFloatVal(
      Path(PrinterInfoDefs::kBlackExtractionAccuracyAttr), 0.0);
}

long APrinterInformation::GetKFortificationForMediaType() const {
  AAttributePath path(PrinterInfoDefs::kKFortificationAttr);
  // Below the media type's data node the entries are filed by quality name, and the name is that
  // of the mapped quality.
  path.AppendPathComponent(GetNameForPrintQuality(GetPrintQualityForJob()));
  const AAttribute* media =
      GetMediaTypeAttr(JobServer("GetKFortificationForMediaType").GetMediaTypeCodeName());
  // There is no fallback here: a media type without an entry for this quality throws.
  return media->GetRelativeChild(path, true)->GetValue(true).GetInteger();
}

// --- print qualities and colour modes

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetPrintQualities() const {
  // Held for the whole build, so two first callers cannot fill the cache at the same time. The
  // list goes out by value, so callers never hold a reference into the cache.
  std::lock_guard<std::mutex> lock(fQualityLock);
  // An empty cache means not read yet. A model whose list is empty is therefore read again on each
  // call.
  if (!printQualityCache.values.empty()) {
    return printQualityCache;
  }
  ValuePick<ASettingValueResource> qualities;
  AOrvString typeName(AIntegerValue::kTypeName);
  std::set<AOrvString> seen;
  std::int32_t position = 0;
  for (const AAttribute* child :
       ModelNode()
           .GetRelativeChild(Path(PrinterInfoDefs::kPrintQualitiesAttr), true)
           ->GetChildrenByOrder(true)) {
    // insert reports false for a name already seen, so the first of several equal names wins.
    if (seen.insert(child->GetName()).second) {
      qualities.values.push_back(
          ASettingValueResource(typeName, AAttributeValueDecoder(*child, position)));
    }
    // Counted for skipped duplicates too, so a position matches the place in the model file: names
    // A, B, A, C give positions 0, 1 and 3.
    ++position;
  }
  if (!qualities.values.empty()) {
    // The first quality in model order becomes the picked value.
    qualities.value = qualities.values.front();
    // Published whole, once: later calls answer from it.
    printQualityCache = qualities;
  }
  return qualities;
}

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetPrintQualitiesForPaperType(const AOrvString& paperType) const {
  // The model's full list is the reference for everything below. The call takes and releases
  // fQualityLock itself, so it must not be made with that lock held.
  ValuePick<ASettingValueResource> model = GetPrintQualities();
  AAttributePath path(PrinterInfoDefs::kMediaTypeAttr);
  path.AppendPathComponent(paperType);
  path += PrinterInfoDefs::kPaperPrintQualityAttr;
  // Shared by the two checks below, so a bad default and a bad list entry give the same exception.
  auto invalid = [] {
    return AOrvNotFoundException(
        "Invalid print quality found in a paper type's list of supported qualities in "
        "APrinterInformation::GetPrintQualitiesForPaperType");
  };
  ValuePick<ASettingValueResource> result;
  AOrvString typeName(AIntegerValue::kTypeName);
  for (const AAttribute* child :
       ModelNode().GetRelativeChild(path, true)->GetChildrenByOrder(true)) {
    // The default sits among the qualities as a child with a reserved name. It holds the code of a
    // quality and is not added to the list.
    if (child->GetName() == AOrvString(PrinterInfoDefs::kDefaultTagAttr)) {
      AOrvString code = child->GetValue(true).GetString();
      auto found =
          std::find_if(model.values.begin(), model.values.end(),
                       [&](const ASettingValueResource& v) { return v.ToCodeString() == code; });
      // One unknown code rejects the whole list; no partial result is returned.
      if (found == model.values.end()) throw invalid();
      result.value = *found;
    } else {
      // This value serves only for the search, hence the fixed position 0.
      ASettingValueResource value(typeName, AAttributeValueDecoder(*child, 0));
      auto found = std::find(model.values.begin(), model.values.end(), value);
      if (found == model.values.end()) throw invalid();
      // The model's own value is stored, not the one decoded here, so it keeps the position it has
      // in the model's list.
      result.values.push_back(*found);
    }
  }
  // Without a default child, `value` stays as ValuePick creates it; the first list entry is not
  // used in its place.
  return result;
}

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetColorModes() const {
  return GetValueTypeList(AOrvString(AIntegerValue::kTypeName), ModelNode(),
                          Path(PrinterInfoDefs::kColorModeAttr));
}

long APrinterInformation::GetOrvQualityForPrintQualityForJob(PrintQualityMode quality) const {
  // The quality is looked up as given. In spite of the ForJob name, no job is read and no mapping
  // is applied.
  return GetQualityAttrib(quality)
      ->GetNamedChild(AOrvString(PrinterInfoDefs::kOrvQualityModeAttr), true)
      ->GetValue(true)
      .GetInteger();
}

long APrinterInformation::GetPVQualityForPrintQuality(PrintQualityMode quality) const {
  // Reads another number from the same quality node as GetOrvQualityForPrintQualityForJob; a
  // missing one throws.
  return GetQualityAttrib(quality)
      ->GetNamedChild(AOrvString(PrinterInfoDefs::kPVQualityModeAttr), true)
      ->GetValue(true)
      .GetInteger();
}

IPrinterInformation::AOrvString APrinterInformation::GetPDLCommandKeyForPrintQuality(
    PrintQualityMode quality) const {
  AOrvString key;
  try {
    key = GetQualityAttrib(quality)
              ->GetNamedChild(AOrvString(PrinterInfoDefs::kPDLQualityCommandKeyAttr), true)
              ->GetValue(true)
              .GetString();
  } catch (const std::exception&) {
    // Any failure, an unknown quality included, gives an empty key, so callers have to test for
    // it.
    key.Clear();
  }
  return key;
}

long APrinterInformation::GetLIDILQualityForPrintQuality(PrintQualityMode) const {
  // No quality has such a number in this model, so the call throws for every argument.
  throw AOrvInternalException("APrinterInformation::GetLIDILQualityForPrintQuality called");
}

// --- command strings, Dallow values and fixed answers

IPrinterInformation::ABuffer APrinterInformation::GetPDLString(const AOrvString& key) const {
  AOrvString pathText(PrinterInfoDefs::kPDLCommandsAttr);
  // The path is built as text with a blank between its parts, so a key that contains blanks
  // reaches nodes further down.
  pathText += " ";
  pathText += key;
  AAttribVal value = ModelNode().GetValForChild(AAttributePath(pathText));
  // Only a value stored as bytes can serve as a command string; a number or text at the same path
  // is refused.
  if (!value.HoldsBytes()) {
    throw AOrvNotReadyException("Invalid type in AAttribVal::GetPick");
  }
  return value.GetBuffer();
}

// Tries three entries below the quality, from the most specific to the most general: the media
// code name, then "media-type-" with its PCL number, then the default. The first that exists is
// used.
long APrinterInformation::GetDallowCompressionElement(PrintQualityMode quality,
                                                      const AOrvString& element) const {
  AAttributePath base(PrinterInfoDefs::kDallowCompressionValuesAttr);
  // The quality goes in as passed, so a caller that wants the mapped one has to map it beforehand.
  base.AppendPathComponent(GetNameForPrintQuality(quality));
  AOrvString media = JobServer("GetDallowCompressionElement").GetMediaTypeCodeName();
  const AAttribute* root = GetPrinterRootTag();
  AAttributePath mediaPath = base;
  mediaPath.AppendPathComponent(media);
  const AAttribute* entry = root->GetRelativeChildNoThrow(mediaPath, true);
  if (entry == nullptr) {
    // A media type the model cannot number still reaches the default entry.
    try {
      // The number is taken as text because it only becomes part of a node name: 3 leads to
      // "media-type-3".
      AOrvString number = GetMediaTypeAttr(media)
                              ->GetNamedChild(AOrvString(PrinterInfoDefs::kPCLMediaTypeAttr), true)
                              ->GetValueText(true);
      AOrvString component(PrinterInfoDefs::kMediaTypeTypeNumberAttr);
      component += number;
      AAttributePath numberPath = base;
      numberPath.AppendPathComponent(component);
      entry = root->GetRelativeChildNoThrow(numberPath, true);
    } catch (const AOrvException&) {
      entry = nullptr;
    }
  }
  // Reached when neither the code name nor the number has an entry.
  if (entry == nullptr) {
    AAttributePath defaultPath = base;
    defaultPath += PrinterInfoDefs::kDefaultTagAttr;
    entry = root->GetRelativeChildNoThrow(defaultPath, true);
  }
  // Thrown when all three lookups fail. GetDallowCompressionSlope and
  // GetDallowCompressionIntercept turn this into 0.
  if (entry == nullptr) {
    throw AOrvInternalException("EXCEPTION. Information for Dallow compress value is missed.");
  }
  AAttributePath elementPath;
  elementPath.AppendPathComponent(element);
  // The chosen entry must hold the element itself. If it does not, this throws, and the more
  // general entries are not tried.
  return entry->GetIntegerValForChild(elementPath);
}

long APrinterInformation::GetDallowCompressionSlope(PrintQualityMode quality) const {
  try {
    return GetDallowCompressionElement(quality,
                                       AOrvString(PrinterInfoDefs::kDallowCompressionSlopeAttr));
  } catch (const std::exception&) {
    // A result of 0 can mean a stored 0 or no usable entry; the caller cannot tell them apart.
    return 0;
  }
}

long APrinterInformation::GetDallowCompressionIntercept(PrintQualityMode quality) const {
  try {
    return GetDallowCompressionElement(
        quality, AOrvString(PrinterInfoDefs::kDallowCompressionInterceptAttr));
  } catch (const std::exception&) {
    // Falls back on its own, so a model can give a slope from its entry while the intercept is 0.
    return 0;
  }
}

// This answer and those that follow are fixed: they read neither the model file nor the job.
bool APrinterInformation::ModelNeedsDallowProcessing() const { return true; }
bool APrinterInformation::ModelNeedsMHCompression() const { return false; }
long APrinterInformation::GetLDLProductTypeCode() const { return -1; }
// Gives -1 for every pen set and number, the same value as GetLDLProductTypeCode.
long APrinterInformation::GetLDLProductVariantCode(InstalledPensType, long) const { return -1; }
bool APrinterInformation::TarnwickIsActive() const { return false; }
long APrinterInformation::GetRequiredPen() const { return -1; }
