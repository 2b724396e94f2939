// The model's status events (printer states, internal errors, cartridge
// conditions) and its status and cartridge settings.
//
// An IPP reason keyword is a prefix ("com.orv" unless the map gives its
// own) and a suffix made of the condition's numbers: ".s.<state>",
// ".e.<error>", ".m.<type>.<state>.<colour>".  The PPD lists the same
// keywords, so both sides build them here.

#include <cstdio>
#include <exception>
#include <string>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Forms part of the keywords that the PPD lists too, so changing it here alone would break the
// match between the two.
const char kDefaultOrvReasonPrefix[] = "com.orv";
const char kCartridgeEventsAttr[] = "cartridge-events";
const char kMessageTextSeparatorAttr[] = "message-text-separator";
const char kSeverityLevelAttr[] = "severity-level";
// This path and the next lead to the maps that the event lists walk; FillSingleStatusInfo reaches
// its map through the PrinterInfoDefs names instead.
const char kPrinterStateEventsPath[] =
    "other-printer-settings printer-status-maps printer-state-events";
const char kOrvInternalErrorEventsPath[] =
    "other-printer-settings printer-status-maps orv-internal-error-events";
const char kCartridgeEventsPath[] = "other-printer-settings printer-status-maps cartridge-events";
const char kSupportedCartridgesPath[] = "other-printer-settings supported-cartridges";
const char kUnsupportedCartridgesPath[] = "other-printer-settings unsupported-cartridges";

AOrvString String(const AAttribute& node, CFStringRef child) {
  return node.GetStringValForChild(AAttributePath(child));
}

// The format must consume exactly one int. Output beyond 63 characters would be cut off, which the
// short suffixes used here don't approach.
AOrvString Formatted(const char* format, int a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return AOrvString(buffer);
}

// As above, but for a format with two ints and at most 127 characters.
AOrvString Formatted(const char* format, int a, int b) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return AOrvString(buffer);
}

// Appends the names one by one instead of joining them into path text, so tags taken from the
// model or from an enum are passed as separate components.
AAttributePath Components(std::initializer_list<AOrvString> names) {
  AAttributePath path;
  for (const AOrvString& name : names) path.AppendPathComponent(name);
  return path;
}

// The prefix of a reason keyword: the string of the node's prefix item, else
// the default prefix.
AOrvString ReasonPrefix(const AAttribute& node) {
  const AAttribute* prefix =
      node.GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kIPPReasonPrefix));
  return prefix != nullptr ? prefix->GetValue(true).GetString()
                           : AOrvString(kDefaultOrvReasonPrefix);
}

// The string of the named child, empty when it is absent.
AOrvString OptionalString(const AAttribute& node, CFStringRef child) {
  const AAttribute* found = node.GetNamedChildNoThrow(AOrvString(child));
  return found != nullptr ? found->GetValue(true).GetString() : AOrvString();
}

}  // namespace

// --- printer states and internal errors

PrinterStatusInfo APrinterInformation::FillSingleStatusInfo(const AOrvString& map,
                                                            const AOrvString& tag,
                                                            const AOrvString& suffix) const {
  // Walks from the status maps to the named map and then to the tag's entry. Both event getters
  // below share it and differ in map, tag and keyword suffix.
  const AAttribute* maps =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kPrinterStatusMaps), true);
  const AAttribute* mapNode = maps->GetRelativeChild(Components({map}), true);
  const AAttribute* entry = mapNode->GetRelativeChild(Components({tag}), true);
  PrinterStatusInfo info;
  info.statusError = GetStatusErrorValue(String(*entry, PrinterInfoDefs::kErrorCode));
  info.eventType = GetStatusEventTypeValue(String(*entry, PrinterInfoDefs::kEventType));
  // Used twice: as the sole message key, and as the IPP message when the entry has none of its
  // own.
  AOrvString message = String(*entry, PrinterInfoDefs::kMessageText);
  info.messageKeys.push_back(message);
  // IPP reasons are built for recoverable events alone; for other event types `ippReasons` gets
  // nothing.
  if (info.eventType == kRecoverableEventType) {
    AIPPReason reason;
    // The prefix is read from the map, not the entry, so it applies to the whole map. With the
    // default prefix and the suffix ".s.5" the keyword is "com.orv.s.5".
    reason.reason = ReasonPrefix(*mapNode);
    reason.reason += suffix;
    reason.helpTag = OptionalString(*entry, PrinterInfoDefs::kIPPHelpTag);
    const AAttribute* ippMessage =
        entry->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kIPPMessage));
    reason.message = ippMessage != nullptr ? ippMessage->GetValue(true).GetString() : message;
    if (!reason.reason.IsEmpty()) {
      info.ippReasons.push_back(reason);
    }
  }
  return info;
}

