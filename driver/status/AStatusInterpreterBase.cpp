/*
 * Decides what a job reports on each poll and keeps the state behind that decision. UpdateStatus
 * refreshes the printer status and records a communication failure; GetStatus then lets an
 * internal error override the device, and otherwise asks the subclass to interpret. State records
 * pass through PreprocessPrinterStateCode, which may show canceling as busy according to a time
 * stamp kept in the shared driver defaults.
 */
#include "driver/status/AStatusInterpreterBase.h"

#include <mutex>

#include "driver/model/IPrinterInformation.h"
#include "driver/process/ADefaults.h"
#include "platform/cf/CFDate.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/FromCFType.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

constexpr std::uint32_t kDefaultSliceCount = 10;
constexpr std::uint32_t kDefaultSliceLength = 200000;

// The driver defaults are one dictionary shared by every thread of the
// process; the stamps are read and rewritten under this lock.
std::mutex& DefaultsLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void AStatusInterpreterBase::FinalConstruct(AConstructParam* param) {
  if (param == nullptr || param->printerInformation == nullptr) {
    throw AOrvBadParameterException("AStatusInterpreterBase::FinalConstruct - no printer model");
  }
  fStatus = param->printerStatus;
  fModel = param->printerInformation;
  // Count and length fall back separately: a model giving 0 and 50000 gets 10 slices of 50000.
  long count = fModel->GetStatusIntervalCount();
  long length = fModel->GetStatusIntervalValue();
  fSliceCount = count == 0 ? kDefaultSliceCount : static_cast<std::uint32_t>(count);
  fSliceLength = length == 0 ? kDefaultSliceLength : static_cast<std::uint32_t>(length);
}

void AStatusInterpreterBase::UpdateStatus() {
  if (fStatus == nullptr) {
    return;
  }
  try {
    fStatus->Update();
  } catch (const AOrvException&) {
    SetOrvInternalError(kCommunicationFailedError);
    return;
  }
  // The printer answers again: the communication error set above is over.
  // Errors that the job's thread set are left alone.
  OrvInternalError expected = kCommunicationFailedError;
  // Compares and stores in one atomic step, so an error set by another thread in the meantime is
  // not overwritten.
  fInternalError.compare_exchange_strong(expected, kNoOrvInternalError);
}

// The internal error is tested first, so it is reported even without a printer status, where
// GetStatusSupported would throw.
PrinterStatusInfo AStatusInterpreterBase::GetStatus() const {
  OrvInternalError error = GetOrvInternalError();
  if (error != kNoOrvInternalError) {
    return GetOrvInternalErrorEvent(error);
  }
  if (GetStatusSupported()) {
    return InterpretPrinterStatus();
  }
  return PrinterStatusInfo();
}

bool AStatusInterpreterBase::InRecoverableErrorState() const {
  try {
    PrinterStatusInfo status = GetStatus();
    return status.statusError != kNoError && status.eventType == kRecoverableEventType;
  } catch (...) {
    return false;
  }
}

bool AStatusInterpreterBase::GetStatusSupported() const {
  if (fStatus == nullptr) {
    throw AOrvInternalException("AStatusInterpreterBase::GetStatusSupported - no printer status");
  }
  return fStatus->GetStatusSupported();
}

PrinterStatusInfo AStatusInterpreterBase::GetOrvInternalErrorEvent(OrvInternalError error) const {
  return fModel->GetOrvInternalErrorEvent(error);
}

PrinterStatusInfo AStatusInterpreterBase::GetPrinterStateEvent(PrinterState state) const {
  return fModel->GetPrinterStateEvent(PreprocessPrinterStateCode(state));
}

// Only canceling is ever changed, and only for a model that has a canceling time-out.
PrinterState AStatusInterpreterBase::PreprocessPrinterStateCode(PrinterState state) const {
  if (state != kCancelingState || !fModel->GetJobCancelingTimeout(nullptr)) {
    return state;
  }
  bool busy = false;
  ProcessCancellingState(busy);
  return busy ? kBusyState : kCancelingState;
}

