// The model's settings value lists, the default paper size of the region,
// the colour profiles, the PPD section and the print-ticket mapping.

#include <cstdio>
#include <exception>
#include <string>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/ASharedObject.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Read by GetPaperTypesCodeNamesForColorSync. The spaces separate the path's components, as in the
// text UpdatersPath builds.
const char kColorSyncMatrixPath[] = "job-settings OrvColorSyncProfile matrix-values";
// Stands in a matrix cell's name where the cell is not tied to one value of that axis; such a part
// must not be reported as a paper type.
const char kAnyValue[] = "_ANY_";

// A child with this name is a pointer to the default, not a value of its own, so the list builders
// below must keep it apart from the real values.
bool IsMarker(const AAttribute& child) {
  return child.GetName() == AOrvString(PrinterInfoDefs::kDefaultTagAttr);
}

// The sibling the marker names, below the setting node.
const AAttribute* MarkedNode(const AAttribute& setting, const AAttribute& marker) {
  // The marker's value is itself read as a path, resolved from the setting node and not from the
  // marker. Callers dereference the result without a null test.
  return setting.GetRelativeChild(AAttributePath(marker.GetValue(true).GetString()));
}

}  // namespace

// --- value lists

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetValueTypeList(const AOrvString& typeName, const AAttribute& parent,
                                      AAttributePath path) const {
  // Splits the children into `values` and the default `value`. Since the marker names a sibling,
  // the default also appears in `values`, under its own position there. Callers that have already
  // reached the setting node, such as the colour profile methods, pass an empty path.
  ValuePick<ASettingValueResource> result;
  const AAttribute* setting = parent.GetRelativeChildNoThrow(path);
  // An absent setting is not an error: the pick comes back empty. A setting that exists but has no
  // marker throws further down.
  if (setting == nullptr) {
    return result;
  }
  bool found = false;
  std::int32_t position = 0;
  for (const AAttribute* child : setting->GetChildrenByOrder(true)) {
    // The first marker wins; a later child with the marker's name would be listed as an ordinary
    // value.
    if (!found && IsMarker(*child)) {
      result.value = ASettingValueResource(
          typeName, AAttributeValueDecoder(*MarkedNode(*setting, *child), position));
      found = true;
    } else {
      result.values.push_back(
          ASettingValueResource(typeName, AAttributeValueDecoder(*child, position)));
    }
    // The marker uses up a position too. With children A, marker, B, the values get 0 and 2 and
    // the default gets 1, whichever sibling it names.
    ++position;
  }
  if (!found) {
    throw AOrvInternalException("No default found in APrinterInformation::GetValueTypeList");
  }
  return result;
}

// Finds the same default as GetValueTypeList, with the same position, but stops at the first
// marker and builds no list. The two walks must count positions alike or their defaults would
// differ.
IPrinterInformation::ASettingValueResource APrinterInformation::GetDefaultValueType(
    const AOrvString& typeName, const AAttribute& parent, AAttributePath path) const {
  ASettingValueResource result;
  const AAttribute* setting = parent.GetRelativeChildNoThrow(path);
  if (setting == nullptr) {
    return result;
  }
  std::int32_t position = 0;
  for (const AAttribute* child : setting->GetChildrenByOrder(true)) {
    if (IsMarker(*child)) {
      result.InitializeFromDecoder(typeName,
                                   AAttributeValueDecoder(*MarkedNode(*setting, *child), position));
      break;
    }
    ++position;
  }
  // Catches both a setting without a marker and a decoded value that is still empty.
  if (result.empty()) {
    throw AOrvInternalException("No default found in APrinterInformation::GetDefaultValueType");
  }
  return result;
}

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetPenConfigurations() const {
  return GetValueTypeList(AOrvString(AIntegerValue::kTypeName), ModelNode(),
                          AAttributePath(PrinterInfoDefs::kPenConfigurationsAttr));
}

// Uses the same type name and attribute as GetPenConfigurations; change both together so that this
// default stays the one in that pick.
IPrinterInformation::ASettingValueResource APrinterInformation::GetDefaultPenConfiguration() const {
  return GetDefaultValueType(AOrvString(AIntegerValue::kTypeName), ModelNode(),
                             AAttributePath(PrinterInfoDefs::kPenConfigurationsAttr));
}

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetPaperTypes() const {
  return GetValueTypeList(AOrvString(APaperType::kTypeName), ModelNode(),
                          AAttributePath(PrinterInfoDefs::kMediaTypeAttr));
}

IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetPaperSources() const {
  return GetValueTypeList(AOrvString(APaperSource::kTypeName), ModelNode(),
                          AAttributePath(PrinterInfoDefs::kMediaSrcAttr));
}