// The tag finds the entry, while the enum's number goes into the keyword. Renumbering PrinterState
// would therefore change the keywords and part them from those in the PPD.
PrinterStatusInfo APrinterInformation::GetPrinterStateEvent(PrinterState state) const {
  const AOrvString& tag = GetPrinterStateEventTagName(state);
  return FillSingleStatusInfo(AOrvString(PrinterInfoDefs::kPrinterStateEvents), tag,
                              Formatted(".s.%d", state));
}

// Goes through the enum instead of using the tag directly, because the keyword suffix needs the
// state's number.
PrinterStatusInfo APrinterInformation::GetPrinterStateEventForTag(const AOrvString& tag) const {
  return GetPrinterStateEvent(GetPrinterStateValue(tag));
}

// Works as GetPrinterStateEvent does, on the internal-error map: error 12 ends in ".e.12". The
// numbers of OrvInternalError are likewise part of the keywords.
PrinterStatusInfo APrinterInformation::GetOrvInternalErrorEvent(OrvInternalError error) const {
  const AOrvString& tag = GetOrvInternalErrorEventTagName(error);
  return FillSingleStatusInfo(AOrvString(PrinterInfoDefs::kOrvInternalErrorEvents), tag,
                              Formatted(".e.%d", error));
}

namespace {

// The entries of a status map whose event type is `type`, converted by
// `value`.  The map's own reason-prefix item is no entry.
template <class E, class Convert>
void EventsOfType(const AAttribute& model, const char* path, StatusEventType type,
                  std::list<E>& out, Convert value) {
  const AAttribute* map = model.GetRelativeChild(AAttributePath(path), true);
  // Cleared after the map has been found, so if that lookup throws, the caller's list is
  // untouched.
  out.clear();
  AOrvString prefixName(PrinterInfoDefs::kIPPReasonPrefix);
  for (const AOrvString& name : map->GetChildNames(true)) {
    // The prefix item sits among the entries but is a plain string for ReasonPrefix. Without this
    // skip, the code below would look for an event type under it.
    if (name == prefixName) {
      continue;
    }
    AAttributePath eventType = Components({name});
    eventType += PrinterInfoDefs::kEventType;
    // The comparison is between converted enum values, not strings. Matches keep the order in
    // which the map gives its child names.
    if (APrinterInformation::GetStatusEventTypeValue(map->GetStringValForChild(eventType)) ==
        type) {
      out.push_back(value(name));
    }
  }
}

}  // namespace

// The map's entry names are state tags, so GetPrinterStateValue turns each match into the enum
// value that GetPrinterStateEvent accepts.
void APrinterInformation::GetPrinterStateEvents(StatusEventType type,
                                                std::list<PrinterState>& out) const {
  EventsOfType(ModelNode(), kPrinterStateEventsPath, type, out, &GetPrinterStateValue);
}

void APrinterInformation::GetOrvInternalEvents(StatusEventType type,
                                               std::list<OrvInternalError>& out) const {
  EventsOfType(ModelNode(), kOrvInternalErrorEventsPath, type, out, &GetOrvInternalErrorValue);
}

// --- cartridge conditions

