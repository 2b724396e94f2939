/*
 * Implements the byte sources and sinks over memory and over file descriptors. File access goes by
 * explicit offset through pread and pwrite, so the descriptor's own position is not used. FileSink
 * gathers sequential writes in one buffer that belongs at fBufferStart; it is flushed before a
 * positioned write, a seek or a read back, so that these take effect in the order of the calls. A
 * failed write sets the flag in ByteSink, and later writes are refused.
 */
#include "scanner/bundles/converter/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "scanner/bundles/converter/OrvImageConvertor.h"

namespace orv::converter {

namespace {

constexpr std::size_t kSinkBuffer = 256 * 1024;

// pread until `count` bytes or the end: the bytes read, -1 on failure.
std::int64_t ReadFully(int fd, std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace

std::int64_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  // This also keeps fSize - offset below from wrapping.
  if (offset >= fSize) return 0;
  const std::size_t n = std::min<std::uint64_t>(count, fSize - offset);
  std::memcpy(buffer, fData + offset, n);
  return static_cast<std::int64_t>(n);
}

FileSource::~FileSource() {
  if (fFd >= 0) ::close(fFd);
}

std::int32_t FileSource::Open(const char* path) {
  // Non-blocking, so that a pipe in the source's place does not hold the
  // call; it is refused below with every other file that is not regular.
  fFd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fFd < 0) return kOrvConvertSourceNotOpened;
  struct stat info;
  // On refusal the descriptor stays in fFd and the destructor closes it.
  if (::fstat(fFd, &info) != 0 || !S_ISREG(info.st_mode)) return kOrvConvertSourceNotOpened;
  fSize = static_cast<std::uint64_t>(info.st_size);
  return kOrvConvertOK;
}

std::int64_t FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  return ReadFully(fFd, offset, buffer, count);
}

bool MemorySink::Write(const void* data, std::size_t count) noexcept {
  if (!WriteAt(fPosition, data, count)) return false;
  fPosition += count;
  return true;
}

bool MemorySink::WriteAt(std::uint64_t offset, const void* data, std::size_t count) noexcept {
  if (Failed()) return false;
  try {
    // Writing past the end fills the gap with zeros: 4 bytes at offset 100 of an empty sink make
    // 104.
    if (offset + count > fData.size()) fData.resize(offset + count);
  } catch (const std::bad_alloc&) {
    return Fail();
  }
  if (count > 0) std::memcpy(fData.data() + offset, data, count);
  return true;
}

bool MemorySink::Seek(std::uint64_t offset) noexcept {
  fPosition = offset;
  return !Failed();
}

std::int64_t MemorySink::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  MemorySource source(fData.data(), fData.size());
  return source.ReadAt(offset, buffer, count);
}

FileSink::FileSink(int fd) : fFd(fd), fBuffer(kSinkBuffer) {}

bool FileSink::WriteAll(std::uint64_t offset, const void* data, std::size_t count) noexcept {
  const auto* in = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::pwrite(fFd, in, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // pwrite may take fewer bytes than asked, so the loop goes on from there; 0 counts as failure,
    // since retrying might never end.
    if (n <= 0) return Fail();
    in += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  fEnd = std::max(fEnd, offset);
  return true;
}

bool FileSink::Flush() noexcept {
  if (Failed()) return false;
  if (fBuffered == 0) return true;
  const bool ok = WriteAll(fBufferStart, fBuffer.data(), fBuffered);
  // The start advances by what the count loses, so Position() does not change.
  fBufferStart += fBuffered;
  fBuffered = 0;
  return ok;
}

bool FileSink::Write(const void* data, std::size_t count) noexcept {
  if (Failed()) return false;
  if (fBuffered + count > fBuffer.size()) {
    if (!Flush()) return false;
    // With 200000 bytes buffered, 100000 more cause a flush and are then buffered; 300000 are
    // written directly, since they could never fit in 262144.
    if (count >= fBuffer.size()) {
      if (!WriteAll(fBufferStart, data, count)) return false;
      fBufferStart += count;
      return true;
    }
  }
  std::memcpy(fBuffer.data() + fBuffered, data, count);
  fBuffered += count;
  return true;
}

bool FileSink::WriteAt(std::uint64_t offset, const void* data, std::size_t count) noexcept {
  // Without the flush, older buffered bytes could later overwrite these.
  return Flush() && WriteAll(offset, data, count);
}

bool FileSink::Seek(std::uint64_t offset) noexcept {
  if (!Flush()) return false;
  fBufferStart = offset;
  return true;
}

// After a seek back the buffer can end before fEnd: 1000 bytes written, then 8 at offset 0, is
// still 1000.
std::uint64_t FileSink::Size() noexcept { return std::max(fEnd, fBufferStart + fBuffered); }

std::int64_t FileSink::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  if (!Flush()) return -1;
  return ReadFully(fFd, offset, buffer, count);
}

}  // namespace orv::converter