// Has its own walk because the size marker doesn't name one sibling: it holds a size name per
// region. Unlike GetValueTypeList, it doesn't throw when there is no marker, and `value` then
// stays as constructed.
IPrinterInformation::ValuePick<IPrinterInformation::ASettingValueResource>
APrinterInformation::GetPaperSizes() const {
  ValuePick<ASettingValueResource> result;
  AOrvString typeName(APaperSize::kTypeName);
  const AAttribute* sizes =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kMediaSizeAttr));
  std::int32_t position = 0;
  for (const AAttribute* child : sizes->GetChildrenByOrder(true)) {
    if (IsMarker(*child)) {
      result.value = GetDefaultPaperSizeForLocale(*sizes, *child);
    } else {
      result.values.push_back(
          ASettingValueResource(typeName, AAttributeValueDecoder(*child, position)));
    }
    ++position;
  }
  return result;
}

// The marker's children are named by region and their values are size names. The chosen name is
// then looked up among the marker's siblings in `sizes`.
IPrinterInformation::ASettingValueResource APrinterInformation::GetDefaultPaperSizeForLocale(
    const AAttribute& sizes, const AAttribute& marker) const {
  AOrvString region = GetRegionName();
  AOrvString sizeName;
  // A region the marker doesn't list is an ordinary case, so a failed lookup is swallowed here and
  // ends in the same empty name as a blank entry.
  try {
    AAttributePath path;
    path.AppendPathComponent(region);
    sizeName = marker.GetRelativeChild(path)->GetValue(true).GetString();
  } catch (const std::exception&) {
    sizeName.Clear();
  }
  if (sizeName.IsEmpty()) {
    // The marker's first child is the fallback, so the order of its children matters. This runs
    // outside the try block: an exception here reaches the caller.
    sizeName = marker.GetIndexedChild(0)->GetValue(true).GetString();
  }
  AAttributePath sizePath;
  sizePath.AppendPathComponent(sizeName);
  // The default size gets position 0 wherever the marker stands, unlike the defaults from
  // GetValueTypeList.
  return ASettingValueResource(AOrvString(APaperSize::kTypeName),
                               AAttributeValueDecoder(*sizes.GetRelativeChild(sizePath), 0));
}

// --- colour profiles

std::unique_ptr<IPrinterInformation::ADictionary>
APrinterInformation::GetCustomColorSyncProfilesInfo() const {
  const AAttribute* custom =
      ModelNode().GetRelativeChildNoThrow(AAttributePath(PrinterInfoDefs::kCustomProfilesAttr));
  if (custom != nullptr) {
    return custom->GetChildValues();
  }
  // A model without custom profiles gives an empty dictionary instead of null, so
  // GetAllColorSyncProfiles can query the result directly.
  return std::make_unique<ADictionary>();
}

// Merges the profiles of all matrix cells into one set, so a profile shared by several cells
// appears once, then adds the custom ones. A cell without a default marker makes GetValueTypeList
// throw, and that exception is not caught here.
std::set<IPrinterInformation::ASettingValueResource> APrinterInformation::GetAllColorSyncProfiles()
    const {
  std::set<ASettingValueResource> profiles;
  AOrvString typeName(AColorSyncProfile::kTypeName);
  const AAttribute* list =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kColorSyncProfileListAttr));
  for (const AAttribute* cell : list->GetChildrenByOrder(true)) {
    // Taking `values` alone loses nothing, because the default names a sibling that is listed
    // there as well.
    for (const ASettingValueResource& value :
         GetValueTypeList(typeName, *cell, AAttributePath()).values) {
      if (!value_cast<AColorSyncProfile>(value)->IsExcluded()) {
        profiles.insert(value);
      }
    }
  }
  try {
    std::unique_ptr<ADictionary> info = GetCustomColorSyncProfilesInfo();
    // Both numbers start at 0, so the loop below adds nothing unless GetData stores a count.
    long count = 0;
    long first = 0;
    AOrvString url;
    info->GetData(AOrvString(PrinterInfoDefs::kCustomProfileCount), count);
    info->GetData(AOrvString(PrinterInfoDefs::kCustomProfileFirstID), first);
    info->GetData(AOrvString(PrinterInfoDefs::kCustomProfileURL), url);
    // With a count of 2 and a first ID of 100, this adds "Custom 0" with ID 100 and "Custom 1"
    // with ID 101, both with the same URL. An entry that compares equal to one already in the set
    // is dropped.
    for (long n = 0; n < count; ++n) {
      AOrvString name(("Custom " + std::to_string(n)).c_str());
      profiles.insert(ASettingValueResource(AColorSyncProfile::CreateFromParameters(
          name, name, url, static_cast<std::int32_t>(first + n), 0)));
    }
  } catch (const AOrvException&) {
    // The custom profiles gathered so far stay.
  }
  return profiles;
}

// Keeps the cells apart, keyed by the matrix element's first member, with values and default for
// each. Excluded profiles are not filtered out here, unlike in GetAllColorSyncProfiles.
IPrinterInformation::AColorSyncProfileMappings APrinterInformation::GetColorSyncProfileMappings()
    const {
  AColorSyncProfileMappings mappings;
  AOrvString typeName(AColorSyncProfile::kTypeName);
  std::vector<AMatrixElement> cells;
  ModelNode()
      .GetRelativeChild(AAttributePath(PrinterInfoDefs::kColorSyncProfileListAttr))
      ->GetMatrixElements(cells);
  for (const AMatrixElement& cell : cells) {
    mappings[cell.first] = GetValueTypeList(typeName, *cell.second, AAttributePath());
  }
  return mappings;
}