APrinterStatusSnapshot AStatusInterpreterBase::GetPrinterStatusSnapshot() const {
  if (fStatus == nullptr) {
    throw AOrvInternalException(
        "AStatusInterpreterBase::GetPrinterStatusSnapshot - no printer status");
  }
  return fStatus->GetSnapshot();
}

double AStatusInterpreterBase::CurrentAbsoluteTime() const { return CFAbsoluteTimeGetCurrent(); }

void AStatusInterpreterBase::ProcessCancellingState(bool& showAsBusy) const {
  showAsBusy = false;
  if (fCancelFlag.load()) {
    return;
  }
  try {
    double stamp = GetLastCanceledJobTimeStamp(nullptr);
    double timeout = 0.0;
    fModel->GetJobCancelingTimeout(&timeout);
    double age = CurrentAbsoluteTime() - stamp;
    // With a time-out of 30 seconds, a stamp 12 seconds old means busy and one 45 seconds old does
    // not. A stamp in the future, as after the clock was set back, gives a negative age and is
    // ignored.
    if (timeout > age && age > 0) {
      showAsBusy = true;
      return;
    }
  } catch (...) {
    // No stamp for the model, or the defaults cannot be read: this canceling
    // state is the job's own, as below.
  }
  // The flag keeps the next poll from reading this fresh stamp and showing the job's own cancel as
  // busy. It is set last, so if storing the stamp throws, the next poll tries again.
  SetLastCanceledJobTimeStamp();
  fCancelFlag.store(true);
}

double AStatusInterpreterBase::GetLastCanceledJobTimeStamp(ADictionary* all) const {
  // This mutex is not recursive, so code already holding it must call ReadStamp directly, as
  // SetLastCanceledJobTimeStamp does.
  std::lock_guard<std::mutex> lock(DefaultsLock());
  return ReadStamp(all);
}

// Callers hold DefaultsLock().
double AStatusInterpreterBase::ReadStamp(ADictionary* all) const {
  ADefaults& defaults = ADefaults::Instance();
  if (!defaults.fLoaded && defaults.Load()) {
    throw AOrvNotFoundException("WARNING! Unable to get data from defaults storage. It is empty.");
  }
  CFTypeRef value = nullptr;
  defaults.fDictionary.GetDataAsCFType(AOrvString(kLastCanceledJobTimeStampKey), value);
  ADictionary stamps;
  FromCFType(value, stamps);
  // Handed over before the model's own entry is looked up: if that lookup throws, the caller still
  // has the other models' stamps and can write them back.
  if (all != nullptr) {
    *all = stamps;
  }
  double stamp = 0.0;
  stamps.GetData(fModel->GetModel(), stamp);
  return stamp;
}

void AStatusInterpreterBase::SetLastCanceledJobTimeStamp() const {
  // One read-modify-write of the shared defaults, so that two jobs of the
  // process never drop each other's entries.
  std::lock_guard<std::mutex> lock(DefaultsLock());
  ADictionary stamps;
  try {
    ReadStamp(&stamps);
  } catch (...) {
    // Keep what could be read of the other models' stamps.
  }
  ADefaults& defaults = ADefaults::Instance();
  // ReadStamp may have failed before the defaults were loaded, so loading is tried once more and
  // the flag decides whether to go on.
  if (!defaults.fLoaded) {
    defaults.Load();
    if (!defaults.fLoaded) {
      throw AOrvInternalException("WARNING! Unable to initialize defaults.");
    }
  }
  stamps.SetData(fModel->GetModel(), CurrentAbsoluteTime());
  defaults.fDictionary.SetDataAsCFType(AOrvString(kLastCanceledJobTimeStampKey), ToCFType(stamps));
  defaults.fModified = true;
  defaults.Sync();
}
