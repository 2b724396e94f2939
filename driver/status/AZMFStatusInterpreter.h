#pragma once
// The status interpreter of models with the ZMF printer status: the status
// key "check-sequence" lists the steps, run in order until one yields a
// status worth reporting (docs/status-keys.md).  States, cartridge states,
// types and colours arrive as tag names; the model turns them into records.
//
// Every check takes its own snapshot; InterpretPrinterStatus holds one for
// the whole sequence, so the sequence sees one status session.

#include "driver/status/AStatusInterpreterBase.h"

enum ZMFCartridgeKind : int { kSuppliesCartridgeKind = 0, kPensCartridgeKind = 1 };

namespace ZMFStatusHelpers {
extern const char* const kCheckSequenceTemplateKey;       // "check-sequence"
extern const char* const kCheckPrinterAndSuppliesStatus;  // "kCheckPrinterAndSuppliesStatus"
extern const char* const kReportSuppliesStatus;           // "kReportSuppliesStatus"
extern const char* const kInvalidCartridgeTypeString;     // "kCartridgeTypeInvalid"
}  // namespace ZMFStatusHelpers

class AZMFStatusInterpreter : public AStatusInterpreterBase {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  PrinterStatusInfo InterpretPrinterStatus() const override;

  virtual PrinterStatusInfo GetPenFailureEvent() const;
  virtual void CheckPrinterAndSuppliesStatus(PrinterStatusInfo& printer,
                                             PrinterStatusInfo& supplies) const;
  virtual bool CheckCartridgesMissing(ZMFCartridgeKind kind, PrinterStatusInfo& record) const;
  virtual bool CheckCartridgesStatus(ZMFCartridgeKind kind, PrinterStatusInfo& record) const;
  virtual bool CheckUnsupportedCartridges(PrinterStatusInfo& record) const;
  virtual void GetCartridgeType(ZMFCartridgeKind kind, AOrvString& type) const;
  virtual PrinterStatusInfo GetPrinterStateEventForTag(const AOrvString& tag) const;
  virtual void PreprocessPrinterStateString(AOrvString& tag) const;
};
