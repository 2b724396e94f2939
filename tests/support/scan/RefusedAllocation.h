#pragma once
// Refuses one allocation that asks the allocation gate
// (platform/carbon/MacMemory.h): the nth after installation, counting from
// 1. It installs itself while it lives and puts the gate before it back
// when it goes.
//
//   orv_test::RefusedAllocation refuse(2);   // the second allocation fails
//   ... run the stage ...
//   EXPECT_TRUE(refuse.Refused());

#include "platform/carbon/MacMemory.h"

#include <atomic>
#include <cstdint>

namespace orv_test {

class RefusedAllocation final : public orv::carbon::AllocationGate {
 public:
  explicit RefusedAllocation(int nth) : fNth(nth) {
    fPrevious = orv::carbon::InstallAllocationGate(this);
  }
  RefusedAllocation(const RefusedAllocation&) = delete;
  RefusedAllocation& operator=(const RefusedAllocation&) = delete;
  ~RefusedAllocation() override { orv::carbon::InstallAllocationGate(fPrevious); }

  bool Allow(std::int64_t) override { return ++fSeen != fNth; }
  // How many allocations asked so far.
  int Seen() const { return fSeen.load(); }
  bool Refused() const { return fSeen.load() >= fNth; }

 private:
  int fNth;
  std::atomic<int> fSeen{0};
  orv::carbon::AllocationGate* fPrevious = nullptr;
};

}  // namespace orv_test
