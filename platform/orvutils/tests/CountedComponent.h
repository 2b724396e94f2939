/*
 * Keeps its reference count in an ARefCount and deletes itself on the last Release, adding one to
 * a counter supplied by the test.
 */
#pragma once
// A reference-counted test component that counts its destructions.

#include "platform/orvutils/CreatableProtocol.h"

#include <atomic>

namespace orvutils_test {

class CountedComponent : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  explicit CountedComponent(std::atomic<int>* destroyed) : fDestroyed(destroyed) {}
  ~CountedComponent() override { fDestroyed->fetch_add(1); }
  std::int32_t Retain() override { return fCount.Increment(); }
  std::int32_t Release() override {
    // Held in a local because fCount no longer exists after the delete.
    std::int32_t count = fCount.Decrement();
    if (count == 0) delete this;
    return count;
  }
  std::int32_t GetRetainCount() const override { return fCount.Get(); }

  int payload = 7;

 private:
  com_orv_cups_tessel1_util_1_0::ARefCount fCount;
  // Not owned. The destructor writes through it, so the counter must outlive the component.
  std::atomic<int>* fDestroyed;
};

}  // namespace orvutils_test
