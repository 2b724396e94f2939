/*
 * Builds, grows, copies and frees null-terminated string arrays for the calls that start a child.
 * No length is stored: CountEntries finds it by walking to the first null, and freeing, copying
 * and growing all rely on that. Slots must therefore be filled from the front without gaps, since
 * a string behind a null would be neither copied nor freed.
 */
#include "driver/process/AParamHolder.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

std::size_t CountEntries(const char* const* array) noexcept {
  std::size_t n = 0;
  if (array)
    while (array[n]) ++n;
  return n;
}

char* CopyString(const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

const char** NewSlots(std::size_t count) {
  const char** array = new const char*[count];
  for (std::size_t i = 0; i < count; ++i) array[i] = nullptr;
  return array;
}

}  // namespace

AParamHolder::AParamHolder(const char** array) noexcept : fArray(array) {}

AParamHolder::AParamHolder(unsigned long count)
    : fArray(count > 0 ? NewSlots(count + 1) : nullptr) {}

AParamHolder::AParamHolder(const AParamHolder& other) : fArray(other.clone()) {}

AParamHolder& AParamHolder::operator=(const AParamHolder& other) {
  AParamHolder copy(other);
  swap(copy);
  return *this;
}

AParamHolder::~AParamHolder() { reset(0); }

void AParamHolder::reset(unsigned long count) {
  if (fArray) {
    // Strings go before the array, because the array is what leads to them.
    for (std::size_t i = 0; fArray[i]; ++i) delete[] fArray[i];
    delete[] fArray;
    fArray = nullptr;
  }
  if (count > 0) fArray = NewSlots(count + 1);
}

// With 2 strings held and a count of 3 the new array has 6 slots. The first `count` entries of a
// non-null source must themselves be non-null, as CopyString takes their length.
void AParamHolder::append(const char* const* source, unsigned long count) {
  if (count == 0) return;
  const std::size_t held = CountEntries(fArray);
  const char** grown = NewSlots(held + count + 1);
  std::size_t copied = 0;
  try {
    if (source)
      for (; copied < count; ++copied) grown[held + copied] = CopyString(source[copied]);
  } catch (...) {
    for (std::size_t i = 0; i < copied; ++i) delete[] grown[held + i];
    delete[] grown;
    throw;
  }
  // Nothing from here on can throw. The held strings move by pointer, so the old array is deleted
  // without them.
  for (std::size_t i = 0; i < held; ++i) grown[i] = fArray[i];
  delete[] fArray;
  fArray = grown;
}

const char** AParamHolder::clone() const noexcept {
  const std::size_t count = CountEntries(fArray);
  const char** copy = nullptr;
  std::size_t copied = 0;
  try {
    // An empty holder clones to an array of one null slot, so a null result always means failure.
    // Spare slots are not carried over.
    copy = NewSlots(count + 1);
    for (; copied < count; ++copied) copy[copied] = CopyString(fArray[copied]);
  } catch (const std::bad_alloc&) {
    if (copy) {
      for (std::size_t i = 0; i < copied; ++i) delete[] copy[i];
      delete[] copy;
    }
    return nullptr;
  }
  return copy;
}

void AParamHolder::swap(AParamHolder& other) noexcept { std::swap(fArray, other.fArray); }

const char** AParamHolder::release() noexcept { return std::exchange(fArray, nullptr); }

void AParamHolder::Dump(std::ostream& out, const char* name) const {
  const std::size_t count = CountEntries(fArray);
  for (std::size_t i = 0; i < count; ++i) {
    if (name)
      out << name << "[" << i << "]=\"" << fArray[i] << "\"";
    else
      out << fArray[i];
    out << std::endl;
  }
}

std::size_t AParamHolder::size() const noexcept { return CountEntries(fArray); }
