#include "driver/io/AIODirectInterface.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/io/IOKeys.h"
#include "driver/status/IStatusInterpreter.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kRecoverablePollMicroseconds = 10000;
constexpr std::uint32_t kCancelWriteTimeout = 10000000;
// Once CUPS cancels the job, a write that the device has not finished
// within this time is given up: a printer that stopped reading must not
// keep the cancelled driver alive.
constexpr auto kCancelledWriteBound = std::chrono::seconds(1);

}  // namespace

AIODirectInterface::AIODirectInterface() : fWriteThread("IOWrite", [this] { WriteThreadProc(); }) {}

AIODirectInterface::~AIODirectInterface() {
  try {
    StopWriteThread(true);
  } catch (...) {
  }
}

void AIODirectInterface::FinalConstruct(AConstructParam* param) {
  AIOInterface::FinalConstruct(param);
  if (param->basicIO != nullptr) fBasicIO = *param->basicIO;
}

void AIODirectInterface::ReportCommunicationFailure() const {
  IStatusInterpreter* interpreter = GetStatusInterpreter();
  if (interpreter == nullptr) return;
  try {
    interpreter->SetOrvInternalError(kCommunicationFailedError);
  } catch (...) {
    // The write's own error is what the caller gets.
  }
}

void AIODirectInterface::OpenIO(ABucket& parameters) {
  if (IOIsOpen()) return;
  unsigned long timeout = GetOpenTimeout();
  parameters.Remove(kIOTimeoutKey);
  parameters.Set(kIOTimeoutKey, timeout);
  if (!parameters.Contains(kIODeviceIDTemplateKey) && GetIOConnection() != nullptr) {
    try {
      if (const IConnectionInfo* info = GetIOConnection()->GetConnectionInfo()) {
        parameters.Set(kIODeviceIDTemplateKey, info->DecorateModelName(AOrvString("%@")));
      }
    } catch (const AOrvException&) {
      // No connection type: the bare answer is the device ID.
    }
  }
  fBasicIO.Open(parameters);
  {
    AMutex::ALock lock(fMutex);
    if (fStop) return;  // closed before: a link opens once per job
    fStarted = true;
  }
  SetOpen(true);
  fWriteThread.Start();
}

void AIODirectInterface::WriteThreadProc() {
  AMutex::ALock lock(fMutex);
  while (!fStop) {
    while (!fRequest && !fStop) fRequestCondition.Wait(fMutex);
    if (fStop) break;
    std::vector<char> run;
    run.swap(fPendingRun);
    fWriting = true;
    fMutex.Unlock();
    PelvanoError result = 0;
    try {
      unsigned long written = fBasicIO.GetImpl().WriteToDevice(run.data(), run.size());
      // A run that did not wholly reach the device (the channel was
      // cancelled under it) is a failed write.
      if (written != run.size()) result = -9783;
    } catch (const AOrvException& e) {
      result = static_cast<PelvanoError>(MapError(e.GetCode()));
      if (result == 0) result = -9783;
    } catch (...) {
      result = -9783;
    }
    fMutex.Lock();
    fWriting = false;
    fRequest = false;
    fResult = result;
    fDone = true;
    if (result != 0) {
      fFailure = result;
      break;
    }
    fCompletionCondition.Broadcast();
  }
  if (fRequest) {
    // A run handed over while the link was stopping never reached the
    // device.
    fRequest = false;
    fPendingRun.clear();
    fResult = -9783;
  }
  fThreadEnded = true;
  fDone = true;
  fCompletionCondition.Broadcast();
}

