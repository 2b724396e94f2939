#pragma once
// A handle to a buffer of T shared by several handles. The shared block holds
// the elements, one terminating (zero) element, and behind them a signed
// 32-bit reference count at the address of the first element plus the count
// times the element size, rounded down to a multiple of four, plus four.
// The count is changed atomically, so handles of one block may live on
// different threads; one handle itself is not to be used by two threads at
// once. The last handle destroyed frees the block.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

template <class T, template <class> class Alloc = std::allocator>
class refcounted_array : private Alloc<unsigned char> {
  static_assert(std::is_trivially_copyable_v<T>, "refcounted_array holds plain elements");
  // The count sits right behind the terminating element only for elements
  // of at most four bytes.
  static_assert(sizeof(T) <= 4, "refcounted_array holds elements of at most four bytes");

 public:
  typedef Alloc<unsigned char> allocator_type;

  refcounted_array() noexcept = default;

  // A new block of `count` elements copied from `source` (zero-filled when
  // `source` is null), plus the terminating element.
  refcounted_array(const T* source, std::uint32_t count) { Allocate(source, count); }

  refcounted_array(const refcounted_array& other) noexcept
      : allocator_type(other), fCount(other.fCount), fData(other.fData) {
    if (fData) Counter().fetch_add(1, std::memory_order_relaxed);
  }
  refcounted_array(refcounted_array&& other) noexcept
      : allocator_type(other), fCount(other.fCount), fData(other.fData) {
    other.fCount = 0;
    other.fData = nullptr;
  }
  refcounted_array& operator=(refcounted_array other) noexcept {
    swap(other);
    return *this;
  }
  ~refcounted_array() { reset(); }

  // Gives up this handle's share; the handle then holds nothing.
  void reset() noexcept {
    if (!fData) return;
    if (Counter().fetch_sub(1, std::memory_order_acq_rel) == 1) {
      clear__();
      alloc__().deallocate(reinterpret_cast<unsigned char*>(fData), BlockSize(fCount));
    }
    fData = nullptr;
    fCount = 0;
  }

  void swap(refcounted_array& other) noexcept {
    std::swap(fCount, other.fCount);
    std::swap(fData, other.fData);
  }

  allocator_type& alloc__() noexcept { return *this; }
  // The elements are plain values: nothing to destroy.
  void clear__() noexcept {}
  std::int32_t* count_ref__() const noexcept {
    return fData ? reinterpret_cast<std::int32_t*>(reinterpret_cast<unsigned char*>(fData) +
                                                   CountOffset(fCount))
                 : nullptr;
  }

  std::uint32_t size() const noexcept { return fCount; }
  bool empty() const noexcept { return fData == nullptr; }
  T* get() const noexcept { return fData; }
  T& operator[](std::size_t index) const noexcept { return fData[index]; }
  // Number of handles sharing the block (0 for an empty handle).
  std::int32_t use_count() const noexcept {
    return fData ? Counter().load(std::memory_order_acquire) : 0;
  }

 private:
  static std::size_t CountOffset(std::uint32_t count) noexcept {
    return (static_cast<std::size_t>(count) * sizeof(T)) / 4 * 4 + 4;
  }
  static std::size_t BlockSize(std::uint32_t count) noexcept {
    return CountOffset(count) + sizeof(std::int32_t);
  }
  std::atomic_ref<std::int32_t> Counter() const noexcept {
    return std::atomic_ref<std::int32_t>(*count_ref__());
  }

  void Allocate(const T* source, std::uint32_t count) {
    unsigned char* block = alloc__().allocate(BlockSize(count));
    T* data = reinterpret_cast<T*>(block);
    if (source)
      std::memcpy(data, source, count * sizeof(T));
    else
      std::memset(data, 0, count * sizeof(T));
    std::memset(data + count, 0, sizeof(T));
    fData = data;
    fCount = count;
    new (count_ref__()) std::int32_t(1);
  }

  std::uint32_t fCount = 0;
  T* fData = nullptr;
};

}  // namespace com_orv_cups_tessel1_util_1_0
