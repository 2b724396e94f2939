/*
 * Checks loaded printer models for the nodes, value kinds and cross references that their readers
 * need, and gathers the problems instead of stopping at the first. RunModelCheck loads the targets
 * into one attribute manager, CheckModels runs an AModelChecker on each model, and
 * CheckConnections compares the models with a bundle's Info.plist. Within a checker, Run sets the
 * order: command keys, qualities and media types are collected before the checks that look names
 * up in them. Problems from all stages go into one vector, and together with the load errors they
 * decide the exit status.
 */
#include "tools/modelcheck/ModelCheck.h"

#include "platform/cf/CFNumber.h"
#include "platform/cf/OrvRoot.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "tools/common/Arguments.h"
#include "tools/modelcheck/ModelVocabulary.h"
#include "tools/modelcheck/PDLHandlerKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

namespace orv_modelcheck {

using namespace com_orv_cups_tessel1_util_1_0;
namespace Defs = com_orv_cups_tessel1_util_1_0::PrinterInfoDefs;

namespace {

std::string Text(const AOrvString& s) { return s.GetCString(); }
std::string Text(CFStringRef s) { return Text(AOrvString(s)); }

// What a reader expects of a node. Node asks for children, Any only for the node to exist, and the
// rest look at the type of the node's own value.
enum class Kind { Node, String, Integer, Float, Boolean, Bytes, Any };

// The phrases are worded to follow "must be" and "missing; a reader requires" in Need, and they
// name the type attribute to write in the model file.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Node:
      return "a node with children";
    case Kind::String:
      return "a string";
    case Kind::Integer:
      return "an integer (type=\"int\")";
    case Kind::Float:
      return "a float (type=\"float\")";
    case Kind::Boolean:
      return "a boolean (type=\"bool\")";
    case Kind::Bytes:
      return "command bytes (type=\"bytes\")";
    default:
      return "a node";
  }
}

