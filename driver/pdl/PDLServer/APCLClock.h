#pragma once
// The clock the born-on-date handlers read: the system clock unless a
// scope replaces it (a test's fixed time).  Local time is broken down with
// localtime_r after tzset, so the zone the process's TZ names applies.
//
// Threads: Now may be called from any thread; scopes are made and ended by
// one thread while no other replaces the clock.

#include <ctime>
#include <functional>

class APCLClock {
 public:
  using Source = std::function<std::time_t()>;

  // Seconds since 1970-01-01 UTC from the current source.
  static std::time_t Now();
  // The current time broken down in local time or in UTC.
  static std::tm LocalNow();
  static std::tm UniversalNow();

  // Replaces the clock for the life of the object; the previous source
  // comes back at its end.
  class Scope {
   public:
    explicit Scope(Source source);
    explicit Scope(std::time_t fixed) : Scope(Source([fixed] { return fixed; })) {}
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Source fPrevious;
  };
};
