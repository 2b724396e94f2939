/*
 * Turns a model's attribute tree into a set of ASetting objects with values, defaults, flags and
 * dependencies. CreateJobSettings first walks the built-in table, merging in a node of the same
 * code name, and then adds the remaining children of the settings node in their order. For either
 * kind an ASettingForm gathers the attributes, and ParseSetting picks a value source (the node's
 * own children, a shared node or the caller's lists) and settles the default. Followed settings
 * and default matrices are resolved after all settings have been added, since they refer to other
 * settings by code name. MakeValid runs last, on the complete set.
 */
#include "platform/orvutils/settings/AJobSettingsParser.h"

#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/ATypeRegistry.h"

#include <algorithm>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace SM = SettingsModelDefs;
namespace PI = PrinterInfoDefs;

namespace {

using AValueList = ValuePick<ASettingValueResource>;

[[noreturn]] void ThrowBadSetting(const AOrvString& code, const std::string& reason) {
  throw AOrvBadParameterException("Bad job setting \"" + std::string(code.GetCString()) +
                                  "\" in the model: " + reason);
}

// A missing attribute and one with empty text both come back as an empty string, so callers test
// IsEmpty() for "not given".
AOrvString XMLAttribute(const AAttribute& node, CFStringRef name) {
  const AOrvString key(name);
  return node.XMLAttributeExists(key) ? node.GetXMLAttributeValue(key) : AOrvString();
}

// The comparison is exact: "True", "1" or a missing attribute all count as false.
bool XMLFlag(const AAttribute& node, CFStringRef name) {
  return XMLAttribute(node, name) == "true";
}

// The sibling a default marker names: its value as a string, or (a marker
// holding one child per region) the value of its first child. A marker
// naming no sibling is a fault of the model.
const AAttribute& MarkedNode(const AAttribute& settingNode, const AAttribute& marker) {
  AOrvString name;
  const AAttribVal value = marker.GetValue(true);
  if (value.GetType() == kAttribValString) name = value.GetString();
  // The first child is consulted only when the marker itself holds no usable name, so a marker
  // with both a string and children goes by its string.
  if (name.IsEmpty() && marker.GetNumChildren(true) > 0)
    name = marker.GetIndexedChild(0, true)->GetValue(true).GetString();
  const AAttribute* marked = name.IsEmpty() ? nullptr : settingNode.GetNamedChildNoThrow(name);
  // A marker that names itself would be found by the lookup too; it holds no value to decode, so
  // it is refused like an unknown name.
  if (!marked || marked == &marker)
    throw AOrvBadParameterException("the default is none of its values");
  return *marked;
}

// The values of `settingNode`'s children of type `tag`, with the default
// the marker names (the first marker; later children of that name are
// values).
AValueList ReadValueList(const AOrvString& tag, const AAttribute& settingNode) {
  AValueList list;
  bool found = false;
  std::int32_t position = 0;
  const AOrvString markerName(PI::kDefaultTagAttr);
  const AOrvString matrixName(SM::kMatrixValuesAttr);
  for (const AAttribute* child : settingNode.GetChildrenByOrder(true)) {
    if (child->GetName() == matrixName) {
      // The default matrix of the setting, not a value.
    } else if (!found && child->GetName() == markerName) {
      list.value = ASettingValueResource(
          tag, AAttributeValueDecoder(MarkedNode(settingNode, *child), position));
      found = true;
    } else {
      list.values.push_back(ASettingValueResource(tag, AAttributeValueDecoder(*child, position)));
    }
    // The position counts the marker and the matrix node as well, so it is the child's place among
    // all children, not its index in the list: after a marker at 0, two values are decoded with
    // positions 1 and 2.
    ++position;
  }
  return list;
}

// The values of a boolean setting: its own children when it has values,
// else false and true, with the marker's text ("true", "True" ...) as the
// default.
AValueList ReadBooleanList(const AAttribute* settingNode) {
  // The first child that is not a marker hands the whole node to ReadValueList, which starts again
  // from the first child. A null node gives an empty loop and so the plain false/true pair.
  const AOrvString markerName(PI::kDefaultTagAttr);
  const AAttribute* marker = nullptr;
  for (const AAttribute* child :
       settingNode ? settingNode->GetChildrenByOrder(true) : std::vector<const AAttribute*>()) {
    if (child->GetName() != markerName)
      return ReadValueList(AOrvString(ABooleanValue::kTypeName), *settingNode);
    if (!marker) marker = child;
  }
  AValueList list;
  list.values.push_back(OrvSettingValue::BoolToValue(false));
  list.values.push_back(OrvSettingValue::BoolToValue(true));
  // False is the default unless the marker's text says true; a marker with any other text,
  // including an empty one, throws rather than falling back to false.
  list.value = list.values[0];
  if (marker) {
    const AOrvString text = marker->GetValue(true).GetString();
    if (text == "true" || text == kPPDTrue)
      list.value = list.values[1];
    else if (!(text == "false" || text == kPPDFalse))
      throw AOrvBadParameterException("bad boolean default \"" + std::string(text.GetCString()) +
                                      "\"");
  }
  return list;
}

// The profiles of every cell of a profile matrix, each once, without the
// excluded ones.
AValueList ReadProfileMatrix(const AOrvString& tag, const AAttribute& matrixNode) {
  // The list's default stays empty, which leaves the choice to the setting's own marker or,
  // without one, to the first value kept.
  AValueList list;
  for (const AAttribute* cell : matrixNode.GetChildrenByOrder(true)) {
    for (const ASettingValueResource& value : ReadValueList(tag, *cell).values) {
      AColorSyncProfile* profile = nullptr;
      // A value that does not cast to a profile is kept here; ParseSetting checks the types later.
      if (value_cast_no_throw(value, profile) && profile->IsExcluded()) continue;
      // Duplicates are found by equal content and the first occurrence keeps its place, so cells
      // holding A B, B C and A give the list A, B, C.
      if (std::find(list.values.begin(), list.values.end(), value) == list.values.end())
        list.values.push_back(value);
    }
  }
  return list;
}

// Cells keep the order in which the tree gives them, because the first matching cell counts: a
// cell with "_ANY_" placed before a more specific one would hide it.
ASettingMatrix ReadMatrix(const AAttribute& matrixNode) {
  ASettingMatrix matrix;
  matrixNode.GetMatrixAxes(matrix.axes);
  std::vector<AMatrixElement> elements;
  matrixNode.GetMatrixElements(elements);
  for (const AMatrixElement& element : elements)
    matrix.cells.push_back({element.first, element.second->GetValue(true).GetString()});
  return matrix;
}

// The values come out in the set's sort order and without a default, so the first in that order
// becomes the default unless the setting's node has a marker.
AValueList FromSet(const std::set<ASettingValueResource>& set) {
  AValueList list;
  list.values.assign(set.begin(), set.end());
  return list;
}

// The source's own list of a shared node, when it has one.
bool ListFromInformation(const IJobSettingsLists* info, const AOrvString& path, AValueList& list) {
  // False means that `list` was not touched and the caller must read the node from the tree.
  if (!info) return false;
  if (path == PI::kMediaSizeAttr)
    list = info->GetPaperSizes();
  else if (path == PI::kMediaTypeAttr)
    list = info->GetPaperTypes();
  else if (path == PI::kMediaSrcAttr)
    list = info->GetPaperSources();
  else if (path == PI::kPenConfigurationsAttr)
    list = info->GetPenConfigurations();
  else if (path == PI::kColorModeAttr)
    list = info->GetColorModes();
  else if (path == PI::kPrintQualitiesAttr)
    list = info->GetPrintQualities();
  else if (path == PI::kColorSyncProfileListAttr)
    list = FromSet(info->GetAllColorSyncProfiles());
  else
    return false;
  return true;
}

// The settings every model has. Those with a values node exist when the
// model has that node; the others always. A node of the same code name in
// "job-settings" refines one (its attributes and default matrix), or
// replaces it when it names a value type of its own.
struct ABuiltInSetting {
  // Gives the code name through SettingCodeName, which is also what nodes in the model are matched
  // against.
  JobSetting index;
  const char* type;
  CFStringRef values;  // null: no values node
  // Code name of the followed setting, or null when the setting follows none.
  const char* follows;
  bool synthetic;
};

// (Made on first use: the name constants are initialised at start-up.)
const std::vector<ABuiltInSetting>& BuiltIns() {
  // The order matters: CreateJobSettings adds the built-ins in table order, ahead of the model's
  // own settings, and later passes over the settings run in that order.
  static const std::vector<ABuiltInSetting> table = {
      {kJobSettingFromPrintJob, ABooleanValue::kTypeName, nullptr, nullptr, true},
      {kJobSettingPaperSize, APaperSize::kTypeName, PI::kMediaSizeAttr, nullptr, false},
      {kJobSettingPhysicalMediaSize, APaperSize::kTypeName, PI::kMediaSizeAttr, "PageSize", true},
      {kJobSettingSelectedMediaSize, APaperSize::kTypeName, PI::kMediaSizeAttr, "PageSize", true},
      {kJobSettingMediaType, APaperType::kTypeName, PI::kMediaTypeAttr, nullptr, false},
      {kJobSettingPaperSource, APaperSource::kTypeName, PI::kMediaSrcAttr, nullptr, false},
      {kJobSettingPrintQuality, AIntegerValue::kTypeName, PI::kPrintQualitiesAttr, nullptr, false},
      {kJobSettingColorMode, AIntegerValue::kTypeName, PI::kColorModeAttr, nullptr, false},
      {kJobSettingPenConfiguration, AIntegerValue::kTypeName, PI::kPenConfigurationsAttr, nullptr,
       false},
      {kJobSettingColorSyncProfile, AColorSyncProfile::kTypeName, PI::kColorSyncProfileListAttr,
       nullptr, false},
      {kJobSettingRejectPaperSize, ABooleanValue::kTypeName, nullptr, nullptr, true},
      {kJobSettingJobTitle, AStringValue::kTypeName, nullptr, nullptr, true},
  };
  return table;
}

// Null means the code name belongs to the model alone; the second loop of CreateJobSettings relies
// on this to avoid adding a built-in twice.
const ABuiltInSetting* FindBuiltIn(const AOrvString& code) {
  for (const ABuiltInSetting& builtIn : BuiltIns())
    if (code == SettingCodeName(builtIn.index)) return &builtIn;
  return nullptr;
}

// Attributes of a setting: those of its node, else those of a built-in.
struct ASettingForm {
  // An empty string stands for an attribute that was not given, which is what lets ApplyBuiltIn
  // fill it in.
  AOrvString code, tag, user, values, follows, dependsOn;
  bool installable = false, synthetic = false, enabledState = false, customSizes = false;
};

ASettingForm FormOf(const AAttribute& node) {
  ASettingForm form;
  form.code = node.GetName();
  form.tag = XMLAttribute(node, SM::kTypeXMLAttr);
  form.user = XMLAttribute(node, SM::kUserNameXMLAttr);
  form.values = XMLAttribute(node, SM::kValuesXMLAttr);
  form.follows = XMLAttribute(node, SM::kFollowsXMLAttr);
  form.dependsOn = XMLAttribute(node, SM::kDependsOnXMLAttr);
  form.installable = XMLFlag(node, SM::kInstallableXMLAttr);
  form.synthetic = XMLFlag(node, SM::kSyntheticXMLAttr);
  form.enabledState = XMLFlag(node, SM::kEnabledStateXMLAttr);
  form.customSizes = XMLFlag(node, SM::kCustomSizesXMLAttr);
  return form;
}

// Code name and type come from the table, while the node's own values path and followed setting
// win over the table's. The synthetic flag can be turned on here but not off, so a node cannot
// clear it for a built-in. User name, dependencies and the other flags stay as the node gave them.
void ApplyBuiltIn(const ABuiltInSetting& builtIn, ASettingForm& form) {
  form.code = AOrvString(SettingCodeName(builtIn.index));
  form.tag = AOrvString(builtIn.type);
  if (form.values.IsEmpty() && builtIn.values) form.values = AOrvString(builtIn.values);
  if (form.follows.IsEmpty() && builtIn.follows) form.follows = AOrvString(builtIn.follows);
  form.synthetic = form.synthetic || builtIn.synthetic;
}

// Builds one setting from its form. `node` is null for a built-in without a node in the model, so
// every use of it is guarded. The steps depend on their order: the valid values must be added
// before the default can be looked up among them and checked.
std::unique_ptr<ASetting> ParseSetting(const AAttribute& modelNode, const ASettingForm& form,
                                       const AAttribute* node, const IJobSettingsLists* info) {
  const AOrvString& code = form.code;
  const AOrvString& tag = form.tag;
  if (tag.IsEmpty()) ThrowBadSetting(code, "no type");
  if (!ATypeRegistry::IsKnownTag(tag))
    ThrowBadSetting(code, "unknown type \"" + std::string(tag.GetCString()) + "\"");

  auto setting = std::make_unique<ASetting>(code, form.user, tag);
  setting->SetInstallableOption(form.installable);
  setting->SetSynthetic(form.synthetic);
  setting->SetEnabledStateSetting(form.enabledState);
  setting->SetAcceptsCustomSizes(form.customSizes);
  setting->SetFollows(form.follows);
  // Two blanks in a row give an empty piece, which must not become a dependency on a setting
  // without a name.
  for (const AOrvString& dependency : form.dependsOn.ParseDelimitedString(" "))
    if (!dependency.IsEmpty()) setting->AddDependency(dependency);

  const AAttribute* matrix =
      node ? node->GetNamedChildNoThrow(AOrvString(SM::kMatrixValuesAttr)) : nullptr;
  if (matrix) {
    setting->SetDefaultMatrix(ReadMatrix(*matrix));
    // The axes join the dependencies listed by the node, so the setting also depends on every
    // setting its default is chosen by.
    for (const AOrvString& axis : setting->GetDefaultMatrix().axes) setting->AddDependency(axis);
  }

  AValueList list;
  const AOrvString& source = form.values;
  // A value node the model got wrong fails the model, naming the setting.
  auto readNodes = [&](auto read) {
    // The readers throw a bare reason without knowing the setting; this adds its code name. Lists
    // taken from `info` are fetched outside this wrapper, so their exceptions pass unchanged.
    try {
      list = read();
    } catch (const AOrvException& e) {
      ThrowBadSetting(code, e.what());
    }
  };
  // Without a values path the node's own children are the values. A setting that is not boolean
  // and has no node, such as the built-in job title, ends up with an empty list.
  if (source.IsEmpty()) {
    if (tag == ABooleanValue::kTypeName)
      readNodes([&] { return ReadBooleanList(node); });
    else if (node)
      readNodes([&] { return ReadValueList(tag, *node); });
  } else if (!ListFromInformation(info, source, list)) {
    // Reached when there is no `info` or when it has no list for this path; the path is resolved
    // relative to the model node, not the settings node.
    const AAttribute* shared = modelNode.GetRelativeChildNoThrow(AAttributePath(source));
    if (!shared)
      ThrowBadSetting(code, "no values node \"" + std::string(source.GetCString()) + "\"");
    readNodes([&] {
      return shared->IsMatrix() ? ReadProfileMatrix(tag, *shared) : ReadValueList(tag, *shared);
    });
  }
  for (const ASettingValueResource& value : list.values) {
    // A paper size setting takes custom sizes when the model lists one.
    APaperSize* size = nullptr;
    // One custom size among the values is enough, and the flag is only ever turned on here, so a
    // model that sets it by attribute keeps it without listing such a size.
    if (value_cast_no_throw(value, size) && size->IsCustom()) setting->SetAcceptsCustomSizes(true);
    if (value.type() != tag)
      ThrowBadSetting(code, "a value of type \"" + std::string(value.type().GetCString()) + "\"");
    setting->AddValidValue(value);
  }
  // The default is settled in steps: the one that came with the list, then a marker in the
  // setting's own node, which overrides it, then an empty text for strings, then the first valid
  // value.
  ASettingValueResource byDefault = list.value;
  // A setting whose values come from another node may name its own
  // default with a marker.
  const AAttribute* marker = node && !source.IsEmpty()
                                 ? node->GetNamedChildNoThrow(AOrvString(PI::kDefaultTagAttr))
                                 : nullptr;
  // Here the marker's text is matched against the code strings of the values just added. When the
  // node holds its own values, the list readers have already used the marker, which is why it is
  // ignored in that case.
  if (marker) {
    byDefault = setting->FindValue(marker->GetValue(true).GetString());
    if (byDefault.empty()) ThrowBadSetting(code, "the default is none of its values");
  }
  // An empty text is still a value, unlike an empty handle, so a string setting without a default
  // gets "" and not its first listed value.
  if (byDefault.empty() && tag == AStringValue::kTypeName)
    byDefault.reset(AStringValue::CreateFromParameters(AOrvString()));
  // The map is ordered by identifier, so begin() is the first value in model order. A setting
  // without any values keeps an empty default, which the next check lets through.
  if (byDefault.empty() && !setting->GetAllValidValues(true).empty())
    byDefault = setting->GetAllValidValues(true).begin()->second;
  if (!byDefault.empty() && !setting->IsValueValid(byDefault))
    ThrowBadSetting(code, "the default is none of its values");
  setting->SetDefaultValue(byDefault);
  // The current value starts out equal to the default; StoreValue neither checks nor propagates,
  // and the setting does not belong to any job settings yet.
  setting->StoreValue(byDefault);
  return setting;
}

}  // namespace

