// Reads binary property lists ("bplist00") with every offset, size and
// reference checked before use.  (libplist's reader is not used for input:
// its accessors abort on some malformed lists.)
//
// Objects may be shared, and each visit of a shared object makes a copy, so
// what one read makes is bounded twice: by the number of visits (one more
// than the input's size) and by a byte budget, the larger of
// kBinaryPlistMinBudget and kBinaryPlistBudgetPerByte times the input size.
// The budget counts the bytes of data, two bytes per string unit (ASCII
// strings too) and eight per container entry (sixteen per dictionary pair),
// at every visit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFPropertyListInternal.h"

namespace orv::cf {
namespace {

constexpr uint64_t kBinaryPlistMinBudget = uint64_t(16) << 20;
constexpr uint64_t kBinaryPlistBudgetPerByte = 8;

class BinaryReader {
 public:
  BinaryReader(const UInt8* b, size_t n, std::string* error) : fBytes(b), fSize(n), fError(error) {}

  CFPropertyListRef Read() {
    if (fSize < 8 + 32 || std::memcmp(fBytes, "bplist00", 8) != 0)
      return Fail("too short for a binary property list");
    const UInt8* t = fBytes + fSize - 32;
    fOffsetSize = t[6];
    fRefSize = t[7];
    uint64_t objects = Big(t + 8, 8);
    uint64_t top = Big(t + 16, 8);
    uint64_t table = Big(t + 24, 8);
    if (fOffsetSize < 1 || fOffsetSize > 8 || fRefSize < 1 || fRefSize > 8)
      return Fail("bad integer sizes in the trailer");
    if (objects == 0 || top >= objects || table < 8 || table >= fSize - 32 ||
        objects > (fSize - 32 - table) / fOffsetSize)
      return Fail("bad object table");
    fTable = table;
    fObjects = objects;
    fVisitsLeft = fSize + 1;
    fBudgetLeft = std::max(kBinaryPlistMinBudget, kBinaryPlistBudgetPerByte * uint64_t(fSize));
    fInProgress.assign(size_t(objects), false);
    return Object(top, 0);
  }

 private:
  CFPropertyListRef Fail(const char* why) {
    if (fError && fError->empty()) *fError = std::string("binary property list: ") + why;
    return nullptr;
  }

  // Takes `bytes` from the budget; false when it does not hold them.
  bool Spend(uint64_t bytes) {
    if (bytes > fBudgetLeft) return false;
    fBudgetLeft -= bytes;
    return true;
  }

  CFPropertyListRef OverBudget() { return Fail("shared objects would take too much memory"); }

  static uint64_t Big(const UInt8* p, size_t len) {
    uint64_t v = 0;
    for (size_t i = 0; i < len; ++i) v = (v << 8) | p[i];
    return v;
  }

  // Offset of object i, or 0 when out of range.
  uint64_t OffsetOf(uint64_t i) const {
    uint64_t off = Big(fBytes + fTable + i * fOffsetSize, fOffsetSize);
    return off >= 8 && off < fTable ? off : 0;
  }

  // Whether len bytes from at lie inside the object area.
  bool Fits(uint64_t at, uint64_t len) const { return at <= fTable && len <= fTable - at; }

  // The count of the marker at `at` (the low nibble, or a following
  // integer when it is 0xF); `at` moves past it.
  bool Count(uint64_t& at, uint64_t& count) const {
    count = fBytes[at] & 0x0F;
    ++at;
    if (count != 0x0F) return true;
    if (!Fits(at, 1) || (fBytes[at] & 0xF0) != 0x10) return false;
    size_t len = size_t(1) << (fBytes[at] & 0x0F);
    ++at;
    if (len > 8 || !Fits(at, len)) return false;
    count = Big(fBytes + at, len);
    at += len;
    return true;
  }

  bool Refs(uint64_t at, uint64_t count, std::vector<uint64_t>& out) const {
    if (count > fTable / fRefSize || !Fits(at, count * fRefSize)) return false;
    out.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
      out[size_t(i)] = Big(fBytes + at + i * fRefSize, fRefSize);
      if (out[size_t(i)] >= fObjects) return false;
    }
    return true;
  }

