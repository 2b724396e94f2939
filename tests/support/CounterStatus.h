#pragma once
// A printer status double for renderer and filter tests.
#include "driver/status/IPrinterStatus.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

namespace orv_test {

using namespace com_orv_cups_tessel1_util_1_0;

// A printer status that asks the printer nothing: no pens' drop volumes,
// dynamic counter request 0 for each band and 0xC8 at the job's end, and
// `uri` as the printer's URI.
class ACounterStatus : public IPrinterStatus {
 public:
  AOrvString uri;

  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void InitializeStatusInfo(IIOConnection&, const IPrinterInformation&) override {}
  bool GetStatusSupported() const override { return true; }
  void Update() override {}
  long GetNextDynamicCounterRequest(bool final) override { return final ? 0xC8 : 0; }
  long GetMaxResId() override { return -1; }
  void GetPenAlignmentValuesFromPrinter(IPenAlignment*) override {}
  void SetDefaultPensConfig(IPensConfig*) override {}
  IPensConfig* GetPensConfig() const override { return nullptr; }
  bool GetIOBusy() override { return false; }
  void GetDropVolForPens(std::vector<long>&) override {}
  int GetCartridgeID(unsigned long) const override { return 0; }
  APrinterStatusSnapshot GetSnapshot() const override { throw AOrvNotReadyException("none"); }
  const AOrvString& GetPrinterURI() const override { return uri; }
  int GetConnectionType() const override { return 0; }
  IIOInterface* GetIOInterface() const override { return nullptr; }
  IPensConfig* GetPenConfigFromDevice() const override { return nullptr; }
  void SetPensConfig(IPensConfig*) const override {}
  IPenRegistry* GetPenRegistry() const override { return nullptr; }
  IPensConfigRegistry* GetPensConfigRegistry() const override { return nullptr; }
};

}  // namespace orv_test
