/*
 * Moves scan data from a reader thread to the driver's thread by handing ring buffers back and
 * forth. The reader claims an empty slot under the lock, fills it unlocked and counts it full;
 * Scan takes a full slot, copies from it over one or more calls and counts it empty once drained.
 * Both walk the ring in the same order, so lines arrive as the device sent them. How a scan ended
 * travels separately in the atomic status, which the reader sets before it announces its end. A
 * scan begins with phase 2, which stops any earlier reader first.
 */
#include "scanner/device/ScanThreadMac.h"

#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// The ring's buffers start at this size, doubled until they hold enough
// lines.
constexpr std::uint64_t kStartBufferSize = 65536;
// A line so long that the minimum lines exceed this cannot be read ahead.
constexpr std::uint64_t kMaxMinimumLinesBytes = 64ull << 20;
// How long a cancelled or failed scan waits for the reader's end.
constexpr std::chrono::milliseconds kReaderEndWait{6700};

// Both codes end the page alike: the reader stores TERR_SCANNER_END_OF_PAGE for either, so Scan
// and Check need to test only that one.
bool EndOfPage(std::uint32_t deviceError) {
  return deviceError == TERR_SCANNER_END_OF_PAGE || deviceError == TERR_ADF_END_OF_PAGE;
}

}  // namespace

ScanThreadMac::Buffer::Buffer(std::uint32_t capacity)
    : fData(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)),
      fCapacity(capacity),
      fEnd(capacity) {}

void ScanThreadMac::Buffer::ReadBytes(void* destination, std::uint32_t wanted,
                                      std::uint32_t& copied) {
  // The subtraction is unsigned, so an end at or below the read position must give 0 rather than
  // wrap. One call stays within one buffer: with 130000 bytes valid and 100000 wanted, the first
  // call copies 100000 and the second 30000.
  const std::uint32_t left = fEnd > fReadPosition ? fEnd - fReadPosition : 0;
  copied = wanted < left ? wanted : left;
  if (copied > 0) std::memcpy(destination, fData.get() + fReadPosition, copied);
  fReadPosition += copied;
}

void ScanThreadMac::Buffer::Reset() {
  fReadPosition = 0;
  fEnd = fCapacity;
}

ScanThreadMac::ScanThreadMac() = default;

// Destroying a std::thread that is still joinable ends the program, so the reader has to be joined
// here.
ScanThreadMac::~ScanThreadMac() { Stop(true); }

// Only raises the flag and wakes the waiter; the call to the device is left to the driver's
// thread, in Scan.
void ScanThreadMac::RequestCancel() {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fCancelRequested = true;
  }
  fChanged.notify_all();
}

bool ScanThreadMac::SizeRing(std::uint32_t bytesWanted, std::uint32_t bytesPerLine) {
  // A line of no bytes, or lines too long to read ahead, give no ring (and
  // no endless doubling).
  const std::uint64_t minimum = std::uint64_t{kMinLinesPerBuffer} * bytesPerLine;
  if (bytesPerLine == 0 || minimum > kMaxMinimumLinesBytes) return false;
  std::uint64_t size = bytesWanted > kStartBufferSize ? kStartBufferSize : bytesWanted;
  if (size == 0) size = 1;
  while (size < minimum) size *= 2;
  // Rounds down to whole lines. With 5000-byte lines and 100000 bytes wanted, size starts at
  // 65536, doubles once to 131072 to reach the 90000 minimum, and gives 26 lines, a buffer of
  // 130000 bytes.
  fLinesPerBuffer = static_cast<std::uint32_t>(size / bytesPerLine);
  fBufferSize = fLinesPerBuffer * bytesPerLine;
  return true;
}

bool ScanThreadMac::Start() {
  Stop(true);
  fStatus = 0;
  try {
    // Stop has left fRing empty, so this makes exactly kRingSize buffers. They must exist before
    // the thread starts, because the reader indexes fRing at once.
    for (int i = 0; i < kRingSize; ++i) fRing.push_back(std::make_unique<Buffer>(fBufferSize));
  } catch (const std::bad_alloc&) {
    fRing.clear();
    return false;
  }
  fCurrent = nullptr;
  fReadIndex = 0;
  fWriteIndex = 0;
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fFull = 0;
    fEmpty = kRingSize;
    fQuit = false;
    fError = false;
    fReaderEnded = false;
    fCancelRequested = false;
  }
  try {
    fReader = std::thread(&ScanThreadMac::ReaderMain, this);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(fMutex);
    // With no thread running, the flag goes back to ended so that no wait expects a reader.
    fReaderEnded = true;
    return false;
  }
  return true;
}

