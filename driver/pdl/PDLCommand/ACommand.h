#pragma once
// One printer command as a list of byte sections in sending order, and the
// sections themselves.  A section is a value: an owning one shares the bytes
// of an ABuffer, a non-owning one borrows bytes that the caller keeps valid
// until the command has been written.  A copied command (the queues of the
// command sender store copies) shares the owning sections' bytes.  Adding a
// section allocates nothing beyond the list's own growth, and the first two
// (most commands have no more) are held in the command itself: a command of
// two sections, and its copies, allocate no list.
//
// Threads: a command is built on one thread and, once handed to the
// sender, only read; sections are never changed after construction.

#include <cstddef>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/orvutils/ABuffer.h"

class ACommandSection {
 public:
  // An empty section (a free place in a command's list).
  ACommandSection() = default;
  // Shares the bytes of a buffer: they stay valid while the section lives.
  explicit ACommandSection(const com_orv_cups_tessel1_util_1_0::ABuffer& buffer)
      : fBuffer(buffer), fBytes(fBuffer.data()), fLength(fBuffer.size()) {}
  // Borrows the caller's bytes.
  ACommandSection(const unsigned char* bytes, unsigned long length)
      : fBytes(bytes), fLength(length) {}

  unsigned long GetLength() const { return fLength; }
  const unsigned char* GetData() const { return fBytes; }

 private:
  com_orv_cups_tessel1_util_1_0::ABuffer fBuffer;  // empty for borrowed bytes
  const unsigned char* fBytes = nullptr;
  unsigned long fLength = 0;
};

class ACommand {
 public:
  using Sections = std::span<const ACommandSection>;

  // Appends a section sharing the buffer's bytes; an empty buffer adds
  // nothing.
  void Add(const com_orv_cups_tessel1_util_1_0::ABuffer& buffer) {
    if (buffer.size() == 0) {
      return;
    }
    Append(ACommandSection(buffer));
    fTotal += buffer.size();
    fHeld += buffer.capacity() + kSectionBookkeeping;
  }

  // Appends a copy of `length` bytes; null or 0 adds nothing.
  void AddByCopy(const unsigned char* bytes, unsigned long length) {
    if (bytes == nullptr || length == 0) {
      return;
    }
    Add(com_orv_cups_tessel1_util_1_0::ABuffer(bytes, length));
  }

  // Appends a section borrowing the caller's bytes; false (nothing added)
  // for null or 0.
  bool Add(const unsigned char* bytes, unsigned long length) {
    if (bytes == nullptr || length == 0) {
      return false;
    }
    Append(ACommandSection(bytes, length));
    fTotal += length;
    fHeld += length + kSectionBookkeeping;
    return true;
  }

  // Copies the sections' bytes, in order, to `destination`: at most
  // `length` bytes (a shorter destination gets the command's first bytes).
  void CopyOutData(unsigned char* destination, unsigned long length) const {
    for (const auto& section : GetSections()) {
      if (length == 0) {
        return;
      }
      unsigned long n = section.GetLength();
      if (n > length) {
        n = length;
      }
      std::memcpy(destination, section.GetData(), n);
      destination += n;
      length -= n;
    }
  }

  unsigned long GetTotal() const { return fTotal; }
  // The memory the command keeps while it is queued: the whole storage of
  // every buffer it shares (a renderer's buffer is sized for the worst case,
  // its command's bytes are often a small part of it), the length of
  // borrowed bytes, and what each section costs beside them.  Never below
  // GetTotal.
  unsigned long GetHeldBytes() const { return fHeld; }
  // What a section costs beside its bytes: its entry in the list, the
  // buffer's storage record and their allocations.
  static constexpr unsigned long kSectionBookkeeping = 128;
  Sections GetSections() const {
    return fCount <= kInline ? Sections(fInline, fCount) : Sections(fMore);
  }

 private:
  static constexpr std::size_t kInline = 2;

  // The first sections stay in place; the one after them moves every
  // section to the list.
  void Append(ACommandSection section) {
    if (fCount < kInline) {
      fInline[fCount++] = std::move(section);
      return;
    }
    if (fCount == kInline) {
      fMore.reserve(2 * kInline);
      for (auto& first : fInline) fMore.push_back(std::move(first));
    }
    fMore.push_back(std::move(section));
    ++fCount;
  }

  ACommandSection fInline[kInline];
  std::vector<ACommandSection> fMore;  // every section once there are more
  std::size_t fCount = 0;
  unsigned long fTotal = 0;
  unsigned long fHeld = 0;
};
