#include "platform/orvutils/ABuffer.h"

#include "platform/orvutils/AOrvException.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace com_orv_cups_tessel1_util_1_0 {

ABuffer::Storage* ABuffer::Storage::Make(std::size_t size) {
  void* block = ::operator new(sizeof(Storage) + size);
  auto* storage = new (block) Storage;
  storage->bytes = storage->Inline();
  storage->size = size;
  storage->allocated = size;
  return storage;
}

void ABuffer::Storage::Destroy(Storage* storage) noexcept {
  if (storage->bytes != storage->Inline()) delete[] storage->bytes;
  storage->~Storage();
  ::operator delete(storage);
}

void ABuffer::Storage::Grow(std::size_t newSize, std::size_t keep) {
  if (newSize > allocated) {
    // Room grows at least twofold, so appends take amortised constant time.
    const std::size_t room = std::max(newSize, 2 * size);
    auto* grown = new unsigned char[room];
    if (keep) std::memcpy(grown, bytes, keep);
    if (bytes != Inline()) delete[] bytes;
    bytes = grown;
    allocated = room;
  }
  size = std::max(size, newSize);
}

ABuffer::StorageRef::StorageRef(const StorageRef& other) noexcept : fStorage(other.fStorage) {
  if (fStorage) fStorage->count.fetch_add(1, std::memory_order_relaxed);
}

ABuffer::StorageRef::~StorageRef() {
  // The last holder frees the storage after every other holder's accesses.
  if (fStorage && fStorage->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    Storage::Destroy(fStorage);
}

ABuffer::ABuffer(std::size_t size) { resize(size, false); }

ABuffer::ABuffer(const void* bytes, std::size_t size) {
  // Storage made for the bytes at once: one allocation, one copy, nothing
  // zeroed first.
  if (!bytes || size == 0) return;
  fStorage = StorageRef(size);
  std::memcpy(fStorage->bytes, bytes, size);
  fSize = size;
}

ABuffer::ABuffer(const ABufferRef& ref) : ABuffer(ref.data, ref.size) {}

unsigned char* ABuffer::data() const noexcept {
  return fStorage && fStorage->size ? fStorage->bytes : nullptr;
}

std::size_t ABuffer::capacity() const noexcept { return fStorage ? fStorage->size : 0; }

void ABuffer::MakeUnique() {
  if (fStorage && fStorage.use_count() > 1) {
    StorageRef own(fSize);
    if (fSize) std::memcpy(own->bytes, fStorage->bytes, fSize);
    fStorage = std::move(own);
  }
}

unsigned char* ABuffer::Extend(std::size_t size) {
  if (!fStorage) {
    fStorage = StorageRef(size);
  } else {
    MakeUnique();
    if (size > fStorage->size) fStorage->Grow(size, fSize);
  }
  const std::size_t start = fSize;
  fSize = size;
  return fStorage->bytes + start;
}

void ABuffer::resize(std::size_t size, bool keepContents) {
  // Bytes that become part of the buffer read as zero.
  if (!fStorage || size > fSize) {
    const std::size_t added = size - fSize;
    std::memset(Extend(size), 0, added);
  } else {
    MakeUnique();
    if (!keepContents && size) std::memset(fStorage->bytes, 0, size);
    fSize = size;
  }
}

void ABuffer::append(const ABuffer& other) {
  // `other` may be this buffer: keep its storage alive while copying.
  ABuffer source(other);
  append(source.data(), source.size());
}

void ABuffer::append(const ABufferRef& ref) { append(ref.data, ref.size); }

void ABuffer::append(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return;
  const auto* source = static_cast<const unsigned char*>(bytes);
  const unsigned char* own = fStorage ? fStorage->bytes : nullptr;
  if (own && source >= own && source < own + fStorage->size) {
    // Bytes of this buffer's own storage move when it grows or is made
    // unique: find them again by their offset.  Bytes beyond the size are
    // not kept by either, so those are copied aside first.
    const std::size_t offset = static_cast<std::size_t>(source - own);
    if (offset + size > fSize) {
      ABuffer copy(source, size);
      std::memcpy(Extend(fSize + size), copy.data(), size);
      return;
    }
    unsigned char* target = Extend(fSize + size);
    std::memcpy(target, fStorage->bytes + offset, size);
    return;
  }
  std::memcpy(Extend(fSize + size), source, size);
}

void ABuffer::clear() noexcept {
  fStorage.reset();
  fSize = 0;
}

unsigned char& ABuffer::operator[](std::size_t index) {
  if (index >= fSize) throw AOrvBadParameterException("Bad index passed to ABuffer::operator[]");
  return fStorage->bytes[index];
}

unsigned char ABuffer::operator[](std::size_t index) const {
  if (index >= fSize) throw AOrvBadParameterException("Bad index passed to ABuffer::operator[]");
  return fStorage->bytes[index];
}

bool ABuffer::operator==(const ABuffer& other) const noexcept {
  return fSize == other.fSize && (fSize == 0 || std::memcmp(data(), other.data(), fSize) == 0);
}

}  // namespace com_orv_cups_tessel1_util_1_0
