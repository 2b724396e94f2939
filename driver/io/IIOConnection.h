#pragma once
// The driver's handle on one printer for one job: made from the device URI
// (or a printer address), it decides the connection type, names the I/O
// link class key the printer model resolves, builds the link chain for the
// job over a basic I/O facade, and opens and closes it.  Subsystems above
// the I/O layer reach a connection only through this interface.
//
// ACRIOConnection::CreateForCUPSPrinter is the way in: it calls the
// creation hook that the I/O implementation sets at static
// initialisation; with no implementation linked it throws
// AOrvNotReadyException "ACRIOConnection::CreateForCUPSPrinter is not
// available".  The new connection holds one reference for the caller.

#include <vector>

#include "driver/registry/ACreatable.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CreatableProtocol.h"

namespace com_orv_cups_tessel1_util_1_0 {
class ABucket;
}  // namespace com_orv_cups_tessel1_util_1_0

class IConnectionInfo;
class IIOInterface;
class IStatusInterpreter;

class IIOConnection : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // Builds the link chain of class key `className` for a job; replaces the
  // chain held before.
  virtual void InitializeForJob(com_orv_cups_tessel1_util_1_0::ABucket& parameters,
                                const com_orv_cups_tessel1_util_1_0::AOrvString& className,
                                IStatusInterpreter* interpreter) = 0;
  virtual void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket& parameters) = 0;
  virtual void CloseIO(com_orv_cups_tessel1_util_1_0::ABucket& parameters) = 0;
  // The job's chain (kept by the connection).
  virtual IIOInterface* GetIOInterface() = 0;
  // The connection type of the URI (kept by the connection).
  virtual const IConnectionInfo* GetConnectionInfo() const = 0;
  // The key under which the printer model names the link class.
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetIOInterfaceXMLFactoryKey() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::ABundle GetDriverBundle() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetPrinterModel() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::AOrvString GetPrinterURIString() const = 0;
  // Not retained.
  virtual CFDictionaryRef GetPrinterAddressDictionary() const = 0;

 protected:
  ~IIOConnection() override {}
};

// The family root of the connections.
class ACRIOConnection : public ACreatable<IIOConnection, void*, ALightLockThreadsModel> {
 public:
  using CUPSPrinterHook =
      IIOConnection* (*)(const com_orv_cups_tessel1_util_1_0::AOrvString& productName,
                         const com_orv_cups_tessel1_util_1_0::AOrvString& deviceURI,
                         const std::vector<com_orv_cups_tessel1_util_1_0::AOrvString>&
                             supportedConnectionTypes,
                         const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle);

  static IIOConnection* CreateForCUPSPrinter(
      const com_orv_cups_tessel1_util_1_0::AOrvString& productName,
      const com_orv_cups_tessel1_util_1_0::AOrvString& deviceURI,
      const std::vector<com_orv_cups_tessel1_util_1_0::AOrvString>& supportedConnectionTypes,
      const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle) {
    CUPSPrinterHook hook = CUPSPrinterHookSlot();
    if (hook == nullptr) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(
          "ACRIOConnection::CreateForCUPSPrinter is not available");
    }
    return hook(productName, deviceURI, supportedConnectionTypes, driverBundle);
  }

  // Set once by the I/O implementation at static initialisation.
  static void SetCUPSPrinterHook(CUPSPrinterHook hook) { CUPSPrinterHookSlot() = hook; }

 private:
  static CUPSPrinterHook& CUPSPrinterHookSlot() {
    static CUPSPrinterHook sHook = nullptr;
    return sHook;
  }
};
