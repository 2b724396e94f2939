/*
 * Builds setting values from two sources: nodes of the printer model tree and dictionaries of the
 * stored form. One constant table pairs each type tag with a class name, a decoder for nodes and a
 * loader for dictionaries, and the public functions find the row and call through it. Decoders
 * turn model lengths into points and fill gaps with defaults, while loaders take stored numbers as
 * they are, without converting units. A loader's keys have to match those its value class writes
 * in Encode, and a default used by both sides has to be the same in both.
 */
#include "platform/orvutils/settings/ATypeRegistry.h"

#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "platform/orvutils/settings/SettingsCF.h"

#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace cf = settings_cf;
namespace SM = SettingsModelDefs;
namespace PI = PrinterInfoDefs;

namespace {

// Model lengths are in 1/2400 inch; values keep points.
constexpr double kPointsPerModelUnit = 72.0 / 2400.0;

// Null when the node has no such child; the readers below rely on this to treat model data as
// optional.
const AAttribute* Child(const AAttribute& node, CFStringRef name) {
  return node.GetNamedChildNoThrow(AOrvString(name));
}

// A number written as an integer or a float; `fallback` when the child is
// missing.
double NumberOfChild(const AAttribute& node, const AAttributePath& path, double fallback) {
  // Only a missing child gives the fallback; a child that is present is always read as a number.
  const AAttribute* child = node.GetRelativeChildNoThrow(path);
  if (!child) return fallback;
  AAttribVal value = child->GetValue(true);
  if (value.GetType() == kAttribValInteger) return value.GetInteger();
  return value.GetFloat();
}

// The fallback lets a flag that is normally true, such as automatic duplex, be left out of the
// model.
bool BoolOfChild(const AAttribute& node, CFStringRef name, bool fallback = false) {
  const AAttribute* child = Child(node, name);
  return child ? child->GetValue(true).GetBoolean() : fallback;
}

// The names of the children of `node`'s child `name` (none without it).
std::vector<AOrvString> NamesBelow(const AAttribute& node, CFStringRef name) {
  const AAttribute* list = Child(node, name);
  return list ? list->GetChildNames() : std::vector<AOrvString>();
}

// Fills what the named value kinds share. The node's name becomes the code string, and the user
// string is set only if the node has a user name, so otherwise the value keeps what it had.
void ReadNames(const AAttributeValueDecoder& decoder, ASettingValueBase& value) {
  const AAttribute& node = decoder.GetNode();
  value.SetCodeString(node.GetName());
  if (const AAttribute* user = Child(node, SM::kUserNameAttr))
    value.SetUserString(user->GetValue(true).GetString());
  value.SetPosition(decoder.GetPosition());
}

// Top, left, bottom and right distances below `node` at `path`, in points.
PMRect MarginsOf(const AAttribute& node) {
  // A node without margin info gets four zeros, and a single missing side is 0 as well.
  PMRect rect{0, 0, 0, 0};
  const AAttribute* margins = Child(node, PI::kMarginInfoAttr);
  if (!margins) return rect;
  // One model unit is 72 / 2400 = 0.03 points, so a top margin of 300 units becomes 9 points.
  rect.top = NumberOfChild(*margins, AAttributePath(PI::kTopMarginAttr), 0) * kPointsPerModelUnit;
  rect.left = NumberOfChild(*margins, AAttributePath(PI::kLeftMarginAttr), 0) * kPointsPerModelUnit;
  rect.bottom =
      NumberOfChild(*margins, AAttributePath(PI::kBottomMarginAttr), 0) * kPointsPerModelUnit;
  rect.right =
      NumberOfChild(*margins, AAttributePath(PI::kRightMarginAttr), 0) * kPointsPerModelUnit;
  return rect;
}

// Does not go through ReadNames: the node's name serves only as a last source for the flag and is
// not set as the code string here.
ISettingValue* DecodeBoolean(const AAttributeValueDecoder& decoder) {
  const AAttribute& node = decoder.GetNode();
  AAttribVal own = node.GetValue(true);
  bool flag = false;
  // The sources are tried in order: the node's own boolean, then its value child, then its name. A
  // node with neither of the first two is true only if it is named as the PPD's true word.
  if (own.GetType() == kAttribValBoolean)
    flag = own.GetBoolean();
  else if (const AAttribute* value = Child(node, SM::kValueAttr))
    flag = value->GetValue(true).GetBoolean();
  else
    flag = node.GetName() == AOrvString(kPPDTrue);
  ABooleanValue* result = new ABooleanValue(flag);
  result->SetPosition(decoder.GetPosition());
  if (const AAttribute* user = Child(node, SM::kUserNameAttr))
    result->SetUserString(user->GetValue(true).GetString());
  return result;
}

ISettingValue* DecodeInteger(const AAttributeValueDecoder& decoder) {
  const AAttribute& node = decoder.GetNode();
  // The position is the last resort: a node at position 3 that carries no number anywhere becomes
  // the integer 3. Reordering such nodes in the model therefore changes their values.
  std::int32_t number = decoder.GetPosition();
  AAttribVal own = node.GetValue(true);
  if (own.GetType() == kAttribValInteger) {
    number = own.GetInteger();
  } else {
    // The first child present wins and the rest are ignored, so a plain value child overrides the
    // pen or quality codes.
    for (CFStringRef name : {SM::kValueAttr, PI::kPenConfigValueAttr, PI::kPrintQualityModeAttr}) {
      if (const AAttribute* child = Child(node, name)) {
        number = child->GetValue(true).GetInteger();
        break;
      }
    }
  }
  AIntegerValue* result = AIntegerValue::CreateFromParameters(number, node.GetName());
  ReadNames(decoder, *result);
  return result;
}

// A node without a string of its own stands for its name. The user name child is not read for this
// type.
ISettingValue* DecodeString(const AAttributeValueDecoder& decoder) {
  const AAttribute& node = decoder.GetNode();
  AAttribVal own = node.GetValue(true);
  AStringValue* result = AStringValue::CreateFromParameters(
      own.GetType() == kAttribValString ? own.GetString() : node.GetName());
  result->SetPosition(decoder.GetPosition());
  return result;
}

ISettingValue* DecodePaperSize(const AAttributeValueDecoder& decoder) {
  const AAttribute& node = decoder.GetNode();
  AutoResource<APaperSize> size(new APaperSize);
  // Names come first here, but the order of the setters does not matter; the value goes to the
  // caller only through release() at the end.
  ReadNames(decoder, *size);
  double width = 0, length = 0;
  if (const AAttribute* info = Child(node, PI::kSizeInfoAttr)) {
    // A width of 20400 units becomes 612 points and a length of 26400 becomes 792. Without size
    // info both stay 0.
    width = NumberOfChild(*info, AAttributePath(PI::kPaperWidthAttr), 0) * kPointsPerModelUnit;
    length = NumberOfChild(*info, AAttributePath(PI::kPaperLengthAttr), 0) * kPointsPerModelUnit;
  }
  // PMRect runs top, left, bottom, right, so the length goes in before the width.
  size->SetPaperRect(PMRect{0, 0, length, width});
  const PMRect margins = MarginsOf(node);
  // Margins are distances from the edges, so bottom and right are subtracted from the sheet. With
  // 9 points on each side, a 612 by 792 sheet has the page rectangle 9, 9, 783, 603.
  size->SetPageRect(
      PMRect{margins.top, margins.left, length - margins.bottom, width - margins.right});
  size->SetCustom(BoolOfChild(node, SM::kCustomAttr));
  size->SetBorderless(BoolOfChild(node, SM::kBorderlessAttr));
  size->SetBanner(BoolOfChild(node, SM::kBannerAttr));
  // True when the model is silent, as in LoadPaperSize; changing one default without the other
  // would make model and stored sizes disagree.
  size->SetAutoDuplex(BoolOfChild(node, SM::kAutoDuplexAttr, true));
  if (const AAttribute* name = Child(node, kPaperSizePPDNameTag))
    size->SetPPDName(name->GetValue(true).GetString());
  return size.release();
}

ISettingValue* DecodePaperType(const AAttributeValueDecoder& decoder) {
  AutoResource<APaperType> type(new APaperType);
  ReadNames(decoder, *type);
  const AAttribute& node = decoder.GetNode();
  // The same margin node that shapes a paper size's page is a lower limit here, and is kept as
  // four distances rather than as a rectangle on the sheet.
  type->SetMarginLimitRect(MarginsOf(node));
  type->SetBlackInk(BoolOfChild(node, SM::kBlackInkAttr, true));
  type->SetAutoDuplex(BoolOfChild(node, SM::kAutoDuplexAttr, true));
  return type.release();
}

ISettingValue* DecodePaperSource(const AAttributeValueDecoder& decoder) {
  AutoResource<APaperSource> source(new APaperSource);
  ReadNames(decoder, *source);
  const AAttribute& node = decoder.GetNode();
  // The mere presence of the custom paper node means support; its contents are not read here.
  source->SetSupportsCustomPaperSizes(Child(node, PI::kCustomPaperInfoAttr) != nullptr);
  // An absent list and a list without children both come out empty, so the value cannot tell them
  // apart.
  source->SetAllowedMediaSizes(NamesBelow(node, SM::kAllowedMediaSizesAttr));
  source->SetDisallowedMediaSizes(NamesBelow(node, SM::kDisallowedMediaSizesAttr));
  source->SetAllowedMediaTypes(NamesBelow(node, SM::kAllowedMediaTypesAttr));
  source->SetDisallowedMediaTypes(NamesBelow(node, PI::kDisallowedMediaTypesAttr));
  return source.release();
}

// A profile without an ID or URL child keeps the initial ID or URL of a new AColorSyncProfile.
ISettingValue* DecodeColorSyncProfile(const AAttributeValueDecoder& decoder) {
  const AAttribute& node = decoder.GetNode();
  AutoResource<AColorSyncProfile> profile(new AColorSyncProfile);
  ReadNames(decoder, *profile);
  if (const AAttribute* id = Child(node, SM::kProfileIDAttr))
    profile->SetProfileID(id->GetValue(true).GetInteger());
  if (const AAttribute* url = Child(node, PI::kCustomProfileURL))
    profile->SetURL(url->GetValue(true).GetString());
  // The excluded mark is kept as flags 1, anything else as 0. The stored form saves the whole
  // number, so LoadColorSyncProfile reads flags and not a boolean.
  profile->SetFlags(BoolOfChild(node, SM::kExcludedAttr) ? 1 : 0);
  return profile.release();
}

// --- stored forms

template <class T>
T* WithNames(T* value, CFDictionaryRef dict) {
  // Takes over a newly made value, fills the three entries shared by the loaders and hands the
  // same object back, so the caller becomes its owner.
  AutoResource<T> holder(value);
  holder->SetCodeString(cf::GetString(dict, "code"));
  holder->SetUserString(cf::GetString(dict, "user"));
  // A stored form without a position gives -1, which no real place among siblings can have.
  holder->SetPosition(static_cast<std::int32_t>(cf::GetInt(dict, "position", -1)));
  return holder.release();
}

ISettingValue* LoadBoolean(CFDictionaryRef dict) {
  return WithNames(new ABooleanValue(cf::GetBool(dict, "bool")), dict);
}

ISettingValue* LoadInteger(CFDictionaryRef dict) {
  // The names are filled in first and the number after them, so "int" decides the value whatever
  // the code string says.
  AutoResource<AIntegerValue> value(WithNames(new AIntegerValue, dict));
  value->SetValue(static_cast<std::int32_t>(cf::GetInt(dict, "int")));
  return value.release();
}

// No further key is read, because the text of a string value travels in the shared "code" entry.
ISettingValue* LoadString(CFDictionaryRef dict) { return WithNames(new AStringValue, dict); }

ISettingValue* LoadPaperSize(CFDictionaryRef dict) {
  AutoResource<APaperSize> size(WithNames(new APaperSize, dict));
  // Stored rectangles are already in the value's own units, so the model scale must not be applied
  // again.
  size->SetPaperRect(cf::GetRect(dict, "paper"));
  size->SetPageRect(cf::GetRect(dict, "page"));
  size->SetCustom(cf::GetBool(dict, "custom"));
  size->SetBorderless(cf::GetBool(dict, "borderless"));
  size->SetBanner(cf::GetBool(dict, "banner"));
  size->SetPPDName(cf::GetString(dict, "ppd-name"));
  size->SetAutoDuplex(cf::GetBool(dict, "auto-duplex", true));
  return size.release();
}

ISettingValue* LoadPaperType(CFDictionaryRef dict) {
  AutoResource<APaperType> type(WithNames(new APaperType, dict));
  type->SetMarginLimitRect(cf::GetRect(dict, "margin-limits"));
  // Both defaults are true, as in DecodePaperType, so a form lacking these keys reads like a model
  // node lacking the children.
  type->SetBlackInk(cf::GetBool(dict, "black-ink", true));
  type->SetAutoDuplex(cf::GetBool(dict, "auto-duplex", true));
  return type.release();
}

ISettingValue* LoadPaperSource(CFDictionaryRef dict) {
  AutoResource<APaperSource> source(WithNames(new APaperSource, dict));
  source->SetSupportsCustomPaperSizes(cf::GetBool(dict, "custom-sizes"));
  // The four lists are stored as arrays of code names, whereas the model gives them as names of
  // child nodes.
  source->SetAllowedMediaSizes(
      cf::GetStrings(cf::GetArray(dict, "allowed-sizes"), "allowed-sizes"));
  source->SetDisallowedMediaSizes(
      cf::GetStrings(cf::GetArray(dict, "disallowed-sizes"), "disallowed-sizes"));
  source->SetAllowedMediaTypes(
      cf::GetStrings(cf::GetArray(dict, "allowed-types"), "allowed-types"));
  source->SetDisallowedMediaTypes(
      cf::GetStrings(cf::GetArray(dict, "disallowed-types"), "disallowed-types"));
  return source.release();
}

ISettingValue* LoadColorSyncProfile(CFDictionaryRef dict) {
  AutoResource<AColorSyncProfile> profile(WithNames(new AColorSyncProfile, dict));
  profile->SetProfileID(static_cast<std::int32_t>(cf::GetInt(dict, "profile-id")));
  profile->SetFlags(static_cast<std::int32_t>(cf::GetInt(dict, "flags")));
  profile->SetURL(cf::GetString(dict, "url"));
  return profile.release();
}

// Ties a type tag to its class name and its two makers. Both functions return a new value that the
// caller owns.
struct ATypeRow {
  const char* tag;
  const char* className;
  ISettingValue* (*decode)(const AAttributeValueDecoder&);
  ISettingValue* (*load)(CFDictionaryRef);
};

// The row order is the order GetAllTags reports. A new value type needs a row here with both
// functions, since they are called without a null test.
const ATypeRow kTypes[] = {
    {ABooleanValue::kTypeName, "ABooleanValue", DecodeBoolean, LoadBoolean},
    {AIntegerValue::kTypeName, "AIntegerValue", DecodeInteger, LoadInteger},
    {AStringValue::kTypeName, "AStringValue", DecodeString, LoadString},
    {APaperSize::kTypeName, "APaperSize", DecodePaperSize, LoadPaperSize},
    {APaperType::kTypeName, "APaperType", DecodePaperType, LoadPaperType},
    {APaperSource::kTypeName, "APaperSource", DecodePaperSource, LoadPaperSource},
    {AColorSyncProfile::kTypeName, "AColorSyncProfile", DecodeColorSyncProfile,
     LoadColorSyncProfile},
};

// The pointer refers to the constant table and so stays valid for the whole run. Null means an
// unknown tag, and each caller chooses how to report that.
const ATypeRow* FindRow(const AOrvString& tag) noexcept {
  for (const ATypeRow& row : kTypes)
    if (tag == row.tag) return &row;
  return nullptr;
}

// For tags named by the calling code or the model; stored data goes through FindRow instead, to
// fail as bad data.
const ATypeRow& RowOrThrow(const AOrvString& tag) {
  if (const ATypeRow* row = FindRow(tag)) return *row;
  throw AOrvNotFoundException(std::string("Unknown setting type tag \"") + tag.GetCString() + "\"");
}

}  // namespace

