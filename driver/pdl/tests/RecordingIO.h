#pragma once
// A recording fake of the I/O interface for the command sender's tests:
// it records every write and flush in order, can hold writes at a gate
// until the test lets them through, can fail its n-th write, can be slow,
// and can fail to say whether it buffers (so the sender has no thread).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/IIOInterface.h"
#include "platform/orvutils/AOrvException.h"
#include "tests/support/StubIO.h"

class RecordingIO : public orv_test::AStubIO {
 public:
  struct Event {
    bool flush;  // a FlushIO (its flag in `final`) or a write
    bool final;
    std::string bytes;
    CmdState state;
  };

  RecordingIO(bool buffered, unsigned long maxSize) : fBuffered(buffered), fMaxSize(maxSize) {}

  // --- what the test sets
  void FailOnWrite(int n) {
    std::lock_guard<std::mutex> lock(fMutex);
    fFailOn = n;
  }
  void CloseGate() {
    std::lock_guard<std::mutex> lock(fMutex);
    fAllowed = 0;
  }
  // Lets `n` more writes through (-1: all).
  void Allow(int n) {
    std::lock_guard<std::mutex> lock(fMutex);
    fAllowed = n < 0 ? -1 : (fAllowed < 0 ? n : fAllowed + n);
    fChanged.notify_all();
  }
  void SetWriteDelay(std::chrono::microseconds delay) { fDelay = delay; }
  void SetCannotTellBuffering() { fCannotTell = true; }

  // Waits until `n` writes have begun (true) or the deadline passed.
  bool WaitForWritesStarted(int n) {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, std::chrono::seconds(20), [&] { return fStarted >= n; });
  }

  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fEvents;
  }
  std::vector<std::size_t> WriteSizes() const {
    std::vector<std::size_t> sizes;
    for (const Event& e : Events()) {
      if (!e.flush) sizes.push_back(e.bytes.size());
    }
    return sizes;
  }
  std::string Written() const {
    std::string all;
    for (const Event& e : Events()) {
      if (!e.flush) all += e.bytes;
    }
    return all;
  }
  std::int32_t Count() const { return fCount; }

  // --- IIOInterface
  std::int32_t Retain() override { return ++fCount; }
  std::int32_t Release() override { return --fCount; }
  std::int32_t GetRetainCount() const override { return fCount; }

  void ToDevice(const char* bytes, unsigned long length, CmdState state) override {
    std::unique_lock<std::mutex> lock(fMutex);
    const int number = ++fStarted;
    fChanged.notify_all();
    fChanged.wait(lock, [&] { return fAllowed != 0; });
    if (fAllowed > 0) {
      --fAllowed;
    }
    if (number == fFailOn) {
      throw com_orv_cups_tessel1_util_1_0::AOrvException(
          -36, "write " + std::to_string(number) + " failed");
    }
    lock.unlock();
    if (fDelay.count() > 0) {
      std::this_thread::sleep_for(fDelay);
    }
    lock.lock();
    fEvents.push_back({false, false, std::string(bytes, length), state});
  }
  void FlushIO(bool final) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fEvents.push_back({true, final, std::string(), kCmdStateNone});
  }
  bool HasInternalBuffering() const override {
    if (fCannotTell) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException("cannot tell");
    }
    return fBuffered;
  }
  unsigned long GetMaxIOBufferSize() const override { return fMaxSize; }

 private:
  const bool fBuffered;
  const unsigned long fMaxSize;
  bool fCannotTell = false;
  std::chrono::microseconds fDelay{0};
  std::atomic<std::int32_t> fCount{1};
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  int fAllowed = -1;
  int fStarted = 0;
  int fFailOn = 0;
  std::vector<Event> fEvents;
};
