#pragma once
// The buffered link: collects small runs into one buffer, passes large
// ones straight on and always keeps the last bytes of the stream back (the
// reserve).  A keeper thread passes a few held bytes on whenever the link
// has been idle for the communication time-out, so the printer never waits
// long in silence while the job is still producing; a final flush passes
// on whatever is left.
//
// Sizes and time-out come from the next link when the link opens: buffer
// capacity GetMaxIOBufferSize, reserve GetReservedBufferSize, idle time-out
// GetCommunicationTimeout, bytes per idle send
// GetReservedBytesNumberToSendAfterTimeout.
//
// Stream rules:
//   - a run that leaves the fill count below the capacity (strictly) is
//     only stored;
//   - otherwise the held bytes and the run are passed on, except the last
//     `reserve` bytes of the stream, which stay in the buffer; the reserve
//     is taken only from bytes not yet passed on, so no byte reaches the
//     next link twice;
//   - FlushIO(false) passes on what lies beyond the reserve, FlushIO(true)
//     everything; both then forward the flush;
//   - every run passed on carries kCmdStateNone.
// The fill count and send mark change only after every pass of a call has
// succeeded; errors of the next link reach the caller.
//
// Without a buffer (the allocation failed at open, or the link was never
// opened or is shut down) runs go straight to the next link.
//
// Threads: one mutex guards the buffer, its counts and the shut-down flag;
// bytes are passed on only while it is held, by the caller or the keeper,
// so they reach the next link in stream order.

#include <memory>

#include "driver/io/AIOInterface.h"
#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AThread.h"

class AIOBufferedInterface : public AIOInterface {
 public:
  AIOBufferedInterface() = default;
  ~AIOBufferedInterface() override;

  static ACRIOInterface::AClassFactory<AIOBufferedInterface> sFactory;

  void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket& parameters) override;
  void CloseIO() override;
  void FlushIO(bool final) override;
  void ToDevice(const char* bytes, unsigned long length, CmdState state) override;
  void OnCancelPrinting(bool ioBlocked) override;
  bool HasInternalBuffering() const override { return true; }

  // Stops the keeper thread and frees the buffer; runs once.
  void Shutdown();

 private:
  void ConnectionKeeperProc();
  void PassOn(const char* bytes, unsigned long length);

  unsigned long fCommunicationTimeout = 0;
  unsigned long fReserveSize = 0;
  unsigned long fBytesPerIdleSend = 0;
  unsigned long fFillCount = 0;
  unsigned long fCapacity = 0;
  std::unique_ptr<char[]> fBuffer;
  unsigned long fSendMark = 0;  // offset of the first held byte
  std::unique_ptr<com_orv_cups_tessel1_util_1_0::AThread> fKeeper;
  com_orv_cups_tessel1_util_1_0::ACondition fWakeUp;
  com_orv_cups_tessel1_util_1_0::AMutex fMutex{false};
  bool fShutdown = false;
};
