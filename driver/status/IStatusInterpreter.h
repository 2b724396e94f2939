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

#include <string>

#include "driver/model/RegisteredClass.h"
#include "driver/model/StatusEnums.h"
#include "driver/registry/AClassFactory.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/CreatableProtocol.h"

class IPrinterInformation;
class IPrinterStatus;

// The status interpreter of a printer.
class IStatusInterpreter : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // The printer reports an error it recovers from by itself or through the
  // user (out of paper, a jam, a cover open): the job is held, not failed.
  // An interpreter that does not implement it throws AOrvNotReadyException
  // "IStatusInterpreter::InRecoverableErrorState is not available".
  virtual bool InRecoverableErrorState() const {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::InRecoverableErrorState is not available");
  }
  // Stores the driver's own error of the job (a lost connection, ...).  An
  // interpreter that does not implement it throws AOrvNotReadyException
  // "IStatusInterpreter::SetOrvInternalError is not available".
  virtual void SetOrvInternalError(OrvInternalError) {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
        "IStatusInterpreter::SetOrvInternalError is not available");
  }

 protected:
  ~IStatusInterpreter() override {}
};

class ACRStatusInterpreterEnvir {
 public:
  struct AConstructParam {
    IPrinterStatus* printerStatus;
    IPrinterInformation const* printerInformation;
  };
};

class ACRStatusInterpreter
    : public ACreatable<IStatusInterpreter, ACRStatusInterpreterEnvir::AConstructParam*>,
      public ACRStatusInterpreterEnvir,
      public AClassRegistry2Base<ACRStatusInterpreter> {
 public:
  static IStatusInterpreter* Create(IPrinterStatus* printerStatus,
                                    IPrinterInformation const* printerInformation) {
    using namespace com_orv_cups_tessel1_util_1_0;
    AOrvString name = RegisteredClassForRole(printerInformation, CFSTR("AStatusInterpreter"),
                                             "ACRStatusInterpreter::Create");
    IStatusInterpreter* interpreter = nullptr;
    try {
      KeyClassFactoryProtocol* factory = CRFindFactory(RegistryKey(name));
      AConstructParam param{printerStatus, printerInformation};
      interpreter = static_cast<ACRStatusInterpreter*>(factory->Create(&param));
    } catch (AOrvNotFoundException const&) {
      throw AOrvNotFoundException(std::string("ACRStatusInterpreter::Create - not registered: ") +
                                  RegistryKey(name));
    } catch (AThreadCancelled const&) {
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
