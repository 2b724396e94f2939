// Owner of one null-terminated array of C strings, as execve takes its
// argument and environment vectors.  The strings and the array are made with
// the array form of new; a pointer handed to the holder must have been made
// that way.  The array ends at its first null entry; slots behind it are
// spare room.  An empty holder holds no array at all.
//
// Used on the thread that builds and launches a child; no locking.
#pragma once

#include <cstddef>
#include <ostream>

class AParamHolder {
 public:
  // Takes the array over without copying it.
  explicit AParamHolder(const char** array = nullptr) noexcept;
  // A new array of `count` + 1 null slots; none for a count of 0.
  explicit AParamHolder(unsigned long count);
  // A deep copy of the other's array.
  AParamHolder(const AParamHolder& other);
  AParamHolder& operator=(const AParamHolder& other);
  ~AParamHolder();

  // Frees every string and the array, then holds a new array of `count` +
  // 1 null slots when `count` is above 0.
  void reset(unsigned long count = 0);
  // Appends copies of the first `count` strings of `source`, or `count`
  // spare null slots when `source` is null.  On failure (std::bad_alloc)
  // the holder keeps its previous array.
  void append(const char* const* source, unsigned long count);
  // A new deep copy owned by the caller; null when copying fails.
  const char** clone() const noexcept;
  void swap(AParamHolder& other) noexcept;
  // Hands the array to the caller and leaves the holder empty.
  const char** release() noexcept;
  // One line per entry: name[i]="entry" (or the entry alone without a
  // name), each ended with std::endl.
  void Dump(std::ostream& out, const char* name) const;

  const char** get() const noexcept { return fArray; }
  // The number of entries before the first null.
  std::size_t size() const noexcept;

 private:
  const char** fArray;
};
