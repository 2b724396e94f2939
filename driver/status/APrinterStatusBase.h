#pragma once
// The common base of the printer statuses: the I/O link chain, the
// connection type, the printer URI, the model's two pen registries and the
// current pens configuration.  Each held object carries one reference.
//
// Threads: the members are set once by InitializeStatusInfo on the job's
// thread; the current pens configuration is set and read on the job's
// thread.

#include "driver/status/IPrinterStatus.h"
#include "driver/status/IStatusConnection.h"

class APrinterStatusBase : public ACRPrinterStatus {
 public:
  APrinterStatusBase() = default;
  ~APrinterStatusBase() override;
  void FinalConstruct(AConstructParam*) {}

  // The connection seen through AIOStatusConnection.
  void InitializeStatusInfo(IIOConnection& connection, const IPrinterInformation& model) override;
  // Keeps the link chain, the connection type, the printer URI and the
  // model's pen registries.
  virtual void InitializeStatusInfo(IStatusConnection& connection,
                                    const IPrinterInformation& model);

  void GetPenAlignmentValuesFromPrinter(IPenAlignment* alignment) override;
  void SetDefaultPensConfig(IPensConfig* fallback) override;
  IPensConfig* GetPensConfig() const override;
  const com_orv_cups_tessel1_util_1_0::AOrvString& GetPrinterURI() const override { return fURI; }
  int GetConnectionType() const override { return fConnectionType; }
  IIOInterface* GetIOInterface() const override { return fIOInterface; }
  IPensConfig* GetPenConfigFromDevice() const override { return nullptr; }
  void SetPensConfig(IPensConfig* config) const override;
  IPenRegistry* GetPenRegistry() const override { return fPenRegistry; }
  IPensConfigRegistry* GetPensConfigRegistry() const override { return fPensConfigRegistry; }

 private:
  int fConnectionType = 0;
  IIOInterface* fIOInterface = nullptr;
  com_orv_cups_tessel1_util_1_0::AOrvString fURI;
  mutable IPensConfig* fPensConfig = nullptr;
  IPenRegistry* fPenRegistry = nullptr;
  IPensConfigRegistry* fPensConfigRegistry = nullptr;
};
