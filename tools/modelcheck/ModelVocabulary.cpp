/*
 * Answers whether a string from a model file is a tag of one of the driver's status enumerations,
 * and lists every tag of three of them. Both directions go through functions of
 * APrinterInformation passed as template arguments: the checks look the tag up and take an
 * exception as "unknown", while the lists turn each value into its name. Nothing is kept between
 * calls.
 */
#include "tools/modelcheck/ModelVocabulary.h"

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"

namespace orv_modelcheck {

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

template <class E, E (*Lookup)(const AOrvString&)>
bool Known(const std::string& tag) {
  // The value found is dropped, since only the absence of an AOrvException counts. An exception of
  // another type passes through to the caller.
  try {
    Lookup(AOrvString(tag.c_str()));
    return true;
  } catch (const AOrvException&) {
    return false;
  }
}

// The cast relies on the values of E running from 0 to count - 1 without a gap. The index of a tag
// in the result is therefore its enumeration value.
template <class E, const AOrvString& (*Name)(E)>
std::vector<std::string> All(int count) {
  std::vector<std::string> tags;
  for (int value = 0; value < count; ++value)
    tags.emplace_back(Name(static_cast<E>(value)).GetCString());
  return tags;
}

}  // namespace

bool IsPrinterStateTag(const std::string& tag) {
  return Known<PrinterState, &APrinterInformation::GetPrinterStateValue>(tag);
}
bool IsStatusErrorTag(const std::string& tag) {
  return Known<StatusError, &APrinterInformation::GetStatusErrorValue>(tag);
}
bool IsEventTypeTag(const std::string& tag) {
  return Known<StatusEventType, &APrinterInformation::GetStatusEventTypeValue>(tag);
}
bool IsCartridgeStateTag(const std::string& tag) {
  return Known<CartridgeState, &APrinterInformation::GetCartridgeStateValue>(tag);
}
bool IsInkColorTag(const std::string& tag) {
  return Known<InkColorType, &APrinterInformation::GetCartridgeColorValue>(tag);
}
bool IsCartridgeTypeTag(const std::string& tag) {
  return Known<CartridgeType, &APrinterInformation::GetCartridgeTypeValue>(tag);
}
bool IsInternalErrorTag(const std::string& tag) {
  return Known<OrvInternalError, &APrinterInformation::GetOrvInternalErrorValue>(tag);
}

std::vector<std::string> PrinterStateTags() {
  return All<PrinterState, &APrinterInformation::GetPrinterStateEventTagName>(kPrinterStateCount);
}
std::vector<std::string> InternalErrorTags() {
  return All<OrvInternalError, &APrinterInformation::GetOrvInternalErrorEventTagName>(
      kOrvInternalErrorCount);
}

std::vector<std::string> InkColorTags() {
  return All<InkColorType, &APrinterInformation::GetInkColorTypeTagName>(kInkColorTypeCount);
}

}  // namespace orv_modelcheck
