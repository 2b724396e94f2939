/*
 * Decodes Huffman-coded profile text into a buffer that callers copy out, and reads whole profile
 * files under a size limit. Input comes through a byte source, either memory or an open file, so
 * one decoder serves both. Decoding runs in a fixed order: header, three little-endian words
 * (root, count, decoded size), the tree's records, then the code bits. Each index is checked
 * before it enters the node table, because the walks use the entries unchecked.
 */
#include "scanner/device/profile/Huff.h"

#include <sys/stat.h>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace orv::scandevice {

// Gives fewer bytes than asked at the end and 0 after it. fPosition never passes fSize, so the
// subtraction cannot wrap.
std::size_t MemoryByteSource::Read(void* out, std::size_t size) {
  const std::size_t n = std::min(size, fSize - fPosition);
  if (n > 0) std::memcpy(out, fData + fPosition, n);
  fPosition += n;
  return n;
}

// On an AOrvException `bytes` keeps its old content and `error` gets the message; other exceptions
// pass through.
bool ReadProfileFile(const std::string& path, std::string* bytes, std::string* error) {
  try {
    *bytes = com_orv_cups_tessel1_util_1_0::ReadRegularFile(path, kMaxProfileFile, "Profile file");
    return true;
  } catch (const com_orv_cups_tessel1_util_1_0::AOrvException& e) {
    *error = e.GetMessage();
    return false;
  }
}

namespace {

// Borrows the file; closing it is left to HuffDecode.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* file) : fFile(file) {}
  std::size_t Read(void* out, std::size_t size) override { return std::fread(out, 1, size, fFile); }
  // The largest size_t stands for "unknown", as for a pipe, and HuffDecode then trusts the
  // header's size.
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

// The bytes are widened before the shift, since 0x80 or more shifted by 24 would not fit an int. A
// short read leaves `word` as it was.
bool ReadWord(ByteSource& source, std::uint32_t& word) {
  std::uint8_t bytes[4];
  if (source.Read(bytes, 4) != 4) return false;
  word = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
  return true;
}

// Whether a walk from `root` can come back to a node it passed.
bool HasLoop(const std::uint32_t (*nodes)[2], std::uint32_t root) {
  // 0 not seen, 1 on the current path, 2 done.
  std::uint8_t state[CHuff::kNodes] = {};
  // Depth-first search with its own stack; the number is the next child to visit, 0 or 1.
  std::vector<std::pair<std::uint32_t, int>> stack{{root, 0}};
  state[root] = 1;
  while (!stack.empty()) {
    auto& [node, child] = stack.back();
    if (child == 2) {
      // `node` refers into the top entry, so it has to be used before the pop.
      state[node] = 2;
      stack.pop_back();
      continue;
    }
    const std::uint32_t next = nodes[node][child++];
    // A leaf is recognised before its second entry is looked at, which may hold any value. A node
    // that no record named holds 0 and 0, so an unnamed node 0 points to itself and counts as a
    // loop.
    if (nodes[next][0] == CHuff::kLeaf || state[next] == 2) continue;
    if (state[next] == 1) return true;
    state[next] = 1;
    stack.emplace_back(next, 0);
  }
  return false;
}

// Decodes `size` bytes into `out`, taking the code bits from `source` a
// block at a time. kCounted: a walk of more steps than the table has nodes
// ends the decoding.
template <bool kCounted>
int DecodeCodes(const std::uint32_t (*nodes)[2], std::uint32_t root, ByteSource& source, char* out,
                std::size_t size) {
  std::uint8_t block[4096];
  std::size_t blockSize = 0;
  std::size_t blockPosition = 0;
  std::uint32_t byte = 0;
  int bitsLeft = 0;
  for (std::size_t written = 0; written < size; ++written) {
    std::uint32_t node = root;
    [[maybe_unused]] std::uint32_t steps = 0;
    do {
      if (bitsLeft == 0) {
        if (blockPosition == blockSize) {
          blockSize = source.Read(block, sizeof block);
          blockPosition = 0;
          if (blockSize == 0) return CHuff::kEndOfStream;
        }
        byte = block[blockPosition++];
        bitsLeft = 8;
      }
      // Bits are taken from the highest down: 0xA0 gives 1, 0, 1 and then zeros. Left-over bits
      // carry on into the next decoded byte.
      --bitsLeft;
      node = nodes[node][(byte >> bitsLeft) & 1];
      if constexpr (kCounted) {
        if (++steps > CHuff::kNodes) return CHuff::kEndOfStream;
      }
    } while (nodes[node][0] != CHuff::kLeaf);
    // A leaf's index is the decoded byte; for an index above 255 the low eight bits count, so 321
    // gives 65.
    out[written] = char(node & 0xFF);
  }
  return CHuff::kDone;
}

}  // namespace
}  // namespace orv::scandevice

