#pragma once
// The family root of the I/O links and the registry of their factories.
//
// Every link derives from ACRIOInterface and is created through the
// registry by class name: a basic factory builds one link, an aggregate
// factory a chain of links (the keys the printer model names for a
// connection type).  Create gives the head of the new chain, holding the
// caller's reference.
//
// Errors of Create: any AOrvException while the chain is looked up or
// built (an empty key, a key nobody registered, a failing link) becomes
// AOrvNotFoundException "ACRIOInterface::Create - not registered: <key>";
// other exceptions pass unchanged.  An aggregate without components gives
// null, which the connection reports.

#include <string>

#include "driver/io/IIOInterface.h"
#include "driver/registry/AClassFactory.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AutoResource.h"

class IStatusInterpreter;
class IIOConnection;
class ABasicIO;

class ACRIOInterfaceEnvir {
 public:
  // The construction record of every link; it lives only during the
  // factory call.
  struct AConstructParam {
    IStatusInterpreter* statusInterpreter;  // may be null; not retained
    const IIOConnection* connection;        // the connection owning the chain; not retained
    const ABasicIO* basicIO;                // copied by the chain end
  };
};

class ACRIOInterface
    : public ACreatable<IIOInterface, ACRIOInterfaceEnvir::AConstructParam*,
                        ALightLockThreadsModel>,
      public AAggregateKeyClassRegistry<ACRIOInterface, const char* const, ALightLockThreadsModel>,
      public ACRIOInterfaceEnvir {
 public:
  static IIOInterface* Create(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                              const IIOConnection& connection, const ABasicIO& basicIO,
                              IStatusInterpreter* interpreter) {
    using namespace com_orv_cups_tessel1_util_1_0;
    std::string text = key.GetCString(AOrvString::GetDefaultEncoding());
    try {
      KeyClassFactoryProtocol* factory = CRFindFactory(text.c_str());
      AConstructParam param{interpreter, &connection, &basicIO};
      return static_cast<ACRIOInterface*>(factory->Create(&param));
    } catch (const AOrvException&) {
      throw AOrvNotFoundException("ACRIOInterface::Create - not registered: " + text);
    }
  }
};

namespace com_orv_cups_tessel1_util_1_0 {

// Holders of I/O chains (the connection's, the aggregate factory's).
template <>
struct AcquireableTraits<IIOInterface> {
  static void _Acquire(IIOInterface* link) {
    if (link != nullptr) link->Retain();
  }
  static void _Release(IIOInterface* link) {
    if (link != nullptr) link->Release();
  }
  static void _Invalidate(IIOInterface*& link) { link = nullptr; }
};

}  // namespace com_orv_cups_tessel1_util_1_0
