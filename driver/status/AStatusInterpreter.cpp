/*
 * Reduces a numeric printer status to the one record that matters most. InterpretPrinterStatus
 * weighs a record for the printer state and one for the cartridges against lid, aerosol and
 * reserve-mode conditions. The cartridge checks go slot by slot: a slot with a problem adds its
 * colour to an APenInkStateMap under its type and state, GetHighestSeverityStatus picks one entry,
 * and the model turns it into a record. Helpers take nested snapshots on the same recursive mutex,
 * so they read the same status session as a caller that already holds one.
 */
#include "driver/status/AStatusInterpreter.h"

#include "driver/model/IPrinterInformation.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

ACRStatusInterpreter::AClassFactory<AStatusInterpreter> sInterpreterFactory("AStatusInterpreter");

// The colour number treated as unknown; GetAssumedPenColor also returns it for a slot beyond the
// third.
constexpr long kNoColor = 255;
const CFStringRef kPenInfo = CFSTR("pen-info");
const CFStringRef kInkInfo = CFSTR("inksupply-info");

bool IsTrue(const APrinterStatusSnapshot& snapshot, CFStringRef key) {
  return snapshot.GetValueForKey<bool>(key);
}

// A long that is present and equals `value`.
bool PresentAndEquals(const APrinterStatusSnapshot& snapshot, CFStringRef key, long value) {
  // The presence test comes first because reading a missing key throws. A present value of the
  // wrong type still throws.
  return snapshot.AttributeExists(key) && snapshot.GetValueForKey<long>(key) == value;
}

}  // namespace

// Searches by equality and returns end() when nothing matches. CheckMissing and CheckStates
// dereference the result untested, which holds because they look up a status just taken from the
// same map.
std::vector<AStatusInterpreter::APenInkStateMap::Entry>::const_iterator
AStatusInterpreter::APenInkStateMap::find(const CartridgeStatus& status) const {
  for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
    if (it->first == status) return it;
  }
  return fEntries.end();
}

// Adds an empty colour list on first use. The reference lasts only until another status is added,
// since emplace_back may move the entries, so callers push their colour at once and keep nothing.
std::list<InkColorType>& AStatusInterpreter::APenInkStateMap::operator[](
    const CartridgeStatus& status) {
  for (auto& entry : fEntries) {
    if (entry.first == status) return entry.second;
  }
  fEntries.emplace_back(status, std::list<InkColorType>());
  return fEntries.back().second;
}

// Returns at the first hit, so the order of the tests is the priority. The snapshot lives to the
// end, which keeps the state, the cartridges and the lids from the same session.
PrinterStatusInfo AStatusInterpreter::InterpretPrinterStatus() const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  auto state = static_cast<PrinterState>(snapshot.GetValueForKey<long>(CFSTR("printer-state")));
  PrinterStatusInfo stateEvent = GetPrinterStateEvent(state);
  PrinterStatusInfo penEvent = GetPenFailureEvent();
  // A cartridge problem keeps its event type only if the printer state is itself a cartridge
  // failure or the error is one of the two named here. Otherwise it is demoted to normal, so the
  // state record and the lids go first. Example: with a pen missing in kPrintingState, an open pen
  // lid is reported; with nothing else wrong, the missing pen is still returned further down
  // through its statusError.
  if (state != kPenFailureState && state != kOutOfInkState && state != kInkSupplyFailureState &&
      penEvent.statusError != kReserveModeError &&
      penEvent.statusError != kCartridgeNotSupportedError) {
    penEvent.eventType = kNormalEventType;
  }
  if (penEvent.eventType != kNormalEventType) return penEvent;
  if (stateEvent.eventType != kNormalEventType) return stateEvent;
  // A canceling record can have the normal event type, so it is recognised by its error code to
  // keep it ahead of lids and cartridges.
  if (stateEvent.statusError == kCancelingError) return stateEvent;
  if (PresentAndEquals(snapshot, CFSTR("pen-lid-state"), 2)) {
    return GetPrinterStateEvent(kCoverOpenStatus);
  }
  if (PresentAndEquals(snapshot, CFSTR("inksupply-lid-state"), 2)) {
    return GetPrinterStateEvent(kInkSupplyCoverOpenStatus);
  }
  if (IsTrue(snapshot, CFSTR("aerosol-attention-required"))) {
    return GetPrinterStateEvent(kAerosolAttentionRequiredState);
  }
  if (penEvent.statusError != kNoError) return penEvent;
  // The short circuit matters: these keys are read without a presence test, the second one only
  // where reserve mode is supported.
  if (state == kPrintingState && IsTrue(snapshot, CFSTR("reserve-mode-supported")) &&
      IsTrue(snapshot, CFSTR("in-reserve-mode"))) {
    return GetPrinterStateEvent(kReserveModePrintingMetaState);
  }
  return stateEvent;
}

