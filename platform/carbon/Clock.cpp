/*
 * Supplies time through one atomic pointer: readers get the installed clock, or the system clock
 * while the pointer is null. The local date is split from that clock's wall time, and the log text
 * is formatted from that date, so a replaced clock governs both. Installing only swaps the pointer
 * and takes no ownership.
 */
#include "platform/carbon/Clock.h"

#include <cerrno>
#include <ctime>

#include <atomic>

namespace orv::carbon {

namespace {

std::int64_t Read(clockid_t id) {
  timespec now{};
  ::clock_gettime(id, &now);
  return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class TheSystemClock final : public Clock {
 public:
  std::int64_t MonotonicMicroseconds() override { return Read(CLOCK_MONOTONIC); }
  std::int64_t WallMicroseconds() override { return Read(CLOCK_REALTIME); }
  void SleepUntil(std::int64_t deadline) override {
    timespec until{};
    until.tv_sec = deadline / 1000000;
    until.tv_nsec = long(deadline % 1000000) * 1000;
    // The deadline is absolute, so a sleep broken by a signal can be repeated with the same value
    // without lengthening the wait.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
};

std::atomic<Clock*> gInstalled{nullptr};

}  // namespace

Clock& SystemClock() {
  static TheSystemClock clock;
  return clock;
}

Clock& CurrentClock() {
  Clock* clock = gInstalled.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : SystemClock();
}

Clock* InstallClock(Clock* clock) { return gInstalled.exchange(clock, std::memory_order_acq_rel); }

LocalDateTime LocalNow() {
  const std::int64_t wall = CurrentClock().WallMicroseconds();
  std::int64_t seconds = wall / 1000000;
  std::int64_t micro = wall % 1000000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 gives 0 s and -1 µs,
  // which becomes -1 s and 999999 µs.
  if (micro < 0) {
    micro += 1000000;
    --seconds;
  }
  const std::time_t t = std::time_t(seconds);
  std::tm local{};
  ::localtime_r(&t, &local);
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                       local.tm_hour,        local.tm_min,     local.tm_sec,  int(micro)};
}

std::string AsctimeNow() {
  const LocalDateTime now = LocalNow();
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  // asctime_r prints the weekday it is given and does not derive it from the date.
  local.tm_wday = now.weekday;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  char text[32];
  if (::asctime_r(&local, text) == nullptr) return std::string();
  return text;
}

}  // namespace orv::carbon