// A node that exists but has no children fails Kind::Node, so an empty list is reported just like
// a value in the wrong place. Kind::Any passes whatever the node holds.
bool HasKind(const AAttribute& node, Kind kind) {
  const AAttribVal& value = node.GetTypedValue();
  switch (kind) {
    case Kind::Node:
      return node.GetNumChildren() > 0;
    case Kind::String:
      return value.GetType() == kAttribValString;
    case Kind::Integer:
      return value.GetType() == kAttribValInteger;
    case Kind::Float:
      return value.GetType() == kAttribValFloat;
    case Kind::Boolean:
      return value.GetType() == kAttribValBoolean;
    case Kind::Bytes:
      return value.HoldsBytes();
    default:
      return true;
  }
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The default marker sits among the values of a setting but is not one of them, so it is left out
// unless the caller passes false. Lists of plain names, such as dyes or disallowed types, pass
// false so that each child is looked at.
std::vector<std::string> ChildNames(const AAttribute& node, bool skipDefault = true) {
  std::vector<std::string> names;
  for (const AAttribute* child : node.GetChildrenByOrder())
    if (!(skipDefault && child->GetName() == Defs::kDefaultTagAttr))
      names.push_back(Text(child->GetName()));
  return names;
}

// Checks one model. It keeps references to the model and to the caller's problem list, so both
// must outlive it. The collected names and counters are never reset, so a checker is good for one
// call of Run.
class AModelChecker {
 public:
  AModelChecker(const AAttribute& model, std::vector<AModelProblem>& problems)
      : fModel(model), fProblems(problems), fFile(Text(model.GetFirstFileForThisAttribute())) {}

  AModelSummary Run();

 private:
  // The line comes from the node passed as near, while the file is the model's first file,
  // whichever node is at fault. Reporting only adds to the list; the caller decides whether to go
  // on.
  void Report(const AAttribute& near, const std::string& element, const std::string& problem) {
    AModelProblem p;
    p.file = fFile;
    p.line = near.GetSourceLine();
    p.element = element;
    p.problem = problem;
    fProblems.push_back(p);
  }

  // The node at `path` below `base`; a missing node or one of another kind
  // is reported (unless `optional` and missing) and gives null.
  const AAttribute* Need(const AAttribute& base, const AAttributePath& path, Kind kind,
                         bool optional = false) {
    // Callers pass an empty path to check base itself, as Run does for each command. The element
    // text then is the path of base alone, without a trailing space.
    const AAttribute* node = base.GetRelativeChildNoThrow(path);
    const std::string element =
        Text(base.GetPathText()) + (path.IsEmpty() ? "" : " ") + Text(path.GetPathString());
    if (!node) {
      if (!optional) {
        // A missing node has no line of its own, so the deepest node that exists on the way stands
        // in for it. For a path a b c where only a exists, the prefix a is found, the prefix a b
        // is not, and the problem gets the line of a.
        const AAttribute* near = &base;
        for (std::size_t i = 1; i <= path.GetNumComponents(); ++i) {
          AAttributePath prefix;
          for (std::size_t j = 0; j < i; ++j) prefix.AppendPathComponent(path.GetComponent(j));
          const AAttribute* found = base.GetRelativeChildNoThrow(prefix);
          if (!found) break;
          near = found;
        }
        Report(*near, element, "missing; a reader requires " + std::string(KindName(kind)));
      }
      return nullptr;
    }
    // A node that is present with the wrong kind is reported even when it is optional: optional
    // excuses absence only.
    if (!HasKind(*node, kind)) {
      Report(*node, element, "must be " + std::string(KindName(kind)));
      return nullptr;
    }
    return node;
  }
  // Null means either absent or of the wrong kind, and the latter has been reported already.
  // Callers therefore just skip what depends on the node.
  const AAttribute* Optional(const AAttribute& base, const AAttributePath& path, Kind kind) {
    return Need(base, path, kind, true);
  }

  // A setting node: values and a default marker naming one of them.
  void CheckSetting(const AAttribute& setting) {
    // The marker's value has to be the name of a sibling: a marker holding Plain needs a child
    // called Plain beside it. Each failure returns early, so one bad marker gives one problem.
    const AAttribute* marker = setting.GetNamedChildNoThrow(Defs::kDefaultTagAttr);
    if (!marker) {
      Report(setting, Text(setting.GetPathText()), "has no default marker <Default>");
      return;
    }
    if (!HasKind(*marker, Kind::String)) {
      Report(*marker, Text(marker->GetPathText()), "must be a string naming the default value");
      return;
    }
    const std::string name = Text(marker->GetValueText());
    // The name Default is ruled out by itself, because looking it up would find the marker and let
    // it name itself.
    if (!setting.GetNamedChildNoThrow(AOrvString(name.c_str())) ||
        name == Text(Defs::kDefaultTagAttr))
      Report(*marker, Text(marker->GetPathText()),
             "names \"" + name + "\", which is not a value of the setting");
  }

  void CheckIdentity();
  void CheckClassRegistry();
  void CheckFlags();
  void CheckSizes();
  void CheckTypes();
  void CheckSources();
  void CheckPens();
  void CheckQualities();
  void CheckResolutions();
  void CheckCommands();
  void CheckHandlers();
  bool ReadsOwnTemplate(const std::string& key) const;
  bool Flag(CFStringRef name) const;
  void CheckDallow();
  void CheckProfiles();
  void CheckPPD();
  void CheckStatus();
  void CheckStatusEntries(const AAttribute& map, const std::vector<std::string>& required,
                          TagCheck known);

  const AAttribute& fModel;
  std::vector<AModelProblem>& fProblems;
  std::string fFile;
  AModelSummary fSummary;
  // Filled by CheckQualities in tree order. A quality stays in this list even if its mode is
  // missing, so the checks that run over all qualities still cover it.
  std::vector<std::string> fQualities;  // names of quality-modes
  // Quality name to its integer mode, only for qualities whose mode is a valid integer. It can
  // therefore hold fewer entries than fQualities.
  std::map<std::string, std::int32_t> fQualityModes;
  std::vector<std::string> fMediaTypes;  // code names
  // A set, so that types sharing a number lead to one pass over the resolution table, not several.
  std::set<std::int32_t> fMediaNumbers;  // their PCL media type numbers
  // Filled at the start of Run, before any check that tests whether a named command exists.
  std::set<std::string> fCommands;       // command keys
};

// Checks the names a model is known by, its default icon and the name lists of its sections. Apart
// from the resource repository, the strings looked up directly below the model are required.
void AModelChecker::CheckIdentity() {
  for (CFStringRef name : {Defs::kMakeAndModelNameAttr, Defs::kNickNameAttr, Defs::kProductTypeAttr,
                           Defs::kPVProductAttr})
    Need(fModel, name, Kind::String);
  // A short name of 31 characters passes and one of 32 is reported. The length is tested only when
  // the node is present and a string, so a missing name is not reported twice.
  if (const AAttribute* shortName = Need(fModel, Defs::kShortNameAttr, Kind::String))
    if (shortName->GetValueText().Length() > 31)
      Report(*shortName, Text(shortName->GetPathText()), "is longer than 31 characters");
  // The path leads through the default marker, so only the icon of the default section is required
  // here.
  AAttributePath icon(Defs::kPBMInfoAttr);
  icon += Defs::kDefaultTagAttr;
  icon += Defs::kIconFileAttr;
  Need(fModel, icon, Kind::String);
  Need(fModel, AAttributePath(Defs::kPrinterTicketStdAttr) + "PMMakeAndModelName", Kind::String);
  Optional(fModel, Defs::kVMTResourceRepositoryAttr, Kind::String);
  // A section without the kPBMInfoMDLAttr child is passed over without a problem; where the child
  // exists, each entry below it must be a string.
  if (const AAttribute* pbm = Need(fModel, Defs::kPBMInfoAttr, Kind::Node))
    for (const AAttribute* section : pbm->GetChildrenByOrder())
      if (const AAttribute* mdl = section->GetNamedChildNoThrow(Defs::kPBMInfoMDLAttr))
        for (const AAttribute* name : mdl->GetChildrenByOrder())
          Need(*name, AAttributePath(), Kind::String);
}

// The registry maps roles to class names. CheckCommands and CheckHandlers read the renderer and
// server names again to choose which further rules apply, so a wrong name here also changes what
// they check.
void AModelChecker::CheckClassRegistry() {
  const AAttribute* registry = Need(fModel, Defs::kClassRegistryAttr, Kind::Node);
  // Stopping here gives one problem for a missing registry instead of one for each role.
  if (!registry) return;
  for (const char* role :
       {"APrinterInformation", "ARenderer", "APDLServer", "AStatusInterpreter", "APrinterStatus"})
    Need(*registry, AAttributePath().AppendPathComponent(role), Kind::String);
  Need(*registry, AAttributePath().AppendPathComponent(AOrvString(kOrvImagerClassRegistryKey)),
       Kind::String);
  // Only the values are checked here. Whether a factory's name is a known connection key depends
  // on the bundle's Info.plist, and CheckConnections looks at that.
  if (const AAttribute* factories = Need(*registry, Defs::kIOInterfaceFactoryAttr, Kind::Node))
    for (const AAttribute* factory : factories->GetChildrenByOrder())
      Need(*factory, AAttributePath(), Kind::String);
}

// Color support and the raster flush buffer size must be given. The other settings may be absent,
// but if present they must have the right type.
void AModelChecker::CheckFlags() {
  Need(fModel, Defs::kSupportsColorAttr, Kind::Boolean);
  for (CFStringRef flag :
       {Defs::kSupportsAutoDuplex, Defs::kSupportsAutoWidthSensor, Defs::kSupportsBornOnDate,
        Defs::kNeedsFixImageOverBlack, Defs::kSupportsAutoCutter, Defs::kReversePageOrderDefault,
        Defs::kSkipImageAccess, Defs::kSkipKestrun, Defs::kSkipDallow,
        Defs::kDriverSupportsMultInkReport})
    Optional(fModel, flag, Kind::Boolean);
  for (CFStringRef number :
       {Defs::kBandHeightAttr, Defs::kBandHeightMultiplyAttr, Defs::kMaxPrintSwathWidthAttr,
        Defs::kStatusIntervalCountAttr, Defs::kStatusIntervalValueAttr})
    Optional(fModel, number, Kind::Integer);
  Optional(fModel, Defs::kJobCancelingTimeout, Kind::Float);
  Need(fModel, AAttributePath(Defs::kRendererInfoAttr) + Defs::kRasterFlushBufferSizeAttr,
       Kind::Integer);
  // The limits are optional as a group: once the node exists, width and length are required for
  // both the minimum and the maximum, four integers in all.
  if (const AAttribute* duplexer = Optional(fModel, Defs::kDuplexerCustomPaperInfoAttr, Kind::Node))
    for (CFStringRef limit : {Defs::kCustomPaperMinimumAttr, Defs::kCustomPaperMaximumAttr})
      for (CFStringRef side : {Defs::kPaperWidthAttr, Defs::kPaperLengthAttr})
        Need(*duplexer, AAttributePath(limit) + side, Kind::Integer);
  // Kind::Any is enough for the outer node, because its presence alone makes the matrix below it
  // required.
  if (const AAttribute* reporting = Optional(fModel, Defs::kSupportsResolutionReporting, Kind::Any))
    if (const AAttribute* matrix = Need(*reporting, Defs::kOutputRenderResolutionsAttr, Kind::Node))
      if (!matrix->IsMatrix())
        Report(*matrix, Text(matrix->GetPathText()), "must be a matrix (matrix-axes)");
  if (const AAttribute* multipliers = Optional(fModel, Defs::kOversprayMultipliersAttr, Kind::Node))
    for (CFStringRef set : Defs::kOversprayMultipliersScaleAttr)
      for (CFStringRef side :
           {Defs::kLeftAttr, Defs::kTopAttr, Defs::kRightAttr, Defs::kBottomAttr})
        Optional(*multipliers, AAttributePath(set) + side, Kind::Float);
}

// CheckSetting does not fit the sizes, because their default marker holds one child per region,
// each naming a size, instead of a single name.
void AModelChecker::CheckSizes() {
  const AAttribute* sizes = Need(fModel, Defs::kMediaSizeAttr, Kind::Node);
  if (!sizes) return;
  const AAttribute* marker = nullptr;
  for (const AAttribute* size : sizes->GetChildrenByOrder()) {
    // The marker is remembered, not checked at once, and is not counted as a size. Its names are
    // looked up after the loop.
    if (size->GetName() == Defs::kDefaultTagAttr) {
      marker = size;
      continue;
    }
    ++fSummary.mediaSizes;
    for (CFStringRef side : {Defs::kPaperWidthAttr, Defs::kPaperLengthAttr})
      Need(*size, AAttributePath(Defs::kSizeInfoAttr) + side, Kind::Integer);
    Need(*size, Defs::kPCLMediaSizeAttr, Kind::Integer);
    Optional(*size, AOrvString(kPaperSizePPDNameTag), Kind::String);
    if (const AAttribute* overspray = Optional(*size, Defs::kOverspraySizeAttr, Kind::Node))
      for (CFStringRef side :
           {Defs::kLeftAttr, Defs::kRightAttr, Defs::kTopAttr, Defs::kBottomAttr})
        Optional(*overspray, side, Kind::Integer);
    if (const AAttribute* skip = Optional(*size, Defs::kTopLeftMarginExtraSkipAttr, Kind::Node))
      for (CFStringRef side : {Defs::kTopMarginAttr, Defs::kLeftMarginAttr})
        Optional(*skip, side, Kind::Integer);
  }
  // When the marker is missing the problem takes the line of the size list, and when it is merely
  // empty the line of the marker.
  if (!marker || marker->GetNumChildren() == 0) {
    Report(marker ? *marker : *sizes, Text(sizes->GetPathText()) + " Default",
           "the paper sizes need a default marker with one child per region");
    return;
  }
  for (const AAttribute* region : marker->GetChildrenByOrder()) {
    const std::string name = Text(region->GetValueText());
    // A value that is not a string gets the same message as an unknown name. Default is excluded
    // since the lookup would find the marker itself.
    if (!HasKind(*region, Kind::String) || !sizes->GetNamedChildNoThrow(AOrvString(name.c_str())) ||
        name == Text(Defs::kDefaultTagAttr))
      Report(*region, Text(region->GetPathText()),
             "names \"" + name + "\", which is not a paper size");
  }
}

// Relies on fQualities and fQualityModes, so it must run after CheckQualities. It fills
// fMediaTypes and fMediaNumbers, which CheckResolutions and the last step of Run use.
void AModelChecker::CheckTypes() {
  const AAttribute* types = Need(fModel, Defs::kMediaTypeAttr, Kind::Node);
  if (!types) return;
  CheckSetting(*types);
  for (const AAttribute* type : types->GetChildrenByOrder()) {
    if (type->GetName() == Defs::kDefaultTagAttr) continue;
    fMediaTypes.push_back(Text(type->GetName()));
    const AAttribute* data = Need(*type, Defs::kDataAttr, Kind::Node);
    if (data) {
      // A type without a valid number adds nothing to the set, so CheckResolutions does not ask
      // for its table entries on top of the problem reported here.
      if (const AAttribute* number = Need(*data, Defs::kPCLMediaTypeAttr, Kind::Integer))
        fMediaNumbers.insert(number->GetTypedValue().GetInteger());
      Need(*data, Defs::kKCMYEnumAttr, Kind::String);
      Need(*data, Defs::kTPVMediaEnumAttr, Kind::String);
      Need(*data, Defs::kTVXPCLMediaDriverwareTypeAttr, Kind::Integer);
      // Every quality of the model needs an entry for every type, even for a type that does not
      // allow that quality in the list below.
      for (const std::string& quality : fQualities)
        Need(*data, AAttributePath(Defs::kKFortificationAttr) + AOrvString(quality.c_str()),
             Kind::Integer);
    }
    const AAttribute* allowed = Need(*type, Defs::kPaperPrintQualityAttr, Kind::Node);
    if (!allowed) continue;
    for (const AAttribute* quality : allowed->GetChildrenByOrder()) {
      const std::string name = Text(quality->GetName());
      if (quality->GetName() == Defs::kDefaultTagAttr) {
        // The marker has to name a quality that has a valid mode in the model. It need not be
        // among the qualities this type lists.
        if (!fQualityModes.count(Text(quality->GetValueText())))
          Report(*quality, Text(quality->GetPathText()),
                 "names \"" + Text(quality->GetValueText()) + "\", which is not a print quality");
      } else if (!fQualityModes.count(name)) {
        Report(*quality, Text(quality->GetPathText()), "is not a print quality of the model");
      } else if (!HasKind(*quality, Kind::Integer) ||
                 quality->GetTypedValue().GetInteger() != fQualityModes[name]) {
        // The integer written here repeats the model's mode and must equal it: with a mode of 4 in
        // the model, an entry of 3 is reported. The branch before has made sure the name is in the
        // map, so the square brackets add no entry.
        Report(*quality, Text(quality->GetPathText()),
               "must be the integer of the model's quality (" +
                   std::to_string(fQualityModes[name]) + ")");
      }
    }
  }
  fSummary.mediaTypes = static_cast<unsigned>(fMediaTypes.size());
}

// Looks command names up in fCommands, so the keys have to be collected first. The default marker
// is neither counted nor checked as a source.
void AModelChecker::CheckSources() {
  const AAttribute* sources = Need(fModel, Defs::kMediaSrcAttr, Kind::Node);
  if (!sources) return;
  CheckSetting(*sources);
  for (const AAttribute* source : sources->GetChildrenByOrder()) {
    if (source->GetName() == Defs::kDefaultTagAttr) continue;
    ++fSummary.mediaSources;
    for (CFStringRef key : {Defs::kPaperSrcKeyAttr, Defs::kPaperSrcBannerKeyAttr}) {
      // The paper source key is required and the banner key is not. CFStringRef is a pointer, so
      // this compares identity, which works because the loop's list holds the same constant.
      const AAttribute* node = key == Defs::kPaperSrcKeyAttr ? Need(*source, key, Kind::String)
                                                             : Optional(*source, key, Kind::String);
      // The null test keeps a missing key, which Need has already dealt with, from being reported
      // again as an unknown command.
      if (node && !fCommands.count(Text(node->GetValueText())))
        Report(*node, Text(node->GetPathText()),
               "names the command \"" + Text(node->GetValueText()) +
                   "\", which is not in pdl-commands");
    }
    // A source may do without custom paper. If it has the node, the size limits and all four
    // margins are required.
    if (const AAttribute* custom = Optional(*source, Defs::kCustomPaperInfoAttr, Kind::Node)) {
      for (CFStringRef limit : {Defs::kCustomPaperMinimumAttr, Defs::kCustomPaperMaximumAttr})
        for (CFStringRef side : {Defs::kPaperWidthAttr, Defs::kPaperLengthAttr})
          Need(*custom, AAttributePath(limit) + side, Kind::Integer);
      for (CFStringRef side : {Defs::kTopMarginAttr, Defs::kLeftMarginAttr, Defs::kBottomMarginAttr,
                               Defs::kRightMarginAttr})
        Need(*custom, AAttributePath(Defs::kMarginInfoAttr) + side, Kind::Integer);
    }
  }
}

// Collects the dyes of all pens first, then checks that each dye of a pen configuration is among
// them. A dye only has to belong to some pen; which one is not compared.
void AModelChecker::CheckPens() {
  std::set<std::string> dyesOfPens;
  // Without this node the set stays empty, and every dye that a configuration names is then
  // reported.
  if (const AAttribute* dyeSets = Optional(fModel, Defs::kCartridgeDyeSetsAttr, Kind::Node))
    for (const AAttribute* pen : dyeSets->GetChildrenByOrder()) {
      if (!IsInkColorTag(Text(pen->GetName())))
        Report(*pen, Text(pen->GetPathText()), "is not an ink colour tag");
      for (const std::string& dye : ChildNames(*pen, false)) dyesOfPens.insert(dye);
    }
  if (const AAttribute* configs = Optional(fModel, Defs::kPenConfigurationsAttr, Kind::Node)) {
    CheckSetting(*configs);
    for (const AAttribute* config : configs->GetChildrenByOrder()) {
      if (config->GetName() == Defs::kDefaultTagAttr) continue;
      ++fSummary.penConfigurations;
      Need(*config, Defs::kPenConfigValueAttr, Kind::Integer);
      if (const AAttribute* dyes = Need(*config, Defs::kPenConfigDyesAttr, Kind::Node)) {
        std::set<std::string> indexes;
        for (const AAttribute* dye : dyes->GetChildrenByOrder()) {
          // Index values are compared as text within one configuration, so 1 and 01 count as
          // different. The set is made anew for each configuration, and the same index may occur
          // in two of them.
          const std::string index = Text(dye->GetXMLAttributeValue("Index"));
          if (index.empty())
            Report(*dye, Text(dye->GetPathText()), "needs the XML attribute Index");
          else if (!indexes.insert(index).second)
            Report(*dye, Text(dye->GetPathText()), "repeats the Index " + index);
          // The dye's node name is what is looked up, not its value.
          if (!dyesOfPens.count(Text(dye->GetName())))
            Report(*dye, Text(dye->GetPathText()), "is not a dye of any pen of cartridge-dye-sets");
        }
      }
    }
  }
  if (const AAttribute* modes = Optional(fModel, Defs::kColorModeAttr, Kind::Node)) {
    CheckSetting(*modes);
    for (const AAttribute* mode : modes->GetChildrenByOrder())
      if (mode->GetName() != Defs::kDefaultTagAttr) {
        ++fSummary.colorModes;
        // The empty path checks the mode node itself: its own value must be the integer.
        Need(*mode, AAttributePath(), Kind::Integer);
      }
  }
}

// Runs before CheckTypes, CheckResolutions and CheckDallow, which all go through the qualities
// gathered here. Children are not filtered for a default marker, so each child of the node counts
// as a quality.
void AModelChecker::CheckQualities() {
  if (const AAttribute* modes = Need(fModel, Defs::kPrintQualityAttr, Kind::Node)) {
    for (const AAttribute* quality : modes->GetChildrenByOrder()) {
      const std::string name = Text(quality->GetName());
      fQualities.push_back(name);
      // The name was added to fQualities above whatever happens here. Without a valid mode it is
      // missing from this map only.
      if (const AAttribute* mode = Need(*quality, Defs::kPrintQualityModeAttr, Kind::Integer))
        fQualityModes[name] = mode->GetTypedValue().GetInteger();
      Need(*quality, Defs::kOrvQualityModeAttr, Kind::Integer);
      Need(*quality, Defs::kPVQualityModeAttr, Kind::Integer);
      // The command key is optional, but a key that is given must be in pdl-commands, or the
      // quality would name a command the model does not hold.
      if (const AAttribute* key = Optional(*quality, Defs::kPDLQualityCommandKeyAttr, Kind::String))
        if (!fCommands.count(Text(key->GetValueText())))
          Report(*key, Text(key->GetPathText()),
                 "names the command \"" + Text(key->GetValueText()) +
                     "\", which is not in pdl-commands");
    }
  }
  fSummary.qualities = static_cast<unsigned>(fQualities.size());
  if (const AAttribute* list = Need(fModel, Defs::kPrintQualitiesAttr, Kind::Node))
    for (const AAttribute* quality : list->GetChildrenByOrder())
      Need(*quality, AAttributePath(), Kind::Integer);
  // Each of the three lists may be left out. An entry in a list that is present needs both axes,
  // and they are floats, unlike the integers in the resolution table.
  for (CFStringRef list : {Defs::kSuggestedResAttr, Defs::kMinimumResAttr, Defs::kMaximumResAttr})
    if (const AAttribute* entries = Optional(fModel, list, Kind::Node))
      for (const AAttribute* entry : entries->GetChildrenByOrder())
        for (CFStringRef axis : {Defs::kHorizontalResAttr, Defs::kVerticalResAttr})
          Need(*entry, axis, Kind::Float);
}

// Asks for a table entry for each pair of media type number and quality: 3 numbers and 4 qualities
// need 12 nodes. Both collections must be complete by now, or pairs would go unchecked.
void AModelChecker::CheckResolutions() {
  const AAttribute* table =
      Need(fModel, AAttributePath(Defs::kRendererInfoAttr) + Defs::kResolutionsAttr, Kind::Node);
  if (!table) return;
  for (std::int32_t number : fMediaNumbers) {
    // The table's keys are a fixed prefix followed by the number in decimal, so the key is built
    // from the number and not from the media type's name.
    const AOrvString media =
        AOrvString(Defs::kMediaTypeTypeNumberAttr) + std::to_string(number).c_str();
    for (const std::string& quality : fQualities) {
      const AAttribute* node =
          Need(*table, AAttributePath().AppendPathComponent(media) + AOrvString(quality.c_str()),
               Kind::Node);
      // A missing pair is one problem; without this the required values below it would each add
      // another.
      if (!node) continue;
      for (CFStringRef axis :
           {Defs::kHorizontalResAttr, Defs::kVerticalResAttr, Defs::kDataFormatAttr})
        Need(*node, AAttributePath(Defs::kFromConverterAttr) + axis, Kind::Integer);
      for (CFStringRef axis : {Defs::kResHorizontalRGBAttr, Defs::kResVerticalRGBAttr,
                               Defs::kResHorizontalKAttr, Defs::kResVerticalKAttr})
        Need(*node, AAttributePath(Defs::kToRendererAttr) + axis, Kind::Integer);
      // Colour and black have separate resolutions and level counts here, while the renderer group
      // above uses RGB and black. A value given in one group does not stand in for the other.
      for (CFStringRef axis :
           {Defs::kResHorizontalCMYAttr, Defs::kResVerticalCMYAttr, Defs::kResHorizontalKAttr,
            Defs::kResVerticalKAttr, Defs::kLevelsPerColorCMYAttr, Defs::kLevelsPerColorKAttr})
        Need(*node, AAttributePath(Defs::kToDeviceAttr) + axis, Kind::Integer);
      Optional(*node, Defs::kBlackExtractionAttr, Kind::Boolean);
      Optional(*node, Defs::kBlackExtractionAccuracyAttr, Kind::Float);
      Optional(*node, Defs::kReduceKChannelAttr, Kind::Boolean);
      if (const AAttribute* mapped = Optional(
              *node, AAttributePath(Defs::kMappedPrintQuality) + Defs::kPrintQualityModeAttr,
              Kind::Integer)) {
        const std::int32_t mode = mapped->GetTypedValue().GetInteger();
        // The mapped value is a mode number, not a quality name, so the map's values are searched
        // and not its keys.
        if (std::none_of(fQualityModes.begin(), fQualityModes.end(),
                         [mode](const auto& q) { return q.second == mode; }))
          Report(*mapped, Text(mapped->GetPathText()),
                 "maps to a quality mode the model does not have");
      }
    }
  }
}

// Checks that command sequences name known commands and that the sequences a renderer needs exist.
void AModelChecker::CheckCommands() {
  // Sequences: the nodes below pdl-job-commands whose children have no
  // children; each child names a command key.
  const AAttribute* sequences =
      Need(fModel, AAttributePath(Defs::kRendererInfoAttr) + Defs::kPDLJobCommandsAttr, Kind::Node);
  // An explicit stack takes the place of recursion. Nodes are handled in no particular order
  // across branches, which affects only the order of the problems.
  std::vector<const AAttribute*> pending;
  if (sequences) pending.push_back(sequences);
  while (!pending.empty()) {
    const AAttribute* node = pending.back();
    pending.pop_back();
    for (const AAttribute* child : node->GetChildrenByOrder()) {
      // A child with children of its own is a group or a sequence and is looked into later; a
      // child without any is taken as a command key by its name.
      if (child->GetNumChildren() > 0) {
        pending.push_back(child);
      } else if (!fCommands.count(Text(child->GetName())) &&
                 ReadsOwnTemplate(Text(child->GetName()))) {
        // A key absent from pdl-commands is accepted if its handler uses no template under that
        // name. CheckHandlers then tests the templates which that handler reaches.
        Report(*child, Text(child->GetPathText()), "is not a command key of pdl-commands");
      }
    }
  }
  if (!sequences) return;
  std::vector<const char*> required = {"begin-job initial-reset", "begin-job pjl-job-header",
                                       "begin-job pcl-job-header", "begin-page", "end-page"};
  const AAttribute* renderer =
      fModel.GetRelativeChildNoThrow(AAttributePath(Defs::kClassRegistryAttr) + "ARenderer");
  // This renderer class needs four more sequences, on top of the common ones and not in their
  // place.
  if (renderer && Text(renderer->GetValueText()) == "ATVXTarnwickRenderer")
    required.insert(required.end(), {"begin-job common-header", "begin-job pcl-job-header-tw",
                                     "begin-page-tw", "end-page-tw"});
  // Kind::Node means that a sequence must hold at least one entry; a node that is there but empty
  // is reported.
  for (const char* sequence : required) Need(*sequences, sequence, Kind::Node);
}

// Says whether a key needs a template of the same name. It answers true when the server class or
// the key is not known, so that doubt leads to a report and not to silence. Only a handler marked
// kPCLNoOwnTemplate gives false.
bool AModelChecker::ReadsOwnTemplate(const std::string& key) const {
  const AAttribute* server =
      fModel.GetRelativeChildNoThrow(AAttributePath(Defs::kClassRegistryAttr) + "APDLServer");
  const std::map<std::string, int>* handlers =
      server ? PDLHandlerKeys(Text(server->GetValueText())) : nullptr;
  if (!handlers) return true;
  auto found = handlers->find(key);
  return found == handlers->end() || found->second != kPCLNoOwnTemplate;
}

// A flag that is missing or not a boolean reads as false. The type is tested before the value is
// fetched.
bool AModelChecker::Flag(CFStringRef name) const {
  const AAttribute* flag = fModel.GetRelativeChildNoThrow(name);
  return flag && flag->GetTypedValue().GetType() == kAttribValBoolean &&
         flag->GetTypedValue().GetBoolean();
}

// The keys the renderer sends (the sequences and the TVX renderers' fixed
// lists) need a handler of the model's command provider; every template of
// a handled key holds exactly the markers its handler fills; and every
// template a sent key's handler reaches with the model's settings exists
// (a missing one fails the job).
void AModelChecker::CheckHandlers() {
  const AAttribute* server =
      fModel.GetRelativeChildNoThrow(AAttributePath(Defs::kClassRegistryAttr) + "APDLServer");
  const std::string serverClass = server ? Text(server->GetValueText()) : std::string();
  const std::map<std::string, int>* handlers = PDLHandlerKeys(serverClass);
  // With no handler table for the server class there is nothing to compare with, so this whole
  // check is left out. CheckCommands still requires the sequence keys to exist.
  if (!handlers) return;
  const AAttribute* commands = fModel.GetRelativeChildNoThrow(Defs::kPDLCommandsAttr);

  // Markers of every handled template.
  if (commands)
    for (const AAttribute* command : commands->GetChildrenByOrder()) {
      auto handler = handlers->find(Text(command->GetName()));
      // A negative number is a special mark and not a count of parameters, so such templates are
      // not compared. Values that are not bytes were reported in Run.
      if (handler == handlers->end() || handler->second < 0 ||
          !command->GetTypedValue().HoldsBytes())
        continue;
      const ABuffer& bytes = command->GetTypedValue().GetBuffer();
      const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      std::set<long> numbers;
      bool bad = false;
      // A marker is a number between $% and %$, so $%12%$ gives 12. The search goes on two
      // characters after each opening, so a rejected opening cannot hide a real marker that begins
      // later in the bytes.
      for (std::size_t at = text.find("$%"); at != std::string::npos;
           at = text.find("$%", at + 2)) {
        const std::size_t end = text.find("%$", at + 2);
        if (end == std::string::npos) break;
        const std::string digits = text.substr(at + 2, end - at - 2);
        // At most six digits are taken, which keeps std::stol within its range. Other text between
        // the signs is passed over as ordinary command data, but an empty marker makes the
        // template bad.
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
          bad = bad || digits.empty();
          continue;
        }
        // Being a set, this lets a template use the same parameter more than once.
        numbers.insert(std::stol(digits));
      }
      // A handler that fills 2 parameters expects exactly 1 and 2. A template with 1 and 3 is
      // reported, and so is one with only 1. A count of 0 expects no markers at all.
      std::set<long> expected;
      for (long i = 1; i <= handler->second; ++i) expected.insert(i);
      if (bad || numbers != expected) {
        std::string found;
        for (long n : numbers) found += (found.empty() ? "" : ", ") + std::to_string(n);
        Report(*command, Text(command->GetPathText()),
               "has the markers {" + found + "} but its handler in " + serverClass + " fills " +
                   std::to_string(handler->second) + " parameter(s)");
      }
    }

  // The keys sent, with the node that names them.
  std::vector<std::pair<std::string, const AAttribute*>> sent;
  // Walks the sequences as CheckCommands does, but keeps each leaf together with its node, so that
  // a later problem can point to the place that names the key.
  const AAttribute* sequences = fModel.GetRelativeChildNoThrow(
      AAttributePath(Defs::kRendererInfoAttr) + Defs::kPDLJobCommandsAttr);
  std::vector<const AAttribute*> pending;
  if (sequences) pending.push_back(sequences);
  while (!pending.empty()) {
    const AAttribute* node = pending.back();
    pending.pop_back();
    for (const AAttribute* child : node->GetChildrenByOrder()) {
      if (child->GetNumChildren() > 0)
        pending.push_back(child);
      else
        sent.emplace_back(Text(child->GetName()), child);
    }
  }
  const AAttribute* renderer =
      fModel.GetRelativeChildNoThrow(AAttributePath(Defs::kClassRegistryAttr) + "ARenderer");
  const std::string rendererClass = renderer ? Text(renderer->GetValueText()) : std::string();
  const bool duplex = Flag(Defs::kSupportsAutoDuplex);
  // These keys come from the renderer's class and not from the model's sequences, so the renderer
  // node stands in as the place to report. The back side keys are added only when the model
  // supports automatic duplex.
  if (renderer && (rendererClass == "ATVXRenderer" || rendererClass == "ATVXTarnwickRenderer")) {
    if (duplex)
      for (const char* key : kBlankBackSideKeys) sent.emplace_back(key, renderer);
    for (const char* key : kJobEndKeys) sent.emplace_back(key, renderer);
  }

  // Reports a template that is not among the command keys. The text in why begins the message and
  // tells which key or setting leads to it.
  auto need = [&](const std::string& key, const AAttribute& by, const std::string& why) {
    if (!fCommands.count(key))
      Report(by, Text(by.GetPathText()),
             why + " reaches the template \"" + key + "\", which is not in pdl-commands");
  };
  // Only the presence of the job setting counts. Its values are not looked at, so any model that
  // has the setting must supply the templates for it.
  auto hasSetting = [&](const char* name) {
    return fModel.GetRelativeChildNoThrow(AAttributePath("job-settings") + name) != nullptr;
  };
  std::set<std::string> done;
  for (const auto& [key, node] : sent) {
    auto handler = handlers->find(key);
    // This comes before the test for repeats, so each place that names an unhandled key gets its
    // own problem. The key is added to the element only for the renderer node, whose path would
    // not show it.
    if (handler == handlers->end()) {
      Report(*node, Text(node->GetPathText()) + (node == renderer ? " " + key : ""),
             "has no handler in " + serverClass + ": nothing is sent for it");
      continue;
    }
    // The templates behind a handled key are the same wherever it is named, so one pass per key is
    // enough.
    if (!done.insert(key).second) continue;
    // Keys from the sequences had their own template checked in CheckCommands. Those from the
    // fixed lists did not, so it is done here, unless a negative mark says the handler takes no
    // plain count.
    if (node == renderer && handler->second >= 0)
      need(key, *node, "the job end of " + rendererClass);
    // Both keys lead to the pdl-media-source template, so a model that sends just the preload key
    // needs it too.
    if (key == "pdl-media-source" || key == "pdl-media-source-preload") {
      need("pdl-media-source", *node, key);
    }
    if (key == "pdl-media-source") {
      if (const AAttribute* sources = fModel.GetRelativeChildNoThrow(Defs::kMediaSrcAttr))
        for (const std::string& name : ChildNames(*sources)) {
          // The source's name decides its template keys. The second one may be an empty string,
          // which means there is nothing more to look up.
          const ASourceKeys keys = SourceKeys(name);
          need(keys.subKey, *node, "the paper source " + name);
          if (*keys.appended) need(keys.appended, *node, "the paper source " + name);
        }
    } else if (key == "pdl-color-space-mode") {
      for (const char* sub :
           {"pdl-color-space-sRGB", "pdl-color-space-AdobeRGB", "pdl-color-space-ColorSync-ICM"})
        need(sub, *node, key);
    } else if (key == "pdl-page-orientation") {
      need("pdl-page-orientation-portrait", *node, key);
      // Portrait is needed in any case. The other three can be reached only if the model offers
      // the orientation setting.
      if (hasSetting("OrvPageOrientation"))
        for (const char* sub :
             {"pdl-page-orientation-landscape", "pdl-page-orientation-reverse-portrait",
              "pdl-page-orientation-reverse-landscape"})
          need(sub, *node, "the page orientation setting");
    } else if (key == "pdl-duplex-mode" && duplex) {
      need("pdl-duplex-mode-automatic", *node, "automatic duplex");
    } else if (key == "pdl-vertical-skip") {
      need("pdl-resolution", *node, key);
    } else if (key == "pdl-minimize-bottom-margin" && hasSetting("OrvMinimizeBottomMargin")) {
      need("pdl-minimize-bottom-margin-on", *node, "the minimized bottom margin setting");
      need("pdl-minimize-bottom-margin-off", *node, "the minimized bottom margin setting");
    } else if (key == "pdl-quiet-mode" && hasSetting("OrvQuietMode")) {
      need("pdl-quiet-mode-on", *node, "the quiet mode setting");
      need("pdl-quiet-mode-off", *node, "the quiet mode setting");
    } else if ((key == "pdl-media-sensor-on-off" || key == "pdl-media-sensor-quessel-on-off") &&
               Flag(Defs::kSupportsAutoWidthSensor)) {
      // The suffix goes on the whole key, so pdl-media-sensor-on-off needs
      // pdl-media-sensor-on-off-on and pdl-media-sensor-on-off-off.
      need(key + "-on", *node, "the media-width sensor");
      need(key + "-off", *node, "the media-width sensor");
    }
  }
}