// The || chain is the priority order, and the first check that returns true has filled the record.
// With no cartridge problem the result is the record of the printer state itself.
PrinterStatusInfo AStatusInterpreter::GetPenFailureEvent() const {
  PrinterStatusInfo record;
  if (CheckUnsupportedCartridges(record) || CheckPensMissing(record) || CheckInksMissing(record) ||
      CheckPensState(record) || CheckInksState(record)) {
    return record;
  }
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  return GetPrinterStateEvent(
      static_cast<PrinterState>(snapshot.GetValueForKey<long>(CFSTR("printer-state"))));
}

// Matches the reported pens and ink supplies against the model's unsupported list. The record
// carries a single type, so the first match fixes it and later slots count only if their list
// entry has that type too. A slot of invalid type matches on colour alone and takes the type from
// the list entry.
bool AStatusInterpreter::CheckUnsupportedCartridges(PrinterStatusInfo& record) const {
  std::list<Cartridge> unsupported = GetPrinterInformation()->GetUnsupportedCartridges();
  if (unsupported.empty()) return false;
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  CartridgeType found = kCartridgeTypeInvalid;
  std::list<InkColorType> colors;
  for (CFStringRef key : {kPenInfo, kInkInfo}) {
    CFIndex count = snapshot.GetArraySize(key);
    for (CFIndex i = 0; i < count; ++i) {
      long color = snapshot.GetArrayValueForKey<long>(key, i, CFSTR("color"));
      long type = snapshot.GetArrayValueForKey<long>(key, i, CFSTR("type"));
      for (const Cartridge& entry : unsupported) {
        if (entry.color == color && (entry.type == type || type == kCartridgeTypeInvalid) &&
            (found == kCartridgeTypeInvalid || found == entry.type)) {
          colors.push_back(static_cast<InkColorType>(color));
          found = entry.type;
        }
      }
    }
  }
  if (colors.empty()) return false;
  colors.unique();
  record = GetMultipleCartridgeStatus({found, kCartridgeStateNotSupportedBySoftware}, colors);
  return true;
}

bool AStatusInterpreter::CheckPensMissing(PrinterStatusInfo& record) const {
  return CheckMissing(true, record);
}
bool AStatusInterpreter::CheckInksMissing(PrinterStatusInfo& record) const {
  return CheckMissing(false, record);
}

// The per-slot checks deliver their result through the map, not through their return values. An
// empty array leaves the map empty, which gives the normal state and false.
bool AStatusInterpreter::CheckMissing(bool pens, PrinterStatusInfo& record) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  auto count = static_cast<std::uint32_t>(snapshot.GetArraySize(pens ? kPenInfo : kInkInfo));
  APenInkStateMap map;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pens) {
      CheckPenMissing(i, map);
    } else {
      CheckInkMissing(i, map);
    }
  }
  CartridgeStatus top = GetHighestSeverityStatus(map);
  if (top.state == kCartridgeStateNormal) return false;
  const std::list<InkColorType>& colors = map.find(top)->second;
  // With two slots that both have id 0 and the same type, the list holds two colours and count is
  // 2, so nothing is installed. With one slot missing the sizes differ and the model builds a
  // record for that colour.
  if (colors.size() == count) {
    record = GetPrinterStateEvent(pens ? kNoPrintCartridgesInstalledStatus
                                       : kNoInkSuppliesInstalledStatus);
    return true;
  }
  // Where reserve mode is supported, a partly empty device is not reported as missing. This must
  // stay below the previous test, or an entirely empty device would be passed over too.
  if (IsTrue(snapshot, CFSTR("reserve-mode-supported"))) return false;
  record = GetMultipleCartridgeStatus(top, colors);
  return true;
}