PrinterStatusInfo APrinterInformation::GetSingleCartridgeStatus(const CartridgeStatus& status,
                                                                InkColorType color) const {
  // The path runs colour, type, state, whereas the multiple-cartridge map is ordered type, state
  // without a colour. Appending in another order would miss the entries.
  AAttributePath path(PrinterInfoDefs::kPrinterStatusMaps);
  path += PrinterInfoDefs::kPenInkSuplyEvents;
  path.AppendPathComponent(GetInkColorTypeTagName(color));
  path.AppendPathComponent(GetCartridgeTypeTagName(status.type));
  path.AppendPathComponent(GetCartridgeStateTagName(status.state));
  PrinterStatusInfo info;
  const AAttribute* entry = ModelNode().GetRelativeChildNoThrow(path, true);
  // A missing entry, or below it a missing error code, returns an info without message keys.
  // GetMultipleCartridgeStatus relies on that to tell that nothing was found.
  if (entry == nullptr) {
    return info;
  }
  const AAttribute* errorCode =
      entry->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kErrorCode));
  if (errorCode == nullptr) {
    return info;
  }
  AOrvString message = String(*entry, PrinterInfoDefs::kMessageText);
  info.eventType = GetStatusEventTypeValue(String(*entry, PrinterInfoDefs::kEventType));
  info.statusError = GetStatusErrorValue(errorCode->GetValue(true).GetString());
  // One key is added even if its text is empty, so a found condition always has a non-empty
  // `messageKeys`. No IPP reasons are set here; the multiple-cartridge method adds them.
  info.messageKeys.push_back(message);
  return info;
}

// Builds the message keys in one of two ways, depending on whether the model supports
// multiple-cartridge reports, then adds one IPP reason per colour for recoverable events in either
// case.
PrinterStatusInfo APrinterInformation::GetMultipleCartridgeStatus(
    const CartridgeStatus& status, const std::list<InkColorType>& colors) const {
  PrinterStatusInfo info;
  // A condition reported for no colour names nothing.
  if (colors.empty()) {
    return info;
  }
  const AAttribute* maps =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kPrinterStatusMaps), true);
  const AAttribute* entry = maps->GetRelativeChildNoThrow(
      Components({AOrvString(kCartridgeEventsAttr), GetCartridgeTypeTagName(status.type),
                  GetCartridgeStateTagName(status.state)}),
      true);
  if (entry == nullptr) {
    return info;
  }
  // These texts are read before the branch because both ways need them: the reasons further down
  // fall back on them when the entry has no IPP texts.
  const AAttribute* multiple = entry->GetNamedChild(AOrvString(PrinterInfoDefs::kMessageMultiple));
  AOrvString textPrefix = String(*multiple, PrinterInfoDefs::kMessageTextPrefix);
  AOrvString textSuffix = String(*multiple, PrinterInfoDefs::kMessageTextSuffix);
  const AAttribute* colorNames = maps->GetNamedChild(AOrvString(PrinterInfoDefs::kCartridgeColors));
  // Looks up a colour's message key in the table that lies beside the cartridge events. It serves
  // both the message keys and the IPP reasons.
  auto nameKey = [&](InkColorType color) {
    return colorNames->GetStringValForChild(Components({GetInkColorTypeTagName(color)}));
  };

  if (GetMultipleCartridgeReportSupported()) {
    info.statusError = GetStatusErrorValue(String(*entry, PrinterInfoDefs::kErrorCode));
    info.eventType = GetStatusEventTypeValue(String(*entry, PrinterInfoDefs::kEventType));
    AOrvString separator = maps->GetStringValForChild(AAttributePath(kMessageTextSeparatorAttr));
    // The keys form a sentence in pieces: prefix, colours with separators between them, suffix.
    // Two colours give prefix, colour, separator, colour, suffix, so n colours give 2n + 1 keys
    // and the order must be kept.
    info.messageKeys.push_back(textPrefix);
    std::size_t index = 0;
    for (InkColorType color : colors) {
      if (index++ > 0) {
        info.messageKeys.push_back(separator);
      }
      info.messageKeys.push_back(nameKey(color));
    }
    info.messageKeys.push_back(textSuffix);
  } else {
    // Without multiple reports, the message describes the first colour alone, so the order of
    // `colors` matters. The IPP reasons below still cover the whole list.
    info = GetSingleCartridgeStatus(status, colors.front());
    // The single lookup found nothing, so there is no event type to judge by; return before any
    // reason is added.
    if (info.messageKeys.empty()) {
      return info;
    }
  }

  if (info.eventType == kRecoverableEventType) {
    AIPPReason reason;
    reason.helpTag = OptionalString(*entry, PrinterInfoDefs::kIPPHelpTag);
    // Here the prefix is looked up on the entry itself, not on the map as in FillSingleStatusInfo.
    AOrvString base = ReasonPrefix(*entry);
    // Holds the part shared by all colours. For type 1 and state 2 with the default prefix it is
    // "com.orv.m.1.2", and colour 3 then makes "com.orv.m.1.2.3".
    base += Formatted(".m.%d.%d", status.type, status.state);
    const AAttribute* messagePrefix =
        entry->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kIPPMessagePrefix));
    const AAttribute* messageSuffix =
        entry->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kIPPMessageSuffix));
    // The two IPP texts are taken as a pair. If either is missing, both come from the ordinary
    // message, so the two wordings are never mixed.
    if (messagePrefix != nullptr && messageSuffix != nullptr) {
      reason.messagePrefix = messagePrefix->GetValue(true).GetString();
      reason.messageSuffix = messageSuffix->GetValue(true).GetString();
    } else {
      reason.messagePrefix = textPrefix;
      reason.messageSuffix = textSuffix;
    }
    for (InkColorType color : colors) {
      // Each reason starts as a copy holding the shared help tag and texts; the keyword and the
      // colour's message are then set for this colour.
      AIPPReason one = reason;
      one.reason = base;
      one.reason += Formatted(".%d", color);
      one.message = nameKey(color);
      info.ippReasons.push_back(one);
    }
  }
  return info;
}

