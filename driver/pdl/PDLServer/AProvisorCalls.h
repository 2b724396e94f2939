#pragma once
// The resource-download framework's operations as the TVX server calls
// them.  The server goes through this table so that a test can stand in
// for the framework for the span of a Scope.

#include <cstdint>

#include "platform/provisor/Provisor.h"

struct AProvisorCalls {
  using Download = int32_t (*)(OrvResourceMgrRef);
  using Size = uint32_t (*)(OrvResourceMgrRef);
  using Fill = int32_t (*)(OrvResourceMgrRef, void*, uint32_t);
  struct Kind {
    Download download;
    Size size;
    Fill fill;
  };

  OrvResourceMgrRef (*create)(int32_t*);
  void (*configure)(OrvResourceMgrRef, const TPVConfiguration*);
  // Resources, sliders, media signatures: the order the packets go out in.
  Kind kinds[3];
  void (*destroy)(OrvResourceMgrRef);

  // The framework's own operations.
  static AProvisorCalls const& Framework();
  // The table in force.
  static AProvisorCalls const& Current();

  // Puts `calls` in force while it lives (not thread-safe: tests only).
  class Scope {
   public:
    explicit Scope(AProvisorCalls const& calls);
    ~Scope();
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

   private:
    AProvisorCalls const* fPrevious;
  };
};