// The skip flag only makes the table optional. A table that is present is checked in full even
// when the flag is set.
void AModelChecker::CheckDallow() {
  const AAttribute* skip = fModel.GetRelativeChildNoThrow(Defs::kSkipDallow);
  const bool skipped = skip && skip->GetTypedValue().GetType() == kAttribValBoolean &&
                       skip->GetTypedValue().GetBoolean();
  const AAttribute* values = Need(fModel, Defs::kDallowCompressionValuesAttr, Kind::Node, skipped);
  if (!values) return;
  for (const std::string& quality : fQualities) {
    const AAttribute* entries =
        Need(*values, AAttributePath().AppendPathComponent(quality.c_str()), Kind::Node);
    if (!entries) continue;
    // The default entry must exist and have children. The loop below does not leave it out, so it
    // needs the slope and the intercept like the other entries.
    Need(*entries, Defs::kDefaultTagAttr, Kind::Node);
    for (const AAttribute* entry : entries->GetChildrenByOrder())
      for (CFStringRef value :
           {Defs::kDallowCompressionSlopeAttr, Defs::kDallowCompressionInterceptAttr})
        Need(*entry, value, Kind::Integer);
  }
}

// Checks the profile list and the matching job setting, which both have to be matrices. Being a
// matrix is tested apart from having children, so a plain node with children is still reported.
void AModelChecker::CheckProfiles() {
  if (const AAttribute* list = Need(fModel, Defs::kColorSyncProfileListAttr, Kind::Node)) {
    if (!list->IsMatrix())
      Report(*list, Text(list->GetPathText()), "must be a matrix (matrix-axes)");
    // Each cell is a setting in its own right and needs a default marker that names one of its
    // profiles.
    for (const AAttribute* cell : list->GetChildrenByOrder()) CheckSetting(*cell);
  }
  if (const AAttribute* matrix =
          Need(fModel, "job-settings OrvColorSyncProfile matrix-values", Kind::Node))
    if (!matrix->IsMatrix())
      Report(*matrix, Text(matrix->GetPathText()), "must be a matrix (matrix-axes)");
  // The custom profiles are optional as a group; the count, the first ID and the URL are required
  // together.
  if (const AAttribute* custom = Optional(fModel, Defs::kCustomProfilesAttr, Kind::Node)) {
    Need(*custom, Defs::kCustomProfileCount, Kind::Integer);
    Need(*custom, Defs::kCustomProfileFirstID, Kind::Integer);
    Need(*custom, Defs::kCustomProfileURL, Kind::String);
  }
}

