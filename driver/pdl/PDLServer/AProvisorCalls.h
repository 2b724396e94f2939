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
  static const AProvisorCalls& Framework();
  // The table in force.
  static const AProvisorCalls& Current();

  // Puts `calls` in force while it lives (not thread-safe: tests only).
  class Scope {
   public:
    explicit Scope(const AProvisorCalls& calls);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const AProvisorCalls* fPrevious;
  };
};
