#pragma once
// The connection of one printer for one job (IIOConnection.h).
//
// Connection type of the URI (first GetConnectionInfo, then kept): the
// scheme is the text before the first "://" (empty without one); the entry
// of that scheme is taken when the printer model supports its XML key (an
// empty supported list restricts nothing); otherwise "Generic", whose
// absence raises AOrvNotFoundException "Cannot find connection info object
// for specified name" (nothing is kept, a later call tries again).
//
// InitializeForJob builds the chain of the class key over a new basic I/O
// facade and replaces the chain held before.  A chain that does not end in
// a direct link (it would drop every byte) is refused like a key that
// gives no chain: AOrvBadParameterException "Unable to create IOInterface
// for <class>".
//
// Threads: only the count is guarded; the cached values are filled on the
// filter's main thread before other threads use the connection.

#include <memory>
#include <vector>

#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CF_auto_ptr.h"

class AIOConnection : public ACRIOConnection {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ABundle = com_orv_cups_tessel1_util_1_0::ABundle;
  using ABucket = com_orv_cups_tessel1_util_1_0::ABucket;

  AIOConnection();
  ~AIOConnection() override;
  void FinalConstruct(void*) {}

  // The creation hook of ACRIOConnection::CreateForCUPSPrinter.
  static IIOConnection* CreateForCUPSPrinter(const AOrvString& productName,
                                             const AOrvString& deviceURI,
                                             const std::vector<AOrvString>& supportedTypes,
                                             const ABundle& driverBundle);
  // A connection from a printer address (a property list holding "Printer
  // URI" and the model under the connection type's model key).
  static IIOConnection* CreateForSarnetPrinter(CFDataRef printerAddress,
                                               const ABundle& driverBundle);

  void InitializeForJob(ABucket& parameters, const AOrvString& className,
                        IStatusInterpreter* interpreter) override;
  void OpenIO(ABucket& parameters) override;
  void CloseIO(ABucket& parameters) override;
  IIOInterface* GetIOInterface() override;
  const IConnectionInfo* GetConnectionInfo() const override;
  AOrvString GetIOInterfaceXMLFactoryKey() const override;
  ABundle GetDriverBundle() const override { return fDriverBundle; }
  AOrvString GetPrinterModel() const override;
  AOrvString GetPrinterURIString() const override;
  CFDictionaryRef GetPrinterAddressDictionary() const override;

  // The scheme of the printer URI: the text before the first "://".
  AOrvString GetPrinterURISchema() const;

 private:
  void InitializeForSarnetPrinter(CFDataRef printerAddress, const ABundle& driverBundle);
  AOrvString GetPrinterModelFromURI() const;
  CFStringRef GetValueFromAddress(const AOrvString& key) const;

  mutable AOrvString fPrinterURI;
  mutable AOrvString fPrinterModel;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFDictionaryRef> fAddress;
  mutable std::unique_ptr<IConnectionInfo> fConnectionInfo;
  com_orv_cups_tessel1_util_1_0::AutoResource<IIOInterface> fIOInterface;
  std::vector<AOrvString> fSupportedTypes;
  ABundle fDriverBundle;
};