// Takes over the file and closes it whatever the result, except for null, where there is nothing
// to close.
int CHuff::HuffDecode(std::FILE* file) {
  if (file == nullptr) return kBadHeader;
  orv::scandevice::FileByteSource source(file);
  const int result = HuffDecode(source);
  std::fclose(file);
  return result;
}

int CHuff::HuffDecode(orv::scandevice::ByteSource& source) {
  using orv::scandevice::DecodeCodes;
  using orv::scandevice::HasLoop;
  using orv::scandevice::ReadWord;
  // Clears the previous result first, so the object can decode again and no old nodes survive.
  std::memset(fNodes, 0, sizeof fNodes);
  fSize = 0;
  fBuffer.reset();

  char header[6];
  // Six bytes are read but only five compared; the sixth may be anything.
  if (source.Read(header, sizeof header) != sizeof header || std::memcmp(header, "!@#$%", 5) != 0) {
    return kBadHeader;
  }
  std::uint32_t root = 0;
  std::uint32_t count = 0;
  std::uint32_t bytesIn = 0;
  if (!ReadWord(source, root) || !ReadWord(source, count) || !ReadWord(source, bytesIn)) {
    return kBadHeader;
  }
  // Four leaves need three inner nodes, 256 to 258: root 258 and count 4 give 7 records. The
  // 64-bit sum cannot wrap, and a negative result is caught below.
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
    // With 100 bytes left and 7 records of 12 bytes, 16 bytes of code remain, so at most 128 bytes
    // of text.
    const std::size_t bits = remaining > recordBytes ? (remaining - recordBytes) : 0;
    size = std::min<std::size_t>(size, bits * 8);
  }
  fSize = std::uint32_t(size);
  // The array starts zeroed and has one byte more than the text, so the text is zero-terminated
  // even when decoding stops early.
  fBuffer = std::make_unique<char[]>(size + 1);

  for (std::int64_t i = 0; i < records; ++i) {
    std::uint32_t index = 0;
    std::uint32_t zero = 0;
    std::uint32_t one = 0;
    if (!ReadWord(source, index) || !ReadWord(source, zero) || !ReadWord(source, one)) {
      return kReadError;
    }
    // For a leaf the second entry is not checked, because no walk follows it.
    if (index >= kNodes || (zero != kLeaf && (zero >= kNodes || one >= kNodes))) {
      fSize = 0;
      fBuffer.reset();
      return kBadHeader;
    }
    fNodes[index][0] = zero;
    fNodes[index][1] = one;
  }
  // The decoder takes a step before it tests for a leaf, so a leaf as root would send it through
  // that unchecked entry.
  if (fNodes[root][0] == kLeaf) {
    fSize = 0;
    fBuffer.reset();
    return kBadHeader;
  }

  // A tree without a loop reaches a leaf within 510 steps; only a tree
  // with one needs each walk counted.
  const int result = HasLoop(fNodes, root)
                         ? DecodeCodes<true>(fNodes, root, source, fBuffer.get(), size)
                         : DecodeCodes<false>(fNodes, root, source, fBuffer.get(), size);
  // An early end keeps the buffer: the bytes decoded so far, then zeros, with fSize still the full
  // size.
  if (result != kDone) return result;
  // A size cut down above is reported as an early end even though every byte asked for was
  // decoded.
  return size < bytesIn ? kEndOfStream : kDone;
}

// Copies at most fSize bytes and adds no terminator when `length` is smaller; the answer is 1 in
// every case.
int CHuff::CopyBytes(char* destination, unsigned long length) const {
  const std::size_t n = std::min<std::size_t>(fSize, length);
  if (n > 0 && fBuffer) std::memcpy(destination, fBuffer.get(), n);
  return 1;
}
