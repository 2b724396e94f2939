#pragma once
// The job's I/O connection seen as a status connection: the link chain,
// the type and name of the connection's type, the printer URI and the
// driver bundle come from the connection; the status accessor is the
// device-model accessor of a service made on the URI and the bundle.
//
// GetIOInterface passes the connection's exception when its chain is not
// built yet; GetConnectionType and GetConnectionNameString pass the
// exception of a URI without a connection type.

#include <memory>

#include "driver/io/AZMFService.h"
#include "driver/io/IIOConnection.h"
#include "driver/status/IStatusConnection.h"
#include "driver/status/IZMFStatusAccessor.h"

// The four status calls of the device-model accessor, on the accessor of a
// service it owns.
class AZMFServiceStatusAccessor : public IZMFStatusAccessor {
 public:
  AZMFServiceStatusAccessor(const com_orv_cups_tessel1_util_1_0::AOrvString& printerURI,
                            const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle)
      : fService(printerURI, driverBundle) {}

  Processor DMCreateStatusTemplateProcessor(const com_orv_cups_tessel1_util_1_0::AOrvString& uri,
                                            CFDictionaryRef configuration,
                                            CFDictionaryRef engineInput) override;
  CFTypeRef DMCreateStatusTemplateValueForKey(
      Processor processor, const com_orv_cups_tessel1_util_1_0::AOrvString& key) override;
  void DMStatusTemplateStartNewSession(Processor processor, bool refresh) override;
  void DMEngineRelease(Processor processor) override;

 private:
  AZMFService fService;
};

class AIOStatusConnection : public IStatusConnection {
 public:
  explicit AIOStatusConnection(IIOConnection& connection) : fConnection(connection) {}

  IIOInterface* GetIOInterface() override { return fConnection.GetIOInterface(); }
  int GetConnectionType() const override;
  com_orv_cups_tessel1_util_1_0::AOrvString GetConnectionNameString() const override;
  com_orv_cups_tessel1_util_1_0::AOrvString GetPrinterURIString() const override {
    return fConnection.GetPrinterURIString();
  }
  com_orv_cups_tessel1_util_1_0::ABundle GetDriverBundle() const override {
    return fConnection.GetDriverBundle();
  }
  // A new accessor for each call.
  std::shared_ptr<IZMFStatusAccessor> GetStatusAccessor() override;

 private:
  IIOConnection& fConnection;
};
