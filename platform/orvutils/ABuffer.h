#pragma once
// Byte buffers with shared storage. Copies of an ABuffer share their bytes
// (and count the sharing); MakeUnique gives a buffer a private copy before it
// is written, so a write never shows through another holder. The last holder
// frees the storage. Handles sharing storage may live on different threads;
// one handle is not to be used by two threads at once.
//
// The storage keeps its own count of holders: a new holder counts up
// (relaxed), a holder that goes away counts down (acquire-release), and
// use_count reads the count with acquire.  So a holder that finds itself the
// only one (use_count() == 1, the test of MakeUnique and of buffer pools)
// sees every read the other holders made before they let go, and may write.

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

// A byte pointer and a size, owning nothing; the pointer is null whenever the
// size is 0.
struct ABufferRef {
  ABufferRef() noexcept = default;
  ABufferRef(unsigned char* bytes, std::size_t length) noexcept
      : data(length ? bytes : nullptr), size(bytes ? length : 0) {}

  unsigned char* data = nullptr;
  std::size_t size = 0;
};

class ABuffer {
 public:
  ABuffer() = default;
  // `size` zero bytes.
  explicit ABuffer(std::size_t size);
  // A copy of `size` bytes at `bytes` (null with size 0 is the empty buffer).
  ABuffer(const void* bytes, std::size_t size);
  explicit ABuffer(const ABufferRef& ref);

  // The bytes (null for a buffer without storage); writes must follow
  // MakeUnique when the storage may be shared.
  unsigned char* data() const noexcept;
  std::size_t size() const noexcept { return fSize; }
  std::size_t capacity() const noexcept;
  bool empty() const noexcept { return fSize == 0; }
  // Number of holders of the storage (0 without storage).
  long use_count() const noexcept { return fStorage.use_count(); }
  ABufferRef GetRef() const noexcept { return ABufferRef(data(), fSize); }

  // Gives the buffer storage of its own when it shares its storage.
  void MakeUnique();
  // Makes the size `size` (new bytes are zero). With `keepContents` the
  // first bytes stay; otherwise the content is unspecified. The storage is
  // made unique first; it only grows.
  void resize(std::size_t size, bool keepContents = true);
  void append(const ABuffer& other);
  void append(const ABufferRef& ref);
  void append(const void* bytes, std::size_t size);
  void clear() noexcept;

  // Throws AOrvBadParameterException "Bad index passed to ABuffer::operator[]"
  // for an index at or beyond the size.
  unsigned char& operator[](std::size_t index);
  unsigned char operator[](std::size_t index) const;

  bool operator==(const ABuffer& other) const noexcept;

 private:
  // The storage: its record and its first bytes in one allocation; bytes
  // beyond those first ones, once it grows, in a block of their own.  New
  // bytes are not zeroed here: resize zeroes what becomes part of a buffer,
  // a copy or an append writes them.
  struct Storage {
    static Storage* Make(std::size_t size);
    static void Destroy(Storage* storage) noexcept;
    // Makes the storage hold at least `size` bytes, keeping the first `keep`.
    void Grow(std::size_t size, std::size_t keep);
    unsigned char* Inline() noexcept { return reinterpret_cast<unsigned char*>(this + 1); }

    std::atomic<long> count{1};
    unsigned char* bytes = nullptr;
    std::size_t size = 0;       // the bytes the storage holds for its buffers
    std::size_t allocated = 0;  // room at `bytes`, at least `size`
  };
  // A counted reference to a storage.
  class StorageRef {
   public:
    StorageRef() noexcept = default;
    explicit StorageRef(std::size_t size) : fStorage(Storage::Make(size)) {}
    StorageRef(const StorageRef& other) noexcept;
    StorageRef(StorageRef&& other) noexcept : fStorage(other.fStorage) { other.fStorage = nullptr; }
    StorageRef& operator=(StorageRef other) noexcept {
      std::swap(fStorage, other.fStorage);
      return *this;
    }
    ~StorageRef();
    explicit operator bool() const noexcept { return fStorage != nullptr; }
    Storage* operator->() const noexcept { return fStorage; }
    long use_count() const noexcept {
      return fStorage ? fStorage->count.load(std::memory_order_acquire) : 0;
    }
    void reset() noexcept { StorageRef().Swap(*this); }
    void Swap(StorageRef& other) noexcept { std::swap(fStorage, other.fStorage); }

   private:
    Storage* fStorage = nullptr;
  };

  // Makes the size `size` (at least the current one) with the storage
  // unique; the new bytes are left as they are.  Returns the first of them.
  unsigned char* Extend(std::size_t size);

  StorageRef fStorage;
  std::size_t fSize = 0;
};

}  // namespace com_orv_cups_tessel1_util_1_0
