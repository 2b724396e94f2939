/*
 * Gives the current time from one process-wide source behind a mutex; an empty source means the
 * system clock, and a Scope puts its own in and later restores the one before.
 */
#include "driver/pdl/PDLServer/APCLClock.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& ClockLock() {
  static std::mutex lock;
  return lock;
}

APCLClock::Source& CurrentSource() {
  static APCLClock::Source source;
  return source;
}

}  // namespace

std::time_t APCLClock::Now() {
  Source source;
  {
    std::lock_guard<std::mutex> hold(ClockLock());
    // Copied so that it runs without the lock; a source that called Now itself would otherwise
    // block.
    source = CurrentSource();
  }
  return source ? source() : std::time(nullptr);
}

std::tm APCLClock::LocalNow() {
  std::time_t const now = Now();
  std::tm out{};
  tzset();
  localtime_r(&now, &out);
  return out;
}

std::tm APCLClock::UniversalNow() {
  std::time_t const now = Now();
  std::tm out{};
  gmtime_r(&now, &out);
  return out;
}

APCLClock::Scope::Scope(Source source) {
  std::lock_guard<std::mutex> hold(ClockLock());
  fPrevious = std::exchange(CurrentSource(), std::move(source));
}

APCLClock::Scope::~Scope() {
  std::lock_guard<std::mutex> hold(ClockLock());
  CurrentSource() = std::move(fPrevious);
}
