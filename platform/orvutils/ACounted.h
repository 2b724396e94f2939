#pragma once
// The one reference count of the library's components: Retain, Release
// (deleting the object at 0) and GetRetainCount over an ARefCount, for any
// interface of the CreatableProtocol family. A component derives from
// ACounted<ItsInterface> instead of counting for itself.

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
