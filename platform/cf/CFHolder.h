#pragma once
// The one owner of a Core Foundation reference (or null) for every layer: the
// reference is released with CFRelease when the holder goes or is reset.
// Copies hold one more reference each (CFRetain); moves hand the reference
// over. Not thread-safe as an object: a holder belongs to one thread at a
// time, though the object it holds may be shared as the object allows.

#include "platform/cf/CFBase.h"

#include <utility>

namespace orv::cf {

// T is the reference type, e.g. CFHolder<CFStringRef>.
template <class T>
class CFHolder {
 public:
  CFHolder() noexcept : fObject(nullptr) {}
  // Takes over the reference (Create/Copy rule).
  explicit CFHolder(T object) noexcept : fObject(object) {}
  CFHolder(const CFHolder& other) noexcept : fObject(other.fObject) {
    if (fObject) CFRetain(fObject);
  }
  CFHolder(CFHolder&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
  CFHolder& operator=(CFHolder other) noexcept {
    std::swap(fObject, other.fObject);
    return *this;
  }
  // A holder of one more reference to `object` (Get rule); null stays null.
  static CFHolder Retained(T object) noexcept {
    if (object) CFRetain(object);
    return CFHolder(object);
  }
  ~CFHolder() { reset(); }

  // Takes over `object` and releases the reference held before.
  void reset(T object = nullptr) noexcept {
    T old = std::exchange(fObject, object);
    if (old) CFRelease(old);
  }
  // Gives the reference to the caller; the holder becomes null.
  T release() noexcept { return std::exchange(fObject, nullptr); }
  T get() const noexcept { return fObject; }
  explicit operator bool() const noexcept { return fObject != nullptr; }

 private:
  T fObject;
};

}  // namespace orv::cf