AOrvString ATypeRegistry::TypeNameFromTag(const AOrvString& tag) {
  return AOrvString(RowOrThrow(tag).className);
}

bool ATypeRegistry::IsKnownTag(const AOrvString& tag) { return FindRow(tag) != nullptr; }

std::vector<AOrvString> ATypeRegistry::GetAllTags() {
  std::vector<AOrvString> tags;
  for (const ATypeRow& row : kTypes) tags.emplace_back(row.tag);
  return tags;
}

// The tag alone picks the decoder; the node is not checked against it beforehand, so a mismatch
// shows up only while the node is being read.
ISettingValue* ATypeRegistry::CreateFromDecoder(const AOrvString& tag,
                                                const AAttributeValueDecoder& decoder) {
  return RowOrThrow(tag).decode(decoder);
}

ISettingValue* ATypeRegistry::CreateFromDictionary(CFDictionaryRef dict) {
  // The type is tested before any key is read, because stored data may hold some other Core
  // Foundation object here.
  if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) cf::ThrowBadData("value");
  const AOrvString tag = cf::GetString(dict, "type");
  const ATypeRow* row = FindRow(tag);
  // ThrowBadData does not return, so the row is not null when it is used below. An unknown tag
  // counts as damaged data here, not as a failed lookup.
  if (!row) cf::ThrowBadData("type");
  return row->load(dict);
}

CFMutableDictionaryRef ATypeRegistry::CreateDictionary(const ISettingValue& value) {
  CFMutableDictionaryRef dict = cf::CreateDictionary();
  // Encode has to write the "type" entry along with the data, since nothing is added here and
  // CreateFromDictionary needs it to find the loader.
  value.Encode(dict);
  return dict;
}

}  // namespace com_orv_cups_tessel1_util_1_0
