/*
 * Wraps an absolute time in an object that can be compared, hashed and described, and reads the
 * current time from the system clock.
 */
#include <ctime>

#include "platform/cf/CFInternal.h"

struct __CFDate final : orv::cf::Object {
  explicit __CFDate(CFAbsoluteTime t) : Object(orv::cf::kTypeDate), at(t) {}
  bool Equal(const Object& other) const override {
    return at == static_cast<const __CFDate&>(other).at;
  }
  CFHashCode Hash() const override {
    // Equal values must hash alike, but the two zeros differ in their bytes, which are what is
    // hashed.
    CFAbsoluteTime t = at == 0 ? 0.0 : at;  // 0.0 and -0.0 are equal
    return orv::cf::HashBytes(&t, sizeof t);
  }
  void Describe(std::u16string& out) const override {
    orv::cf::AppendAscii(out, orv::cf::FormatDouble(at));
  }
  CFAbsoluteTime at;
};

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // The epoch shift comes first, so the fraction is added to a smaller number and loses less
  // precision. Unix time 978307201.5 gives 1.5.
  return double(ts.tv_sec) - kCFAbsoluteTimeIntervalSince1970 + double(ts.tv_nsec) * 1e-9;
}

CFTypeID CFDateGetTypeID(void) { return orv::cf::kTypeDate; }

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) { return new __CFDate(at); }

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) { return date->at; }

CFComparisonResult CFDateCompare(CFDateRef date, CFDateRef other, void*) {
  if (date->at < other->at) return kCFCompareLessThan;
  if (date->at > other->at) return kCFCompareGreaterThan;
  return kCFCompareEqualTo;
}
