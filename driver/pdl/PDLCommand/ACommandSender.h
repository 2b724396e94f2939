#pragma once
// The job's command sender: the renderer hands it commands, which it queues
// and returns at once; a thread of its own writes the queued bytes to the
// I/O interface.  It bounds what the queues hold (a producer is held from
// kQueueHoldBytes on and let go at kQueueReleaseBytes or less), counting the
// memory the queued commands keep (ACommand::GetHeldBytes: the whole
// buffers they share, not only their bytes), so that a printer slower than
// the renderer costs no more memory than the bound.  The bound is 16 MiB:
// with the driver's own 30-45 MiB it keeps a job behind a slow printer
// under 64 MiB, and a 4 MB/s printer still has 4 s of data waiting.  It
// lets the filter wait until everything is written, or until what was
// queued before a mark is (a page's last byte, before the page is counted),
// and lets the cancel path suspend it or discard what is queued.
//
// Interfaces without internal buffering get blocks of their preferred size
// (GetMaxIOBufferSize; a command is never split, a larger one gets a block
// of its own rounded up to 4096 bytes), and the thread is woken only once a
// block's worth is queued or a flush asks for it.  Interfaces with internal
// buffering get each section of each command as its own write.
//
// Failure: the first exception of a write ends the thread.  It is kept:
// every waiter is woken, and FlushIO and SendCommand then throw it, so the
// job fails instead of waiting for bytes that will never be written.  When
// the thread cannot be started (or the interface cannot say whether it
// buffers), commands are written synchronously and their errors reach the
// caller.
//
// Waits end on their condition, on Suspend, on Clear, or when the thread has
// ended; none has a clock (a printer out of paper may hold a job for
// minutes).
//
// Threads: the job's main thread constructs, sends, flushes, ends the
// session, clears and deletes; Suspend and Resume may come from any thread
// (the cancel path).  Lock order: work before queue, data-size before queue;
// the data-size lock is never taken while the work or queue lock is held.
//
// Lifetime: the I/O interface is retained until the destructor.  The owner
// ends the session (FlushIO, then EndSession) before deleting the sender; a
// destructor that finds the session open discards the queues, stops the
// thread and waits for it.

#include <atomic>
#include <deque>
#include <exception>
#include <memory>

#include "driver/io/IIOInterface.h"
#include "driver/pdl/PDLCommand/ACommand.h"
#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AThread.h"

class ACommandSender {
 public:
  static constexpr unsigned long kQueueHoldBytes = 16777216;     // 16 MiB
  static constexpr unsigned long kQueueReleaseBytes = 15728640;  // 15 MiB

  explicit ACommandSender(IIOInterface& io);
  virtual ~ACommandSender();
  ACommandSender(const ACommandSender&) = delete;
  ACommandSender& operator=(const ACommandSender&) = delete;

  // Queues the command (nothing for a command without bytes; dropped while
  // suspended).  May wait for room; throws the thread's error.  The second
  // form queues the command itself instead of a copy of its section list.
  void SendCommand(const ACommand& command);
  void SendCommand(ACommand&& command);
  // Waits until every queued byte is written, then flushes the interface
  // with `final`.  Throws the thread's error instead of flushing.
  void FlushIO(bool final);
  // The count of bytes queued so far: a mark for AwaitWritten.  Called on
  // the producer's thread.
  unsigned long long QueuedMark() const { return fQueuedTotal; }
  // Waits until every byte queued before `mark` has been written to the
  // interface (without flushing it); true when they were, false when the
  // wait ended on Suspend, Clear or the thread's end before that.
  bool AwaitWritten(unsigned long long mark);
  // True without thread; otherwise true when nothing waits in either queue
  // (a batch the thread has taken but not yet written no longer counts).
  bool Empty();
  void Suspend();
  void Resume();
  bool Suspended() const { return fSuspended.load(); }
  // Discards what is queued: with `keepTaken` the batch the thread has
  // already taken is still written.  Sets the cleared mark, returns an
  // ending session to running, and releases a waiting producer or flusher.
  void Clear(bool keepTaken);
  // True once Clear has run; never reset.
  bool WasCleared() const { return fCleared.load(); }
  // Lets the thread write what is queued and waits for its end.
  void EndSession();
  // Lets the thread end without waiting, and cancels it.
  void KillSession();

 private:
  using Queue = std::deque<ACommand>;

  void Enqueue(ACommand command);
  void PreEnqueueCommand(unsigned long total, unsigned long held);
  void WaitIfQueueOverflow();
  // `written` bytes have left the queues (reached the interface when
  // `delivered`); commands holding `released` bytes of memory are gone.
  void PostDequeueData(unsigned long written, unsigned long released, bool delivered = true);
  void NotifyIfReadyToContinue();
  void NotifyQueueIsCleared();
  void ForceWakeUpDataSizeCondtion();
  void ClearCommandQueue(bool keepTaken);
  // Wakes the thread (under the queue lock).
  void WakeThread();
  void ThreadMain(bool buffered);
  void DequeueThreadProcForNotBufferedIO();
  void DequeueThreadProcForBufferedIO();
  // Waits for work, then swaps the queues; false when nothing was taken.
  bool TakeInputQueue(bool buffered);
  void KeepError(std::exception_ptr error);
  void ThreadEnded();
  void ThrowIfFailed();  // data-size lock held

  IIOInterface* fIO;
  std::atomic<bool> fSessionEnding{false};
  std::atomic<bool> fSuspended{false};
  std::atomic<bool> fCleared{false};
  bool fBuffered = false;
  unsigned long fMaxIOBufferSize = 0;
  unsigned long long fQueuedTotal = 0;  // bytes queued so far (the producer's thread)

  // Under the data-size lock.
  bool fWaitingForRoom = false;
  bool fWaitingForFlush = false;
  unsigned long long fAwaitedMark = 0;   // AwaitWritten's mark while it waits, else 0
  unsigned long long fWrittenTotal = 0;  // bytes written to the interface so far
  unsigned long fPendingBytes = 0;       // queued bytes not yet written
  unsigned long fHeldBytes = 0;          // the memory of the queued commands
  unsigned long fClears = 0;             // counts Clear, so that a Clear ends every wait
  bool fThreadEnded = false;
  std::exception_ptr fError;
  com_orv_cups_tessel1_util_1_0::AMutex fDataSizeMutex{false};
  com_orv_cups_tessel1_util_1_0::ACondition fDataSizeCondition;

  std::unique_ptr<com_orv_cups_tessel1_util_1_0::AThread> fThread;
  bool fThreadJoined = false;

  // Under the queue lock.
  com_orv_cups_tessel1_util_1_0::AMutex fQueueMutex{false};
  unsigned long fBytesSinceSwap = 0;
  bool fWakeRequested = false;
  Queue* fInputQueue;

  com_orv_cups_tessel1_util_1_0::AMutex fWorkMutex{false};  // guards the work queue
  com_orv_cups_tessel1_util_1_0::ACondition fQueueCondition;
  Queue fQueues[2];
  Queue* fWorkQueue;
};