void ScanThreadMac::Stop(bool notify) {
  bool running = false;
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fQuit = true;
    running = fReader.joinable() && !fReaderEnded;
  }
  fChanged.notify_all();
  // Called without fMutex held, since the reader needs that mutex to finish its step while the
  // device handles the cancel.
  if (running && notify) CancelDevice();
  // The join must come before the ring is freed: the reader writes into its claimed buffer without
  // the lock.
  if (fReader.joinable()) fReader.join();
  fRing.clear();
  fCurrent = nullptr;
  std::lock_guard<std::mutex> guard(fMutex);
  fFull = 0;
  fEmpty = 0;
}

void ScanThreadMac::CancelDevice() {
  if (fEvents == nullptr) return;
  OrvEventsInfo info{};
  std::uint32_t error = 0;
  if (fEvents->info(fSession, &info, &error) >= 0 && (info.flags & T_EVENTS_CAN_CANCEL) != 0)
    fEvents->cancel(fSession, 1, &error);
}

// Doubles as the wait's predicate and has side effects: it consumes the cancel request or takes a
// full buffer. The order sets the priority: cancel, then error or quit, then the reader's end,
// then data. Zero means keep waiting. As the reader's end hides filled buffers, Scan looks at
// fFull again in that case.
ScanThreadMac::WaitResult ScanThreadMac::Check() {
  // Without can-cancel the request stays pending, and a later wait may still honour it; Start
  // clears it.
  if (fCancelRequested && fCanCancel) {
    fCancelRequested = false;
    // A cancel outweighs a pending end of page, not a device error.
    std::int32_t status = fStatus.load();
    while ((status == 0 || status == TERR_SCANNER_END_OF_PAGE) &&
           !fStatus.compare_exchange_weak(status, TERR_CANCEL_PRESSED)) {
    }
    return kCancelled;
  }
  if (fError || fQuit) return kErrorOrQuit;
  if (fReaderEnded) return kReaderEnded;
  if (fFull > 0) {
    --fFull;
    return kBufferTaken;
  }
  return static_cast<WaitResult>(0);
}

ScanThreadMac::WaitResult ScanThreadMac::WaitForQuitOrError(std::uint32_t limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::unique_lock<std::mutex> lock(fMutex);
  WaitResult result = static_cast<WaitResult>(0);
  // The wait stops at the first nonzero result, so a single call takes at most one buffer.
  fChanged.wait_until(lock, deadline, [&] {
    result = Check();
    return result != 0;
  });
  return result != 0 ? result : kTimedOut;
}

void ScanThreadMac::WaitForReaderEnd() {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fQuit = true;
  }
  fChanged.notify_all();
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(fMutex);
    // The wait is bounded so that a read stuck in the device cannot hold up the caller for good.
    // If it runs out, the thread stays joinable and the ring stays allocated until a later Stop.
    ended = fChanged.wait_for(lock, kReaderEndWait, [&] { return fReaderEnded; });
  }
  if (ended && fReader.joinable()) fReader.join();
}

bool ScanThreadMac::Scan(std::int16_t phase, void* destination, std::uint32_t bytesWanted,
                         std::uint32_t& bytesDelivered, std::int16_t& status,
                         std::uint32_t bytesPerLine, std::uint32_t lines, const IScanner* scanner,
                         std::uint32_t session, std::uint32_t waitLimitMs, bool& timedOut) {
  timedOut = false;
  bytesDelivered = 0;
  if (phase == 2) {
    // The old reader must be joined before the fields below change, because it reads them without
    // a lock.
    Stop(true);
    fScanner = scanner;
    fSession = session;
    fBytesPerLine = bytesPerLine;
    if (scanner == nullptr || !SizeRing(bytesWanted, bytesPerLine)) {
      status = 2;
      return true;
    }
    fBytesLeft = std::uint64_t{lines} * bytesPerLine;
    if (!Start()) {
      status = 2;
      return true;
    }
  }
  // A partly read buffer is served without waiting; only the need for a new one leads to the wait
  // and its cancel check.
  if (fCurrent == nullptr) {
    WaitResult r = WaitForQuitOrError(waitLimitMs);
    const std::int32_t current = fStatus.load();
    // A device error outweighs a buffer just taken, so data read before the failure is not
    // delivered after it.
    if (current != 0 && current != TERR_SCANNER_END_OF_PAGE && r != kCancelled) r = kErrorOrQuit;
    switch (r) {
      case kCancelled:
      case kErrorOrQuit:
        if (r == kCancelled && fReader.joinable()) CancelDevice();
        WaitForReaderEnd();
        status = static_cast<std::int16_t>(fStatus.load());
        return true;
      case kTimedOut:
        status = 0;
        timedOut = true;
        return true;
      case kBufferTaken:
        break;
      case kReaderEnded: {
        std::unique_lock<std::mutex> lock(fMutex);
        // The reader may have ended with several buffers still full; each such call takes one
        // until none is left.
        if (fFull > 0) {
          --fFull;
          break;
        }
        lock.unlock();
        if (fStatus.load() == TERR_SCANNER_END_OF_PAGE) {
          status = TERR_SCANNER_END_OF_PAGE;
          return true;
        }
        // The reader ended with no end of page and everything has been handed out, so there is
        // nothing more to deliver.
        Stop(true);
        return false;
      }
    }
    if (fRing.empty()) {  // no scan was started
      Stop(true);
      return false;
    }
    fCurrent = fRing[static_cast<std::size_t>(fReadIndex)].get();
  }
  std::uint32_t copied = 0;
  fCurrent->ReadBytes(destination, bytesWanted, copied);
  bytesDelivered = copied;
  if (fCurrent->Drained()) {
    fCurrent->Reset();
    fCurrent = nullptr;
    fReadIndex = (fReadIndex + 1) % kRingSize;
    {
      std::lock_guard<std::mutex> guard(fMutex);
      // The slot is returned only once drained, not when taken; otherwise the reader could
      // overwrite bytes still being copied.
      ++fEmpty;
    }
    fChanged.notify_all();
  }
  // The end of the page is told with the last bytes, not while filled
  // buffers still wait: a caller stops reading at it.
  std::int32_t current = fStatus.load();
  if (current == TERR_SCANNER_END_OF_PAGE) {
    std::lock_guard<std::mutex> guard(fMutex);
    if (fCurrent != nullptr || fFull > 0 || !fReaderEnded) current = 0;
  }
  status = static_cast<std::int16_t>(current);
  return true;
}

