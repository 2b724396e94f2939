#pragma once
// Owner of one buffer made with the array form of new, with an ownership
// flag: the buffer is freed on destruction only while the flag is set. A
// holder hands its buffer over by clearing the flag (release()).

namespace com_orv_cups_tessel1_util_1_0 {

template <class T>
class array_auto_ptr {
 public:
  explicit array_auto_ptr(T* buffer = nullptr) noexcept
      : fBuffer(buffer), fOwns(buffer != nullptr) {}
  array_auto_ptr(const array_auto_ptr&) = delete;
  array_auto_ptr& operator=(const array_auto_ptr&) = delete;
  ~array_auto_ptr() {
    if (fBuffer && fOwns) delete[] fBuffer;
    fBuffer = nullptr;
  }

  // Frees the buffer held (when owned) and takes `buffer` over.
  void reset(T* buffer = nullptr) noexcept {
    if (fBuffer && fOwns && fBuffer != buffer) delete[] fBuffer;
    fBuffer = buffer;
    fOwns = buffer != nullptr;
  }

  // The buffer now belongs to the caller; the holder keeps pointing at it.
  T* release() noexcept {
    fOwns = false;
    return fBuffer;
  }

  T* get() const noexcept { return fBuffer; }
  bool owns() const noexcept { return fOwns; }
  T& operator[](long index) const noexcept { return fBuffer[index]; }

 private:
  T* fBuffer;
  bool fOwns;
};

}  // namespace com_orv_cups_tessel1_util_1_0