// Both parts are optional. In the first the name and value are required for each attribute, while
// its spec and translation may be left out.
void AModelChecker::CheckPPD() {
  if (const AAttribute* attributes =
          Optional(fModel, AAttributePath(Defs::kPPDAttr) + Defs::kPPDAttributesAttr, Kind::Node))
    for (const AAttribute* attribute : attributes->GetChildrenByOrder()) {
      Need(*attribute, Defs::kPPDAttributeNameAttr, Kind::String);
      Need(*attribute, Defs::kPPDAttributeValueAttr, Kind::String);
      Optional(*attribute, Defs::kPPDAttributeSpecAttr, Kind::String);
      Optional(*attribute, Defs::kPPDAttributeTranslationAttr, Kind::String);
    }
  // The mapping has two levels, settings and then their entries, and only the entries carry the
  // pair of integer and string.
  if (const AAttribute* mapping = Optional(fModel, Defs::kSarnetSettingsAttr, Kind::Node))
    for (const AAttribute* setting : mapping->GetChildrenByOrder())
      for (const AAttribute* entry : setting->GetChildrenByOrder()) {
        Need(*entry, Defs::kSarnetAttr, Kind::Integer);
        Need(*entry, Defs::kPelvanoAttr, Kind::String);
      }
}

// Compares a status map with its vocabulary in both directions: each required tag must have an
// entry, and each entry must have a tag that known accepts. The caller passes the list and the
// test for the same vocabulary.
void AModelChecker::CheckStatusEntries(const AAttribute& map,
                                       const std::vector<std::string>& required, TagCheck known) {
  for (const std::string& tag : required)
    Need(map, AAttributePath().AppendPathComponent(tag.c_str()), Kind::Node);
  for (const AAttribute* entry : map.GetChildrenByOrder()) {
    if (!known(Text(entry->GetName())))
      Report(*entry, Text(entry->GetPathText()), "is not a tag of the vocabulary");
    // The tag is looked up only if the node is a string, so one wrong value gives one problem. The
    // event type below is handled in the same way.
    if (const AAttribute* error = Need(*entry, Defs::kErrorCode, Kind::String))
      if (!IsStatusErrorTag(Text(error->GetValueText())))
        Report(*error, Text(error->GetPathText()), "is not a StatusError tag");
    if (const AAttribute* type = Need(*entry, Defs::kEventType, Kind::String))
      if (!IsEventTypeTag(Text(type->GetValueText())))
        Report(*type, Text(type->GetPathText()), "is not a StatusEventType tag");
    Need(*entry, Defs::kMessageText, Kind::String);
    Optional(*entry, Defs::kIPPHelpTag, Kind::String);
    Optional(*entry, Defs::kIPPMessage, Kind::String);
  }
}