  CFPropertyListRef Object(uint64_t index, int depth) {
    if (depth > kMaxPlistDepth) return Fail("nested too deeply");
    if (fVisitsLeft-- == 0) return Fail("containers are shared");
    if (fInProgress[size_t(index)]) return Fail("an object contains itself");
    uint64_t at = OffsetOf(index);
    if (!at) return Fail("an object offset is out of range");
    UInt8 marker = fBytes[at];
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return kCFBooleanFalse;
        if (marker == 0x09) return kCFBooleanTrue;
        return Fail("null and fill objects are not property-list values");
      case 0x1: {
        size_t len = size_t(1) << (marker & 0x0F);
        if (len > 16 || !Fits(at + 1, len)) return Fail("bad integer");
        const UInt8* p = fBytes + at + 1;
        if (len == 16) {  // 128-bit, signed: only values that fit SInt64
          uint64_t high = Big(p, 8);
          bool negative = (p[8] & 0x80) != 0;
          if (high != (negative ? ~uint64_t(0) : 0)) return Fail("integer out of range");
          p += 8, len = 8;
        }
        uint64_t u = Big(p, len);
        SInt64 v = SInt64(u);  // 8 and 16 bytes are signed, shorter ones unsigned
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
      }
      case 0x2: {
        size_t len = size_t(1) << (marker & 0x0F);
        if ((len != 4 && len != 8) || !Fits(at + 1, len)) return Fail("bad real");
        double d;
        uint64_t bits = Big(fBytes + at + 1, len);
        if (len == 4) {
          uint32_t b32 = uint32_t(bits);
          float f;
          std::memcpy(&f, &b32, 4);
          d = f;
        } else {
          std::memcpy(&d, &bits, 8);
        }
        return CFNumberCreate(nullptr, kCFNumberDoubleType, &d);
      }
      case 0x3: {
        if (marker != 0x33 || !Fits(at + 1, 8)) return Fail("bad date");
        uint64_t bits = Big(fBytes + at + 1, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return CFDateCreate(nullptr, d);
      }
      case 0x4: {
        uint64_t count;
        if (!Count(at, count) || !Fits(at, count)) return Fail("bad data");
        if (!Spend(count)) return OverBudget();
        return CFDataCreate(nullptr, fBytes + at, CFIndex(count));
      }
      case 0x5: {
        uint64_t count;
        if (!Count(at, count) || !Fits(at, count)) return Fail("bad string");
        if (!Spend(2 * count)) return OverBudget();
        std::u16string units;
        for (uint64_t i = 0; i < count; ++i) {
          if (fBytes[at + i] >= 0x80) return Fail("an ASCII string holds a non-ASCII byte");
          units.push_back(fBytes[at + i]);
        }
        return MakeString(std::move(units));
      }
      case 0x6: {
        uint64_t count;
        if (!Count(at, count) || count > fTable / 2 || !Fits(at, count * 2))
          return Fail("bad string");
        if (!Spend(2 * count)) return OverBudget();
        std::u16string units;
        for (uint64_t i = 0; i < count; ++i) units.push_back(char16_t(Big(fBytes + at + 2 * i, 2)));
        return MakeString(std::move(units));
      }
      case 0xA:
      case 0xD: {
        bool dict = (marker >> 4) == 0xD;
        uint64_t count;
        std::vector<uint64_t> refs;
        if (!Count(at, count) || count > fTable || !Refs(at, dict ? count * 2 : count, refs))
          return Fail(dict ? "bad dictionary" : "bad array");
        if (!Spend(8 * refs.size())) return OverBudget();
        fInProgress[size_t(index)] = true;
        CFPropertyListRef out = dict ? Dictionary(refs, count, depth) : Array(refs, depth);
        fInProgress[size_t(index)] = false;
        return out;
      }
      default:
        return Fail("an object of a kind property lists do not hold");
    }
  }

  CFPropertyListRef Array(const std::vector<uint64_t>& refs, int depth) {
    CFHolder<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (uint64_t r : refs) {
      CFHolder<CFTypeRef> item(Object(r, depth + 1));
      if (!item) return nullptr;
      CFArrayAppendValue(a.get(), item.get());
    }
    return a.release();
  }

  CFPropertyListRef Dictionary(const std::vector<uint64_t>& refs, uint64_t count, int depth) {
    CFHolder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (uint64_t i = 0; i < count; ++i) {
      CFHolder<CFTypeRef> key(Object(refs[size_t(i)], depth + 1));
      if (!key) return nullptr;
      if (CFGetTypeID(key.get()) != CFStringGetTypeID()) return Fail("a key is not a string");
      CFHolder<CFTypeRef> value(Object(refs[size_t(count + i)], depth + 1));
      if (!value) return nullptr;
      CFDictionarySetValue(d.get(), key.get(), value.get());
    }
    return d.release();
  }

  const UInt8* fBytes;
  size_t fSize;
  std::string* fError;
  size_t fOffsetSize = 0;
  size_t fRefSize = 0;
  uint64_t fTable = 0;
  uint64_t fObjects = 0;
  uint64_t fVisitsLeft = 0;
  uint64_t fBudgetLeft = 0;
  std::vector<bool> fInProgress;
};

}  // namespace

CFPropertyListRef ReadBinaryPlist(const UInt8* bytes, size_t length, std::string* error) {
  BinaryReader r(bytes, length, error);
  return r.Read();
}

}  // namespace orv::cf
