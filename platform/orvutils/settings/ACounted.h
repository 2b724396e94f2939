#pragma once
// The reference count of the settings library's components: Retain,
// Release (deleting the object at 0) and GetRetainCount over an ARefCount.

#include "platform/orvutils/CreatableProtocol.h"

namespace com_orv_cups_tessel1_util_1_0 {

template <class Interface>
class ACounted : public Interface {
 public:
  std::int32_t Retain() override { return fCount.Increment(); }
  std::int32_t Release() override {
    const std::int32_t count = fCount.Decrement();
    if (count == 0) delete this;
    return count;
  }
  std::int32_t GetRetainCount() const override { return fCount.Get(); }

 protected:
  ACounted() = default;
  // A copy starts with its own count of 1.
  ACounted(const ACounted&) : Interface() {}

 private:
  ARefCount fCount;
};

}  // namespace com_orv_cups_tessel1_util_1_0