PrinterStatusInfo APrinterInformation::GetMultipleCartridgeStatus(const AOrvString& typeTag,
                                                                  const AOrvString& stateTag,
                                                                  const AArray& colorTags) const {
  // Turns the tags into enum values and hands over to the overload above. If no colours result
  // from `colorTags`, that overload returns an info with nothing filled in.
  CartridgeStatus status;
  status.state = GetCartridgeStateValue(stateTag);
  status.type = GetCartridgeTypeValue(typeTag);
  std::list<InkColorType> colors;
  FillColorTypeList(colorTags, colors);
  return GetMultipleCartridgeStatus(status, colors);
}

// Looks up the level under cartridge type and state. A level the model doesn't give counts as 0,
// so callers can't tell it from a stored 0.
long APrinterInformation::GetStatusSeverityLevel(const CartridgeStatus& status) const {
  // Kept until exit, never destroyed: the status reporter thread may still
  // ask while the process ends.
  static const AAttributePath& attrRelativePath = *new AAttributePath(kCartridgeEventsPath);
  // Work on a copy: the static path is shared by all calls, and appending to it directly would
  // make it grow with each one.
  AAttributePath path = attrRelativePath;
  path.AppendPathComponent(GetCartridgeTypeTagName(status.type));
  path.AppendPathComponent(GetCartridgeStateTagName(status.state));
  path.AppendPathComponent(AOrvString(kSeverityLevelAttr));
  try {
    return ModelNode().GetIntegerValForChild(path);
  } catch (const AOrvNotFoundException&) {
    return 0;
  }
}

// --- status and cartridge settings

