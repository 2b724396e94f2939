#pragma once
// The one clock of the suite. Every tick count, microsecond count, delay,
// Win32-style millisecond count and local date of the scanner (and of the
// device-model framework) is read from the clock installed here, so that
// tests can replace it: a fake clock makes waits end at once and time
// stand where the test puts it.
//
// What it does not cover: a time-out on an object of the operating system
// or on another process (a condition variable's wait_until, a socket's
// poll, a peer that must start and answer) reads std::chrono::steady_clock
// itself, as the scan thread's wait for its reader (ScanThreadMac), the
// TWAIN transports (twain/AETransport.cpp, tools/twainhost), Core's data
// channels and the platform's sockets and processes do. Those bound how
// long the real thing may take; a fake clock would neither wake them nor
// make the other side answer sooner, so tests shorten them through their
// own seams instead.
//
// The clock may be read from any thread. InstallClock is for tests: the
// clock installed must outlive every reader, and is put back (with
// InstallClock(nullptr)) before it goes.

#include <cstdint>
#include <string>

namespace orv::carbon {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since a fixed start (system start for the system clock);
  // never decreases.
  virtual std::int64_t MonotonicMicroseconds() = 0;
  // Microseconds since 1970-01-01 00:00:00 UTC.
  virtual std::int64_t WallMicroseconds() = 0;
  // Returns once MonotonicMicroseconds() has reached `deadline`.
  virtual void SleepUntil(std::int64_t deadline) = 0;
};

// The clock of the machine: CLOCK_MONOTONIC and CLOCK_REALTIME.
Clock& SystemClock();
// The clock every reader uses: the installed one, else the system clock.
Clock& CurrentClock();
// Installs `clock` (nullptr: the system clock again); returns the clock
// installed before (nullptr when it was the system clock).
Clock* InstallClock(Clock* clock);

// The wall time of the current clock, broken down in the local time zone
// (the TZ environment variable, as the C library reads it).
struct LocalDateTime {
  int year;         // e.g. 2024
  int month;        // 1 ... 12
  int day;          // 1 ... 31
  int weekday;      // 0 Sunday ... 6 Saturday
  int hour;         // 0 ... 23
  int minute;       // 0 ... 59
  int second;       // 0 ... 60
  int microsecond;  // 0 ... 999999
};
LocalDateTime LocalNow();
// The C library's asctime text of LocalNow(), with its line end:
// "Wed Jun 30 21:49:08 1993\n".
std::string AsctimeNow();

}  // namespace orv::carbon
