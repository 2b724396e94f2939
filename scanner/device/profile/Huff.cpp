#include "scanner/device/profile/Huff.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace orv::scandevice {

std::size_t MemoryByteSource::Read(void* out, std::size_t size) {
  const std::size_t n = std::min(size, fSize - fPosition);
  if (n > 0) std::memcpy(out, fData + fPosition, n);
  fPosition += n;
  return n;
}

namespace {

class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* file) : fFile(file) {}
  std::size_t Read(void* out, std::size_t size) override { return std::fread(out, 1, size, fFile); }
  std::size_t Remaining() override {
    struct stat info {};
    const long position = std::ftell(fFile);
    if (position < 0 || ::fstat(fileno(fFile), &info) != 0 || !S_ISREG(info.st_mode)) {
      return std::numeric_limits<std::size_t>::max();
    }
    return info.st_size > position ? std::size_t(info.st_size - position) : 0;
  }

 private:
  std::FILE* fFile;
};

bool ReadWord(ByteSource& source, std::uint32_t& word) {
  std::uint8_t bytes[4];
  if (source.Read(bytes, 4) != 4) return false;
  word = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
  return true;
}

}  // namespace
}  // namespace orv::scandevice

int CHuff::HuffDecode(std::FILE* file) {
  if (file == nullptr) return kBadHeader;
  orv::scandevice::FileByteSource source(file);
  const int result = HuffDecode(source);
  std::fclose(file);
  return result;
}

int CHuff::HuffDecode(orv::scandevice::ByteSource& source) {
  using orv::scandevice::ReadWord;
  std::memset(fNodes, 0, sizeof fNodes);
  fSize = 0;
  fBuffer.reset();

  char header[6];
  if (source.Read(header, sizeof header) != sizeof header || std::memcmp(header, "!@#$%", 5) != 0) {
    return kBadHeader;
  }
  std::uint32_t root = 0;
  std::uint32_t count = 0;
  std::uint32_t bytesIn = 0;
  if (!ReadWord(source, root) || !ReadWord(source, count) || !ReadWord(source, bytesIn)) {
    return kBadHeader;
  }
  const std::int64_t records = std::int64_t(root) + std::int64_t(count) - 255;
  if (root < 256 || root >= kNodes || records < 1 || records > std::int64_t(kNodes) ||
      bytesIn > orv::scandevice::kMaxProfileText) {
    return kBadHeader;
  }
  // Every decoded byte takes at least one bit: a size past what the bits
  // after the records can give ends as a stream ending early.
  std::size_t size = bytesIn;
  const std::size_t remaining = source.Remaining();
  const std::size_t recordBytes = std::size_t(records) * 12;
  if (remaining != std::numeric_limits<std::size_t>::max()) {
    const std::size_t bits = remaining > recordBytes ? (remaining - recordBytes) : 0;
    size = std::min<std::size_t>(size, bits * 8);
  }
  fSize = std::uint32_t(size);
  fBuffer = std::make_unique<char[]>(size + 1);

  for (std::int64_t i = 0; i < records; ++i) {
    std::uint32_t index = 0;
    std::uint32_t zero = 0;
    std::uint32_t one = 0;
    if (!ReadWord(source, index) || !ReadWord(source, zero) || !ReadWord(source, one)) {
      return kReadError;
    }
    if (index >= kNodes || (zero != kLeaf && (zero >= kNodes || one >= kNodes))) {
      fSize = 0;
      fBuffer.reset();
      return kBadHeader;
    }
    fNodes[index][0] = zero;
    fNodes[index][1] = one;
  }
  if (fNodes[root][0] == kLeaf) {
    fSize = 0;
    fBuffer.reset();
    return kBadHeader;
  }

  std::uint8_t byte = 0;
  int bitsLeft = 0;
  for (std::size_t written = 0; written < size; ++written) {
    std::uint32_t node = root;
    std::uint32_t steps = 0;
    do {
      if (bitsLeft == 0) {
        if (source.Read(&byte, 1) != 1) return kEndOfStream;
        bitsLeft = 8;
      }
      --bitsLeft;
      node = fNodes[node][(byte >> bitsLeft) & 1];
      if (++steps > kNodes) return kEndOfStream;
    } while (fNodes[node][0] != kLeaf);
    fBuffer[written] = char(node & 0xFF);
  }
  return size < bytesIn ? kEndOfStream : kDone;
}

int CHuff::CopyBytes(char* destination, unsigned long length) const {
  const std::size_t n = std::min<std::size_t>(fSize, length);
  if (n > 0 && fBuffer) std::memcpy(destination, fBuffer.get(), n);
  return 1;
}