// The status maps and the cartridge lists are separate parts of the model, so a missing map node
// does not stop the checks that follow it.
void AModelChecker::CheckStatus() {
  const AAttribute* maps = Need(fModel, Defs::kPrinterStatusMaps, Kind::Node);
  if (maps) {
    if (const AAttribute* states = Need(*maps, Defs::kPrinterStateEvents, Kind::Node)) {
      CheckStatusEntries(*states, PrinterStateTags(), IsPrinterStateTag);
      // Counts the children present, including those whose tag was reported as unknown.
      fSummary.printerStates = states->GetNumChildren();
    }
    if (const AAttribute* errors = Need(*maps, Defs::kOrvInternalErrorEvents, Kind::Node))
      CheckStatusEntries(*errors, InternalErrorTags(), IsInternalErrorTag);
    // Three levels lead to an entry: ink colour, cartridge type, cartridge state. The tag is
    // checked at each level, and an unknown one is still looked into, so problems below it show up
    // in the same run.
    if (const AAttribute* pens = Optional(*maps, Defs::kPenInkSuplyEvents, Kind::Node))
      for (const AAttribute* color : pens->GetChildrenByOrder()) {
        if (!IsInkColorTag(Text(color->GetName())))
          Report(*color, Text(color->GetPathText()), "is not an ink colour tag");
        for (const AAttribute* type : color->GetChildrenByOrder()) {
          if (!IsCartridgeTypeTag(Text(type->GetName())))
            Report(*type, Text(type->GetPathText()), "is not a cartridge type tag");
          for (const AAttribute* state : type->GetChildrenByOrder()) {
            if (!IsCartridgeStateTag(Text(state->GetName())))
              Report(*state, Text(state->GetPathText()), "is not a cartridge state tag");
            for (CFStringRef child : {Defs::kErrorCode, Defs::kEventType, Defs::kMessageText})
              Need(*state, child, Kind::String);
          }
        }
      }
    // Here the levels are type and state, without a colour. The message is given as a prefix and a
    // suffix instead of one text.
    if (const AAttribute* cartridges = Need(*maps, "cartridge-events", Kind::Node))
      for (const AAttribute* type : cartridges->GetChildrenByOrder()) {
        if (!IsCartridgeTypeTag(Text(type->GetName())))
          Report(*type, Text(type->GetPathText()), "is not a cartridge type tag");
        for (const AAttribute* state : type->GetChildrenByOrder()) {
          if (!IsCartridgeStateTag(Text(state->GetName())))
            Report(*state, Text(state->GetPathText()), "is not a cartridge state tag");
          Need(*state, Defs::kErrorCode, Kind::String);
          Need(*state, Defs::kEventType, Kind::String);
          Need(*state, AAttributePath(Defs::kMessageMultiple) + Defs::kMessageTextPrefix,
               Kind::String);
          Need(*state, AAttributePath(Defs::kMessageMultiple) + Defs::kMessageTextSuffix,
               Kind::String);
          Optional(*state, "severity-level", Kind::Integer);
          // Having both or neither is accepted; only one of the two is a problem.
          const bool prefix = state->RelativeChildExists(Defs::kIPPMessagePrefix);
          if (prefix != state->RelativeChildExists(Defs::kIPPMessageSuffix))
            Report(*state, Text(state->GetPathText()),
                   "ipp-message-prefix and ipp-message-suffix come as a pair");
        }
      }
    // Goes through the vocabulary and not the model's children: every ink colour tag needs a
    // string, whether or not the model uses that colour.
    if (const AAttribute* colors = Need(*maps, Defs::kCartridgeColors, Kind::Node))
      for (const std::string& tag : InkColorTags())
        Need(*colors, AAttributePath().AppendPathComponent(tag.c_str()), Kind::String);
    Need(*maps, "message-text-separator", Kind::String);
  }
  // In this tree the types and colours are the names of nodes, whereas the unsupported list below
  // has them as string values of each item.
  if (const AAttribute* supported =
          Need(fModel, "other-printer-settings supported-cartridges", Kind::Node))
    for (const AAttribute* type : supported->GetChildrenByOrder()) {
      if (!IsCartridgeTypeTag(Text(type->GetName())))
        Report(*type, Text(type->GetPathText()), "is not a cartridge type tag");
      for (const AAttribute* color : type->GetChildrenByOrder())
        if (!IsInkColorTag(Text(color->GetName())))
          Report(*color, Text(color->GetPathText()), "is not an ink colour tag");
    }
  if (const AAttribute* unsupported =
          Optional(fModel, "other-printer-settings unsupported-cartridges", Kind::Node))
    for (const AAttribute* item : unsupported->GetChildrenByOrder()) {
      if (const AAttribute* color = Need(*item, Defs::kCartridgeColorAttr, Kind::String))
        if (!IsInkColorTag(Text(color->GetValueText())))
          Report(*color, Text(color->GetPathText()), "is not an ink colour tag");
      // An item may leave out the type but not the colour.
      if (const AAttribute* type = Optional(*item, Defs::kCartridgeTypeAttr, Kind::String))
        if (!IsCartridgeTypeTag(Text(type->GetValueText())))
          Report(*type, Text(type->GetPathText()), "is not a cartridge type tag");
    }
  Need(fModel, Defs::kStatusDefaultsAttr, Kind::Node);
  Need(fModel, Defs::kZMFStatusConfigurationAttr, Kind::Node);
}

