/*
 * Turns the status keys of a device into one status record by running the tags listed under
 * "check-sequence" in order. A check step weighs the printer state against cartridge problems, a
 * report step brings up a supplies problem that the check step found but held back, and any other
 * tag is looked up directly as a printer state. The cartridge checks fill a record and return
 * true, or return false so that the next one is tried. The model builds the records from tags,
 * cartridge types and colours.
 */
#include "driver/status/AZMFStatusInterpreter.h"

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/FromCFType.h"

using namespace com_orv_cups_tessel1_util_1_0;

const char* const ZMFStatusHelpers::kCheckSequenceTemplateKey = "check-sequence";
const char* const ZMFStatusHelpers::kCheckPrinterAndSuppliesStatus =
    "kCheckPrinterAndSuppliesStatus";
const char* const ZMFStatusHelpers::kReportSuppliesStatus = "kReportSuppliesStatus";
const char* const ZMFStatusHelpers::kInvalidCartridgeTypeString = "kCartridgeTypeInvalid";

namespace {

ACRStatusInterpreter::AClassFactory<AZMFStatusInterpreter> sZMFInterpreterFactory(
    "AZMFStatusInterpreter");

const CFStringRef kPrinterStateKey = CFSTR("printer-state");

// A device that reports no "printer-state" counts as idle.
AOrvString PrinterStateTag(const APrinterStatusSnapshot& snapshot) {
  return snapshot.TryGetValueForKey<AOrvString>(kPrinterStateKey, AOrvString("kIdleState"));
}

bool IsPens(ZMFCartridgeKind kind) { return kind == kPensCartridgeKind; }

}  // namespace

PrinterStatusInfo AZMFStatusInterpreter::InterpretPrinterStatus() const {
  PrinterStatusInfo result;
  PrinterStatusInfo supplies;
  // Held until the return. The checks below take snapshots of their own on the same thread, which
  // works because the status mutex is recursive.
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  try {
    AArray sequence = snapshot.GetValueForKey<AArray>(CFSTR("check-sequence"));
    // Caught by the outer handler below, so an empty or absent sequence yields the default record.
    if (sequence.GetCount() == 0) throw AOrvInternalException("Check sequence size is 0");
    for (CFIndex i = 0; i < sequence.GetCount(); ++i) {
      // A throwing step doesn't end the sequence; whatever it had already assigned to result
      // stays.
      try {
        AOrvString step;
        FromCFType(sequence.GetValue(i), step);
        if (step == ZMFStatusHelpers::kCheckPrinterAndSuppliesStatus) {
          CheckPrinterAndSuppliesStatus(result, supplies);
          // A canceling error ends the sequence even when its event type is normal.
          if (result.eventType != kNormalEventType || result.statusError == kCancelingError) break;
        } else if (step == ZMFStatusHelpers::kReportSuppliesStatus) {
          // Depends on an earlier check step having filled supplies. That step may have lowered
          // the event type to normal, but the error code survives and is what counts here.
          if (supplies.statusError != kNoError) {
            result = supplies;
            break;
          }
        } else {
          result = GetPrinterStateEventForTag(step);
          // An idle record is provisional: later steps still run and may replace it.
          if (!(step == "kIdleState")) break;
        }
      } catch (const AOrvException&) {
        // This step is skipped.
      }
    }
  } catch (const AOrvException&) {
    // The result as it stands.
  }
  return result;
}

void AZMFStatusInterpreter::CheckPrinterAndSuppliesStatus(PrinterStatusInfo& printer,
                                                          PrinterStatusInfo& supplies) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  AOrvString state = PrinterStateTag(snapshot);
  printer = GetPrinterStateEventForTag(state);
  supplies = GetPenFailureEvent();
  // A cartridge problem interrupts only if the printer state itself blames pens or ink, or the
  // error is one of these two. With state "kIdleState" and one supply missing, for example,
  // printer normally keeps the idle record and supplies keeps just its error code for the report
  // step.
  if (!(state == "kPenFailureState") && !(state == "kOutOfInkState") &&
      !(state == "kInkSupplyFailureState") && supplies.statusError != kReserveModeError &&
      supplies.statusError != kCartridgeNotSupportedError) {
    supplies.eventType = kNormalEventType;
  }
  if (supplies.eventType != kNormalEventType) printer = supplies;
}

PrinterStatusInfo AZMFStatusInterpreter::GetPenFailureEvent() const {
  PrinterStatusInfo record;
  // The order is the priority, since the first check that returns true stops the rest. If none
  // does, the record of the printer state is returned instead.
  if (CheckUnsupportedCartridges(record) || CheckCartridgesMissing(kPensCartridgeKind, record) ||
      CheckCartridgesMissing(kSuppliesCartridgeKind, record) ||
      CheckCartridgesStatus(kPensCartridgeKind, record) ||
      CheckCartridgesStatus(kSuppliesCartridgeKind, record)) {
    return record;
  }
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  return GetPrinterStateEventForTag(PrinterStateTag(snapshot));
}

