/*
 * Derives ticks and microsecond counts from the current clock's monotonic time.
 */
#include "platform/carbon/Timer.h"

#include "platform/carbon/Clock.h"

namespace {

constexpr std::int64_t kTicksPerSecond = 60;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

std::int64_t Ticks(std::int64_t microseconds) {
  return microseconds * kTicksPerSecond / kMicrosecondsPerSecond;
}

}  // namespace

UInt32 TickCount() { return UInt32(Ticks(orv::carbon::CurrentClock().MonotonicMicroseconds())); }

void Microseconds(UnsignedWide* microTickCount) {
  if (microTickCount == nullptr) return;
  const auto now = std::uint64_t(orv::carbon::CurrentClock().MonotonicMicroseconds());
  microTickCount->lo = UInt32(now);
  microTickCount->hi = UInt32(now >> 32);
}

void Delay(UInt32 numTicks, UInt32* finalTicks) {
  orv::carbon::Clock& clock = orv::carbon::CurrentClock();
  // Counts from the current whole tick: at 20000 µs the count is 1, so a delay of 1 targets tick
  // 2. The deadline rounds up to 33334 µs, as 33333 would still count as 1.
  const std::int64_t target = Ticks(clock.MonotonicMicroseconds()) + numTicks;
  // The first microsecond at which the tick count reaches the target.
  const std::int64_t deadline =
      (target * kMicrosecondsPerSecond + kTicksPerSecond - 1) / kTicksPerSecond;
  clock.SleepUntil(deadline);
  // Read afresh, so a late wake-up shows in the result.
  if (finalTicks != nullptr) *finalTicks = UInt32(Ticks(clock.MonotonicMicroseconds()));
}
