// The status vocabulary: the tag names by which the model files name the
// values of the status enumerations, and the lookups in both directions.
//
// The tables are constants; the maps over them are built once, whole, on
// their first use (also when several threads ask at once) and never
// destroyed, so the status threads may read them until the process ends.

#include <map>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/FromCFType.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

template <class E>
struct ATagRow {
  E value;
  const char* tag;
};

// The tag tables, from the lists of StatusEnums.h.
#define ORV_TAG(name) {name, #name},
const ATagRow<PrinterState> kPrinterStateTags[] = {ORV_PRINTER_STATES(ORV_TAG)};
const ATagRow<StatusError> kStatusErrorTags[] = {ORV_STATUS_ERRORS(ORV_TAG)};
const ATagRow<StatusEventType> kStatusEventTypeTags[] = {ORV_STATUS_EVENT_TYPES(ORV_TAG)};
const ATagRow<CartridgeState> kCartridgeStateTags[] = {ORV_CARTRIDGE_STATES(ORV_TAG)};
const ATagRow<InkColorType> kInkColorTypeTags[] = {ORV_INK_COLOR_TYPES(ORV_TAG)};
const ATagRow<CartridgeType> kCartridgeTypeTags[] = {ORV_CARTRIDGE_TYPES(ORV_TAG)};
const ATagRow<OrvInternalError> kOrvInternalErrorTags[] = {ORV_INTERNAL_ERRORS(ORV_TAG)};
#undef ORV_TAG

// Both directions of one enumeration's table.
template <class E, std::size_t N>
class AVocabulary {
 public:
  explicit AVocabulary(const ATagRow<E> (&rows)[N]) {
    for (const ATagRow<E>& row : rows) {
      AOrvString tag(row.tag);
      fTags.emplace(row.value, tag);
      fValues.emplace(tag, row.value);
    }
  }
  const AOrvString& Tag(E value, const char* message) const {
    auto found = fTags.find(value);
    if (found == fTags.end()) throw AOrvNotFoundException(message);
    return found->second;
  }
  E Value(const AOrvString& tag, const char* message) const {
    auto found = fValues.find(tag);
    if (found == fValues.end()) throw AOrvNotFoundException(message);
    return found->second;
  }

 private:
  std::map<E, AOrvString> fTags;
  std::map<AOrvString, E> fValues;
};

// The vocabulary of a table, made on first use and kept until exit.
template <class E, std::size_t N>
const AVocabulary<E, N>& Vocabulary(const ATagRow<E> (&rows)[N]) {
  static const AVocabulary<E, N>* const vocabulary = new AVocabulary<E, N>(rows);
  return *vocabulary;
}

}  // namespace

const IPrinterInformation::AOrvString& APrinterInformation::GetPrinterStateEventTagName(
    PrinterState value) {
  return Vocabulary(kPrinterStateTags)
      .Tag(value, "Invalid (not mapped to tag name) PrinterState value");
}
PrinterState APrinterInformation::GetPrinterStateValue(const AOrvString& tag) {
  return Vocabulary(kPrinterStateTags)
      .Value(tag, "Invalid (not mapped to tag name) PrinterState value");
}
StatusError APrinterInformation::GetStatusErrorValue(const AOrvString& tag) {
  return Vocabulary(kStatusErrorTags)
      .Value(tag, "Invalid (not mapped to enum value) StatusError value name");
}
StatusEventType APrinterInformation::GetStatusEventTypeValue(const AOrvString& tag) {
  return Vocabulary(kStatusEventTypeTags)
      .Value(tag, "Invalid (not mapped to enum value) StatusEventType value name");
}
CartridgeState APrinterInformation::GetCartridgeStateValue(const AOrvString& tag) {
  return Vocabulary(kCartridgeStateTags)
      .Value(tag, "Invalid (not mapped to enum value) CartridgeState value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetCartridgeStateTagName(
    CartridgeState value) {
  return Vocabulary(kCartridgeStateTags)
      .Tag(value, "Invalid (not mapped to tag name) CartridgeState value");
}
InkColorType APrinterInformation::GetCartridgeColorValue(const AOrvString& tag) {
  return Vocabulary(kInkColorTypeTags)
      .Value(tag, "Invalid (not mapped to enum value) InkColorType value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetInkColorTypeTagName(
    InkColorType value) {
  return Vocabulary(kInkColorTypeTags)
      .Tag(value, "Invalid (not mapped to tag name) InkColorType value");
}
CartridgeType APrinterInformation::GetCartridgeTypeValue(const AOrvString& tag) {
  return Vocabulary(kCartridgeTypeTags)
      .Value(tag, "Invalid (not mapped to enum value) CartridgeType value name");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetCartridgeTypeTagName(
    CartridgeType value) {
  return Vocabulary(kCartridgeTypeTags)
      .Tag(value, "Invalid (not mapped to tag name) CartridgeType value");
}
OrvInternalError APrinterInformation::GetOrvInternalErrorValue(const AOrvString& tag) {
  return Vocabulary(kOrvInternalErrorTags)
      .Value(tag, "Invalid (not mapped to tag name) OrvInternalError value");
}
const IPrinterInformation::AOrvString& APrinterInformation::GetOrvInternalErrorEventTagName(
    OrvInternalError value) {
  return Vocabulary(kOrvInternalErrorTags)
      .Tag(value, "Invalid (not mapped to tag name) OrvInternalError value");
}

void APrinterInformation::FillColorTypeList(const AArray& colors, std::list<InkColorType>& out) {
  CFIndex count = colors.GetCount();
  for (CFIndex i = 0; i < count; ++i) {
    CFTypeRef item = colors.GetValue(i);
    if (item == nullptr || item == kCFNull) {
      continue;
    }
    AOrvString tag;
    FromCFType(item, tag);
    out.push_back(GetCartridgeColorValue(tag));
  }
}