namespace {

// Any standard exception becomes 0, whether the item is absent or can't be read as an integer. The
// two status interval getters therefore treat 0 as "not given or zero".
long IntegerOrZero(const AAttribute& model, CFStringRef name) {
  try {
    return model.GetRelativeChild(AAttributePath(name), true)->GetValue(true).GetInteger();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

long APrinterInformation::GetStatusIntervalCount() const {
  return IntegerOrZero(ModelNode(), PrinterInfoDefs::kStatusIntervalCountAttr);
}

long APrinterInformation::GetStatusIntervalValue() const {
  return IntegerOrZero(ModelNode(), PrinterInfoDefs::kStatusIntervalValueAttr);
}

// Reports whether the model has a readable timeout, which keeps a missing one distinct from 0. The
// value is read before it is stored, so on failure `*out` keeps its old content; `out` may be null
// when the answer alone is wanted.
bool APrinterInformation::GetJobCancelingTimeout(double* out) const {
  try {
    double timeout = ModelNode()
                         .GetValForChild(AAttributePath(PrinterInfoDefs::kJobCancelingTimeout))
                         .GetFloat();
    if (out != nullptr) {
      *out = timeout;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A model that doesn't mention the feature counts as not supporting it, which sends
// GetMultipleCartridgeStatus down its single-colour path.
bool APrinterInformation::GetMultipleCartridgeReportSupported() const {
  const AAttribute* node = ModelNode().GetRelativeChildNoThrow(
      AAttributePath(PrinterInfoDefs::kDriverSupportsMultInkReport), true);
  return node != nullptr && node->GetValue(true).GetBoolean();
}

// The caller owns the returned dictionary. There is no fallback for a missing node, in contrast to
// GetCustomColorSyncProfilesInfo, which returns an empty dictionary.
std::unique_ptr<IPrinterInformation::ADictionary> APrinterInformation::GetDefaultDeviceState()
    const {
  return ModelNode()
      .GetNamedChild(AOrvString(PrinterInfoDefs::kStatusDefaultsAttr), true)
      ->GetChildValues();
}

std::unique_ptr<IPrinterInformation::ADictionary> APrinterInformation::GetZMFStatusConfiguration()
    const {
  return ModelNode()
      .GetNamedChild(AOrvString(PrinterInfoDefs::kZMFStatusConfigurationAttr), true)
      ->GetChildValues();
}

// A fixed set, the same for every model: the model node is not consulted, and earlier content of
// `out` is dropped.
void APrinterInformation::GetSupportedCartridgeTypes(std::set<CartridgeType>& out) const {
  out.clear();
  out.insert({kCartridgeTypeInkSupply, kCartridgeTypePrintHead, kCartridgeTypeComboPen});
}

void APrinterInformation::GetSupportedColorsForCartridgeType(CartridgeType type,
                                                             std::set<InkColorType>& out) const {
  // The set always ends up holding exactly the type's colours.
  out.clear();
  AAttributePath path(kSupportedCartridgesPath);
  // A model with no supported-cartridges section places no limit: the whole range from kPenColorK
  // to kPenColorMK is returned, whatever the type. This relies on the enum's order; a colour added
  // outside that range would be left out.
  if (!ModelNode().RelativeChildExists(path, true)) {
    for (int color = kPenColorK; color <= kPenColorMK; ++color) {
      out.insert(static_cast<InkColorType>(color));
    }
    return;
  }
  // Once the section exists, the type's node is looked up as a required one; the full range above
  // is not used as a fallback for a type it omits.
  path.AppendPathComponent(GetCartridgeTypeTagName(type));
  const AAttribute* node = ModelNode().GetRelativeChild(path, true);
  for (const AOrvString& name : node->GetChildNames(true)) {
    out.insert(GetCartridgeColorValue(name));
  }
}

// Returns the entries in the model's order, without removing duplicates. No section gives an empty
// list.
std::list<Cartridge> APrinterInformation::GetUnsupportedCartridges() const {
  std::list<Cartridge> cartridges;
  const AAttribute* node =
      ModelNode().GetRelativeChildNoThrow(AAttributePath(kUnsupportedCartridgesPath), true);
  if (node == nullptr) {
    return cartridges;
  }
  for (std::uint32_t i = 0; i < node->GetNumChildren(true); ++i) {
    const AAttribute* item = node->GetIndexedChild(i, true);
    const AAttribute* color =
        item->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kCartridgeColorAttr));
    // An entry without a colour is dropped, since the colour is what identifies it here.
    if (color == nullptr) {
      continue;
    }
    Cartridge cartridge;
    cartridge.color = GetCartridgeColorValue(color->GetValueText());
    const AAttribute* type =
        item->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kCartridgeTypeAttr));
    // A missing type, unlike a missing colour, keeps the entry: it is listed with
    // kCartridgeTypeInvalid, so callers must expect that value.
    cartridge.type =
        type != nullptr ? GetCartridgeTypeValue(type->GetValueText()) : kCartridgeTypeInvalid;
    cartridges.push_back(cartridge);
  }
  return cartridges;
}
