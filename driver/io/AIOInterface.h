#pragma once
// The forwarding link: every operation goes to the link behind it.  A link
// without a next link reports the chain-end defaults below and drops what
// it is given to write; the links that do the work override what they
// handle.
//
//   write time-out 0xFFFFFFFF us, 1 write attempt, buffer sizes 1 and 4096,
//   communication time-out 180000000 us, reserve 16, 1 byte after a
//   time-out, no internal buffering; a read gives 0 and leaves the buffer
//   and the length untouched.
//
// Lifecycle: created closed; OpenIO opens the next link and then marks this
// one open; CloseIO marks it closed and then closes the next link.  The last
// Release closes a link that is still open (Finalize) and the destructor
// releases the next link, so releasing the head frees the chain from the
// head towards the end.
//
// Threads: the open flag is atomic; the next link is set only while the
// chain is built.

#include <atomic>

#include "driver/io/ACRIOInterface.h"

class AIOInterface : public ACRIOInterface {
 public:
  AIOInterface() = default;
  ~AIOInterface() override;

  static ACRIOInterface::AClassFactory<AIOInterface> sFactory;
  AIOInterface(const AIOInterface&) = delete;
  AIOInterface& operator=(const AIOInterface&) = delete;

  void FinalConstruct(AConstructParam* param);
  // Closes the link when it is still open.
  void Finalize();
  const IIOConnection* GetIOConnection() const { return fConnection; }

  void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket& parameters) override;
  void CloseIO() override;
  void FlushIO(bool final) override;
  void AbortIO() override;
  void ToDevice(const char* bytes, unsigned long length, CmdState state) override;
  PelvanoError FromDevice(char* buffer, unsigned long* length) override;
  void OnCancelPrinting(bool ioBlocked) override;
  bool IOIsOpen() const override;
  bool HasInternalBuffering() const override;
  void SetNextInterface(IIOInterface* next) override;
  IIOInterface* GetNextInterface() const override;
  unsigned long GetWriteTimeout() const override;
  unsigned long GetWriteTryCount() const override;
  unsigned long GetMinIOBufferSize() const override;
  unsigned long GetMaxIOBufferSize() const override;
  unsigned long GetCommunicationTimeout() const override;
  unsigned long GetReservedBufferSize() const override;
  unsigned long GetReservedBytesNumberToSendAfterTimeout() const override;
  void ReadDeviceStatus(com_orv_cups_tessel1_util_1_0::AOrvString& status) override;
  void GetPenAlignmentValuesFromPrinter(IPenAlignment* alignment) override;

 protected:
  void SetOpen(bool open) { fOpen.store(open); }
  IStatusInterpreter* GetStatusInterpreter() const { return fStatusInterpreter; }

 private:
  IStatusInterpreter* fStatusInterpreter = nullptr;
  std::atomic<bool> fOpen{false};
  IIOInterface* fNext = nullptr;
  const IIOConnection* fConnection = nullptr;
};
