/*
 * Moves commands from the producer to the device through two queues. SendCommand adds a command's
 * bytes to the counters under the data-size lock, then appends it to the input queue. The thread
 * swaps that queue with its own empty work queue, writes the batch while holding no lock, and
 * takes the bytes off the counters in PostDequeueData, which wakes whoever waits on them. An error
 * of the thread travels the other way: it is kept in fError and thrown by SendCommand and FlushIO.
 */
#include "driver/pdl/PDLCommand/ACommandSender.h"

#include <utility>
#include <vector>

using com_orv_cups_tessel1_util_1_0::AMutex;
using com_orv_cups_tessel1_util_1_0::AThread;
using com_orv_cups_tessel1_util_1_0::AThreadCancelled;

namespace {

constexpr unsigned long kBlockGranule = 4096;

}  // namespace

ACommandSender::ACommandSender(IIOInterface& io)
    : fIO(&io), fInputQueue(&fQueues[0]), fWorkQueue(&fQueues[1]) {
  fIO->Retain();
  try {
    fBuffered = fIO->HasInternalBuffering();
    fMaxIOBufferSize = fIO->GetMaxIOBufferSize();
    const bool buffered = fBuffered;
    // Created after the two queries because the thread picks its loop by `buffered` and sizes its
    // block from fMaxIOBufferSize.
    fThread =
        std::make_unique<AThread>("ACommandSender", [this, buffered] { ThreadMain(buffered); });
    fThread->Start();
  } catch (...) {
    // Without a thread every command is written synchronously.
    fThread.reset();
  }
}

ACommandSender::~ACommandSender() {
  // After EndSession the thread is already joined; after KillSession, or with the session still
  // open, the join happens here. The interface is released last because the thread may be inside
  // ToDevice until WaitForThreadToEnd returns.
  if (fThread != nullptr && !fThreadJoined) {
    {
      AMutex::ALock work(fWorkMutex);
      AMutex::ALock queue(fQueueMutex);
      fInputQueue->clear();
      fWorkQueue->clear();
      fSessionEnding = true;
      fWakeRequested = true;
      fQueueCondition.Broadcast();
    }
    fThread->Cancel();
    fThread->WaitForThreadToEnd();
  }
  fThread.reset();
  fIO->Release();
}

// --- the producer's side

void ACommandSender::SendCommand(const ACommand& command) {
  if (command.GetTotal() == 0) {
    return;
  }
  Enqueue(command);
}

void ACommandSender::SendCommand(ACommand&& command) {
  if (command.GetTotal() == 0) {
    return;
  }
  Enqueue(std::move(command));
}

void ACommandSender::Enqueue(ACommand command) {
  if (fSuspended) {
    return;
  }
  const unsigned long total = command.GetTotal();
  if (fThread == nullptr) {
    std::vector<unsigned char> bytes(total);
    command.CopyOutData(bytes.data(), total);
    fIO->ToDevice(reinterpret_cast<const char*>(bytes.data()), total, kCmdStateNone);
    // Raised only after ToDevice has returned, so a write that throws is not counted.
    fQueuedTotal += total;
    return;
  }
  const unsigned long held = command.GetHeldBytes();
  // Counted before it is queued: otherwise the thread could write the command and subtract its
  // bytes before they were added, and fPendingBytes would stay above 0 and hold FlushIO.
  PreEnqueueCommand(total, held);
  bool queued = false;
  {
    AMutex::ALock lock(fQueueMutex);
    if (!fSuspended) {
      fInputQueue->push_back(std::move(command));
      queued = true;
      fQueuedTotal += total;
      if (fBuffered) {
        WakeThread();
      } else {
        fBytesSinceSwap += total;
        // With a preferred block of 16384 bytes, commands of 6000 bytes wake the thread at the
        // third one (18000).
        if (fBytesSinceSwap >= fMaxIOBufferSize) {
          WakeThread();
        }
      }
    }
  }
  if (!queued) {
    // Suspended between the two locks: the bytes were counted but are not
    // queued.
    PostDequeueData(total, held, false);
  }
}

