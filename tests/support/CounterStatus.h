#pragma once
// Printer status doubles for renderer, filter and updater tests.
#include <vector>

#include "driver/status/IPrinterStatus.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

namespace orv_test {

using namespace com_orv_cups_tessel1_util_1_0;

// A printer status (over Base: IPrinterStatus, or a registered family root
// such as ACRPrinterStatus) that asks the printer nothing and answers
// nothing: no status, pens, counters, resources or link, `uri` as the
// printer's URI.  A test's status derives from it and overrides what it
// looks at.
template <class Base = IPrinterStatus>
class ASilentPrinterStatus : public Base {
 public:
  AOrvString uri;

  void InitializeStatusInfo(IIOConnection&, const IPrinterInformation&) override {}
  bool GetStatusSupported() const override { return false; }
  void Update() override {}
  long GetNextDynamicCounterRequest(bool) override { return -1; }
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

// The status of a printer that answers status without asking it anything:
// dynamic counter request 0 for each band and 0xC8 at the job's end.  Its
// count stays 1 (the test owns it).
class ACounterStatus : public ASilentPrinterStatus<> {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  bool GetStatusSupported() const override { return true; }
  long GetNextDynamicCounterRequest(bool final) override { return final ? 0xC8 : 0; }
};

}  // namespace orv_test
