#pragma once
// An I/O link that does nothing, for tests and benchmarks that stand a
// command sender on a link of their own: each one derives from it, writes
// ToDevice and overrides only what it answers differently.  As it stands it
// is always open, reads nothing, cannot tell whether it buffers (so a
// command sender over it writes each command synchronously as one write),
// and is never freed through its retain count.
//
//   class ACountingIO : public orv_test::AStubIO {
//    public:
//     void ToDevice(char const*, unsigned long length, CmdState) override { bytes += length; }
//     std::size_t bytes = 0;
//   };

#include <cstdint>

#include "driver/io/IIOInterface.h"
#include "platform/orvutils/AOrvException.h"

namespace orv_test {

class AStubIO : public IIOInterface {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void FlushIO(bool) override {}
  bool HasInternalBuffering() const override {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException("cannot tell");
  }
  unsigned long GetMaxIOBufferSize() const override { return 4096; }
  void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket&) override {}
  void CloseIO() override {}
  void AbortIO() override {}
  PelvanoError FromDevice(char*, unsigned long* length) override {
    *length = 0;
    return 0;
  }
  void OnCancelPrinting(bool) override {}
  bool IOIsOpen() const override { return true; }
  void SetNextInterface(IIOInterface*) override {}
  IIOInterface* GetNextInterface() const override { return nullptr; }
  unsigned long GetWriteTimeout() const override { return 0xFFFFFFFF; }
  unsigned long GetWriteTryCount() const override { return 1; }
  unsigned long GetMinIOBufferSize() const override { return 1; }
  unsigned long GetCommunicationTimeout() const override { return 0; }
  unsigned long GetReservedBufferSize() const override { return 0; }
  unsigned long GetReservedBytesNumberToSendAfterTimeout() const override { return 0; }
  void ReadDeviceStatus(com_orv_cups_tessel1_util_1_0::AOrvString&) override {}
  void GetPenAlignmentValuesFromPrinter(IPenAlignment*) override {}
};

}  // namespace orv_test
