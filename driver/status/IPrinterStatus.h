#pragma once
// The printer-status family: IPrinterStatus, what the device reports about
// itself (its status keys, pens configuration and drop volumes), and its
// family root ACRPrinterStatus, which creates the class the printer model
// registers for the role "APrinterStatus".
//
// A printer status is created per job, initialised once from the job's I/O
// connection, polled through Update and read through locked snapshots.
// The caller of Create owns the one reference of the returned object.
//
// Errors of Create: an exception of GetRegisteredClass passes unchanged; an
// empty name throws AOrvBadParameterException "Empty key passed to
// 'AHashKey::AHashKey()'"; a class not registered throws
// AOrvNotFoundException "ACRPrinterStatus::Create - not registered: <name>";
// every other exception of the factory passes unchanged.

#include <string>
#include <vector>

#include "driver/model/RegisteredClass.h"
#include "driver/registry/AClassFactory.h"
#include "driver/status/APrinterStatusSnapshot.h"
#include "platform/orvutils/CreatableProtocol.h"

class IPrinterInformation;
class IIOConnection;
class IIOInterface;
class IPenAlignment;
class IPensConfig;
class IPenRegistry;
class IPensConfigRegistry;

class IPrinterStatus : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // Called once per job, right after creation, on the job's thread.
  virtual void InitializeStatusInfo(IIOConnection& connection,
                                    const IPrinterInformation& model) = 0;
  virtual bool GetStatusSupported() const = 0;
  // Starts a new status session.
  virtual void Update() = 0;
  virtual long GetNextDynamicCounterRequest(bool first) = 0;
  virtual long GetMaxResId() = 0;
  virtual void GetPenAlignmentValuesFromPrinter(IPenAlignment* alignment) = 0;
  // The device's configuration when it reports one, else `fallback`.
  virtual void SetDefaultPensConfig(IPensConfig* fallback) = 0;
  // The current configuration (no reference for the caller), or null.
  virtual IPensConfig* GetPensConfig() const = 0;
  virtual bool GetIOBusy() = 0;
  virtual void GetDropVolForPens(std::vector<long>& volumes) = 0;
  virtual int GetCartridgeID(unsigned long index) const = 0;
  // A snapshot holding the status's mutex while it lives.
  virtual APrinterStatusSnapshot GetSnapshot() const = 0;
  virtual const com_orv_cups_tessel1_util_1_0::AOrvString& GetPrinterURI() const = 0;
  virtual int GetConnectionType() const = 0;
  virtual IIOInterface* GetIOInterface() const = 0;
  virtual IPensConfig* GetPenConfigFromDevice() const = 0;
  virtual void SetPensConfig(IPensConfig* config) const = 0;
  virtual IPenRegistry* GetPenRegistry() const = 0;
  virtual IPensConfigRegistry* GetPensConfigRegistry() const = 0;

 protected:
  ~IPrinterStatus() override {}
};

class ACRPrinterStatusEnvir {
 public:
  struct AConstructParam {
    const IPrinterInformation* printerInformation;
  };
};

class ACRPrinterStatus : public ACreatable<IPrinterStatus, ACRPrinterStatusEnvir::AConstructParam*>,
                         public ACRPrinterStatusEnvir,
                         public AClassRegistry2Base<ACRPrinterStatus> {
 public:
  static IPrinterStatus* Create(const IPrinterInformation& printerInformation) {
    using namespace com_orv_cups_tessel1_util_1_0;
    AOrvString name = RegisteredClassForRole(&printerInformation, CFSTR("APrinterStatus"),
                                             "ACRPrinterStatus::Create");
    try {
      KeyClassFactoryProtocol* factory = CRFindFactory(RegistryKey(name));
      AConstructParam param{&printerInformation};
      return static_cast<ACRPrinterStatus*>(factory->Create(&param));
    } catch (const AOrvNotFoundException&) {
      throw AOrvNotFoundException(std::string("ACRPrinterStatus::Create - not registered: ") +
                                  RegistryKey(name));
    }
  }
};
