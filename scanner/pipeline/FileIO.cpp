/*
 * Reads, writes, seeks and sizes a binary file through one interface with two back ends: a
 * Win32-style handle on a path, and a shared byte vector in memory. A create or open call must
 * succeed before the other operations work; until then they return -1, as they do on failure. Both
 * back ends keep a current position that reads and writes advance, and both cap seeks at the same
 * largest position.
 */
#include "scanner/pipeline/FileIO.h"

#include "platform/cf/PrivateFiles.h"
#include "platform/win32compat/Win32Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The most bytes one Win32-style call moves.
constexpr std::int64_t kChunk = std::int64_t(1) << 30;
// One below INVALID_SET_FILE_POINTER (0xFFFFFFFF), so a valid 32-bit position can't be mistaken
// for the seek error.
constexpr std::int64_t kLargestPosition = 0xFFFFFFFELL;

}  // namespace

FileIO::FileIO(const char* path) : fPath(path != nullptr ? path : "") {}

FileIO::~FileIO() {
  if (fHandle != nullptr) CloseFile(fHandle);
}

int FileIO::Open(DWORD creation) {
  // Refusing a second open keeps the current handle from being overwritten and leaked.
  if (fHandle != nullptr) return -1;
  HANDLE handle = CreateDefaultFile(fPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
  fHandle = handle;
  fLast = Last::kNone;
  return 0;
}

int FileIO::FileCreate() { return Open(CREATE_ALWAYS); }

int FileIO::FileOpen() { return Open(OPEN_EXISTING); }

// Lets OpenPrivateFile prepare the path first, then reopens it through FileOpen. That uses
// OPEN_EXISTING, so the prepared file is kept, where the base FileCreate would apply
// CREATE_ALWAYS.
int ExclusiveFileIO::FileCreate() {
  if (IsOpen()) return -1;
  const int fd = orv::cf::OpenPrivateFile(Path(), O_RDWR);
  if (fd < 0) return -1;
  ::close(fd);
  return FileOpen();
}

// A C stream needs a seek between a read and a write.
void FileIO::Switch(Last next) {
  // A zero-distance move satisfies the stream rule without changing the position. Repeated reads
  // or repeated writes skip it.
  if (fLast != Last::kNone && fLast != next) SetFilePointer(fHandle, 0, nullptr, FILE_CURRENT);
  fLast = next;
}

// Returns the count actually read, which is below n only at the end of the data; 0 means nothing
// was left.
std::int64_t FileIO::FileReadSome(void* buffer, std::int64_t n) {
  if (fHandle == nullptr || n < 0) return -1;
  Switch(Last::kRead);
  std::int64_t moved = 0;
  while (moved < n) {
    DWORD done = 0;
    const auto part = DWORD(std::min(n - moved, kChunk));
    if (!ReadFileIO(fHandle, static_cast<char*>(buffer) + moved, part, &done, nullptr)) return -1;
    moved += done;
    if (done < part) break;
  }
  return moved;
}

// All or nothing: asking for 10 bytes with 4 left returns -1, yet the position has still advanced
// by those 4.
std::int64_t FileIO::FileRead(void* buffer, std::int64_t n) {
  return FileReadSome(buffer, n) == n ? n : -1;
}

std::int64_t FileIO::FileWrite(const void* buffer, std::int64_t n) {
  if (fHandle == nullptr || n < 0) return -1;
  Switch(Last::kWrite);
  std::int64_t moved = 0;
  while (moved < n) {
    DWORD done = 0;
    const auto part = DWORD(std::min(n - moved, kChunk));
    if (!WriteFileIO(fHandle, static_cast<const char*>(buffer) + moved, part, &done, nullptr) ||
        done != part) {
      return -1;
    }
    moved += done;
  }
  return n;
}

std::int64_t FileIO::FileSeek(int whence, std::int64_t offset) {
  if (fHandle == nullptr || whence < 0 || whence > 2) return -1;
  // The seek itself separates a read from a write, so the next Switch needs no extra one.
  fLast = Last::kNone;
  // The Win32-style seek moves at most 2 GiB at a time.
  DWORD method = DWORD(whence);
  std::int64_t position = 0;
  // Only the first step uses the caller's origin; later ones continue from where it landed. An
  // offset of 2.5 GiB from the start moves 1, 1 and 0.5 GiB. The body runs once even for offset 0,
  // which is how FileSize asks for the position.
  do {
    const std::int64_t step = std::clamp(offset, -kChunk, kChunk);
    const DWORD result = SetFilePointer(fHandle, LONG(step), nullptr, method);
    if (result == INVALID_SET_FILE_POINTER) return -1;
    position = result;
    offset -= step;
    method = FILE_CURRENT;
  } while (offset != 0);
  return position <= kLargestPosition ? position : -1;
}

std::int64_t FileIO::FileSize() {
  if (fHandle == nullptr) return -1;
  const std::int64_t position = FileSeek(1, 0);
  const std::int64_t end = FileSeek(2, 0);
  // Puts the caller back where it was, since measuring moved the position to the end.
  if (position >= 0) FileSeek(0, position);
  return end;
}

int FileIO::FileClose() {
  if (fHandle == nullptr) return -1;
  const BOOL closed = CloseFile(fHandle);
  // Cleared even when closing fails, so the destructor won't close the handle again.
  fHandle = nullptr;
  fLast = Last::kNone;
  return closed ? 0 : -1;
}

bool FileIO::IsOpen() const { return fHandle != nullptr; }

bool FileIO::Exists() const {
  struct stat info;
  return !fPath.empty() && ::stat(fPath.c_str(), &info) == 0;
}

MemoryFileIO::MemoryFileIO(std::shared_ptr<std::vector<std::uint8_t>> bytes, bool exists)
    : FileIO("memory"), fBytes(std::move(bytes)), fExists(exists) {}

int MemoryFileIO::FileCreate() {
  if (fOpen) return -1;
  // Empties the vector in place, so every holder of the shared pointer sees the truncation.
  fBytes->clear();
  fPosition = 0;
  fOpen = true;
  fExists = true;
  return 0;
}

int MemoryFileIO::FileOpen() {
  if (fOpen || !fExists) return -1;
  fPosition = 0;
  fOpen = true;
  return 0;
}

std::int64_t MemoryFileIO::FileReadSome(void* buffer, std::int64_t n) {
  if (!fOpen || n < 0) return -1;
  const std::int64_t size = std::int64_t(fBytes->size());
  // A position past the end gives a negative remainder, clamped to 0: size 4 at position 10 reads
  // nothing.
  const std::int64_t moved = std::clamp<std::int64_t>(size - fPosition, 0, n);
  if (moved > 0) std::memcpy(buffer, fBytes->data() + fPosition, std::size_t(moved));
  fPosition += moved;
  return moved;
}

std::int64_t MemoryFileIO::FileRead(void* buffer, std::int64_t n) {
  return FileReadSome(buffer, n) == n ? n : -1;
}

std::int64_t MemoryFileIO::FileWrite(const void* buffer, std::int64_t n) {
  if (!fOpen || n < 0 || fPosition + n > kLargestPosition) return -1;
  // Grows only when the write passes the end. Writing 2 bytes at position 10 of a 4-byte vector
  // makes it 12 long, with bytes 4 to 9 zero.
  if (std::int64_t(fBytes->size()) < fPosition + n) fBytes->resize(std::size_t(fPosition + n));
  if (n > 0) std::memcpy(fBytes->data() + fPosition, buffer, std::size_t(n));
  fPosition += n;
  return n;
}

std::int64_t MemoryFileIO::FileSeek(int whence, std::int64_t offset) {
  if (!fOpen) return -1;
  const std::int64_t base = whence == 0   ? 0
                            : whence == 1 ? fPosition
                                          : std::int64_t(fBytes->size());
  if (whence < 0 || whence > 2 || base + offset < 0 || base + offset > kLargestPosition) return -1;
  fPosition = base + offset;
  return fPosition;
}

std::int64_t MemoryFileIO::FileSize() { return fOpen ? std::int64_t(fBytes->size()) : -1; }

int MemoryFileIO::FileClose() {
  if (!fOpen) return -1;
  // The bytes and fExists stay, so FileOpen can reopen the same contents from position 0.
  fOpen = false;
  return 0;
}
