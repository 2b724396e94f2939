#pragma once
// The status-interpreter family: IStatusInterpreter, the component that
// reads what the printer reports and turns it into the job's status, and
// its family root ACRStatusInterpreter, which creates the class the printer
// model registers for the role "AStatusInterpreter".
//
// The construction record lives only during the factory call: FinalConstruct
// copies what it keeps.  The caller owns the one reference of the returned
// object.
//
// Errors of Create: an exception of GetRegisteredClass passes unchanged; a
// class not registered throws AOrvNotFoundException
// "ACRStatusInterpreter::Create - not registered: <name>"; an empty name or
// any other failure of the factory throws AOrvBadParameterException "Bad
// status interpreter type in ACRStatusInterpreter::Create" (a thread
// cancellation passes unchanged to the thread's top frame); a null object
// from the factory throws AOrvException -108 "CRCreateInstance returned NULL
// in ACRStatusInterpreter::Create".

#include <cstdint>
#include <string>

#include "driver/model/RegisteredClass.h"
#include "driver/model/StatusEnums.h"
#include "driver/model/StatusTypes.h"
#include "driver/registry/AClassFactory.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/CreatableProtocol.h"

class IPrinterInformation;
class IPrinterStatus;

// The status interpreter of a printer: one interpreted status at a time from
// what the job's printer status reports, overridden by the driver's own
// internal error while one is set.  Each operation that an interpreter does
// not implement throws AOrvNotReadyException
// "IStatusInterpreter::<operation> is not available".
//
// Threads: the status reporter thread calls UpdateStatus, GetStatus and the
// interval getters; the job's thread calls SetOrvInternalError and may call
// UpdateStatus and GetStatus too.  The internal error is atomic.
class IStatusInterpreter : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // Refreshes the printer status's data.  A failure to talk to the printer
  // becomes the internal error kCommunicationFailedError.
  virtual void UpdateStatus() {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::UpdateStatus is not available");
  }
  // The status to report now: the model's record of the internal error when
  // one is set, else the interpreted device status, else the default record.
  virtual PrinterStatusInfo GetStatus() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::GetStatus is not available");
  }
  // The printer reports an error it recovers from by itself or through the
  // user (out of paper, a jam, a cover open): the job is held, not failed.
  // An interpreter that does not implement it throws AOrvNotReadyException
  // "IStatusInterpreter::InRecoverableErrorState is not available".
  virtual bool InRecoverableErrorState() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::InRecoverableErrorState is not available");
  }
  // The pen the job needs (the model's GetRequiredPen); not used.
  virtual void SetRequiredPen(long /*pen*/) {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::SetRequiredPen is not available");
  }
  // The reporter waits count x value microseconds between two polls.
  virtual std::uint32_t GetStatusIntervalCount() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::GetStatusIntervalCount is not available");
  }
  virtual std::uint32_t GetStatusIntervalValue() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::GetStatusIntervalValue is not available");
  }
  // Stores the driver's own error of the job (a lost connection, ...).  An
  // interpreter that does not implement it throws AOrvNotReadyException
  // "IStatusInterpreter::SetOrvInternalError is not available".
  virtual void SetOrvInternalError(OrvInternalError) {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::SetOrvInternalError is not available");
  }
  virtual OrvInternalError GetOrvInternalError() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::GetOrvInternalError is not available");
  }
  // Whether the printer status reports anything at all.
  virtual bool GetStatusSupported() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::GetStatusSupported is not available");
  }

 protected:
  ~IStatusInterpreter() override {}
};

// Records `error` on the interpreter (its SetOrvInternalError).
inline void RecordOrvInternalError(IStatusInterpreter* interpreter, OrvInternalError error) {
  if (interpreter == nullptr) {
    throw com_orv_cups_tessel1_util_1_0::AOrvBadParameterException(
        "RecordOrvInternalError - no status interpreter");
  }
  interpreter->SetOrvInternalError(error);
}

class ACRStatusInterpreterEnvir {
 public:
  struct AConstructParam {
    IPrinterStatus* printerStatus;
    const IPrinterInformation* printerInformation;
  };
};

class ACRStatusInterpreter
    : public ACreatable<IStatusInterpreter, ACRStatusInterpreterEnvir::AConstructParam*>,
      public ACRStatusInterpreterEnvir,
      public AClassRegistry2Base<ACRStatusInterpreter> {
 public:
  static IStatusInterpreter* Create(IPrinterStatus* printerStatus,
                                    const IPrinterInformation* printerInformation) {
    using namespace com_orv_cups_tessel1_util_1_0;
    AOrvString name = RegisteredClassForRole(printerInformation, CFSTR("AStatusInterpreter"),
                                             "ACRStatusInterpreter::Create");
    IStatusInterpreter* interpreter = nullptr;
    try {
      KeyClassFactoryProtocol* factory = CRFindFactory(RegistryKey(name));
      AConstructParam param{printerStatus, printerInformation};
      interpreter = static_cast<ACRStatusInterpreter*>(factory->Create(&param));
    } catch (const AOrvNotFoundException&) {
      throw AOrvNotFoundException(std::string("ACRStatusInterpreter::Create - not registered: ") +
                                  RegistryKey(name));
    } catch (const AThreadCancelled&) {
      // A cancelled thread ends at its own top frame, not here.
      throw;
    } catch (...) {
      throw AOrvBadParameterException(
          "Bad status interpreter type in ACRStatusInterpreter::Create");
    }
    if (interpreter == nullptr) {
      throw AOrvException(-108, "CRCreateInstance returned NULL in ACRStatusInterpreter::Create");
    }
    return interpreter;
  }
};
