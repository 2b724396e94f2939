/*
 * Keeps byte buffers in a vector owned by the object, with one type for fixed and mutable data.
 * The create functions copy the caller's bytes, and the editing functions work directly on the
 * vector. The is_mutable flag is consulted only when copying, so editing relies on callers passing
 * buffers that were created mutable.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cf/CFInternal.h"

struct __CFData final : orv::cf::Object {
  __CFData(const UInt8* p, size_t n, bool m)
      : Object(orv::cf::kTypeData), bytes(p, p + n), is_mutable(m) {}
  bool Equal(const Object& other) const override {
    return bytes == static_cast<const __CFData&>(other).bytes;
  }
  CFHashCode Hash() const override { return orv::cf::HashBytes(bytes.data(), bytes.size()); }
  // Two hex digits per byte: 0x0a, 0xff gives "<0aff>".
  void Describe(std::u16string& out) const override {
    static const char digits[] = "0123456789abcdef";
    out.push_back(u'<');
    for (UInt8 b : bytes) {
      out.push_back(char16_t(digits[b >> 4]));
      out.push_back(char16_t(digits[b & 15]));
    }
    out.push_back(u'>');
  }
  std::vector<UInt8> bytes;
  bool is_mutable;
};

namespace {
// Gives empty buffers a non-null address, since an empty vector's data() may be null.
const UInt8 kEmpty[1] = {0};
}

CFTypeID CFDataGetTypeID(void) { return orv::cf::kTypeData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  return new __CFData(bytes ? bytes : kEmpty, size_t(length), false);
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytes_deallocator) {
  CFDataRef d = CFDataCreate(nullptr, bytes, length);
  // Runs only after a successful copy; when the result is null the caller still owns the bytes.
  if (d && bytes && bytes_deallocator != kCFAllocatorNull) std::free(const_cast<UInt8*>(bytes));
  return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) {
  // Immutable data can be shared, so a copy is just one more reference.
  if (!data->is_mutable) return static_cast<CFDataRef>(CFRetain(data));
  return new __CFData(CFDataGetBytePtr(data), data->bytes.size(), false);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) {
  return new __CFData(kEmpty, 0, true);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data) {
  return new __CFData(CFDataGetBytePtr(data), data->bytes.size(), true);
}

CFIndex CFDataGetLength(CFDataRef data) { return CFIndex(data->bytes.size()); }

const UInt8* CFDataGetBytePtr(CFDataRef data) {
  return data->bytes.empty() ? kEmpty : data->bytes.data();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
  return data->bytes.empty() ? const_cast<UInt8*>(kEmpty) : data->bytes.data();
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
  // The range must lie within the data; it is not checked here.
  if (range.length > 0)
    std::memcpy(buffer, data->bytes.data() + range.location, size_t(range.length));
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
  // Shrinks or grows. A negative length would turn into a huge size_t.
  data->bytes.resize(size_t(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extra_length) {
  data->bytes.resize(data->bytes.size() + size_t(extra_length), 0);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
  if (length <= 0) return;
  std::vector<UInt8> piece(bytes, bytes + length);  // bytes may alias data
  data->bytes.insert(data->bytes.end(), piece.begin(), piece.end());
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* new_bytes,
                        CFIndex new_length) {
  std::vector<UInt8> piece;
  // Copied before the erase, because new_bytes may point into this same buffer. With 01 02 03 04,
  // range {1, 2} and new byte AA, the erase leaves 01 04 and the insert gives 01 AA 04.
  if (new_length > 0) piece.assign(new_bytes, new_bytes + new_length);
  auto first = data->bytes.begin() + range.location;
  data->bytes.erase(first, first + range.length);
  data->bytes.insert(data->bytes.begin() + range.location, piece.begin(), piece.end());
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range) {
  CFDataReplaceBytes(data, range, nullptr, 0);
}