// Runs the checks in an order that matters, since several use what earlier ones collect. It
// returns the counts; the problems go to the list given to the constructor.
AModelSummary AModelChecker::Run() {
  fSummary.name = Text(fModel.GetName());
  fSummary.file = fFile;
  // Comes first because CheckQualities, CheckSources, CheckCommands and CheckHandlers look names
  // up in fCommands. A command whose value is not bytes still counts as a known key, so it causes
  // one problem and not one for each use.
  if (const AAttribute* commands = Need(fModel, Defs::kPDLCommandsAttr, Kind::Node))
    for (const AAttribute* command : commands->GetChildrenByOrder()) {
      fCommands.insert(Text(command->GetName()));
      Need(*command, AAttributePath(), Kind::Bytes);
    }
  fSummary.commands = static_cast<unsigned>(fCommands.size());
  CheckIdentity();
  CheckClassRegistry();
  CheckFlags();
  // Must stay before CheckTypes, which compares against the modes, and before CheckResolutions and
  // CheckDallow, which go through the qualities.
  CheckQualities();
  CheckSizes();
  CheckTypes();
  CheckSources();
  CheckPens();
  CheckResolutions();
  CheckCommands();
  CheckHandlers();
  CheckDallow();
  CheckProfiles();
  CheckPPD();
  CheckStatus();
  // Disallowed lists name types and qualities of the model.
  if (const AAttribute* sizes = fModel.GetRelativeChildNoThrow(Defs::kMediaSizeAttr))
    for (const AAttribute* size : sizes->GetChildrenByOrder()) {
      // Done last, when fMediaTypes and fQualities are complete. Moved into CheckSizes, which runs
      // before CheckTypes, it would find no media types and report every name. The names of the
      // children are compared, including one called Default.
      if (const AAttribute* types = size->GetRelativeChildNoThrow(Defs::kDisallowedMediaTypesAttr))
        for (const std::string& name : ChildNames(*types, false))
          if (!Contains(fMediaTypes, name))
            Report(*types, Text(types->GetPathText()) + " " + name,
                   "is not a paper type of the model");
      if (const AAttribute* qualities =
              size->GetRelativeChildNoThrow(Defs::kDisallowedQualitiesAttr))
        for (const std::string& name : ChildNames(*qualities, false))
          if (!Contains(fQualities, name))
            Report(*qualities, Text(qualities->GetPathText()) + " " + name,
                   "is not a print quality of the model");
    }
  return fSummary;
}

}  // namespace

