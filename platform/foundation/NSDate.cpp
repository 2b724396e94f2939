/*
 * Turns the suite clock's microseconds since 1970 into seconds from 2001, and back to 1970 on
 * request, so relative dates follow that one clock.
 */
#include "platform/foundation/NSDate.h"

#include "platform/carbon/Clock.h"
#include "platform/cf/CFDate.h"

NSDate NSDate::Now() {
  // At 978307201500000 microseconds this gives 978307201.5 - 978307200 = 1.5.
  return NSDate(double(orv::carbon::CurrentClock().WallMicroseconds()) / 1e6 -
                kCFAbsoluteTimeIntervalSince1970);
}

NSDate NSDate::DateWithTimeIntervalSinceNow(double seconds) {
  return Now().DateByAddingTimeInterval(seconds);
}

NSDate NSDate::DistantFuture() { return NSDate(63113904000.0); }  // year 4001

NSDate NSDate::DistantPast() { return NSDate(-63114076800.0); }  // year 1 BC

double NSDate::TimeIntervalSinceNow() const { return fSeconds - Now().fSeconds; }

double NSDate::TimeIntervalSince1970() const { return fSeconds + kCFAbsoluteTimeIntervalSince1970; }
