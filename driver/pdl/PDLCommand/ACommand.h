#pragma once
// One printer command as a list of byte sections in sending order, and the
// sections themselves.  A section is a value: an owning one shares the bytes
// of an ABuffer, a non-owning one borrows bytes that the caller keeps valid
// until the command has been written.  A copied command (the queues of the
// command sender store copies) shares the owning sections' bytes.  Adding a
// section allocates nothing beyond the list's own growth.
//
// Threads: a command is built on one thread and, once handed to the
// sender, only read; sections are never changed after construction.

#include <cstring>
#include <vector>

#include "platform/orvutils/ABuffer.h"

class ACommandSection {
 public:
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
  const unsigned char* fBytes;
  unsigned long fLength;
};

class ACommand {
 public:
  using Sections = std::vector<ACommandSection>;

  // Appends a section sharing the buffer's bytes; an empty buffer adds
  // nothing.
  void Add(const com_orv_cups_tessel1_util_1_0::ABuffer& buffer) {
    if (buffer.size() == 0) {
      return;
    }
    Reserve();
    fSections.emplace_back(buffer);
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
    Reserve();
    fSections.emplace_back(bytes, length);
    fTotal += length;
    fHeld += length + kSectionBookkeeping;
    return true;
  }

  // Copies the sections' bytes, in order, to `destination`: at most
  // `length` bytes (a shorter destination gets the command's first bytes).
  void CopyOutData(unsigned char* destination, unsigned long length) const {
    for (const auto& section : fSections) {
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
  const Sections& GetSections() const { return fSections; }

 private:
  // Most commands have two sections: room for both is made at the first,
  // within what kSectionBookkeeping counts for it.
  void Reserve() {
    if (fSections.empty()) fSections.reserve(2);
  }

  Sections fSections;
  unsigned long fTotal = 0;
  unsigned long fHeld = 0;
};
