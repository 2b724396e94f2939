#pragma once
// The decoder of a compressed scanner profile (".spf"): a six-byte header
// "!@#$%" and one byte not examined, three 32-bit little-endian words
// (the root node, the leaf count, the decoded size), the node records
// (index, child for bit 0, child for bit 1; 0xFFFFFFFF as the bit-0 child
// marks a leaf standing for the low byte of its index), then the code bits,
// most significant first. docs/scanner-profile.md describes the format and
// the limits checked, all before anything is allocated.
//
//   CHuff huff;
//   if (huff.HuffDecode(std::fopen(path, "rb")) == CHuff::kDone) use(huff.Text());

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace orv::scandevice {

// The largest profile text, decoded or handed over by a device.
inline constexpr std::size_t kMaxProfileText = std::size_t(1) << 20;
// The largest profile file read, packed or as text.
inline constexpr std::size_t kMaxProfileFile = std::size_t(16) << 20;

// The bytes of the profile file `path`, read as the print side reads its
// resource files (platform/orvutils/RegularFile.h): a regular file only (a
// FIFO, a device or a folder is refused and never blocks the read), at most
// kMaxProfileFile bytes. False with `error` naming the file and why.
bool ReadProfileFile(const std::string& path, std::string* bytes, std::string* error);

// Where the decoder reads its bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `out`; how many were read (fewer at the end).
  virtual std::size_t Read(void* out, std::size_t size) = 0;
  // The bytes not read yet, or SIZE_MAX when the source cannot tell.
  virtual std::size_t Remaining() = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const void* data, std::size_t size)
      : fData(static_cast<const std::uint8_t*>(data)), fSize(size) {}
  std::size_t Read(void* out, std::size_t size) override;
  std::size_t Remaining() override { return fSize - fPosition; }

 private:
  const std::uint8_t* fData;
  std::size_t fSize;
  std::size_t fPosition = 0;
};

}  // namespace orv::scandevice

class CHuff {
 public:
  static constexpr std::uint32_t kNodes = 511;
  static constexpr std::uint32_t kLeaf = 0xFFFFFFFF;
  enum Result { kDone = 0, kBadHeader = 1, kReadError = 2, kEndOfStream = 3 };

  CHuff() = default;
  CHuff(const CHuff&) = delete;
  CHuff& operator=(const CHuff&) = delete;
  virtual ~CHuff() = default;

  // Decodes the open stream and closes it (null: code 1).
  int HuffDecode(std::FILE* file);
  int HuffDecode(orv::scandevice::ByteSource& source);

  // The decoded size (0 until a header was accepted).
  std::uint32_t GetSize() const { return fSize; }
  // Copies the smaller of the decoded size and `length` bytes; 1.
  int CopyBytes(char* destination, unsigned long length) const;
  // The decoded text, zero-terminated; null before a decode.
  const char* Text() const { return fBuffer.get(); }

 private:
  std::uint32_t fNodes[kNodes][2] = {};
  std::uint32_t fSize = 0;
  std::unique_ptr<char[]> fBuffer;
};
