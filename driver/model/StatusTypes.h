#pragma once
// The status records that the printer model hands to the status side: one
// interpreted status event, an IPP printer-state reason, a cartridge's
// condition and an unsupported cartridge.

#include <list>

#include "driver/model/StatusEnums.h"
#include "platform/orvutils/AOrvString.h"

// One IPP printer-state reason: the keyword written after "STATE: +" or
// "STATE: -" (and in a PPD "cupsIPPReason" line), that line's quoted help
// value, and the localisation keys of its message.
struct AIPPReason {
  com_orv_cups_tessel1_util_1_0::AOrvString reason;
  com_orv_cups_tessel1_util_1_0::AOrvString helpTag;
  com_orv_cups_tessel1_util_1_0::AOrvString messagePrefix;
  com_orv_cups_tessel1_util_1_0::AOrvString message;
  com_orv_cups_tessel1_util_1_0::AOrvString messageSuffix;
};

// One interpreted status: no error and a normal event by default.
class PrinterStatusInfo {
 public:
  StatusError statusError = kNoError;
  StatusEventType eventType = kNormalEventType;
  // Localisation keys whose texts are joined into the status message.
  std::list<com_orv_cups_tessel1_util_1_0::AOrvString> messageKeys;
  std::list<AIPPReason> ippReasons;
};

// The condition of a cartridge as the status interpreters report it.
class CartridgeStatus {
 public:
  CartridgeType type = kCartridgeTypeInvalid;
  CartridgeState state = kCartridgeStateNormal;

  // The states a cartridge of `type` can report: every state for ink
  // supplies and combined pens, normal to wrong slot for print heads, none
  // for any other type.  `states` is emptied first.
  static void GetLegalStatesForType(CartridgeType type, std::list<CartridgeState>& states) {
    states.clear();
    int last = -1;
    if (type == kCartridgeTypeInkSupply || type == kCartridgeTypeComboPen) {
      last = kCartridgeStateCount - 1;
    } else if (type == kCartridgeTypePrintHead) {
      last = kCartridgeStateWrongSlot;
    }
    for (int state = 0; state <= last; ++state) {
      states.push_back(static_cast<CartridgeState>(state));
    }
  }
  friend bool operator==(const CartridgeStatus&, const CartridgeStatus&) = default;
};

// A cartridge that the model does not support.
class Cartridge {
 public:
  CartridgeType type = kCartridgeTypeInvalid;
  InkColorType color = kPenColorK;
};