// An id of 0 marks an empty slot, and its colour is then taken from its position.
bool AStatusInterpreter::CheckPenMissing(std::uint32_t index, APenInkStateMap& map) const {
  InkColorType color = GetAssumedPenColor(index);
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  if (snapshot.GetArrayValueForKey<long>(kPenInfo, index, CFSTR("id")) != 0) return false;
  auto type = static_cast<CartridgeType>(
      snapshot.GetArrayValueForKey<long>(kPenInfo, index, CFSTR("type")));
  map[{type, kCartridgeStateNotInstalled}].push_back(color);
  return true;
}

bool AStatusInterpreter::CheckInkMissing(std::uint32_t index, APenInkStateMap& map) const {
  InkColorType color = GetAssumedInkColor(index);
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  if (snapshot.GetArrayValueForKey<unsigned long>(kInkInfo, index, CFSTR("id")) != 0) return false;
  auto type = static_cast<CartridgeType>(
      snapshot.GetArrayValueForKey<long>(kInkInfo, index, CFSTR("type")));
  map[{type, kCartridgeStateNotInstalled}].push_back(color);
  return true;
}

bool AStatusInterpreter::CheckPensState(PrinterStatusInfo& record) const {
  return CheckStates(true, record);
}
bool AStatusInterpreter::CheckInksState(PrinterStatusInfo& record) const {
  return CheckStates(false, record);
}

// Reports only the most severe status: with one supply low and another out, the one the model
// ranks higher wins and the other's colour is left out.
bool AStatusInterpreter::CheckStates(bool pens, PrinterStatusInfo& record) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  auto count = static_cast<std::uint32_t>(snapshot.GetArraySize(pens ? kPenInfo : kInkInfo));
  APenInkStateMap map;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pens) {
      CheckPenState(i, map);
    } else {
      CheckInkState(i, map);
    }
  }
  CartridgeStatus top = GetHighestSeverityStatus(map);
  if (top.state == kCartridgeStateNormal) return false;
  record = GetMultipleCartridgeStatus(top, map.find(top)->second);
  return true;
}

bool AStatusInterpreter::CheckPenState(std::uint32_t index, APenInkStateMap& map) const {
  InkColorType assumed = GetAssumedPenColor(index);
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  long color = snapshot.GetArrayValueForKey<long>(kPenInfo, index, CFSTR("color"));
  long state = snapshot.GetArrayValueForKey<long>(kPenInfo, index, CFSTR("state"));
  long id = snapshot.GetArrayValueForKey<long>(kPenInfo, index, CFSTR("id"));
  // An installed pen of unknown colour is bad even in state 0: id 7, colour 255 and state 0 is
  // reported under the slot's assumed colour. With id 0 the same values add nothing here.
  bool unknownColor = id != 0 && color == kNoColor;
  if (state == 0 && !unknownColor) return false;
  InkColorType used = color == kNoColor ? assumed : static_cast<InkColorType>(color);
  CartridgeStatus status{static_cast<CartridgeType>(
                             snapshot.GetArrayValueForKey<long>(kPenInfo, index, CFSTR("type"))),
                         kCartridgeStateBad};
  // State 2 lets a subclass refine the fault; an unknown colour skips that and stays bad.
  if (state == 2 && !unknownColor) status.state = GetAdditionalIncorrectPenInfo(index);
  map[status].push_back(used);
  return true;
}