// The prefix depends on what is known: nothing without a file, the file alone when the line is 0,
// otherwise file and line, as in model.xml:12: followed by the element and the problem.
std::string AModelProblem::ToString() const {
  const std::string where = file.empty() ? std::string()
                            : line == 0  ? file + ": "
                                         : file + ":" + std::to_string(line) + ": ";
  return where + element + ": " + problem;
}

// Checks each model the manager holds and returns a summary for each one checked. New problems are
// added after those already in the vector.
std::vector<AModelSummary> CheckModels(const IAttributeMgr& manager,
                                       std::vector<AModelProblem>& problems,
                                       const std::vector<std::string>& searched) {
  std::vector<AModelSummary> summaries;
  const AAttribute* models = manager.GetAttributeNoThrow(Defs::kPrinterInfoAttr);
  // Finding no model counts as a problem, so a run on an empty folder does not pass. The places
  // searched are joined into the message, the first after "from" and the others after commas.
  if (!models || models->GetNumChildren() == 0) {
    AModelProblem problem;
    problem.element = Text(Defs::kPrinterInfoAttr);
    problem.problem = "no printer model was loaded";
    for (std::size_t i = 0; i < searched.size(); ++i)
      problem.problem += (i == 0 ? " from " : ", ") + searched[i];
    problems.push_back(problem);
    return summaries;
  }
  std::map<std::string, std::string> seen;
  for (const AAttribute* model : models->GetChildrenByOrder()) {
    const std::string name = Text(model->GetName());
    const std::string file = Text(model->GetFirstFileForThisAttribute());
    // The first model with a code name wins. A later one is reported with the file of the first,
    // then skipped, so it has neither a summary nor further problems.
    if (!seen.emplace(name, file).second) {
      AModelProblem problem;
      problem.file = file;
      problem.line = model->GetSourceLine();
      problem.element = Text(model->GetPathText());
      problem.problem = "a second model of this code name (the first is in " + seen[name] + ")";
      problems.push_back(problem);
      continue;
    }
    summaries.push_back(AModelChecker(*model, problems).Run());
  }
  return summaries;
}

