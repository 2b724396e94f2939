#include "platform/orvutils/ABuffer.h"

#include "platform/orvutils/AOrvException.h"

#include <cstring>

namespace com_orv_cups_tessel1_util_1_0 {

ABuffer::StorageRef::StorageRef(std::vector<unsigned char> bytes)
    : fStorage(new Storage(std::move(bytes))) {}

ABuffer::StorageRef::StorageRef(const StorageRef& other) noexcept : fStorage(other.fStorage) {
  if (fStorage) fStorage->count.fetch_add(1, std::memory_order_relaxed);
}

ABuffer::StorageRef::~StorageRef() {
  // The last holder frees the storage after every other holder's accesses.
  if (fStorage && fStorage->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete fStorage;
}

ABuffer::ABuffer(std::size_t size) { resize(size, false); }

ABuffer::ABuffer(const void* bytes, std::size_t size) {
  // Storage made from the bytes at once: one copy, nothing zeroed first.
  if (!bytes || size == 0) return;
  const auto* first = static_cast<const unsigned char*>(bytes);
  fStorage = StorageRef(std::vector<unsigned char>(first, first + size));
  fSize = size;
}

ABuffer::ABuffer(const ABufferRef& ref) : ABuffer(ref.data, ref.size) {}

unsigned char* ABuffer::data() const noexcept {
  return fStorage && !fStorage->empty() ? fStorage->data() : nullptr;
}

std::size_t ABuffer::capacity() const noexcept { return fStorage ? fStorage->size() : 0; }

void ABuffer::MakeUnique() {
  if (fStorage && fStorage.use_count() > 1)
    fStorage = StorageRef(std::vector<unsigned char>(fStorage->begin(),
                                                     fStorage->begin() + static_cast<long>(fSize)));
}

void ABuffer::resize(std::size_t size, bool keepContents) {
  if (!fStorage) {
    fStorage = StorageRef(std::vector<unsigned char>(size));
  } else {
    MakeUnique();
    if (size > fStorage->size()) fStorage->resize(size);
  }
  // Bytes that become part of the buffer read as zero.
  if (size > fSize)
    std::memset(fStorage->data() + fSize, 0, size - fSize);
  else if (!keepContents && size)
    std::memset(fStorage->data(), 0, size);
  fSize = size;
}

void ABuffer::append(const ABuffer& other) {
  // `other` may be this buffer: keep its storage alive while copying.
  ABuffer source(other);
  append(source.data(), source.size());
}

void ABuffer::append(const ABufferRef& ref) { append(ref.data, ref.size); }

void ABuffer::append(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return;
  std::size_t start = fSize;
  // Bytes inside our own storage stay valid: the storage only grows and is
  // copied (not moved) when it was shared.
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(bytes),
                                  static_cast<const unsigned char*>(bytes) + size);
  resize(start + size, true);
  std::memcpy(fStorage->data() + start, copy.data(), size);
}

void ABuffer::clear() noexcept {
  fStorage.reset();
  fSize = 0;
}

unsigned char& ABuffer::operator[](std::size_t index) {
  if (index >= fSize) throw AOrvBadParameterException("Bad index passed to ABuffer::operator[]");
  return fStorage->data()[index];
}

unsigned char ABuffer::operator[](std::size_t index) const {
  if (index >= fSize) throw AOrvBadParameterException("Bad index passed to ABuffer::operator[]");
  return fStorage->data()[index];
}

bool ABuffer::operator==(const ABuffer& other) const noexcept {
  return fSize == other.fSize && (fSize == 0 || std::memcmp(data(), other.data(), fSize) == 0);
}

}  // namespace com_orv_cups_tessel1_util_1_0