// Finds the model node by the path stored under the root keyword; an unset keyword and an empty
// path fail alike. The work is done by the other overload.
AJobSettings* AJobSettingsParser::CreateJobSettings(const IJobSettingsLists* info,
                                                    const IAttributeMgr& mgr) const {
  AOrvString rootPath;
  if (!mgr.GetKeyword(AOrvString(kPrinterRootKeyword), rootPath) || rootPath.IsEmpty())
    throw AOrvNotFoundException("Printer root keyword is not set");
  return CreateJobSettings(*mgr.GetAttribute(AAttributePath(rootPath)), info);
}

AJobSettings* AJobSettingsParser::CreateJobSettings(const AAttribute& modelNode,
                                                    const IJobSettingsLists* info) const {
  const AAttribute* node = modelNode.GetNamedChildNoThrow(AOrvString(SM::kJobSettingsAttr));
  if (!node)
    throw AOrvNotFoundException("No job settings in the model " +
                                std::string(modelNode.GetPathText().GetCString()));
  // Held by a unique_ptr until the end, so a setting that throws on the way frees everything built
  // so far.
  auto settings = std::make_unique<AJobSettings>();
  const std::vector<const AAttribute*> children = node->GetChildrenByOrder(true);
  // The first child of that name counts. A second node for a built-in is ignored, whereas a
  // repeated name among the model's other settings makes AddSetting throw.
  auto nodeNamed = [&](const AOrvString& code) -> const AAttribute* {
    for (const AAttribute* child : children)
      if (child->GetName() == code) return child;
    return nullptr;
  };
  for (const ABuiltInSetting& builtIn : BuiltIns()) {
    const AOrvString code(SettingCodeName(builtIn.index));
    const AAttribute* own = nodeNamed(code);
    const bool ownType = own && !XMLAttribute(*own, SM::kTypeXMLAttr).IsEmpty();
    // The tree decides whether the setting exists, even when `info` could supply the list. A node
    // of this name without a type is dropped along with the built-in, since the second loop skips
    // built-in names.
    if (builtIn.values && !ownType && !modelNode.GetNamedChildNoThrow(AOrvString(builtIn.values)))
      continue;
    ASettingForm form = own ? FormOf(*own) : ASettingForm();
    // A node with its own type is taken exactly as written: the table's values path, followed
    // setting and synthetic flag do not apply to it.
    if (!own || form.tag.IsEmpty()) ApplyBuiltIn(builtIn, form);
    settings->AddSetting(ParseSetting(modelNode, form, own, info));
  }
  for (const AAttribute* child : children)
    if (!FindBuiltIn(child->GetName()))
      settings->AddSetting(ParseSetting(modelNode, FormOf(*child), child, info));
  // This needs a loop of its own because a setting may follow, or have as a matrix axis, one that
  // was added after it.
  for (const auto& setting : *settings) {
    if (!setting->GetFollowedCodeName().IsEmpty() &&
        !settings->SettingFromCodeNameNoThrow(setting->GetFollowedCodeName()))
      ThrowBadSetting(setting->GetCodeName(), "it follows a setting the model does not have");
    // The matrix is looked up with the axis settings' current values, so an axis that itself has a
    // matrix counts with its new value only if it stands earlier in the settings. With no matching
    // cell the default chosen by ParseSetting stays.
    if (ASettingValueResource byMatrix = setting->GetMatrixValue(*settings); !byMatrix.empty()) {
      setting->SetDefaultValue(byMatrix);
      setting->StoreValue(byMatrix);
    }
  }
  // Neither resets nor is strict: the values stored above are kept where valid, and an invalid one
  // is replaced instead of failing the model.
  settings->MakeValid(false, false);
  // Ownership passes to the caller, who must delete the result.
  return settings.release();
}

}  // namespace com_orv_cups_tessel1_util_1_0