// A non-zero state, or an installed supply of unknown colour, keeps the initial bad state. Only
// otherwise does the ink level decide.
bool AStatusInterpreter::CheckInkState(std::uint32_t index, APenInkStateMap& map) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  long color = snapshot.GetArrayValueForKey<long>(kInkInfo, index, CFSTR("color"));
  InkColorType assumed = GetAssumedInkColor(index);
  long state = snapshot.GetArrayValueForKey<long>(kInkInfo, index, CFSTR("state"));
  unsigned long id = snapshot.GetArrayValueForKey<unsigned long>(kInkInfo, index, CFSTR("id"));
  auto type = static_cast<CartridgeType>(
      snapshot.GetArrayValueForKey<long>(kInkInfo, index, CFSTR("type")));
  CartridgeStatus status{type, kCartridgeStateBad};
  InkColorType used;
  if (state != 0) {
    used = color == kNoColor ? assumed : static_cast<InkColorType>(color);
  } else if (id != 0 && color == kNoColor) {
    used = assumed;
  } else {
    used = static_cast<InkColorType>(color);
    switch (snapshot.GetArrayValueForKey<long>(kInkInfo, index, CFSTR("inksupply-level"))) {
      case 1:
      case 2:
        status.state = kCartridgeStateLowOnInk;
        break;
      case 3:
        status.state = kCartridgeStateVeryLowOnInk;
        break;
      case 4:
        status.state = kCartridgeStateOutOfInk;
        break;
      case 5:
        status.state = kCartridgeStateExpired;
        break;
      case 6:
        status.state = GetAdditionalInkLevelInfo(index);
        // A normal entry must stay out of the map: if it were picked as most severe, CheckStates
        // would return false and hide the other supplies.
        if (status.state == kCartridgeStateNormal) return false;
        break;
      default:
        return false;
    }
  }
  map[status].push_back(used);
  return true;
}

// Works through three details in order, and the first of the two switches that finds 1, 2 or 3
// decides, even if that warning was acknowledged. Example: zephal-LOI of 2 with zephal-VLOI
// acknowledged gives normal, whatever zephal-LOI-with-continue holds.
CartridgeState AStatusInterpreter::GetAdditionalInkLevelInfo(std::uint32_t index) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  const CFStringRef info = CFSTR("additional-ink-level-info");
  const CFStringRef ack = CFSTR("additional-ink-level-acknowledgement");
  auto acknowledged = [&](CFStringRef key) {
    return snapshot.GetArrayValueForKey<bool>(ack, index, key);
  };
  switch (snapshot.GetArrayValueForKey<long>(info, index, CFSTR("zephal-LOI"))) {
    case 1:
      return acknowledged(CFSTR("zephal-LOI")) ? kCartridgeStateNormal : kCartridgeStateLowOnInk;
    case 2:
      return acknowledged(CFSTR("zephal-VLOI")) ? kCartridgeStateNormal
                                                : kCartridgeStateVeryLowOnInk;
    case 3:
      return acknowledged(CFSTR("zephal-OOI")) ? kCartridgeStateNormal : kCartridgeStateOutOfInk;
    default:
      break;
  }
  switch (snapshot.GetArrayValueForKey<long>(info, index, CFSTR("zephal-LOI-with-continue"))) {
    case 2:
      return acknowledged(CFSTR("zephal-VLOI-with-continue")) ? kCartridgeStateNormal
                                                              : kCartridgeStateVeryLowOnInk;
    // Here 3 means mid-job reserve mode, not out of ink as in the switch above.
    case 3:
      return acknowledged(CFSTR("zephal-OOI-with-continue")) ? kCartridgeStateNormal
                                                             : kCartridgeStateReserveMode_MidJob;
    case 1:
      return acknowledged(CFSTR("zephal-LOI-with-continue")) ? kCartridgeStateNormal
                                                             : kCartridgeStateLowOnInk;
    default:
      break;
  }
  if (!snapshot.GetArrayValueForKey<bool>(info, index, CFSTR("OOI-override")) ||
      acknowledged(CFSTR("OOI-override"))) {
    return kCartridgeStateNormal;
  }
  return kCartridgeStateReserveMode_MidJob;
}