// Checks the connection types in a bundle's Info.plist, then requires each I/O factory of the
// loaded models to be the key of one of them. The plist holds CF objects of any type, so each
// value's type is tested before it is cast.
void CheckConnections(const std::string& bundlePath, const IAttributeMgr& manager,
                      std::vector<AModelProblem>& problems) {
  const std::string plist = bundlePath + "/Contents/Info.plist";
  auto report = [&](const std::string& element, const std::string& problem) {
    AModelProblem p;
    p.file = plist;
    p.element = element;
    p.problem = problem;
    problems.push_back(p);
  };
  const ABundle bundle(AUrl(AOrvString(bundlePath.c_str()), true));
  const CFTypeRef connections =
      bundle.IsEmpty() ? nullptr : bundle.GetValueForInfoKey(kConnectionInfoKey);
  // Returning here also skips the comparison with the models: without a dictionary no key is
  // known, and each factory would be reported as well.
  if (!connections || CFGetTypeID(connections) != CFDictionaryGetTypeID()) {
    report(Text(kConnectionInfoKey),
           "missing; the I/O connections need a dictionary of connection types");
    return;
  }
  const auto dictionary = static_cast<CFDictionaryRef>(connections);
  // The two arrays are sized from the count because CFDictionaryGetKeysAndValues fills them
  // without knowing their length. An entry has the same index as its name.
  std::vector<const void*> names(static_cast<std::size_t>(CFDictionaryGetCount(dictionary)));
  std::vector<const void*> entries(names.size());
  CFDictionaryGetKeysAndValues(dictionary, names.data(), entries.data());
  std::set<std::string> keys;
  bool generic = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (CFGetTypeID(names[i]) != CFStringGetTypeID()) continue;
    const std::string name = Text(static_cast<CFStringRef>(names[i]));
    const std::string element = Text(kConnectionInfoKey) + " " + name;
    // Set before the entry itself is checked, so a Generic entry of the wrong type is reported for
    // its type and not as missing too.
    generic = generic || name == "Generic";
    if (CFGetTypeID(entries[i]) != CFDictionaryGetTypeID()) {
      report(element, "must be a dictionary");
      continue;
    }
    const auto entry = static_cast<CFDictionaryRef>(entries[i]);
    for (CFStringRef field : {kConnectionXMLKeyKey, kConnectionDescriptionKey, kModelKeyKey,
                              kDeviceIDTemplateKey, kConnectionURIKey}) {
      const CFTypeRef value = CFDictionaryGetValue(entry, field);
      if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        report(element + " " + Text(field), "missing or not a string");
    }
    const CFTypeRef type = CFDictionaryGetValue(entry, kConnectionTypeKey);
    if (!type || CFGetTypeID(type) != CFNumberGetTypeID())
      report(element + " " + Text(kConnectionTypeKey), "missing or not a number");
    // Fetched again, since the loop above only reports. A template that is missing or not a string
    // has had its problem already and is passed over.
    const CFTypeRef templ = CFDictionaryGetValue(entry, kDeviceIDTemplateKey);
    if (templ && CFGetTypeID(templ) == CFStringGetTypeID()) {
      const std::string text = Text(static_cast<CFStringRef>(templ));
      const std::string::size_type first = text.find("%@");
      if (first == std::string::npos || text.find('%', first + 2) != std::string::npos)
        report(element + " " + Text(kDeviceIDTemplateKey),
               "must hold one %@ and no other conversion");
    }
    // The factories are matched against this string inside the entry, not against the entry's name
    // in the dictionary.
    const CFTypeRef key = CFDictionaryGetValue(entry, kConnectionXMLKeyKey);
    if (key && CFGetTypeID(key) == CFStringGetTypeID())
      keys.insert(Text(static_cast<CFStringRef>(key)));
  }
  if (!generic)
    report(Text(kConnectionInfoKey) + " Generic", "missing; every unknown device URI uses it");

  const AAttribute* models = manager.GetAttributeNoThrow(Defs::kPrinterInfoAttr);
  if (!models) return;
  // Goes through all models in the manager, not just those from this bundle, so every factory
  // loaded in the run must be known to each bundle given.
  for (const AAttribute* model : models->GetChildrenByOrder()) {
    const AAttribute* factories = model->GetRelativeChildNoThrow(
        AAttributePath(Defs::kClassRegistryAttr) + Defs::kIOInterfaceFactoryAttr);
    if (!factories) continue;
    for (const AAttribute* factory : factories->GetChildrenByOrder())
      if (!keys.count(Text(factory->GetName()))) {
        AModelProblem p;
        p.file = Text(factory->GetFirstFileForThisAttribute());
        p.line = factory->GetSourceLine();
        p.element = Text(factory->GetPathText());
        p.problem = "is not the key of a connection type of the bundle's Info.plist";
        problems.push_back(p);
      }
  }
}

// Loads all targets, checks what was loaded and prints summaries to out and problems to err. It
// returns 0 only if there were neither load errors nor problems, 1 otherwise; a refused command
// line returns whatever Refuse gives.
int RunModelCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  static constexpr orv::tools::Usage kUsage{
      "orv-modelcheck", "usage: orv-modelcheck [bundle | folder | model file ...]\n"};
  std::vector<std::string> targets;
  orv::tools::Arguments paths;
  // The text returned is the reason for refusing the word, and an empty one accepts it. The lambda
  // refers to targets, so that vector must exist until Parse is done.
  paths.Words([&targets](const std::string& path) {
    if (path == "-") return std::string("a path may not start with \"-\"");
    targets.push_back(path);
    return std::string();
  });
  if (const orv::tools::Fault fault = paths.Parse(arguments))
    return kUsage.Refuse(err, fault.message);
  // With no argument the installed driver bundle is checked, below the root that GetOrvRoot gives.
  if (targets.empty())
    targets.push_back(orv::GetOrvRoot() + "/Library/Printers/orv/cups/Tessel1.driver");

  // One manager takes all targets, so a code name used in two of them is found as a duplicate by
  // CheckModels.
  AutoResource<IAttributeMgr> manager(AAttributeMgrFactory::Create());
  const AutoResource<ASundraAttribLoadPolicy> policy(
      ASundraAttribLoadPolicy::Create(kQuillanCodeBase, false));
  std::size_t loadErrors = 0;
  std::vector<std::string> bundles;
  std::vector<std::string> searched;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& target : targets) {
    // The try block is inside the loop, so a target that fails to load is counted and the next
    // ones are still loaded.
    try {
      const fs::path path(target);
      const fs::path xmlData = path / "Contents" / "Resources" / Text(kXMLDataFolderName);
      std::error_code error;
      // A bundle is a folder as well, so the test for its data folder has to come first. Otherwise
      // the whole bundle would be loaded as a plain folder, and its connections would not be
      // checked.
      if (fs::is_directory(xmlData)) {
        bundles.push_back(target);
        searched.push_back((xmlData / Text(kPrintersDirectoryKey)).string());
        manager->Load(AOrvString(xmlData.string().c_str()), false, policy.get(),
                      kPrintersDirectoryKey);
      } else if (fs::is_directory(path)) {
        searched.push_back(target);
        manager->Load(AOrvString(target.c_str()), false, policy.get(), nullptr);
      } else if (fs::symlink_status(path, error).type() == fs::file_type::not_found) {
        // The status is taken without following links, so a link whose target is gone does not
        // count as absent here. It goes on to LoadFile like any other path.
        err << target << ": no bundle, folder or model file is there\n";
        ++loadErrors;
      } else {
        searched.push_back(target);
        manager->LoadFile(AOrvString(target.c_str()), policy.get());
      }
    } catch (const AModelFolderLoadException& e) {
      for (const std::string& failure : e.GetFailures()) err << failure << "\n";
      // A folder can fail in several files at once; each failure is printed and counted, so the
      // total covers every file and not just the folder.
      loadErrors += e.GetFailures().size();
    } catch (const AOrvException& e) {
      err << e.what() << "\n";  // the manager's messages name the file or folder
      ++loadErrors;
    } catch (const std::exception& e) {
      err << target << ": " << e.what() << "\n";
      ++loadErrors;
    }
  }
  // Taken before the checks, so the time printed at the end covers loading alone.
  const auto loaded = std::chrono::steady_clock::now();

  std::vector<AModelProblem> problems;
  // Runs even after load errors, so whatever did load is still checked in the same run.
  const std::vector<AModelSummary> summaries = CheckModels(*manager, problems, searched);
  // Only targets that were recognised as bundles have an Info.plist to compare; folders and single
  // files are not in this list.
  for (const std::string& bundle : bundles) CheckConnections(bundle, *manager, problems);
  for (const AModelSummary& s : summaries)
    out << s.name << " (" << s.file << "): " << s.mediaSizes << " media sizes, " << s.mediaTypes
        << " media types, " << s.mediaSources << " media sources, " << s.penConfigurations
        << " pen configurations, " << s.qualities << " qualities, " << s.colorModes
        << " colour modes, " << s.commands << " commands, " << s.printerStates
        << " printer states\n";
  for (const AModelProblem& problem : problems) err << problem.ToString() << "\n";
  const double ms = std::chrono::duration<double, std::milli>(loaded - start).count();
  // Load errors were printed as they happened and are not in problems, so the two counts are added
  // for the last line and the exit status.
  const std::size_t total = problems.size() + loadErrors;
  out << summaries.size() << " model(s) loaded in " << ms << " ms; " << total << " problem(s)\n";
  return total ? 1 : 0;
}

}  // namespace orv_modelcheck