void ACommandSender::PreEnqueueCommand(unsigned long total, unsigned long held) {
  AMutex::ALock lock(fDataSizeMutex);
  ThrowIfFailed();
  WaitIfQueueOverflow();
  // Checked again because a failure of the thread is one of the things that end the wait; the
  // command must not be queued for a thread that has gone.
  ThrowIfFailed();
  fPendingBytes += total;
  fHeldBytes += held;
}

void ACommandSender::WaitIfQueueOverflow() {
  // Tested before the new command is counted, so the queues can pass the bound by one command. The
  // 1 MiB between holding and release keeps a producer at the limit from sleeping and waking for
  // every command.
  if (fHeldBytes < kQueueHoldBytes || fSuspended) {
    return;
  }
  fWaitingForRoom = true;
  {
    AMutex::ALock queue(fQueueMutex);
    // Held bytes include spare buffer capacity and bookkeeping, so the bound can be reached with
    // less than a block to write. Without this wake the producer and the thread would wait for
    // each other.
    WakeThread();
  }
  const unsigned long clears = fClears;
  while (fHeldBytes > kQueueReleaseBytes && !fSuspended && !fThreadEnded && fClears == clears) {
    fDataSizeCondition.Wait(fDataSizeMutex);
  }
  fWaitingForRoom = false;
}

void ACommandSender::FlushIO(bool final) {
  if (fThread != nullptr) {
    AMutex::ALock lock(fDataSizeMutex);
    if (fPendingBytes > 0 && fError == nullptr) {
      if (!fBuffered) {
        AMutex::ALock queue(fQueueMutex);
        WakeThread();
      }
      fWaitingForFlush = true;
      const unsigned long clears = fClears;
      while (fPendingBytes > 0 && !fSuspended && !fThreadEnded && fClears == clears) {
        fDataSizeCondition.Wait(fDataSizeMutex);
      }
      fWaitingForFlush = false;
    }
    // A wait ended by Suspend or Clear throws nothing here, and the interface is still flushed,
    // after the data-size lock is released.
    ThrowIfFailed();
  }
  fIO->FlushIO(final);
}

bool ACommandSender::AwaitWritten(unsigned long long mark) {
  if (fThread == nullptr) {
    return true;  // written as it was sent
  }
  AMutex::ALock lock(fDataSizeMutex);
  if (fWrittenTotal < mark && fError == nullptr) {
    if (!fBuffered) {
      // The last bytes may be less than a block: the thread writes them now.
      AMutex::ALock queue(fQueueMutex);
      WakeThread();
    }
    // A mark of 0 never gets here, since fWrittenTotal cannot be below it, so 0 is free to mean
    // that nobody waits.
    fAwaitedMark = mark;
    // Clear does not raise fWrittenTotal, so a mark that covers discarded bytes might never be
    // reached; the changed count ends the wait.
    const unsigned long clears = fClears;
    while (fWrittenTotal < mark && !fSuspended && !fThreadEnded && fClears == clears) {
      fDataSizeCondition.Wait(fDataSizeMutex);
    }
    fAwaitedMark = 0;
  }
  return fWrittenTotal >= mark;
}

bool ACommandSender::Empty() {
  if (fThread == nullptr) {
    return true;
  }
  AMutex::ALock work(fWorkMutex);
  AMutex::ALock queue(fQueueMutex);
  return fInputQueue->empty() && fWorkQueue->empty();
}

void ACommandSender::Suspend() {
  {
    AMutex::ALock lock(fDataSizeMutex);
    // Set under the lock so that a waiter that has just read false is already in Wait when the
    // broadcast comes, and cannot miss it.
    fSuspended = true;
  }
  ForceWakeUpDataSizeCondtion();
}

// Needs no broadcast: commands sent while suspended were dropped, and no wait ends on the return
// to running.
void ACommandSender::Resume() { fSuspended = false; }

void ACommandSender::Clear(bool keepTaken) {
  if (fThread != nullptr) {
    ClearCommandQueue(keepTaken);
  } else {
    fSessionEnding = false;
    fCleared = true;
  }
}

