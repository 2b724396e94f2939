// Where the converter reads from and writes to. Readers take a byte source
// and writers a byte sink, so the tests and the fuzz target run them on
// memory; the plug-in runs them on files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::converter {

// Random-access reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `count` bytes at `offset`: the bytes read (fewer only at the
  // end), -1 when reading fails.
  virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept = 0;
};

// Bytes in memory, not owned (they must outlive the source).
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : fData(static_cast<const std::uint8_t*>(data)), fSize(size) {}
  std::uint64_t Size() const override { return fSize; }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override;

 private:
  const std::uint8_t* fData;
  std::size_t fSize;
};

// A regular file, opened for reading.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  // 0, or kOrvConvertSourceNotOpened when the path cannot be opened or is
  // not a regular file (a folder, a pipe, a device).
  std::int32_t Open(const char* path);
  std::uint64_t Size() const override { return fSize; }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override;

 private:
  int fFd = -1;
  std::uint64_t fSize = 0;
};

// Writing at a position that sequential writes advance; random access for
// the formats that need it (libtiff, OpenJPEG, the bitmap's rows). Every
// operation answers false once writing has failed; nothing throws.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* data, std::size_t count) noexcept = 0;
  // Writes at `offset`; the position stays where it was.
  virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) noexcept = 0;
  virtual bool Seek(std::uint64_t offset) noexcept = 0;
  virtual std::uint64_t Position() const noexcept = 0;
  // The size of what is written so far.
  virtual std::uint64_t Size() noexcept = 0;
  // Reads back what was written (libtiff does).
  virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept = 0;
  virtual bool Flush() noexcept = 0;
  // A write failed (the device, the file size limit, memory).
  bool Failed() const noexcept { return fFailed; }

 protected:
  bool Fail() noexcept {
    fFailed = true;
    return false;
  }

 private:
  bool fFailed = false;
};

// A growing block of memory.
class MemorySink final : public ByteSink {
 public:
  bool Write(const void* data, std::size_t count) noexcept override;
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) noexcept override;
  bool Seek(std::uint64_t offset) noexcept override;
  std::uint64_t Position() const noexcept override { return fPosition; }
  std::uint64_t Size() noexcept override { return fData.size(); }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override;
  bool Flush() noexcept override { return !Failed(); }
  const std::vector<std::uint8_t>& Data() const { return fData; }

 private:
  std::vector<std::uint8_t> fData;
  std::uint64_t fPosition = 0;
};

// A file descriptor (not owned), with sequential writes gathered in a
// buffer.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(int fd);
  bool Write(const void* data, std::size_t count) noexcept override;
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) noexcept override;
  bool Seek(std::uint64_t offset) noexcept override;
  std::uint64_t Position() const noexcept override { return fBufferStart + fBuffered; }
  std::uint64_t Size() noexcept override;
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override;
  bool Flush() noexcept override;

 private:
  bool WriteAll(std::uint64_t offset, const void* data, std::size_t count) noexcept;

  int fFd;
  std::vector<std::uint8_t> fBuffer;
  std::uint64_t fBufferStart = 0;  // the file offset of the buffer's first byte
  std::size_t fBuffered = 0;
  std::uint64_t fEnd = 0;  // the end of what was written
};

}  // namespace orv::converter
