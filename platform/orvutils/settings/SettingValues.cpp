/*
 * Builds, compares, orders and encodes the values that job settings can take, and the handle that
 * holds one of them. The handle's operators deal with empty handles and differing types first, and
 * only then call the virtual comparisons, which cast the other value to their own class without a
 * check. Equality goes through IsEqual to the subclass's IsContentEqual; ordering uses type,
 * position, content and code string, in that order. The Encode overrides call the base version for
 * the shared keys and then add their own. Rectangles stay in points and are scaled only when a
 * getter is given a resolution.
 */
#include "platform/orvutils/settings/SettingValues.h"

#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingsCF.h"

#include <cstdio>
#include <tuple>

namespace com_orv_cups_tessel1_util_1_0 {

namespace cf = settings_cf;

namespace {

// Vertical sides use vRes and horizontal sides hRes, so unequal resolutions work. A sheet of 792
// by 612 points at hRes 300 and vRes 600 gives bottom 792 * 600 / 72 = 6600 and right 612 * 300 /
// 72 = 2550. Nothing is rounded here, so the dots may be fractional.
PMRect Scale(const PMRect& rect, const PMResolution& res) {
  const double h = res.hRes / 72.0;
  const double v = res.vRes / 72.0;
  return PMRect{rect.top * v, rect.left * h, rect.bottom * v, rect.right * h};
}

// The sides are compared exactly, with no tolerance: rectangles that differ by a rounding error
// count as different.
bool SameRect(const PMRect& a, const PMRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Tuples compare from left to right, so height decides first, then width, then the origin. A sheet
// 792 high and 612 wide sorts before one 842 high and 595 wide, although it is wider.
auto RectKey(const PMRect& r) {
  return std::make_tuple(r.bottom - r.top, r.right - r.left, r.top, r.left);
}

}  // namespace

// --- ISettingValue and the handle

AOrvString ISettingValue::GetTaggedString(const AOrvString&) const { return AOrvString(); }

ASettingValueResource::ASettingValueResource(const AOrvString& typeName,
                                             const AAttributeValueDecoder& decoder) {
  InitializeFromDecoder(typeName, decoder);
}

// The registry picks the class from typeName and reads the content from the decoder; the result
// replaces whatever the handle held before.
void ASettingValueResource::InitializeFromDecoder(const AOrvString& typeName,
                                                  const AAttributeValueDecoder& decoder) {
  fValue.reset(ATypeRegistry::CreateFromDecoder(typeName, decoder));
}

// An empty handle gives an empty string here and in the three getters below, so callers need not
// test for a value first.
AOrvString ASettingValueResource::type() const {
  return empty() ? AOrvString() : get()->GetTypeName();
}

AOrvString ASettingValueResource::ToCodeString() const {
  return empty() ? AOrvString() : get()->ToCodeString();
}

AOrvString ASettingValueResource::ToUserString() const {
  return empty() ? AOrvString() : get()->ToUserString();
}

AOrvString ASettingValueResource::ToValueString() const {
  return empty() ? AOrvString() : get()->ToValueString();
}

bool operator==(const ASettingValueResource& left, const ASettingValueResource& right) {
  // Two empty handles are equal, and an empty one never equals a filled one. Past this line both
  // pointers can be dereferenced.
  if (left.empty() || right.empty()) return left.empty() && right.empty();
  // The pointer test spares handles that share one object the full comparison.
  return left.get() == right.get() || left.get()->IsEqual(*right.get());
}

bool operator!=(const ASettingValueResource& left, const ASettingValueResource& right) {
  return !(left == right);
}

// Sorts by type name, then position, then content, then code string. An integer 5 at position 0
// therefore comes before an integer 3 at position 1.
bool operator<(const ASettingValueResource& left, const ASettingValueResource& right) {
  // Empty handles sort before filled ones, and two empty handles give false, as a strict ordering
  // requires.
  if (left.empty() || right.empty()) return left.empty() && !right.empty();
  const ISettingValue& a = *left.get();
  const ISettingValue& b = *right.get();
  const AOrvString typeA = a.GetTypeName(), typeB = b.GetTypeName();
  // This must come before the IsLessOfSameType calls, which cast the other value to their own
  // class; a value of another type there would be undefined behaviour.
  if (typeA != typeB) return typeA < typeB;
  if (a.GetPosition() != b.GetPosition()) return a.GetPosition() < b.GetPosition();
  // The content is asked in both directions, because a single false could mean either greater or
  // equivalent. Only when neither is less does the code string decide, which is how paper types
  // and sources are ordered within one position.
  if (a.IsLessOfSameType(b)) return true;
  if (b.IsLessOfSameType(a)) return false;
  return a.ToCodeString() < b.ToCodeString();
}

// --- the common base

ASettingValueBase::ASettingValueBase(const ASettingValueBase& other)
    : ACounted<ISettingValue>(other),
      fCode(other.fCode),
      fUser(other.fUser),
      fPosition(other.fPosition) {}

// The type test comes first and && stops at the first failure, so IsContentEqual can cast safely
// to its own class. User string and position take no part: values that differ only in these are
// equal.
bool ASettingValueBase::IsEqual(const ISettingValue& other) const {
  return GetTypeName() == other.GetTypeName() && fCode == other.ToCodeString() &&
         IsContentEqual(other);
}

// Writes the keys common to the value classes; a subclass must not reuse their names, since a
// later write replaces the earlier entry.
void ASettingValueBase::Encode(CFMutableDictionaryRef dict) const {
  cf::SetString(dict, "type", GetTypeName());
  cf::SetString(dict, "code", fCode);
  // An empty user string is left out, as ToUserString then falls back to the code. The position is
  // written even while it is still the default -1.
  if (!fUser.IsEmpty()) cf::SetString(dict, "user", fUser);
  cf::SetInt(dict, "position", fPosition);
}

// --- booleans

ABooleanValue::ABooleanValue(bool value) : fValue(value) {
  fCode = AOrvString(value ? kPPDTrue : kPPDFalse);
}

ABooleanValue* ABooleanValue::Create(bool value) { return new ABooleanValue(value); }

// True only for false against true; equal values give false both ways.
bool ABooleanValue::IsLessOfSameType(const ISettingValue& other) const {
  return !fValue && static_cast<const ABooleanValue&>(other).fValue;
}

void ABooleanValue::Encode(CFMutableDictionaryRef dict) const {
  ASettingValueBase::Encode(dict);
  cf::SetBool(dict, "bool", fValue);
}

bool ABooleanValue::IsContentEqual(const ISettingValue& other) const {
  return fValue == static_cast<const ABooleanValue&>(other).fValue;
}

// --- integers

AIntegerValue* AIntegerValue::CreateFromParameters(std::int32_t value, const AOrvString& code,
                                                   const AOrvString& user) {
  AIntegerValue* result = new AIntegerValue;
  result->fValue = value;
  if (code.IsEmpty()) {
    // The longest result, "-2147483648", takes 11 characters and the terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    result->fCode = AOrvString(text);
  } else {
    result->fCode = code;
  }
  // The user string may stay empty: value 5 with neither string gets the code "5", and
  // ToUserString then returns "5" too.
  result->fUser = user;
  return result;
}

bool AIntegerValue::IsLessOfSameType(const ISettingValue& other) const {
  return fValue < static_cast<const AIntegerValue&>(other).fValue;
}

void AIntegerValue::Encode(CFMutableDictionaryRef dict) const {
  ASettingValueBase::Encode(dict);
  cf::SetInt(dict, "int", fValue);
}

// Needed besides the code comparison because a caller may supply a code of its own, so equal codes
// do not prove equal numbers.
bool AIntegerValue::IsContentEqual(const ISettingValue& other) const {
  return fValue == static_cast<const AIntegerValue&>(other).fValue;
}

// --- strings

AStringValue* AStringValue::CreateFromParameters(const AOrvString& text) {
  AStringValue* result = new AStringValue;
  result->fCode = text;
  return result;
}

// The code string is the whole content, which is also why IsContentEqual in the header has nothing
// left to compare.
bool AStringValue::IsLessOfSameType(const ISettingValue& other) const {
  return fCode < other.ToCodeString();
}

// --- paper sizes

PMRect APaperSize::GetPaperRect(const PMResolution& res) const { return Scale(fPaper, res); }

PMRect APaperSize::GetPageRect(const PMResolution& res) const { return Scale(fPage, res); }

AOrvString APaperSize::GetTaggedString(const AOrvString& tag) const {
  // Only this tag is answered; another tag gives an empty string, like the default in
  // ISettingValue.
  if (tag == kPaperSizePPDNameTag) return GetPPDName();
  return AOrvString();
}

// Compares the sheet alone. Sizes with the same sheet but, say, different page areas are tied
// here, and operator< goes on to their code strings.
bool APaperSize::IsLessOfSameType(const ISettingValue& other) const {
  return RectKey(fPaper) < RectKey(static_cast<const APaperSize&>(other).fPaper);
}

void APaperSize::Encode(CFMutableDictionaryRef dict) const {
  ASettingValueBase::Encode(dict);
  cf::SetRect(dict, "paper", fPaper);
  cf::SetRect(dict, "page", fPage);
  cf::SetBool(dict, "custom", fCustom);
  cf::SetBool(dict, "borderless", fBorderless);
  cf::SetBool(dict, "banner", fBanner);
  // Left out when the model gave no name, since GetPPDName can then fall back to the code.
  if (!fPPDName.IsEmpty()) cf::SetString(dict, "ppd-name", fPPDName);
  cf::SetBool(dict, "auto-duplex", fAutoDuplex);
}

// PPD names are compared through GetPPDName, not the field: a size with code "A4" and no PPD name
// matches one with code "A4" and PPD name "A4".
bool APaperSize::IsContentEqual(const ISettingValue& other) const {
  const APaperSize& o = static_cast<const APaperSize&>(other);
  return SameRect(fPaper, o.fPaper) && SameRect(fPage, o.fPage) && fCustom == o.fCustom &&
         fBorderless == o.fBorderless && fBanner == o.fBanner && fAutoDuplex == o.fAutoDuplex &&
         GetPPDName() == o.GetPPDName();
}

// --- paper types

bool APaperType::IsLessOfSameType(const ISettingValue&) const { return false; }

void APaperType::Encode(CFMutableDictionaryRef dict) const {
  ASettingValueBase::Encode(dict);
  cf::SetRect(dict, "margin-limits", fMarginLimits);
  cf::SetBool(dict, "black-ink", fBlackInk);
  cf::SetBool(dict, "auto-duplex", fAutoDuplex);
}

bool APaperType::IsContentEqual(const ISettingValue& other) const {
  const APaperType& o = static_cast<const APaperType&>(other);
  return SameRect(fMarginLimits, o.fMarginLimits) && fBlackInk == o.fBlackInk &&
         fAutoDuplex == o.fAutoDuplex;
}

// --- paper sources

bool APaperSource::IsLessOfSameType(const ISettingValue&) const { return false; }

void APaperSource::Encode(CFMutableDictionaryRef dict) const {
  ASettingValueBase::Encode(dict);
  cf::SetBool(dict, "custom-sizes", fCustom);
  const std::pair<const char*, const std::vector<AOrvString>*> lists[] = {
      {"allowed-sizes", &fAllowedSizes},
      {"disallowed-sizes", &fDisallowedSizes},
      {"allowed-types", &fAllowedTypes},
      {"disallowed-types", &fDisallowedTypes},
  };
  // An empty list restricts nothing, so its key is omitted instead of storing an empty array.
  for (const auto& [key, names] : lists) {
    if (names->empty()) continue;
    // The array comes with a reference of its own, which the holder releases after each pass; the
    // dictionary keeps its own.
    CF_auto_ptr<CFMutableArrayRef> array(cf::CreateStringArray(*names));
    cf::SetValue(dict, key, array.get());
  }
}

// The lists are compared in order, so the same names in another order make the sources unequal.
bool APaperSource::IsContentEqual(const ISettingValue& other) const {
  const APaperSource& o = static_cast<const APaperSource&>(other);
  return fCustom == o.fCustom && fAllowedSizes == o.fAllowedSizes &&
         fDisallowedSizes == o.fDisallowedSizes && fAllowedTypes == o.fAllowedTypes &&
         fDisallowedTypes == o.fDisallowedTypes;
}

// --- colour profiles

AColorSyncProfile* AColorSyncProfile::CreateFromParameters(const AOrvString& code,
                                                           const AOrvString& user,
                                                           const AOrvString& url,
                                                           std::int32_t profileID,
                                                           std::int32_t flags) {
  // The position is not a parameter and stays -1 until SetPosition is called.
  AColorSyncProfile* result = new AColorSyncProfile;
  result->fCode = code;
  result->fUser = user;
  result->fURL = url;
  result->fID = profileID;
  result->fFlags = flags;
  return result;
}

// Profiles with the same number are tied here, and operator< then decides by code string.
bool AColorSyncProfile::IsLessOfSameType(const ISettingValue& other) const {
  return fID < static_cast<const AColorSyncProfile&>(other).fID;
}

void AColorSyncProfile::Encode(CFMutableDictionaryRef dict) const {
  ASettingValueBase::Encode(dict);
  cf::SetInt(dict, "profile-id", fID);
  cf::SetInt(dict, "flags", fFlags);
  if (!fURL.IsEmpty()) cf::SetString(dict, "url", fURL);
}

bool AColorSyncProfile::IsContentEqual(const ISettingValue& other) const {
  const AColorSyncProfile& o = static_cast<const AColorSyncProfile&>(other);
  return fID == o.fID && fFlags == o.fFlags && fURL == o.fURL;
}

}  // namespace com_orv_cups_tessel1_util_1_0
