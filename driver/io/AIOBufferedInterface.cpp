#include "driver/io/AIOBufferedInterface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ACondition;
using com_orv_cups_tessel1_util_1_0::AMutex;
using com_orv_cups_tessel1_util_1_0::AThread;
using com_orv_cups_tessel1_util_1_0::kOrvConditionTimedOut;

AIOBufferedInterface::~AIOBufferedInterface() {
  try {
    Shutdown();
  } catch (...) {
  }
  fKeeper.reset();
}

void AIOBufferedInterface::OpenIO(ABucket& parameters) {
  AIOInterface::OpenIO(parameters);
  try {
    IIOInterface* next = GetNextInterface();
    if (next == nullptr) return;
    fCommunicationTimeout = next->GetCommunicationTimeout();
    const unsigned long reserve = next->GetReservedBufferSize();
    fBytesPerIdleSend = next->GetReservedBytesNumberToSendAfterTimeout();
    fCapacity = next->GetMaxIOBufferSize();
    fReserveSize = std::min(reserve, fCapacity);
    fBuffer.reset(fCapacity > 0 ? new (std::nothrow) char[fCapacity] : nullptr);
    fSendMark = 0;
    fFillCount = 0;
    auto keeper = std::make_unique<AThread>("IOKeeper", [this] { ConnectionKeeperProc(); });
    fKeeper = std::move(keeper);
    fKeeper->Start();
  } catch (...) {
    fKeeper.reset();
  }
}

void AIOBufferedInterface::PassOn(const char* bytes, unsigned long length) {
  if (length > 0) AIOInterface::ToDevice(bytes, length, kCmdStateNone);
}

void AIOBufferedInterface::ToDevice(const char* bytes, unsigned long n, CmdState) {
  AMutex::ALock lock(fMutex);
  if (!fBuffer) {
    PassOn(bytes, n);
    return;
  }
  char* buffer = fBuffer.get();
  if (fFillCount + n < fCapacity) {
    std::memcpy(buffer + fFillCount, bytes, n);
    fFillCount += n;
    return;
  }
  const unsigned long held = fFillCount - fSendMark;
  const unsigned long reserve = fReserveSize;
  std::vector<char> aside;
  if (n < reserve) {
    // The reserve: the last held bytes that complete it, then the run.
    const unsigned long fromHeld = std::min(held, reserve - n);
    aside.assign(buffer + fFillCount - fromHeld, buffer + fFillCount);
    aside.insert(aside.end(), bytes, bytes + n);
    PassOn(buffer + fSendMark, held - fromHeld);
  } else {
    aside.assign(bytes + (n - reserve), bytes + n);
    PassOn(buffer + fSendMark, held);
    PassOn(bytes, n - reserve);
  }
  std::memcpy(buffer, aside.data(), aside.size());
  fFillCount = aside.size();
  fSendMark = 0;
  fWakeUp.Signal();
}

void AIOBufferedInterface::FlushIO(bool final) {
  AMutex::ALock lock(fMutex);
  if (fBuffer) {
    char* buffer = fBuffer.get();
    const unsigned long held = fFillCount - fSendMark;
    if (final) {
      PassOn(buffer + fSendMark, held);
      fSendMark = 0;
      fFillCount = 0;
    } else if (held > fReserveSize) {
      PassOn(buffer + fSendMark, held - fReserveSize);
      std::memmove(buffer, buffer + fFillCount - fReserveSize, fReserveSize);
      fSendMark = 0;
      fFillCount = fReserveSize;
    }
  }
  AIOInterface::FlushIO(final);
}

void AIOBufferedInterface::OnCancelPrinting(bool ioBlocked) {
  if (!ioBlocked) FlushIO(true);
  AIOInterface::OnCancelPrinting(ioBlocked);
}

void AIOBufferedInterface::CloseIO() {
  try {
    FlushIO(true);
    Shutdown();
  } catch (...) {
    // The link stays open; the last release of the chain closes it.
    return;
  }
  AIOInterface::CloseIO();
}

void AIOBufferedInterface::Shutdown() {
  {
    AMutex::ALock lock(fMutex);
    if (fShutdown) return;
    fShutdown = true;
    if (fKeeper) fWakeUp.Signal();
  }
  if (fKeeper) fKeeper->WaitForThreadToEnd();
  AMutex::ALock lock(fMutex);
  fBuffer.reset();
  fSendMark = 0;
  fFillCount = 0;
}

void AIOBufferedInterface::ConnectionKeeperProc() {
  try {
    AMutex::ALock lock(fMutex);
    while (!fShutdown) {
      PelvanoError result = fWakeUp.TimedWait(
          fMutex, static_cast<std::uint32_t>(std::min(fCommunicationTimeout, 0xFFFFFFFFul)));
      if (result != kOrvConditionTimedOut || fShutdown) continue;
      const unsigned long held = fFillCount - fSendMark;
      const unsigned long m = std::min(fBytesPerIdleSend, held);
      if (m == 0 || !fBuffer) continue;
      PassOn(fBuffer.get() + fSendMark, m);
      fSendMark += m;
    }
  } catch (...) {
    // The link goes on without idle sends.
  }
}