void ACommandSender::ClearCommandQueue(bool keepTaken) {
  {
    // Held through a pointer because it is taken only when the work queue is cleared too, and then
    // has to come before the queue lock.
    std::unique_ptr<AMutex::ALock> work;
    if (!keepTaken) {
      work = std::make_unique<AMutex::ALock>(fWorkMutex);
    }
    AMutex::ALock queue(fQueueMutex);
    fSessionEnding = false;
    fInputQueue->clear();
    fBytesSinceSwap = 0;
    if (!keepTaken) {
      fWorkQueue->clear();
    }
    fCleared = true;
  }
  NotifyQueueIsCleared();
}

void ACommandSender::EndSession() {
  {
    AMutex::ALock lock(fQueueMutex);
    if (fSessionEnding) {
      return;
    }
    fSessionEnding = true;
    if (fThread != nullptr) {
      WakeThread();
    }
  }
  if (fThread != nullptr) {
    // Waits outside the queue lock, which the thread needs in TakeInputQueue and Empty to notice
    // the end.
    fThread->WaitForThreadToEnd();
    fThreadJoined = true;
  }
}

void ACommandSender::KillSession() {
  {
    AMutex::ALock lock(fQueueMutex);
    if (fSessionEnding) {
      return;
    }
    fSessionEnding = true;
    if (fThread != nullptr) {
      WakeThread();
    }
  }
  if (fThread != nullptr) {
    fThread->Cancel();
  }
}

// --- flow control

void ACommandSender::PostDequeueData(unsigned long written, unsigned long released,
                                     bool delivered) {
  AMutex::ALock lock(fDataSizeMutex);
  if (delivered) {
    fWrittenTotal += written;
  }
  // Clear sets the counters to 0 while a block may still be on its way to the device. Its late
  // report must not wrap them: 0 pending and 4096 written stays 0.
  fPendingBytes = fPendingBytes > written ? fPendingBytes - written : 0;
  fHeldBytes = fHeldBytes > released ? fHeldBytes - released : 0;
  NotifyIfReadyToContinue();
}

void ACommandSender::NotifyIfReadyToContinue() {
  if ((fWaitingForRoom && fHeldBytes <= kQueueReleaseBytes) ||
      (fWaitingForFlush && fPendingBytes == 0) ||
      (fAwaitedMark != 0 && fWrittenTotal >= fAwaitedMark)) {
    fDataSizeCondition.Broadcast();
  }
}

void ACommandSender::NotifyQueueIsCleared() {
  AMutex::ALock lock(fDataSizeMutex);
  fPendingBytes = 0;
  fHeldBytes = 0;
  ++fClears;
  fDataSizeCondition.Broadcast();
}

void ACommandSender::ForceWakeUpDataSizeCondtion() {
  AMutex::ALock lock(fDataSizeMutex);
  if (fWaitingForRoom || fWaitingForFlush || fAwaitedMark != 0) {
    fDataSizeCondition.Broadcast();
  }
}

void ACommandSender::WakeThread() {
  fWakeRequested = true;
  fQueueCondition.Broadcast();
}

void ACommandSender::ThrowIfFailed() {
  if (fError != nullptr) {
    std::rethrow_exception(fError);
  }
}

void ACommandSender::KeepError(std::exception_ptr error) {
  AMutex::ALock lock(fDataSizeMutex);
  if (fError == nullptr) {
    fError = std::move(error);
  }
}

void ACommandSender::ThreadEnded() {
  AMutex::ALock lock(fDataSizeMutex);
  fThreadEnded = true;
  fDataSizeCondition.Broadcast();
}

// --- the thread

void ACommandSender::ThreadMain(bool buffered) {
  // Runs on every way out, cancellation included, so no waiter is left behind. It is destroyed
  // after the handlers below, so a woken waiter already finds the kept error.
  struct EndGuard {
    ACommandSender* sender;
    ~EndGuard() { sender->ThreadEnded(); }
  } const guard{this};
  try {
    if (buffered) {
      DequeueThreadProcForBufferedIO();
    } else {
      DequeueThreadProcForNotBufferedIO();
    }
  } catch (const AThreadCancelled&) {
    // Cancellation is passed on without being kept, so SendCommand and FlushIO do not report it as
    // a failed write.
    throw;
  } catch (...) {
    KeepError(std::current_exception());
  }
}

