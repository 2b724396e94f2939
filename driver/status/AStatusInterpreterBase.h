#pragma once
// The common base of the status interpreters: keeps the job's printer status
// and printer model (neither owned; both outlive the interpreter), the poll
// interval, the driver's internal error that overrides the device's status,
// and the filter that shows a printer's canceling state left over from an
// earlier, cancelled job as busy.
//
// The last-cancel time stamps live in the driver defaults under
// "com.orv.print.defaults.ORVLastCanceledJobTimeStamp" (model name -> CF
// absolute time); reading and rewriting them is serialised in the process.

#include <atomic>

#include "driver/model/StatusTypes.h"
#include "driver/registry/AClassFactory.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/IStatusInterpreter.h"
#include "platform/orvutils/ADictionary.h"

class AStatusInterpreterBase : public ACRStatusInterpreter {
 public:
  // Keeps the two pointers; the interval is the model's, 10 slices of
  // 200000 microseconds where the model gives 0.
  void FinalConstruct(AConstructParam* param);

  // Runs the printer status's Update; an AOrvException of it becomes the
  // internal error kCommunicationFailedError.  A later successful update
  // clears that error again, when it is still the one this call set.
  void UpdateStatus() override;
  PrinterStatusInfo GetStatus() const override;
  // False also when GetStatus throws.
  bool InRecoverableErrorState() const override;
  void SetRequiredPen(long) override {}
  std::uint32_t GetStatusIntervalCount() const override { return fSliceCount; }
  std::uint32_t GetStatusIntervalValue() const override { return fSliceLength; }
  void SetOrvInternalError(OrvInternalError error) override { fInternalError.store(error); }
  OrvInternalError GetOrvInternalError() const override { return fInternalError.load(); }
  // Needs a printer status.
  bool GetStatusSupported() const override;

  virtual PrinterStatusInfo GetOrvInternalErrorEvent(OrvInternalError error) const;
  virtual PrinterStatusInfo GetPrinterStateEvent(PrinterState state) const;
  virtual PrinterStatusInfo InterpretPrinterStatus() const = 0;
  virtual PrinterState PreprocessPrinterStateCode(PrinterState state) const;

  const IPrinterInformation* GetPrinterInformation() const { return fModel; }
  IPrinterStatus* GetPrinterStatus() const { return fStatus; }
  APrinterStatusSnapshot GetPrinterStatusSnapshot() const;

  // `showAsBusy` becomes true when the printer's canceling state is what is
  // left of a job cancelled less than the model's time-out ago.  Once a
  // canceling state was taken as this job's own, every later one is.
  void ProcessCancellingState(bool& showAsBusy) const;
  // The model's stored stamp; throws when there is none.  `all` receives
  // the whole dictionary when given.
  double GetLastCanceledJobTimeStamp(com_orv_cups_tessel1_util_1_0::ADictionary* all) const;
  void SetLastCanceledJobTimeStamp() const;

 protected:
  // The current CF absolute time (tests replace it).
  virtual double CurrentAbsoluteTime() const;

 private:
  double ReadStamp(com_orv_cups_tessel1_util_1_0::ADictionary* all) const;

  IPrinterStatus* fStatus = nullptr;
  const IPrinterInformation* fModel = nullptr;
  std::atomic<OrvInternalError> fInternalError{kNoOrvInternalError};
  std::uint32_t fSliceCount = 0;
  std::uint32_t fSliceLength = 0;
  mutable std::atomic<bool> fCancelFlag{false};
};
