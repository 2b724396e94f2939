#pragma once
// The family roots that turn a role into a live component: each asks the
// printer model (IPrinterInformation::GetRegisteredClass) which class serves
// its role, finds that class's factory in the family's registry and builds
// the object with a construction record of its arguments.
//
//   ACRRenderer           role "ARenderer"
//   ACRStatusInterpreter  role "AStatusInterpreter"
//   ACRPDLServer          role "APDLServer"
//
// The record lives only during the factory call: FinalConstruct copies what
// it keeps.  The caller owns the one reference of the returned object.
// There is no fallback: a class the model names but the driver lacks fails.
//
// Errors:
//   every root: an exception of GetRegisteredClass passes unchanged;
//   renderer and command provider: an empty class name throws
//     AOrvBadParameterException "Empty key passed to 'AHashKey::AHashKey()'";
//     a class not registered throws AOrvNotFoundException
//     "ACRRenderer::Create - not registered: <name>" (or "ACRPDLServer...");
//     other failures of the factory pass unchanged;
//   status interpreter: a class not registered throws AOrvNotFoundException
//     "ACRStatusInterpreter::Create - not registered: <name>"; an empty name
//     or any other failure of the factory throws AOrvBadParameterException
//     "Bad status interpreter type in ACRStatusInterpreter::Create" (a thread
//     cancellation passes unchanged to the thread's top frame); a null
//     object from the factory throws AOrvException -108 "CRCreateInstance
//     returned NULL in ACRStatusInterpreter::Create".
//
// Threads: only the lookup runs inside the registry's region, so building a
// component may create components of the same family.

#include "driver/registry/AClassFactory.h"
#include "driver/registry/ComponentInterfaces.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettings;
class ABundle;
}  // namespace com_orv_cups_tessel1_util_1_0

class IPrinterInformation;
class IPrinterStatus;
class IIOConnection;
class ACommandSender;

class ACRRendererEnvir {
 public:
  struct AConstructParam {
    com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings;
    ACommandSender* commandSender;
    IPrinterInformation* printerInformation;
    IPrinterStatus* printerStatus;
    IIOConnection* ioConnection;
    com_orv_cups_tessel1_util_1_0::ABundle const* driverBundle;
  };
};

class ACRRenderer : public ACreatable<IRenderer, ACRRendererEnvir::AConstructParam*>,
                    public ACRRendererEnvir,
                    public AClassRegistry2Base<ACRRenderer> {
 public:
  static IRenderer* Create(com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings,
                           ACommandSender* commandSender, IPrinterInformation* printerInformation,
                           IPrinterStatus* printerStatus, IIOConnection* ioConnection,
                           com_orv_cups_tessel1_util_1_0::ABundle const& driverBundle);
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
                                    IPrinterInformation const* printerInformation);
};

class ACRPDLServerEnvir {
 public:
  struct AConstructParam {
    IPrinterInformation* printerInformation;
    com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings;
  };
};

class ACRPDLServer : public ACreatable<IPDLServer, ACRPDLServerEnvir::AConstructParam*>,
                     public ACRPDLServerEnvir,
                     public AClassRegistry2Base<ACRPDLServer> {
 public:
  static IPDLServer* Create(IPrinterInformation* printerInformation,
                            com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings);
};
