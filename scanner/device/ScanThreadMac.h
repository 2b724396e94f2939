// The read-ahead scan thread: reads a scan's image data from the device on
// a reader thread of its own into a ring of five buffers, while the
// driver's thread copies out of the ring, waiting with a time limit when no
// buffer is full yet.
//
// One mutex and one condition variable guard the ring's counts and the
// quit, error and reader-ended flags; the status word is atomic. Every
// wait is a condition-variable wait with a real-time deadline. Stopping is
// cooperative: Stop sets quit, asks the device to cancel when it can
// (IEventNotify, information bit 0) so that a read blocked in the device
// returns, wakes the reader and joins it; nothing is terminated.
//
// Threads: Scan, Start, Stop, WaitForQuitOrError, SetEventNotify and
// SetCancellation come on the driver's thread only; the reader thread calls
// IScanner::startTransfer and read, nothing else. RequestCancel may come on
// any thread. The IScanner and IEventNotify interfaces must stay valid
// until Stop has returned (the destructor stops).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scanner/abi/ScannerDriverABI.h"

class ScanThreadMac {
 public:
  // One ring buffer: data, capacity, read position (bytes already copied
  // out) and end (bytes valid).
  class Buffer {
   public:
    explicit Buffer(std::uint32_t capacity);

    // Copies min(wanted, end - read position) bytes to `destination` and
    // advances the read position.
    void ReadBytes(void* destination, std::uint32_t wanted, std::uint32_t& copied);
    // Read position 0, end = capacity.
    void Reset();
    bool Drained() const { return fReadPosition >= fEnd; }

    std::uint8_t* Data() { return fData.get(); }
    std::uint32_t Capacity() const { return fCapacity; }
    void SetEnd(std::uint32_t end) { fEnd = end < fCapacity ? end : fCapacity; }

   private:
    std::unique_ptr<std::uint8_t[]> fData;  // not cleared: the reader fills what is read
    std::uint32_t fCapacity;
    std::uint32_t fReadPosition = 0;
    std::uint32_t fEnd;
  };

  // Why WaitForQuitOrError ended.
  enum WaitResult {
    kCancelled = 1,    // the cancel request (with can-cancel set): status 16
    kErrorOrQuit = 2,  // the reader failed, or quit was asked
    kReaderEnded = 3,  // the reader has ended
    kBufferTaken = 4,  // a full buffer was taken
    kTimedOut = 5,     // the wait limit passed
  };

  static constexpr int kRingSize = 5;
  // A ring buffer holds at least this many lines.
  static constexpr std::uint32_t kMinLinesPerBuffer = 18;

  ScanThreadMac();
  virtual ~ScanThreadMac();
  ScanThreadMac(const ScanThreadMac&) = delete;
  ScanThreadMac& operator=(const ScanThreadMac&) = delete;

  // Stored for the calls that follow (the driver sets both before each
  // Scan).
  void SetEventNotify(const IEventNotify* events) { fEvents = events; }
  void SetCancellation(bool canCancel) { fCanCancel = canCancel; }

  // Copies up to `bytesWanted` bytes of the scan into `destination`. Phase
  // 2 on the first call of a scan (it sizes the ring for `bytesPerLine` and
  // `lines` and starts the reader; the first call asks for at least one
  // line), 0 afterwards. Answers true when the caller may go on: `status`
  // then says what happened (0; 15 the end of the page; 16 cancelled; 2 the
  // transfer cannot start; else the device error), `timedOut` that no
  // buffer came within `waitLimitMs` (no bytes, status 0). False: the
  // transfer cannot go on (the reader is stopped).
  bool Scan(std::int16_t phase, void* destination, std::uint32_t bytesWanted,
            std::uint32_t& bytesDelivered, std::int16_t& status, std::uint32_t bytesPerLine,
            std::uint32_t lines, const IScanner* scanner, std::uint32_t session,
            std::uint32_t waitLimitMs, bool& timedOut);

  // A fresh ring and reader (after Stop); false when either cannot be made.
  bool Start();
  // Ends the reader and frees the ring; with `notify`, while the reader
  // still runs, first asks the device to cancel when it can. The reader has
  // been joined when Stop returns.
  void Stop(bool notify);
  // Waits for a full buffer (taken), the reader's end or failure, a quit or
  // a cancel request, at most `limitMs`.
  WaitResult WaitForQuitOrError(std::uint32_t limitMs);

  // The cancel request a user gives while the driver waits: the wait sees
  // it when can-cancel is set (status 16). Tests stand in for the user.
  void RequestCancel();

  std::uint32_t BufferSize() const { return fBufferSize; }
  std::uint32_t LinesPerBuffer() const { return fLinesPerBuffer; }
  // Whether a reader thread runs or has not been joined yet.
  bool ReaderJoinable() const { return fReader.joinable(); }

 private:
  bool SizeRing(std::uint32_t bytesWanted, std::uint32_t bytesPerLine);
  WaitResult Check();  // under fMutex
  void CancelDevice();
  void WaitForReaderEnd();
  void ReaderMain();
  void ReaderFails(std::uint32_t deviceError);
  void ReaderEnds();

  // Set on the driver's thread before the reader starts; read by both.
  const IScanner* fScanner = nullptr;
  const IEventNotify* fEvents = nullptr;
  std::uint32_t fSession = 0;
  bool fCanCancel = true;
  std::uint32_t fBufferSize = 0;
  std::uint32_t fLinesPerBuffer = 0;
  std::uint32_t fBytesPerLine = 0;
  std::vector<std::unique_ptr<Buffer>> fRing;

  // The reader's own.
  std::uint64_t fBytesLeft = 0;
  int fWriteIndex = 0;
  // The driver's own.
  int fReadIndex = 0;
  Buffer* fCurrent = nullptr;

  std::mutex fMutex;
  std::condition_variable fChanged;
  // Under fMutex.
  int fFull = 0;   // filled buffers not yet taken
  int fEmpty = 0;  // buffers the reader may fill
  bool fQuit = false;
  bool fError = false;
  bool fReaderEnded = true;
  bool fCancelRequested = false;

  std::atomic<std::int32_t> fStatus{0};
  std::thread fReader;
};
