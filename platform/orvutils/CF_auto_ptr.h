#pragma once
// Owner of one Core Foundation reference (or null): released with CFRelease
// when the holder goes or is reset.

#include "platform/cf/CFBase.h"

#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

// T is the object type behind the reference, e.g. CF_auto_ptr<__CFBundle*>
// holds a CFBundleRef.
template <class T>
class CF_auto_ptr {
 public:
  CF_auto_ptr() noexcept : fObject(nullptr) {}
  // Takes over the reference (Create/Copy rule).
  explicit CF_auto_ptr(T object) noexcept : fObject(object) {}
  CF_auto_ptr(const CF_auto_ptr& other) noexcept : fObject(other.fObject) {
    if (fObject) CFRetain(fObject);
  }
  CF_auto_ptr(CF_auto_ptr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
  CF_auto_ptr& operator=(CF_auto_ptr other) noexcept {
    std::swap(fObject, other.fObject);
    return *this;
  }
  // A holder of one more reference to `object` (Get rule); null stays null.
  static CF_auto_ptr Retained(T object) noexcept {
    if (object) CFRetain(object);
    return CF_auto_ptr(object);
  }
  ~CF_auto_ptr() {
    if (fObject) CFRelease(fObject);
    fObject = nullptr;
  }

  // Takes over `object` and releases the reference held before.
  void reset(T object = nullptr) noexcept {
    T old = fObject;
    fObject = object;
    if (old) CFRelease(old);
  }
  // Gives the reference to the caller; the holder becomes null.
  T release() noexcept { return std::exchange(fObject, nullptr); }
  T get() const noexcept { return fObject; }
  explicit operator bool() const noexcept { return fObject != nullptr; }

 private:
  T fObject;
};

}  // namespace com_orv_cups_tessel1_util_1_0