void AIODirectInterface::ToDevice(const char* bytes, unsigned long length, CmdState) {
  if (bytes == nullptr || length == 0) {
    throw AOrvException(-9783, "Invalid Params in AIODirectInterface::ToDevice");
  }
  if (!IOIsOpen()) return;
  AMutex::ALock lock(fMutex);
  if (fFailure != 0) {
    ReportCommunicationFailure();
    throw AOrvException(fFailure,
                        "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
  }
  if (fThreadEnded || fStop) return;  // closing: the run is dropped
  std::uint32_t timeout = fWriteTimeout.load();
  if (timeout == 0) timeout = static_cast<std::uint32_t>(GetWriteTimeout());
  // A run that an earlier, given-up call left with the thread is finished
  // first: one write at a time.
  for (int turn = 0; turn < 2; ++turn) {
    const bool mine = turn == 1;
    if (mine) {
      if (fThreadEnded) break;
      fPendingRun.assign(bytes, bytes + length);
      fResult = 0;
      fDone = false;
      fRequest = true;
      fRequestCondition.Signal();
    } else if (!fRequest) {
      continue;
    }
    Clock::time_point deadline = Clock::now() + std::chrono::microseconds(timeout);
    // When the cancel was seen: the write is given up a bound later.
    std::optional<Clock::time_point> givenUpAt;
    for (;;) {
      if (fDone && !fRequest) {
        if (fResult == 0 || !mine) break;
        ReportCommunicationFailure();
        throw AOrvException(fResult,
                            "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
      }
      Clock::time_point until = deadline;
      if (IOCancelToken().load()) {
        if (!givenUpAt) givenUpAt = Clock::now() + kCancelledWriteBound;
        until = std::min(until, *givenUpAt);
      }
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
      PelvanoError waited = kOrvConditionTimedOut;
      if (left.count() > 0) {
        waited = fCompletionCondition.TimedWait(
            fMutex, static_cast<std::uint32_t>(std::min<long long>(left.count(), 0xFFFFFFFFll)));
      }
      if (fDone && !fRequest) continue;
      if (waited == 0) continue;  // woken: test the predicate again
      if (givenUpAt && Clock::now() >= *givenUpAt && Clock::now() < deadline) {
        // Cancelled, and the device took nothing more: the pending write
        // returns short, which fails this run and every later one.
        fBasicIO.Abort();
        givenUpAt = Clock::time_point::max();
        continue;
      }
      if (waited != kOrvConditionTimedOut) {
        ReportCommunicationFailure();
        throw AOrvException(
            waited, "AIODirectInterface::ToDevice - Unknown error occurred in write thread!");
      }
      IStatusInterpreter* interpreter = GetStatusInterpreter();
      bool held = false;
      while (interpreter != nullptr && !fDone && !fStop && !IOCancelToken().load() &&
             interpreter->InRecoverableErrorState()) {
        held = true;
        fMutex.Unlock();
        try {
          AThread::Sleep(kRecoverablePollMicroseconds);
        } catch (...) {
          fMutex.Lock();
          throw;
        }
        fMutex.Lock();
      }
      if (held || fDone) {
        deadline = Clock::now() + std::chrono::microseconds(timeout);
        continue;
      }
      ReportCommunicationFailure();
      throw AOrvException(-9586, "AIODirectInterface::ToDevice - Write Thread Timed out!");
    }
  }
  if (fFailure != 0) {
    ReportCommunicationFailure();
    throw AOrvException(fFailure,
                        "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
  }
}

PelvanoError AIODirectInterface::FromDevice(char* buffer, unsigned long* length) {
  if (buffer == nullptr || length == nullptr) {
    throw AOrvException(-9782, "Invalid Params in AIODirectInterface::FromDevice");
  }
  try {
    fBasicIO.ReadFromDevice(buffer, length);
  } catch (const AOrvException& e) {
    ReportCommunicationFailure();
    throw AOrvException(e.GetCode(),
                        "PMIOReadProc returned an error in AIODirectInterface::FromDevice");
  }
  return 0;
}

void AIODirectInterface::FlushIO(bool) { fBasicIO.Flush(); }

void AIODirectInterface::StopWriteThread(bool cancelWrite) {
  bool started;
  {
    AMutex::ALock lock(fMutex);
    started = fStarted;
    if (cancelWrite && fWriting) fBasicIO.Abort();
    fStop = true;
    fRequestCondition.Signal();
    fCompletionCondition.Broadcast();
  }
  if (started) fWriteThread.WaitForThreadToEnd();
}

void AIODirectInterface::CloseIO() {
  if (!IOIsOpen()) return;
  SetOpen(false);
  StopWriteThread(true);
  fBasicIO.Close();
}

void AIODirectInterface::AbortIO() {
  if (!IOIsOpen()) return;
  SetOpen(false);
  fBasicIO.Abort();
  StopWriteThread(false);
}

void AIODirectInterface::OnCancelPrinting(bool ioBlocked) {
  fWriteTimeout.store(kCancelWriteTimeout);
  fBasicIO.OnCancelPrinting(ioBlocked);
  // A write waiting for the device now also watches the cancel's bound.
  AMutex::ALock lock(fMutex);
  fCompletionCondition.Broadcast();
}

void AIODirectInterface::SetNextInterface(IIOInterface*) {
  throw AOrvInternalException("AIODirectInterface::SetNextInterface called");
}