void ScanThreadMac::ReaderFails(std::uint32_t deviceError) {
  // A failure that names no device error is an unknown one, never a
  // success.
  const std::int32_t status =
      deviceError != 0 ? static_cast<std::int32_t>(deviceError) : std::int32_t{TERR_UNKNOWN};
  // The status is set only from 0, so an earlier cancel keeps its place.
  std::int32_t expected = 0;
  fStatus.compare_exchange_strong(expected, status);
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fError = true;
    fReaderEnded = true;
  }
  fChanged.notify_all();
}

void ScanThreadMac::ReaderEnds() {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fReaderEnded = true;
  }
  fChanged.notify_all();
}

void ScanThreadMac::ReaderMain() {
  std::uint32_t error = 0;
  if (fScanner->startTransfer(fSession, &error) < 0 || error != 0) return ReaderFails(error);
  while (fBytesLeft > 0) {
    Buffer* buffer = nullptr;
    {
      std::unique_lock<std::mutex> lock(fMutex);
      fChanged.wait(lock, [&] { return fQuit || fEmpty > 0; });
      if (fQuit) break;
      // From here the buffer is in neither count, which makes it the reader's alone and lets the
      // slow device read run without the lock.
      --fEmpty;
      buffer = fRing[static_cast<std::size_t>(fWriteIndex)].get();
    }
    buffer->Reset();
    const std::uint32_t wanted =
        fBytesLeft < fBufferSize ? static_cast<std::uint32_t>(fBytesLeft) : fBufferSize;
    std::uint32_t delivered = 0;
    error = 0;
    const std::int32_t result =
        fScanner->read(fSession, buffer->Data(), wanted, &delivered, &error);
    // More bytes than asked is a failed read, whatever else it says.
    if (delivered > wanted) return ReaderFails(TERR_UNKNOWN);
    buffer->SetEnd(delivered);
    if (EndOfPage(error)) {
      std::int32_t expected = 0;
      // Stored before ReaderEnds sets the flag, so a driver's thread that sees the reader ended
      // also sees why.
      fStatus.compare_exchange_strong(expected, TERR_SCANNER_END_OF_PAGE);
      fBytesLeft = 0;
      {
        std::lock_guard<std::mutex> guard(fMutex);
        if (delivered > 0) {
          fWriteIndex = (fWriteIndex + 1) % kRingSize;
          ++fFull;
        } else {
          // Nothing was delivered, so the claimed slot goes back as empty and the write index
          // stays. The wake-up for either branch comes from ReaderEnds.
          ++fEmpty;
        }
      }
      break;
    }
    // Fewer bytes than a line (or than what was left) ends the scan.
    const std::uint32_t least = wanted < fBytesPerLine ? wanted : fBytesPerLine;
    // A short read is accepted if it holds at least one line: with 5000-byte lines, 5000 of 130000
    // bytes pass and 4999 fail. The next read asks for what is left.
    if (result < 0 || error != 0 || delivered < least) return ReaderFails(error);
    {
      std::lock_guard<std::mutex> guard(fMutex);
      fWriteIndex = (fWriteIndex + 1) % kRingSize;
      ++fFull;
    }
    fChanged.notify_all();
    fBytesLeft -= delivered;
  }
  ReaderEnds();
}
