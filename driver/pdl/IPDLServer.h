#pragma once
// The command-provider family: IPDLServer, the component that turns command
// keys into device bytes, and its family root ACRPDLServer, which creates
// the class the printer model registers for the role "APDLServer".
//
// The construction record lives only during the factory call: FinalConstruct
// copies what it keeps.  The caller owns the one reference of the returned
// object.
//
// Errors of Create: an exception of GetRegisteredClass passes unchanged; an
// empty class name throws AOrvBadParameterException "Empty key passed to
// 'AHashKey::AHashKey()'"; a class not registered, or a lookup that fails
// inside the factory, throws AOrvNotFoundException "ACRPDLServer::Create -
// not registered: <name>"; other failures of the factory pass unchanged.

#include <string>

#include "driver/model/RegisteredClass.h"
#include "driver/registry/AClassFactory.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CreatableProtocol.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettings;
}  // namespace com_orv_cups_tessel1_util_1_0

class IPrinterInformation;

// The command provider that turns command keys into device bytes.  Used
// from the job's main thread only.
class IPDLServer : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // Merges named job parameters (such as "DynamicCounterValue") into the
  // provider's parameters; a key given again replaces its value.
  virtual void SetPDLParameters(const com_orv_cups_tessel1_util_1_0::ADictionary& parameters) = 0;
  // The bytes of the command `key`: empty for a key without handler; the
  // handler's exceptions pass unchanged.
  virtual com_orv_cups_tessel1_util_1_0::ABuffer GetPDL(
      const com_orv_cups_tessel1_util_1_0::AOrvString& key) = 0;

 protected:
  ~IPDLServer() override {}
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
                            com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings) {
    com_orv_cups_tessel1_util_1_0::AOrvString name =
        RegisteredClassForRole(printerInformation, CFSTR("APDLServer"), "ACRPDLServer::Create");
    const char* className = RegistryKey(name);
    try {
      KeyClassFactoryProtocol* factory = CRFindFactory(className);
      AConstructParam param{printerInformation, jobSettings};
      return static_cast<ACRPDLServer*>(factory->Create(&param));
    } catch (const com_orv_cups_tessel1_util_1_0::AOrvNotFoundException&) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotFoundException(
          std::string("ACRPDLServer::Create - not registered: ") + className);
    }
  }
};
