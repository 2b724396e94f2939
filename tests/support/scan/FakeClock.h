#pragma once
// A clock for tests (platform/carbon/Clock.h): time stands where the test
// puts it, and every wait (Delay, Sleep, WaitNextEvent's sleep) advances it
// at once by what was asked. It installs itself while it lives and puts the
// clock before it back when it goes. Any thread may read and advance it.
//
//   orv_test::FakeClock clock;          // monotonic 0, a fixed wall time
//   Sleep(100);                         // returns at once
//   EXPECT_EQ(TickCount(), 6u);

#include "platform/carbon/Clock.h"

#include <atomic>
#include <cstdint>

namespace orv_test {

class FakeClock final : public orv::carbon::Clock {
 public:
  // 2001-02-03 04:05:06.789 UTC, in microseconds since 1970.
  static constexpr std::int64_t kDefaultWall = 981173106789000;

  explicit FakeClock(std::int64_t monotonic = 0, std::int64_t wall = kDefaultWall)
      : fMonotonic(monotonic), fWall(wall) {
    fPrevious = orv::carbon::InstallClock(this);
  }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  ~FakeClock() override { orv::carbon::InstallClock(fPrevious); }

  // Moves both times forward by `microseconds`.
  void Advance(std::int64_t microseconds) {
    fMonotonic.fetch_add(microseconds);
    fWall.fetch_add(microseconds);
  }
  void SetWall(std::int64_t microseconds) { fWall.store(microseconds); }
  // How many waits the clock served.
  int Sleeps() const { return fSleeps.load(); }

  std::int64_t MonotonicMicroseconds() override { return fMonotonic.load(); }
  std::int64_t WallMicroseconds() override { return fWall.load(); }
  void SleepUntil(std::int64_t deadline) override {
    fSleeps.fetch_add(1);
    std::int64_t now = fMonotonic.load();
    while (now < deadline) {
      if (fMonotonic.compare_exchange_weak(now, deadline)) {
        fWall.fetch_add(deadline - now);
        return;
      }
    }
  }

 private:
  std::atomic<std::int64_t> fMonotonic;
  std::atomic<std::int64_t> fWall;
  std::atomic<int> fSleeps{0};
  orv::carbon::Clock* fPrevious = nullptr;
};

}  // namespace orv_test
