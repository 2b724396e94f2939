#pragma once
// Dates: seconds from 2001-01-01 00:00:00 UTC (the absolute time of the
// Core Foundation layer), read from the suite's one clock
// (platform/carbon/Clock.h), so a test's fake clock sets "now".

#include <compare>

class NSDate {
 public:
  // The reference date itself, or `seconds` after it.
  constexpr NSDate() = default;
  constexpr explicit NSDate(double secondsSinceReferenceDate)
      : fSeconds(secondsSinceReferenceDate) {}

  // Now, by the one clock's wall time.
  static NSDate Now();
  static NSDate DateWithTimeIntervalSinceNow(double seconds);
  // Far enough from now that a wait for it has no limit (the run loop's
  // "forever").
  static NSDate DistantFuture();
  static NSDate DistantPast();

  constexpr double TimeIntervalSinceReferenceDate() const { return fSeconds; }
  double TimeIntervalSinceNow() const;
  double TimeIntervalSince1970() const;
  NSDate DateByAddingTimeInterval(double seconds) const { return NSDate(fSeconds + seconds); }

  constexpr auto operator<=>(const NSDate&) const = default;

 private:
  double fSeconds = 0;
};
