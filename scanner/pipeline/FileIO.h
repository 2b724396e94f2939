#pragma once
// The byte files of the TIFF codec: FileIO over the Win32-style file calls
// (a path on disk), MemoryFileIO over bytes in memory (tests, the fuzzer).
// Each object holds at most one open handle; reads and writes may be mixed
// on it (the file object seeks between them as C streams need).

#include "platform/win32compat/Win32Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileIO {
 public:
  explicit FileIO(const char* path);
  FileIO(const FileIO&) = delete;
  FileIO& operator=(const FileIO&) = delete;
  // Closes a handle still open.
  virtual ~FileIO();

  // Creates the file for reading and writing, truncating one that exists;
  // 0, or -1 (also when a handle is already held).
  virtual int FileCreate();
  // Opens an existing file for reading and writing, contents kept; 0 or -1.
  virtual int FileOpen();
  // n when exactly n bytes moved, else -1.
  virtual std::int64_t FileRead(void* buffer, std::int64_t n);
  virtual std::int64_t FileWrite(const void* buffer, std::int64_t n);
  // Up to n bytes; the number moved (0 at the end), -1 on failure.
  virtual std::int64_t FileReadSome(void* buffer, std::int64_t n);
  // From the start (0), the position (1) or the end (2); the new position
  // or -1. Positions lie below 4 GiB.
  virtual std::int64_t FileSeek(int whence, std::int64_t offset);
  // The file's size, or -1.
  virtual std::int64_t FileSize();
  // 0 when the file closed cleanly, -1 otherwise; the handle is not open
  // afterwards.
  virtual int FileClose();
  virtual bool IsOpen() const;
  // Whether a file exists at the path.
  virtual bool Exists() const;

  const std::string& Path() const { return fPath; }

 private:
  enum class Last { kNone, kRead, kWrite };
  int Open(DWORD creation);
  void Switch(Last next);

  std::string fPath;
  HANDLE fHandle = nullptr;
  Last fLast = Last::kNone;
};

// A file on disk that is created only where no file (nor link) stands,
// readable and writable by the user alone (0600), so that a work file in
// the private folder never writes through somebody else's file.
class ExclusiveFileIO final : public FileIO {
 public:
  using FileIO::FileIO;
  // -1 also when anything exists at the path.
  int FileCreate() override;
};

// A file in memory: the bytes are shared with whoever made it, so a test
// can look at them after the codec is done. "Exists" once it has been
// created or when made with `exists`.
class MemoryFileIO final : public FileIO {
 public:
  explicit MemoryFileIO(std::shared_ptr<std::vector<std::uint8_t>> bytes, bool exists = true);

  int FileCreate() override;
  int FileOpen() override;
  std::int64_t FileRead(void* buffer, std::int64_t n) override;
  std::int64_t FileWrite(const void* buffer, std::int64_t n) override;
  std::int64_t FileReadSome(void* buffer, std::int64_t n) override;
  std::int64_t FileSeek(int whence, std::int64_t offset) override;
  std::int64_t FileSize() override;
  int FileClose() override;
  bool IsOpen() const override { return fOpen; }
  bool Exists() const override { return fExists; }

 private:
  std::shared_ptr<std::vector<std::uint8_t>> fBytes;
  std::int64_t fPosition = 0;
  bool fOpen = false;
  bool fExists;
};
