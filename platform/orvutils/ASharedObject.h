#pragma once
// Reference-counted objects of the component families that hand out plain
// pointers (raster formats, extraction algorithms).
//
// ASharedObject<T> is the concrete class of such an object: it derives from
// T and adds the count.  A new object holds one reference, owned by whoever
// created it; AddRef and Release return the new count and the last Release
// destroys the object.  Counts are atomic, so references to one object may
// be taken and dropped on several threads.
//
// Create and Clone never throw: allocation failure, or an exception of T's
// constructor, gives null.
//
// ASharedObjectPtr<T> holds one reference of a T and releases it when it
// goes; it never throws.  It works for any T with AddRef and Release.

#include <atomic>
#include <new>
#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

template <class T>
class ASharedObject : public T {
 public:
  template <class... Args>
  static ASharedObject* Create(Args&&... args) noexcept {
    try {
      return new (std::nothrow) ASharedObject(std::forward<Args>(args)...);
    } catch (...) {
      return nullptr;
    }
  }

  // The members below also implement T's own virtual AddRef, Release and
  // Clone when T declares them.
  virtual int AddRef() const noexcept { return ++fCount; }

  virtual int Release() const noexcept {
    int count = --fCount;
    if (count == 0) delete this;
    return count;
  }

  // A new object copied from this one, holding one reference; null on
  // failure.
  virtual ASharedObject* Clone() const noexcept {
    try {
      return new (std::nothrow) ASharedObject(static_cast<const T&>(*this));
    } catch (...) {
      return nullptr;
    }
  }

  int GetRefCount() const noexcept { return fCount.load(); }

 protected:
  template <class... Args>
  explicit ASharedObject(Args&&... args) : T(std::forward<Args>(args)...) {}
  ~ASharedObject() = default;

 private:
  mutable std::atomic<int> fCount{1};
};

template <class T>
class ASharedObjectPtr {
 public:
  ASharedObjectPtr() noexcept = default;
  // Takes over the reference `object` carries (null is allowed).
  explicit ASharedObjectPtr(T* object) noexcept : fObject(object) {}
  ASharedObjectPtr(const ASharedObjectPtr& other) noexcept : fObject(other.fObject) {
    if (fObject) fObject->AddRef();
  }
  ASharedObjectPtr(ASharedObjectPtr&& other) noexcept : fObject(other.fObject) {
    other.fObject = nullptr;
  }
  ASharedObjectPtr& operator=(ASharedObjectPtr other) noexcept {
    std::swap(fObject, other.fObject);
    return *this;
  }
  ~ASharedObjectPtr() { reset(); }

  T* get() const noexcept { return fObject; }
  T* operator->() const noexcept { return fObject; }
  T& operator*() const noexcept { return *fObject; }
  explicit operator bool() const noexcept { return fObject != nullptr; }

  // Gives the reference to the caller; the holder becomes null.
  T* release() noexcept {
    T* object = fObject;
    fObject = nullptr;
    return object;
  }
  // Releases the held reference and takes over the one `object` carries.
  void reset(T* object = nullptr) noexcept {
    T* old = fObject;
    fObject = object;
    if (old) old->Release();
  }

 private:
  T* fObject = nullptr;
};

}  // namespace com_orv_cups_tessel1_util_1_0
