#pragma once
// The printer status of models whose state is read through the device-model
// accessor: one AZMFKeyValueInfo as the source of status keys, guarded by a
// recursive mutex, and the pens configuration and drop volumes the device
// reports ("supplies-configuration", "drop-volumes").
//
// Threads: the reporter thread calls Update and takes snapshots; the job's
// thread initialises the status and reads the pens.  The source is
// installed, replaced and read only under the mutex, so a reader never sees
// a source being made or one being deleted.  A Bluetooth connection gets no
// source: GetStatusSupported is false and GetSnapshot throws
// AOrvInternalException "Status is not initialized".

#include <memory>

#include "driver/status/AKeyValueInfo.h"
#include "driver/status/APrinterStatusBase.h"
#include "platform/orvutils/AMutex.h"

class AZMFPrinterStatus : public APrinterStatusBase {
 public:
  static const char* const kSuppliesConfigurationKey;  // "supplies-configuration"
  static const char* const kCartridgeColorAttr;        // "color"
  static const char* const kDropVolumeAttr;            // "drop-volume"
  static const char* const kDropVolumesKey;            // "drop-volumes"

  AZMFPrinterStatus() : fMutex(true) {}
  ~AZMFPrinterStatus() override;

  using APrinterStatusBase::InitializeStatusInfo;
  void InitializeStatusInfo(IStatusConnection& connection,
                            const IPrinterInformation& model) override;
  bool GetStatusSupported() const override;
  void Update() override;
  long GetNextDynamicCounterRequest(bool) override { return -1; }
  long GetMaxResId() override { return -1; }
  bool GetIOBusy() override { return false; }
  void GetDropVolForPens(std::vector<long>& volumes) override;
  int GetCartridgeID(unsigned long) const override { return 0; }
  APrinterStatusSnapshot GetSnapshot() const override;
  IPensConfig* GetPenConfigFromDevice() const override;

  // Fills the processor's engine input from the job settings: the paper
  // source code name and whether the paper is borderless.
  virtual void GetStatusEngineInput(const IPrinterInformation& model,
                                    com_orv_cups_tessel1_util_1_0::ADictionary& input);

 private:
  std::unique_ptr<AZMFKeyValueInfo> fSource;  // under fMutex
  mutable com_orv_cups_tessel1_util_1_0::AMutex fMutex;
};
