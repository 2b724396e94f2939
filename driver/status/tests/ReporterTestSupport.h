#pragma once
// Doubles of the reporter tests: an interpreter that answers a script of
// statuses poll by poll, a notification and a job that record what they are
// told, and a clock whose slices the test releases one at a time.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/status/AStatusReporter.h"
#include "platform/orvutils/AOrvException.h"

namespace status_test {

using com_orv_cups_tessel1_util_1_0::AOrvString;

inline PrinterStatusInfo Status(StatusEventType type, StatusError error = kNoError,
                                const char* key = nullptr) {
  PrinterStatusInfo info;
  info.eventType = type;
  info.statusError = error;
  if (key != nullptr) info.messageKeys.push_back(AOrvString(key));
  return info;
}

// Answers script[i] at poll i (the last entry from then on).
class ScriptedInterpreter : public IStatusInterpreter {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void UpdateStatus() override {
    std::lock_guard<std::mutex> lock(fLock);
    ++fPolls;
  }
  PrinterStatusInfo GetStatus() const override {
    std::lock_guard<std::mutex> lock(fLock);
    if (fThrowing) throw com_orv_cups_tessel1_util_1_0::AOrvException(-1, "scripted failure");
    std::size_t index = fPolls == 0 ? 0 : fPolls - 1;
    return fScript.at(index < fScript.size() ? index : fScript.size() - 1);
  }
  std::uint32_t GetStatusIntervalCount() const override { return fCount; }
  std::uint32_t GetStatusIntervalValue() const override { return 200000; }

  void SetScript(std::vector<PrinterStatusInfo> script) {
    std::lock_guard<std::mutex> lock(fLock);
    fScript = std::move(script);
  }
  // From the next poll on, the status is `status`.
  void Answer(const PrinterStatusInfo& status) {
    std::lock_guard<std::mutex> lock(fLock);
    fScript.resize(fPolls);
    fScript.push_back(status);
  }
  void SetThrowing(bool throwing) {
    std::lock_guard<std::mutex> lock(fLock);
    fThrowing = throwing;
  }
  std::size_t Polls() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fPolls;
  }
  std::atomic<std::uint32_t> fCount{1};

 private:
  mutable std::mutex fLock;
  std::vector<PrinterStatusInfo> fScript{PrinterStatusInfo()};
  std::size_t fPolls = 0;
  bool fThrowing = false;
};

// Records "event <type> <error> <keys>" and "clear <error>".
class RecordingNotification : public IStatusNotification {
 public:
  void ClearRecoverableError(long error) override { Add("clear " + std::to_string(error)); }
  void NotifyEvent(StatusEventType type, const char* format, ...) override {
    Add("text " + std::to_string(type) + " " + format);
  }
  void NotifyEvent(const PrinterStatusInfo& status) override {
    if (status.eventType < 1 || status.eventType > 5) {
      throw com_orv_cups_tessel1_util_1_0::AOrvInternalException("Illegal event code");
    }
    std::string line =
        "event " + std::to_string(status.eventType) + " " + std::to_string(status.statusError);
    for (const AOrvString& key : status.messageKeys) line += std::string(" ") + key.GetCString();
    Add(line);
  }
  long NotifyPageCount(unsigned long, unsigned long) override { return 0; }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fLines;
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(fLock);
    std::vector<std::string> out;
    out.swap(fLines);
    return out;
  }

 private:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(fLock);
    fLines.push_back(std::move(line));
  }
  mutable std::mutex fLock;
  std::vector<std::string> fLines;
};

class RecordingJob : public IPrinterModule {
 public:
  void AbortJob() override { aborts.fetch_add(1); }
  bool IsStopping() const override { return stopping.load(); }
  void ConsumeJob() override { consumes.fetch_add(1); }
  std::atomic<int> aborts{0}, consumes{0};
  std::atomic<bool> stopping{false};
};

// Each Sleep waits until the test releases it (or Wake); the time moves only
// when the test moves it.
class SteppedClock : public IStatusReporterClock {
 public:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t now = 1000;
    std::size_t entered = 0, released = 0;
    bool awake = false;
    std::vector<std::uint64_t> slept;      // each Sleep's microseconds
    std::atomic<pid_t> reporterThread{0};  // the last caller of UpTimeMicroseconds
  };
  explicit SteppedClock(std::shared_ptr<State> state) : fState(std::move(state)) {}
  std::uint64_t UpTimeMicroseconds() override {
    fState->reporterThread = static_cast<pid_t>(syscall(SYS_gettid));
    std::lock_guard<std::mutex> lock(fState->lock);
    return fState->now;
  }
  void Sleep(std::uint64_t microseconds) override {
    std::unique_lock<std::mutex> lock(fState->lock);
    fState->slept.push_back(microseconds);
    std::size_t mine = fState->entered++;
    fState->changed.notify_all();
    fState->changed.wait(lock, [&] { return fState->awake || fState->released > mine; });
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(fState->lock);
    fState->awake = true;
    fState->changed.notify_all();
  }

 private:
  std::shared_ptr<State> fState;
};

// Drives a reporter over a stepped clock with slice count 1: each Step is
// one poll.
class ReporterHarness {
 public:
  ReporterHarness() : clock(std::make_shared<SteppedClock::State>()) {}
  void Start(std::vector<PrinterStatusInfo> script) {
    interpreter.SetScript(std::move(script));
    reporter = std::make_unique<AStatusReporterImpl>(job, interpreter, notification,
                                                     std::make_unique<SteppedClock>(clock));
    if (interpreter.fCount.load() > 0) WaitForSleep(1);
  }
  // Lets the reporter poll once more and waits until it sleeps again (or
  // has ended).
  void Step() {
    std::unique_lock<std::mutex> lock(clock->lock);
    std::size_t target = clock->entered + 1;
    ++clock->released;
    clock->changed.notify_all();
    WaitLocked(lock, [&] { return clock->entered >= target; });
  }
  // Lets the reporter poll once more without waiting for it.
  void Release() {
    std::lock_guard<std::mutex> lock(clock->lock);
    ++clock->released;
    clock->changed.notify_all();
  }
  void WaitForSleep(std::size_t count) {
    std::unique_lock<std::mutex> lock(clock->lock);
    WaitLocked(lock, [&] { return clock->entered >= count; });
  }
  void Advance(std::uint64_t microseconds) {
    std::lock_guard<std::mutex> lock(clock->lock);
    clock->now += microseconds;
  }
  // The reporter has consumed or aborted the job: it sleeps no more.
  bool Ended() const { return job.consumes.load() > 0 || job.aborts.load() > 0; }

  ScriptedInterpreter interpreter;
  RecordingNotification notification;
  RecordingJob job;
  std::shared_ptr<SteppedClock::State> clock;
  std::unique_ptr<AStatusReporterImpl> reporter;

 private:
  // Rechecks every millisecond, since the job's calls do not notify.
  template <class Done>
  void WaitLocked(std::unique_lock<std::mutex>& lock, Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && !Ended() && std::chrono::steady_clock::now() < deadline) {
      clock->changed.wait_for(lock, std::chrono::milliseconds(1));
    }
  }
};

}  // namespace status_test