// The strict comparison keeps the earliest entry on a tie: levels 2, 5, 5 give the second entry.
// An empty map gives the normal state, which callers take as nothing found.
CartridgeStatus AStatusInterpreter::GetHighestSeverityStatus(const APenInkStateMap& map) const {
  if (map.empty()) return CartridgeStatus{kCartridgeTypeInvalid, kCartridgeStateNormal};
  auto top = map.begin();
  long topLevel = GetPrinterInformation()->GetStatusSeverityLevel(top->first);
  for (auto it = std::next(map.begin()); it != map.end(); ++it) {
    long level = GetPrinterInformation()->GetStatusSeverityLevel(it->first);
    if (level > topLevel) {
      top = it;
      topLevel = level;
    }
  }
  return top->first;
}

// Gives the colour by slot position, for slots that are empty or report no known colour.
// Overriding it changes the ink supplies too, unless GetAssumedInkColor is overridden as well.
InkColorType AStatusInterpreter::GetAssumedPenColor(std::uint32_t index) const {
  switch (index) {
    case 0:
      return kPenColorK;
    case 1:
      return kPenColorCMY;
    case 2:
      return kPenColorKCM;
    default:
      return static_cast<InkColorType>(kNoColor);
  }
}

InkColorType AStatusInterpreter::GetAssumedInkColor(std::uint32_t index) const {
  return GetAssumedPenColor(index);
}

PrinterStatusInfo AStatusInterpreter::GetMultipleCartridgeStatus(
    const CartridgeStatus& status, const std::list<InkColorType>& colors) const {
  return GetPrinterInformation()->GetMultipleCartridgeStatus(status, colors);
}

CartridgeState AStatusInterpreter::GetAdditionalIncorrectPenInfo(std::uint32_t) const {
  return kCartridgeStateBad;
}

// Tests each key before reading it, so a status without CD keys gives false instead of an
// exception.
bool AStatusInterpreter::CheckCDTrayPosition(PrinterStatusInfo& record) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  if (!snapshot.AttributeExists(CFSTR("cd-printing-supported")) ||
      !IsTrue(snapshot, CFSTR("cd-printing-supported")) ||
      !snapshot.AttributeExists(CFSTR("cd-tray-position-error"))) {
    return false;
  }
  switch (snapshot.GetValueForKey<long>(CFSTR("cd-tray-position-error"))) {
    case 1:
      record = GetPrinterStateEvent(kOpenSpecialTrayErrorState);
      return true;
    case 2:
      record = GetPrinterStateEvent(kCloseSpecialTrayErrorState);
      return true;
    default:
      return false;
  }
}

bool AStatusInterpreter::CheckCDPrintingError(PrinterStatusInfo& record) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  if (!snapshot.AttributeExists(CFSTR("cd-printing-supported")) ||
      !IsTrue(snapshot, CFSTR("cd-printing-supported")) ||
      !snapshot.AttributeExists(CFSTR("cd-printing-error"))) {
    return false;
  }
  long error = snapshot.GetValueForKey<long>(CFSTR("cd-printing-error"));
  if (error < 1 || error > 8) return false;
  // Relies on eight consecutive PrinterState values from kCDTrayMisalignedErrorState on: error 1
  // gives that value, error 3 the one two places later. The range test above keeps the sum within
  // them.
  record = GetPrinterStateEvent(static_cast<PrinterState>(kCDTrayMisalignedErrorState + error - 1));
  return true;
}

// The first media source of type 2 decides, and later ones are not looked at. A status without
// mediasource-info throws.
bool AStatusInterpreter::CheckPhotoTrayPosition(PrinterStatusInfo& record) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  const CFStringRef key = CFSTR("mediasource-info");
  CFIndex count = snapshot.GetArraySize(key);
  for (CFIndex i = 0; i < count; ++i) {
    if (snapshot.GetArrayValueForKey<long>(key, i, CFSTR("mediasource-type")) != 2) continue;
    if (!snapshot.ArrayAttributeExists(key, i, CFSTR("mediasource-state"))) return false;
    switch (snapshot.GetArrayValueForKey<long>(key, i, CFSTR("mediasource-state"))) {
      case 1:
        record = GetPrinterStateEvent(kPhotoTrayEngageFailedState);
        return true;
      case 2:
        record = GetPrinterStateEvent(kPhotoTrayDisengageFailedState);
        return true;
      default:
        return false;
    }
  }
  return false;
}
