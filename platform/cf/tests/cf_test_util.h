// Helpers shared by the Core Foundation tests.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CoreFoundation.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv::cf::test {

template <class T>
using Ref = orv::cf::CFHolder<T>;

inline Ref<CFStringRef> Str(const std::string& utf8) {
  return Ref<CFStringRef>(CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8));
}

// UTF-8 of str ("<unconvertible>" when it has no UTF-8 form).
inline std::string Utf8(CFStringRef str) {
  if (!str) return "<null>";
  CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(str), kCFStringEncodingUTF8) + 1;
  std::string buf(size_t(size), '\0');
  if (!CFStringGetCString(str, buf.data(), size, kCFStringEncodingUTF8)) return "<unconvertible>";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

inline std::string Describe(CFTypeRef cf) {
  Ref<CFStringRef> d(CFCopyDescription(cf));
  return Utf8(d.get());
}

inline Ref<CFNumberRef> Int(SInt64 v) {
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
}

inline Ref<CFNumberRef> Real(double v) {
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &v));
}

// A private folder, removed with everything in it at the end.
class TempDir : public orv_test::TempFolder {
 public:
  TempDir() : TempFolder("cftest") {}
  const std::string& path() const { return Path(); }
};

inline Ref<CFURLRef> PathUrl(const std::string& path, bool is_directory = false) {
  return Ref<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), is_directory));
}

inline Ref<CFDataRef> Bytes(const std::string& bytes) {
  return Ref<CFDataRef>(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
}

inline std::string BytesOf(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                     size_t(CFDataGetLength(data)));
}

// A binary property list whose entries all refer to one leaf, built as
// make_shared_leaf_plists.py builds the files of plist_corpus/: a container
// ("array" of `refs` references, "dict" of `refs` pairs of one key and the
// leaf, or "nested": `refs` references to an array of `inner` references)
// over one leaf ("data" or "ascii" of `units` bytes, "utf16" of `units`
// units).  One-byte references; offsets as wide as they need.
inline std::string SharedLeafPlist(const std::string& container, const std::string& kind,
                                   unsigned refs, unsigned units, unsigned inner = 0) {
  auto count = [](unsigned marker, unsigned n) {
    if (n < 15) return std::string(1, char(marker | n));
    return std::string{char(marker | 0x0F), char(0x11), char(n >> 8), char(n & 0xFF)};
  };
  std::string leaf;
  if (kind == "data") {
    leaf = count(0x40, units);
    for (unsigned i = 0; i < units; ++i) leaf.push_back(char(i % 251));
  } else if (kind == "ascii") {
    leaf = count(0x50, units) + std::string(units, 'a');
  } else {
    leaf = count(0x60, units);
    for (unsigned i = 0; i < units; ++i) leaf += std::string("\x00\xE9", 2);  // U+00E9
  }
  std::vector<std::string> objects;
  if (container == "array") {
    objects = {count(0xA0, refs) + std::string(refs, '\x01'), leaf};
  } else if (container == "dict") {
    objects = {count(0xD0, refs) + std::string(refs, '\x01') + std::string(refs, '\x02'), "\x51k",
               leaf};
  } else {
    objects = {count(0xA0, refs) + std::string(refs, '\x01'),
               count(0xA0, inner) + std::string(inner, '\x02'), leaf};
  }
  std::string out = "bplist00";
  std::vector<size_t> offsets;
  for (const std::string& o : objects) {
    offsets.push_back(out.size());
    out += o;
  }
  size_t table = out.size();
  int size = table < 0x100 ? 1 : table < 0x10000 ? 2 : 4;
  for (size_t off : offsets)
    for (int b = size - 1; b >= 0; --b) out.push_back(char((off >> (8 * b)) & 0xFF));
  std::string trailer(32, '\0');
  trailer[6] = char(size);
  trailer[7] = 1;
  trailer[15] = char(objects.size());
  for (int b = 0; b < 8; ++b) trailer[24 + b] = char((uint64_t(table) >> (8 * (7 - b))) & 0xFF);
  return out + trailer;
}

}  // namespace orv::cf::test
