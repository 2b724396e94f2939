#pragma once
// The holders every driver object that talks to the device-model accessor
// starts from.
//
// AZMFService keeps a device URI and the driver bundle, makes the accessor
// on first use and from it the service information of the URI ("Failed to
// create ServiceInfo" when there is none; nothing is kept, so a later call
// tries again).
//
// ADeviceIDService reads the printer's device ID: each GetStatus asks the
// device again; the engine is made once ("Failed to retrieve DeivceIDEngine"
// when it cannot be).  Every failure of a query is AOrvException -9786:
// "No DeviceIDService was created for this connection type" when the
// service, its accessor or engine cannot be had, "Failed to retrieve
// device ID" when the device answers with no ID.
//
// No lock: the basic I/O facade serialises queries and deletion.

#include <memory>

#include "platform/devaccess/AZMFAccessorBundle.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvString.h"

class AZMFService {
 public:
  AZMFService(const com_orv_cups_tessel1_util_1_0::AOrvString& printerURI,
              const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle);
  virtual ~AZMFService();
  AZMFService(const AZMFService&) = delete;
  AZMFService& operator=(const AZMFService&) = delete;

  com_orv_cups_tessel1_util_1_0::AZMFAccessorBundle& GetZMFAccessor() const;
  com_orv_cups_tessel1_util_1_0::DMEngineRef GetServiceInfo() const;
  const com_orv_cups_tessel1_util_1_0::AOrvString& GetPrinterURI() const { return fPrinterURI; }

 private:
  com_orv_cups_tessel1_util_1_0::AOrvString fPrinterURI;
  com_orv_cups_tessel1_util_1_0::ABundle fBundle;
  mutable std::unique_ptr<com_orv_cups_tessel1_util_1_0::AZMFAccessorBundle> fAccessor;
  mutable com_orv_cups_tessel1_util_1_0::DMEngineRef fServiceInfo = nullptr;
};

class ADeviceIDService : public AZMFService {
 public:
  using AZMFService::AZMFService;
  // The same with the connection type's device-ID template.
  ADeviceIDService(const com_orv_cups_tessel1_util_1_0::AOrvString& printerURI,
                   const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle,
                   const com_orv_cups_tessel1_util_1_0::AOrvString& idTemplate)
      : AZMFService(printerURI, driverBundle), fTemplate(idTemplate) {}
  ~ADeviceIDService() override;

  com_orv_cups_tessel1_util_1_0::DMEngineRef GetDeviceIDEngine() const;
  void GetStatus(com_orv_cups_tessel1_util_1_0::AOrvString& deviceID) const;

 private:
  com_orv_cups_tessel1_util_1_0::AOrvString fTemplate;
  mutable com_orv_cups_tessel1_util_1_0::DMEngineRef fEngine = nullptr;
};
