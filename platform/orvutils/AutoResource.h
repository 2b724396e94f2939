#pragma once
// Owning holders of reference-counted components: AutoResource holds one
// pointer that owns one reference (or is null); its traits say how a
// reference is taken and given back.

#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

template <class T>
struct AcquireableTraits;
template <class T, class Traits = AcquireableTraits<T> >
class AutoResource;

// Traits of any type with Retain()/Release() (the CreatableProtocol family):
// every call is null-safe.
template <class T>
struct AcquireableTraits {
  static void _Acquire(T* object) {
    if (object) object->Retain();
  }
  static void _Release(T* object) {
    if (object) object->Release();
  }
  // One more reference to the object `holder` holds, for the caller to own
  // (null for an empty holder); the holder keeps its own.
  static T* _Grab(const AutoResource<T, AcquireableTraits>& holder) {
    T* object = holder.get();
    _Acquire(object);
    return object;
  }
  // Forgets a held pointer without releasing it.
  static void _Invalidate(T*& object) { object = nullptr; }
};

template <class T, class Traits>
class AutoResource {
 public:
  // Takes over the reference of `object` (or retains it first when
  // `acquire` is true).
  explicit AutoResource(T* object = nullptr, bool acquire = false) : fObject(object) {
    if (acquire) Traits::_Acquire(fObject);
  }
  AutoResource(const AutoResource& other) : fObject(other.fObject) { Traits::_Acquire(fObject); }
  AutoResource(AutoResource&& other) noexcept : fObject(other.fObject) { other.fObject = nullptr; }
  AutoResource& operator=(const AutoResource& other) {
    reset(other.fObject, true);
    return *this;
  }
  AutoResource& operator=(AutoResource&& other) noexcept {
    if (this != &other) {
      T* old = fObject;
      fObject = other.fObject;
      other.fObject = nullptr;
      Traits::_Release(old);
    }
    return *this;
  }
  ~AutoResource() { Traits::_Release(fObject); }

  // Retains `object` first when `acquire` is true, stores it, then releases
  // the object held before (so resetting to the held object is safe).
  void reset(T* object = nullptr, bool acquire = false) {
    if (acquire) Traits::_Acquire(object);
    T* old = fObject;
    fObject = object;
    Traits::_Release(old);
  }

  // Gives up the held reference to the caller; the holder becomes null
  // (through the traits' _Invalidate when they have one).
  T* release() noexcept {
    T* object = fObject;
    if constexpr (requires { Traits::_Invalidate(fObject); }) {
      Traits::_Invalidate(fObject);
    } else {
      fObject = nullptr;
    }
    return object;
  }

  T* get() const noexcept { return fObject; }
  T* operator->() const noexcept { return fObject; }
  T& operator*() const noexcept { return *fObject; }
  explicit operator bool() const noexcept { return fObject != nullptr; }
  void swap(AutoResource& other) noexcept { std::swap(fObject, other.fObject); }

 private:
  T* fObject;
};

}  // namespace com_orv_cups_tessel1_util_1_0
