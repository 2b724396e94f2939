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
  BinaryReader(const UInt8* b, size_t n, std::string* error) : b_(b), n_(n), error_(error) {}

  CFPropertyListRef Read() {
    if (n_ < 8 + 32 || std::memcmp(b_, "bplist00", 8) != 0)
      return Fail("too short for a binary property list");
    const UInt8* t = b_ + n_ - 32;
    offset_size_ = t[6];
    ref_size_ = t[7];
    uint64_t objects = Big(t + 8, 8);
    uint64_t top = Big(t + 16, 8);
    uint64_t table = Big(t + 24, 8);
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8)
      return Fail("bad integer sizes in the trailer");
    if (objects == 0 || top >= objects || table < 8 || table >= n_ - 32 ||
        objects > (n_ - 32 - table) / offset_size_)
      return Fail("bad object table");
    table_ = table;
    objects_ = objects;
    visits_left_ = n_ + 1;
    budget_left_ = std::max(kBinaryPlistMinBudget, kBinaryPlistBudgetPerByte * uint64_t(n_));
    in_progress_.assign(size_t(objects), false);
    return Object(top, 0);
  }

 private:
  CFPropertyListRef Fail(const char* why) {
    if (error_ && error_->empty()) *error_ = std::string("binary property list: ") + why;
    return nullptr;
  }

  // Takes `bytes` from the budget; false when it does not hold them.
  bool Spend(uint64_t bytes) {
    if (bytes > budget_left_) return false;
    budget_left_ -= bytes;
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
    uint64_t off = Big(b_ + table_ + i * offset_size_, offset_size_);
    return off >= 8 && off < table_ ? off : 0;
  }

  // Whether len bytes from at lie inside the object area.
  bool Fits(uint64_t at, uint64_t len) const { return at <= table_ && len <= table_ - at; }

  // The count of the marker at `at` (the low nibble, or a following
  // integer when it is 0xF); `at` moves past it.
  bool Count(uint64_t& at, uint64_t& count) const {
    count = b_[at] & 0x0F;
    ++at;
    if (count != 0x0F) return true;
    if (!Fits(at, 1) || (b_[at] & 0xF0) != 0x10) return false;
    size_t len = size_t(1) << (b_[at] & 0x0F);
    ++at;
    if (len > 8 || !Fits(at, len)) return false;
    count = Big(b_ + at, len);
    at += len;
    return true;
  }

  bool Refs(uint64_t at, uint64_t count, std::vector<uint64_t>& out) const {
    if (count > table_ / ref_size_ || !Fits(at, count * ref_size_)) return false;
    out.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
      out[size_t(i)] = Big(b_ + at + i * ref_size_, ref_size_);
      if (out[size_t(i)] >= objects_) return false;
    }
    return true;
  }

  CFPropertyListRef Object(uint64_t index, int depth) {
    if (depth > kMaxPlistDepth) return Fail("nested too deeply");
    if (visits_left_-- == 0) return Fail("containers are shared");
    if (in_progress_[size_t(index)]) return Fail("an object contains itself");
    uint64_t at = OffsetOf(index);
    if (!at) return Fail("an object offset is out of range");
    UInt8 marker = b_[at];
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return kCFBooleanFalse;
        if (marker == 0x09) return kCFBooleanTrue;
        return Fail("null and fill objects are not property-list values");
      case 0x1: {
        size_t len = size_t(1) << (marker & 0x0F);
        if (len > 16 || !Fits(at + 1, len)) return Fail("bad integer");
        const UInt8* p = b_ + at + 1;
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
        uint64_t bits = Big(b_ + at + 1, len);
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
        uint64_t bits = Big(b_ + at + 1, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return CFDateCreate(nullptr, d);
      }
      case 0x4: {
        uint64_t count;
        if (!Count(at, count) || !Fits(at, count)) return Fail("bad data");
        if (!Spend(count)) return OverBudget();
        return CFDataCreate(nullptr, b_ + at, CFIndex(count));
      }
      case 0x5: {
        uint64_t count;
        if (!Count(at, count) || !Fits(at, count)) return Fail("bad string");
        if (!Spend(2 * count)) return OverBudget();
        std::u16string units;
        for (uint64_t i = 0; i < count; ++i) {
          if (b_[at + i] >= 0x80) return Fail("an ASCII string holds a non-ASCII byte");
          units.push_back(b_[at + i]);
        }
        return MakeString(std::move(units));
      }
      case 0x6: {
        uint64_t count;
        if (!Count(at, count) || count > table_ / 2 || !Fits(at, count * 2))
          return Fail("bad string");
        if (!Spend(2 * count)) return OverBudget();
        std::u16string units;
        for (uint64_t i = 0; i < count; ++i) units.push_back(char16_t(Big(b_ + at + 2 * i, 2)));
        return MakeString(std::move(units));
      }
      case 0xA:
      case 0xD: {
        bool dict = (marker >> 4) == 0xD;
        uint64_t count;
        std::vector<uint64_t> refs;
        if (!Count(at, count) || count > table_ || !Refs(at, dict ? count * 2 : count, refs))
          return Fail(dict ? "bad dictionary" : "bad array");
        if (!Spend(8 * refs.size())) return OverBudget();
        in_progress_[size_t(index)] = true;
        CFPropertyListRef out = dict ? Dictionary(refs, count, depth) : Array(refs, depth);
        in_progress_[size_t(index)] = false;
        return out;
      }
      default:
        return Fail("an object of a kind property lists do not hold");
    }
  }

  CFPropertyListRef Array(const std::vector<uint64_t>& refs, int depth) {
    Owned<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (uint64_t r : refs) {
      Owned<CFTypeRef> item(Object(r, depth + 1));
      if (!item) return nullptr;
      CFArrayAppendValue(a, item.get());
    }
    return a.release();
  }

  CFPropertyListRef Dictionary(const std::vector<uint64_t>& refs, uint64_t count, int depth) {
    Owned<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (uint64_t i = 0; i < count; ++i) {
      Owned<CFTypeRef> key(Object(refs[size_t(i)], depth + 1));
      if (!key) return nullptr;
      if (CFGetTypeID(key) != CFStringGetTypeID()) return Fail("a key is not a string");
      Owned<CFTypeRef> value(Object(refs[size_t(count + i)], depth + 1));
      if (!value) return nullptr;
      CFDictionarySetValue(d, key.get(), value.get());
    }
    return d.release();
  }

  const UInt8* b_;
  size_t n_;
  std::string* error_;
  size_t offset_size_ = 0;
  size_t ref_size_ = 0;
  uint64_t table_ = 0;
  uint64_t objects_ = 0;
  uint64_t visits_left_ = 0;
  uint64_t budget_left_ = 0;
  std::vector<bool> in_progress_;
};

}  // namespace

CFPropertyListRef ReadBinaryPlist(const UInt8* bytes, size_t length, std::string* error) {
  BinaryReader r(bytes, length, error);
  return r.Read();
}

}  // namespace orv::cf