// Finds which axis of the matrix is the paper type, then takes that part of each dotted cell name.
// If the axis has index 1, a cell "a.b.c" yields "b". Names are not made unique: a paper type
// found in several cells is repeated.
void APrinterInformation::GetPaperTypesCodeNamesForColorSync(std::vector<AOrvString>& out) const {
  const AAttribute* matrix = ModelNode().GetRelativeChild(AAttributePath(kColorSyncMatrixPath));
  std::vector<AOrvString> axes;
  matrix->GetMatrixAxes(axes);
  AOrvString paperType = AJobSettings::IndexCodeName(kJobSettingMediaType);
  std::size_t axis = 0;
  while (axis < axes.size() && !(axes[axis] == paperType)) {
    ++axis;
  }
  // Without a paper-type axis `out` keeps its old content; it is not cleared.
  if (axis == axes.size()) {
    return;
  }
  std::vector<AOrvString> names;
  for (const AAttribute* cell : matrix->GetChildrenByOrder(true)) {
    std::vector<AOrvString> parts = cell->GetName().ParseDelimitedString(".");
    // A cell name without a part for the paper-type axis names no paper type.
    if (axis < parts.size() && !(parts[axis] == kAnyValue)) {
      names.push_back(parts[axis]);
    }
  }
  // Swapping at the end means an exception during the walk leaves `out` as it was.
  out.swap(names);
}

// No serializer is offered; the empty class name returned below goes with this null and should
// change along with it.
IColorSyncInfoSerializer* APrinterInformation::GetColorSyncInfoSerializer() { return nullptr; }

IPrinterInformation::AOrvString APrinterInformation::ColorSyncInfoSerializerClass() const {
  return AOrvString();
}

// --- PPD section

void APrinterInformation::GetPPDAttributes(std::list<APPDAttribute>& out) {
  // The smart pointer holds the provider for the length of the call. If none is created, `out` is
  // left as it was, not emptied.
  const ASharedObjectPtr<IPPDAttributeProvider> provider(CreatePPDAttributeProvider());
  if (provider) {
    provider->GetAllAttributes(out);
  }
}

namespace {

// Clears `out` first, so a missing node gives an empty list and not stale names.
void ChildNamesAt(const IPrinterInformation::AAttribute& model, const AOrvString& pathText,
                  std::vector<AOrvString>& out) {
  out.clear();
  const IPrinterInformation::AAttribute* node =
      model.GetRelativeChildNoThrow(AAttributePath(pathText));
  if (node == nullptr) {
    return;
  }
  out.reserve(node->GetNumChildren(true));
  for (const IPrinterInformation::AAttribute* child : node->GetChildrenByOrder(true)) {
    out.push_back(child->GetName());
  }
}

// Joins the components with spaces, the separator used in path text, so that GetPPDUpdaterKeywords
// can extend the result in the same way.
AOrvString UpdatersPath() {
  AOrvString path(PrinterInfoDefs::kPPDAttr);
  path += " ";
  path += PrinterInfoDefs::kPPDUpdatersAttr;
  return path;
}

}  // namespace

void APrinterInformation::GetPPDUpdaters(std::vector<AOrvString>& out) const {
  ChildNamesAt(ModelNode(), UpdatersPath(), out);
}

// `updater` is meant to be a name that GetPPDUpdaters returned; one the model doesn't have gives
// an empty list, not an exception.
void APrinterInformation::GetPPDUpdaterKeywords(const AOrvString& updater,
                                                std::vector<AOrvString>& out) const {
  AOrvString path = UpdatersPath();
  path += " ";
  path += updater;
  ChildNamesAt(ModelNode(), path, out);
}

// --- print-ticket mapping

IPrinterInformation::AOrvString APrinterInformation::GetTicketMapping(long value,
                                                                      AOrvString setting) {
  // A reverse lookup: it scans the setting's entries in order for the given number and returns the
  // string paired with it. If two entries carry the same number, the first wins.
  AAttributePath path(PrinterInfoDefs::kSarnetSettingsAttr);
  path += setting;
  const AAttribute* node = ModelNode().GetRelativeChild(path, true);
  for (const AAttribute* entry : node->GetChildrenByOrder(true)) {
    std::int32_t sarnet =
        entry->GetRelativeChild(AAttributePath(PrinterInfoDefs::kSarnetAttr), true)
            ->GetValue(true)
            .GetInteger();
    // Widening the stored number, instead of narrowing `value`, keeps a value beyond 32 bits from
    // matching by truncation.
    if (static_cast<long>(sarnet) == value) {
      return entry->GetRelativeChild(AAttributePath(PrinterInfoDefs::kPelvanoAttr), true)
          ->GetValue(true)
          .GetString();
    }
  }
  // A missing mapping is reported by exception, which keeps it distinct from an entry whose string
  // is empty.
  throw AOrvNotFoundException("Mapping not found in APrinterInformation::GetTicketMapping");
}