bool ACommandSender::TakeInputQueue(bool buffered) {
  // A wake request alone does not end the wait while the input queue is empty; false therefore
  // comes back only when the session is ending.
  AMutex::ALock lock(fQueueMutex);
  // Interfaces without buffering wait for a block's worth (or a flush).
  while (!fSessionEnding && (fInputQueue->empty() || (!buffered && !fWakeRequested))) {
    fQueueCondition.Wait(fQueueMutex);
  }
  fWakeRequested = false;
  const bool taken = !fInputQueue->empty();
  // The work queue is empty here: the thread wrote all of it.  Only this
  // thread changes the two pointers, under the queue lock, where every
  // other reader of them holds it.
  std::swap(fInputQueue, fWorkQueue);
  fBytesSinceSwap = 0;
  return taken;
}

void ACommandSender::DequeueThreadProcForNotBufferedIO() {
  std::vector<unsigned char> block(fMaxIOBufferSize);
  unsigned long fill = 0;
  unsigned long heldInBlock = 0;  // what the commands copied into the block held
  auto write = [&] {
    fIO->ToDevice(reinterpret_cast<char const*>(block.data()), fill, kCmdStateNone);
    unsigned long const written = fill;
    unsigned long const released = heldInBlock;
    fill = 0;
    heldInBlock = 0;
    PostDequeueData(written, released);
  };
  for (;;) {
    if (fSessionEnding && Empty()) {
      if (fill > 0) {
        try {
          write();
        } catch (...) {
          // The session ends either way.
        }
      }
      return;
    }
    TakeInputQueue(false);
    for (;;) {
      bool blockFull = false;
      {
        // Held during the copy as well as the pop: `command` refers into the queue, and a Clear
        // could destroy it.
        AMutex::ALock work(fWorkMutex);
        while (!fWorkQueue->empty()) {
          const ACommand& command = fWorkQueue->front();
          const unsigned long n = command.GetTotal();
          // Grown only while empty, because assign overwrites the contents. A command of 10000
          // bytes gets 12288 (three times 4096), and the block keeps that size afterwards.
          if (fill == 0 && block.size() < n) {
            block.assign((n + kBlockGranule - 1) / kBlockGranule * kBlockGranule, 0);
          }
          if (block.size() - fill < n) {
            blockFull = true;
            break;
          }
          command.CopyOutData(block.data() + fill, n);
          fill += n;
          heldInBlock += command.GetHeldBytes();
          fWorkQueue->pop_front();
        }
      }
      if (!blockFull) {
        break;
      }
      // Written without the lock, so that producers can queue meanwhile.
      write();
    }
    // The rest goes out before the next wait, even if it is less than a block; otherwise FlushIO
    // would wait for bytes lying in the block.
    if (fill > 0) {
      write();
    }
  }
}

void ACommandSender::DequeueThreadProcForBufferedIO() {
  for (;;) {
    if (fSessionEnding && Empty()) {
      return;
    }
    if (!TakeInputQueue(true)) {
      continue;
    }
    for (;;) {
      ACommand command;
      {
        AMutex::ALock work(fWorkMutex);
        if (fWorkQueue->empty()) {
          break;
        }
        // A copy, which keeps the shared buffers alive while they are written without the lock,
        // even if Clear empties the queue meanwhile.
        command = fWorkQueue->front();
        fWorkQueue->pop_front();
      }
      for (const auto& section : command.GetSections()) {
        fIO->ToDevice(reinterpret_cast<const char*>(section.GetData()), section.GetLength(),
                      kCmdStateNone);
      }
      // Reported once for the whole command, so a half-written one still counts as pending.
      PostDequeueData(command.GetTotal(), command.GetHeldBytes());
    }
  }
}
