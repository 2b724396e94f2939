// Helpers shared by the Core Foundation tests.
#ifndef ORV_PLATFORM_CF_TESTS_CF_TEST_UTIL_H
#define ORV_PLATFORM_CF_TESTS_CF_TEST_UTIL_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CoreFoundation.h"

namespace orv::cf::test {

template <class T>
using Ref = orv::cf::Owned<T>;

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
  return Utf8(d);
}

inline Ref<CFNumberRef> Int(SInt64 v) {
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
}

inline Ref<CFNumberRef> Real(double v) {
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &v));
}

// A private folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cftest.XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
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

}  // namespace orv::cf::test

#endif