bool AZMFStatusInterpreter::CheckUnsupportedCartridges(PrinterStatusInfo& record) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  const CFStringRef key = CFSTR("unsupported-cartridges");
  if (!snapshot.AttributeExists(key)) return false;
  try {
    AArray colors = snapshot.GetValueForKey<AArray>(key);
    if (colors.GetCount() == 0) return false;
    AOrvString type;
    GetCartridgeType(kSuppliesCartridgeKind, type);
    record = GetPrinterInformation()->GetMultipleCartridgeStatus(
        type, AOrvString("kCartridgeStateNotSupportedBySoftware"), colors);
    return true;
  } catch (const AOrvException&) {
    // Unreadable data counts as nothing found, so the caller goes on to its next check.
    return false;
  }
}

bool AZMFStatusInterpreter::CheckCartridgesMissing(ZMFCartridgeKind kind,
                                                   PrinterStatusInfo& record) const {
  const CFStringRef key = IsPens(kind) ? CFSTR("missing-pens") : CFSTR("missing-supplies");
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  if (!snapshot.AttributeExists(key)) return false;
  try {
    AArray missing = snapshot.GetValueForKey<AArray>(key);
    CFIndex n = missing.GetCount();
    if (n == 0) return false;
    unsigned long count = snapshot.GetValueForKey<unsigned long>(
        IsPens(kind) ? CFSTR("pens-count") : CFSTR("supplies-count"));
    // With a count of 4, four missing entries give the general "none installed" record, while two
    // go on to the record that names the colours.
    if (static_cast<unsigned long>(n) == count) {
      record = GetPrinterStateEvent(IsPens(kind) ? kNoPrintCartridgesInstalledStatus
                                                 : kNoInkSuppliesInstalledStatus);
      return true;
    }
    // Tested after the all-missing case, so reserve mode silences only a partial absence.
    if (snapshot.AttributeExists(CFSTR("reserve-mode-supported")) &&
        snapshot.GetValueForKey<bool>(CFSTR("reserve-mode-supported"))) {
      return false;
    }
    AOrvString type;
    GetCartridgeType(kind, type);
    record = GetPrinterInformation()->GetMultipleCartridgeStatus(
        type, AOrvString("kCartridgeStateNotInstalled"), missing);
    return true;
  } catch (const AOrvException&) {
    return false;
  }
}

bool AZMFStatusInterpreter::CheckCartridgesStatus(ZMFCartridgeKind kind,
                                                  PrinterStatusInfo& record) const {
  const CFStringRef key = IsPens(kind) ? CFSTR("pens-error") : CFSTR("supplies-error");
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  if (!snapshot.AttributeExists(key)) return false;
  try {
    ADictionary error;
    // The source keeps ownership of this value; the live snapshot holds the mutex, so it can't be
    // replaced during the conversion.
    FromCFType(snapshot.GetSource().GetValueForKey(AOrvString(key)), error);
    if (!error.ContainsKey(AOrvString("state"))) return false;
    AOrvString state;
    error.GetData(AOrvString("state"), state);
    AArray colors;
    error.GetData(AOrvString("colors"), colors);
    AOrvString type;
    GetCartridgeType(kind, type);
    record = GetPrinterInformation()->GetMultipleCartridgeStatus(type, state, colors);
    return true;
  } catch (const AOrvException&) {
    return false;
  }
}

void AZMFStatusInterpreter::GetCartridgeType(ZMFCartridgeKind kind, AOrvString& type) const {
  APrinterStatusSnapshot snapshot = GetPrinterStatusSnapshot();
  type = snapshot.TryGetValueForKey<AOrvString>(
      IsPens(kind) ? CFSTR("pens-type") : CFSTR("supplies-type"),
      AOrvString(ZMFStatusHelpers::kInvalidCartridgeTypeString));
}

PrinterStatusInfo AZMFStatusInterpreter::GetPrinterStateEventForTag(const AOrvString& tag) const {
  // Preprocessing may rewrite the tag, so the caller's string is left alone.
  AOrvString copy = tag;
  PreprocessPrinterStateString(copy);
  return GetPrinterInformation()->GetPrinterStateEventForTag(copy);
}

void AZMFStatusInterpreter::PreprocessPrinterStateString(AOrvString& tag) const {
  // Just the canceling state can change, and only for a model with a canceling timeout; it becomes
  // "kBusyState" when ProcessCancellingState sets busy.
  if (!(tag == "kCancelingState") || !GetPrinterInformation()->GetJobCancelingTimeout(nullptr)) {
    return;
  }
  bool busy = false;
  ProcessCancellingState(busy);
  if (busy) tag = AOrvString("kBusyState");
}
