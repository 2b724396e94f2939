#pragma once
// The end of every usable chain: owns its copy of the connection's basic
// I/O facade and does the chain's writes, reads, flushes, closes and aborts
// on it.  Writes go through a write thread of the link: ToDevice hands the
// run over and waits for it at most the write time-out; while a write is
// overdue and the status interpreter reports a recoverable error (out of
// paper, a jam, a cover open), the caller keeps waiting, so the job is held
// until the printer recovers.
//
// ToDevice:
//   - no bytes: AOrvException -9783 "Invalid Params in
//     AIODirectInterface::ToDevice"; on a closed link the run is dropped;
//   - the write thread writes a copy of the run, so the caller's memory is
//     free again once ToDevice returns or raises;
//   - a failed write (a run that did not wholly reach the device included):
//     AOrvException MapError(code) "PMIOWriteProc returned an error in
//     AIODirectInterface::ToDevice"; the write thread ends with it, and
//     every later ToDevice raises the same error at once;
//   - overdue without a recoverable error: AOrvException -9586
//     "AIODirectInterface::ToDevice - Write Thread Timed out!";
//   - a failed wait: its result, "AIODirectInterface::ToDevice - Unknown
//     error occurred in write thread!".
// Every failure tells the status interpreter kCommunicationFailedError.
//
// Time-outs in microseconds: the write time-out field, or GetWriteTimeout()
// when it is 0; OnCancelPrinting sets it to 10 s for the following writes.
// OpenIO puts GetOpenTimeout() into the bucket's "IOTimeout".
//
// CloseIO and AbortIO cancel a write that is blocked in the channel, stop
// the write thread and wait for it; the destructor does the same when the
// link was not closed.  The link opens once per job.  It cannot have a
// next link (AOrvInternalException "AIODirectInterface::SetNextInterface
// called").
//
// Threads: the caller of ToDevice, the write thread and the thread that
// opens, closes, aborts and cancels.  The hand-over is guarded by the
// mutex; the write thread publishes its outcome under it and the caller
// waits on that predicate.  Both sleep on their conditions at once, with
// no watch of the other's progress first: spinning cost more processor
// time than the wake-ups it spared, on one thread and on several.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/io/ABasicIO.h"
#include "driver/io/AIOInterface.h"
#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AThread.h"

class AIODirectInterface : public AIOInterface {
 public:
  AIODirectInterface();
  ~AIODirectInterface() override;

  void FinalConstruct(AConstructParam* param);
  void SetWriteTimeout(unsigned long timeout) {
    fWriteTimeout.store(static_cast<std::uint32_t>(timeout));
  }

  // How long opening the channel may take.
  virtual unsigned long GetOpenTimeout() const = 0;
  // Runs of up to 64 KiB: every run costs the caller and the write thread a
  // hand-over each way, so the links above collect that much before they
  // pass it on.
  unsigned long GetMaxIOBufferSize() const override { return kPreferredRunBytes; }
  static constexpr unsigned long kPreferredRunBytes = 65536;
  // The code ToDevice reports for a failed write's code.
  virtual long MapError(long code) const { return code; }
  // The code reported for a failed device-ID read's code.
  virtual long MapStatusError(long code) const { return code; }

  void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket& parameters) override;
  void CloseIO() override;
  void FlushIO(bool final) override;
  void AbortIO() override;
  void ToDevice(const char* bytes, unsigned long length, CmdState state) override;
  PelvanoError FromDevice(char* buffer, unsigned long* length) override;
  void OnCancelPrinting(bool ioBlocked) override;
  void SetNextInterface(IIOInterface* next) override;

 protected:
  ABasicIO& GetBasicIO() { return fBasicIO; }

 private:
  void WriteThreadProc();
  void ReportCommunicationFailure() const;
  // Stops the write thread and waits for it; `cancelWrite` gives up a
  // write blocked in the channel first.
  void StopWriteThread(bool cancelWrite);

  ABasicIO fBasicIO;
  com_orv_cups_tessel1_util_1_0::AMutex fMutex{false};
  com_orv_cups_tessel1_util_1_0::ACondition fRequestCondition;
  com_orv_cups_tessel1_util_1_0::ACondition fCompletionCondition;
  com_orv_cups_tessel1_util_1_0::AThread fWriteThread;
  std::vector<char> fPendingRun;
  PelvanoError fResult = 0;
  bool fStop = false;
  bool fDone = false;
  bool fRequest = false;
  bool fWriting = false;      // the write thread is inside the channel's write
  bool fThreadEnded = false;  // the write thread has left its loop
  PelvanoError fFailure = 0;  // the error that ended the write thread
  bool fStarted = false;
  std::atomic<std::uint32_t> fWriteTimeout{0};
};
