/*
 * Stores each number as an int64_t or a double, picked once from its type, and compares, hashes
 * and converts from that one value. Creation reduces the type to its sized form, so the later
 * switches handle only six cases. Comparison across the two forms avoids rounding the integer to a
 * double, and the hash follows the same notion of equality. The two booleans are constant objects,
 * separate from numbers.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/cf/CFInternal.h"

namespace {

// 2^63, the first double above the int64_t range. The lower bound -2^63 is itself a valid int64_t,
// hence `>=` at the top and `<` at the bottom wherever a double is range-checked.
constexpr double kTwo63 = 9223372036854775808.0;

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Compares an integer with a double exactly; NaN orders last.
int CompareMixed(int64_t i, double d) {
  // NaN and out-of-range values must be settled before the cast below, which is undefined for
  // them.
  if (std::isnan(d)) return -1;
  if (d >= kTwo63) return -1;
  if (d < -kTwo63) return 1;
  double t = std::trunc(d);
  int64_t ti = static_cast<int64_t>(t);
  if (i != ti) return i < ti ? -1 : 1;
  // The whole parts are equal, so the fraction decides. For 3 and 3.5 it is 0.5 and the result is
  // -1; for -3 and -3.5 it is -0.5 and the result is 1.
  return Sign(0.0, d - t);
}

CFNumberType Sized(CFNumberType t) {
  switch (t) {
    case kCFNumberCharType:
      return kCFNumberSInt8Type;
    case kCFNumberShortType:
      return kCFNumberSInt16Type;
    case kCFNumberIntType:
      return kCFNumberSInt32Type;
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
      return kCFNumberSInt64Type;
    case kCFNumberFloatType:
      return kCFNumberFloat32Type;
    case kCFNumberDoubleType:
      return kCFNumberFloat64Type;
    default:
      return t;
  }
}

bool IsFloat(CFNumberType t) {
  t = Sized(t);
  return t == kCFNumberFloat32Type || t == kCFNumberFloat64Type;
}

// Relies on the type values running from 1 to kCFNumberMaxType without gaps.
bool Known(CFNumberType t) { return t >= 1 && t <= kCFNumberMaxType; }

// Clamps to the range of T and tells whether the value fitted: 300 as int8_t stores 127 and
// returns false. The copy by memcpy lets `out` have any alignment.
template <class T>
bool StoreInt(int64_t v, void* out) {
  constexpr int64_t lo = std::numeric_limits<T>::min();
  constexpr int64_t hi = std::numeric_limits<T>::max();
  T r = static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
  std::memcpy(out, &r, sizeof r);
  return v >= lo && v <= hi;
}

}  // namespace

struct __CFNumber final : orv::cf::Object {
  explicit __CFNumber(CFNumberType t)
      : Object(orv::cf::kTypeNumber), type(Sized(t)), is_float(IsFloat(t)) {}

  int Compare(const __CFNumber& o) const {
    if (is_float && o.is_float) {
      // Gives 0 for two NaNs, 1 when only this one is NaN and -1 when only the other is.
      if (std::isnan(d) || std::isnan(o.d)) return std::isnan(d) - std::isnan(o.d);
      return Sign(d, o.d);
    }
    if (!is_float && !o.is_float) return i < o.i ? -1 : (i > o.i ? 1 : 0);
    // CompareMixed takes the integer first, so the result is negated when this number is the
    // double.
    return is_float ? -CompareMixed(o.i, d) : CompareMixed(i, o.d);
  }
  bool Equal(const Object& other) const override {
    // The cast needs `other` to be a number; the type must have been compared before this call.
    return Compare(static_cast<const __CFNumber&>(other)) == 0;
  }
  CFHashCode Hash() const override {
    int64_t key = i;
    if (is_float) {
      // All NaNs compare equal whatever their bits, so they must share one hash.
      if (std::isnan(d)) return 0x4e614e;
      // Fractions and values outside the int64_t range equal no integer, so their own bytes can be
      // hashed. Whole values go through the integer key instead: 3.0 hashes as 3, and -0.0 as 0.
      if (d != std::trunc(d) || d >= kTwo63 || d < -kTwo63) return orv::cf::HashBytes(&d, sizeof d);
      key = static_cast<int64_t>(d);
    }
    return orv::cf::HashBytes(&key, sizeof key);
  }
  void Describe(std::u16string& out) const override {
    orv::cf::AppendAscii(out, is_float ? orv::cf::FormatDouble(d) : std::to_string(i));
  }

  CFNumberType type;
  bool is_float;
  // Only the member chosen by `is_float` holds the value; the other stays 0.
  int64_t i = 0;
  double d = 0;
};

struct __CFBoolean final : orv::cf::Object {
  constexpr explicit __CFBoolean(bool v) : Object(orv::cf::kTypeBoolean, true), value(v) {}
  CFHashCode Hash() const override { return value ? 1 : 0; }
  void Describe(std::u16string& out) const override {
    orv::cf::AppendAscii(out, value ? "true" : "false");
  }
  bool value;
};

namespace {
// constinit guarantees that no run-time initialization is needed, so static constructors elsewhere
// can already use both objects.
constinit orv::cf::Immortal<__CFBoolean> true_object(true);
constinit orv::cf::Immortal<__CFBoolean> false_object(false);
}  // namespace

const CFBooleanRef kCFBooleanTrue = &true_object.value;
const CFBooleanRef kCFBooleanFalse = &false_object.value;

CFTypeID CFBooleanGetTypeID(void) { return orv::cf::kTypeBoolean; }
Boolean CFBooleanGetValue(CFBooleanRef boolean) { return boolean->value; }

CFTypeID CFNumberGetTypeID(void) { return orv::cf::kTypeNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType the_type, const void* value_ptr) {
  if (!Known(the_type) || !value_ptr) return nullptr;
  auto* n = new __CFNumber(the_type);
  // The constructor has reduced the type, so Char, Int and the like arrive here as sized types,
  // and `default` is left with Float64 alone.
  switch (n->type) {
    case kCFNumberSInt8Type: {
      int8_t v;
      std::memcpy(&v, value_ptr, sizeof v);
      n->i = v;
      break;
    }
    case kCFNumberSInt16Type: {
      int16_t v;
      std::memcpy(&v, value_ptr, sizeof v);
      n->i = v;
      break;
    }
    case kCFNumberSInt32Type: {
      int32_t v;
      std::memcpy(&v, value_ptr, sizeof v);
      n->i = v;
      break;
    }
    case kCFNumberSInt64Type: {
      int64_t v;
      std::memcpy(&v, value_ptr, sizeof v);
      n->i = v;
      break;
    }
    case kCFNumberFloat32Type: {
      float v;
      std::memcpy(&v, value_ptr, sizeof v);
      n->d = v;
      break;
    }
    default: {
      double v;
      std::memcpy(&v, value_ptr, sizeof v);
      n->d = v;
      break;
    }
  }
  return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) { return number->type; }

CFIndex CFNumberGetByteSize(CFNumberRef number) {
  switch (number->type) {
    case kCFNumberSInt8Type:
      return 1;
    case kCFNumberSInt16Type:
      return 2;
    case kCFNumberSInt32Type:
    case kCFNumberFloat32Type:
      return 4;
    default:
      return 8;
  }
}

Boolean CFNumberIsFloatType(CFNumberRef number) { return number->is_float; }

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType the_type, void* value_ptr) {
  if (!Known(the_type) || !value_ptr) return false;
  CFNumberType t = Sized(the_type);
  if (IsFloat(t)) {
    double v = number->is_float ? number->d : static_cast<double>(number->i);
    // A large integer may round on the way to double: 2^53 + 1 becomes 2^53, and the cast back
    // shows the difference. The largest int64_t rounds up to 2^63, which the first test catches
    // before a cast that would be undefined.
    bool exact = number->is_float || (v < kTwo63 && static_cast<int64_t>(v) == number->i);
    if (t == kCFNumberFloat32Type) {
      float f = static_cast<float>(v);
      std::memcpy(value_ptr, &f, sizeof f);
      return exact && (std::isnan(v) || static_cast<double>(f) == v);
    }
    std::memcpy(value_ptr, &v, sizeof v);
    return exact;
  }
  int64_t v = number->i;
  bool exact = true;
  if (number->is_float) {
    double d = number->d;
    if (std::isnan(d)) {
      v = 0, exact = false;
    } else if (d >= kTwo63) {
      v = std::numeric_limits<int64_t>::max(), exact = false;
    } else if (d < -kTwo63) {
      v = std::numeric_limits<int64_t>::min(), exact = false;
    } else {
      v = static_cast<int64_t>(d);
      // A dropped fraction shows here: 3.5 gives 3, which is not equal to 3.5, so 3 is stored and
      // the call returns false.
      exact = static_cast<double>(v) == d;
    }
  }
  bool fits;
  switch (t) {
    case kCFNumberSInt8Type:
      fits = StoreInt<int8_t>(v, value_ptr);
      break;
    case kCFNumberSInt16Type:
      fits = StoreInt<int16_t>(v, value_ptr);
      break;
    case kCFNumberSInt32Type:
      fits = StoreInt<int32_t>(v, value_ptr);
      break;
    default:
      fits = StoreInt<int64_t>(v, value_ptr);
      break;
  }
  // Both steps must be lossless: 300.0 becomes 300 exactly but does not fit SInt8, so 127 is
  // stored and the answer is false.
  return exact && fits;
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef other, void*) {
  int c = number->Compare(*other);
  return c < 0 ? kCFCompareLessThan : (c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}
