/*
 * Holds property-list values in a variant and converts them to and from Core Foundation objects,
 * which also do the work of descriptions and serialised data. Arrays and dictionaries sit behind
 * owning pointers, so copying, comparing, hashing and converting all recurse through the tree.
 * Conversion either succeeds for the whole tree or yields nothing. Equality and hashing must
 * change together, since values that compare equal have to hash alike. A dictionary keeps its
 * entries in a vector for order and a map from key to position for lookup, and both must be
 * updated in step.
 */
#include "platform/foundation/PlistValue.h"

#include <cmath>
#include <cstring>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CoreFoundation.h"

namespace {

using orv::cf::CFHolder;

// Depends on the order of its calls, which suits arrays; the unsigned arithmetic may wrap.
std::size_t Mix(std::size_t h, std::size_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// An integer-valued real as its integer, when it has one.
std::optional<std::int64_t> IntegralValue(double d) {
  // The test is written so that NaN fails it too. The upper bound is exclusive because 2^63 itself
  // does not fit, and casting a double outside the range would be undefined.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  const auto i = std::int64_t(d);
  // The cast drops the fraction, so 2.5 becomes 2, which differs from 2.5 and gives nothing; -0.0
  // gives 0.
  return double(i) == d ? std::optional<std::int64_t>(i) : std::nullopt;
}

// The caller owns the result. Bytes that are not UTF-8 give null, unless `lossy` allows the second
// reading, in which each byte stands for one character.
CFStringRef MakeCFString(const std::string& s, bool lossy) {
  auto bytes = reinterpret_cast<const UInt8*>(s.data());
  CFStringRef r =
      CFStringCreateWithBytes(nullptr, bytes, CFIndex(s.size()), kCFStringEncodingUTF8, false);
  if (r == nullptr && lossy) {
    r = CFStringCreateWithBytes(nullptr, bytes, CFIndex(s.size()), kCFStringEncodingISOLatin1,
                                false);
  }
  return r;
}

std::string Utf8Of(CFStringRef s) {
  const CFIndex length = CFStringGetLength(s);
  CFIndex used = 0;
  // With no buffer this call only measures: `used` receives the byte count that sizes `out` for
  // the second call. Both calls must pass the same range, encoding and loss byte, or the size
  // would not match.
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
  std::string out(size_t(used), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), used, &used);
  return out;
}

// The CF form; for a description, objects become their descriptions and
// strings are read leniently.
CFTypeRef ToCF(const PlistValue& v, bool forDescription) {
  // Every non-null result carries one reference for the caller. That is why the shared constants
  // are retained here, while the Create calls already return an owned object.
  switch (v.GetKind()) {
    case PlistValue::Kind::kNull:
      return CFRetain(kCFNull);
    case PlistValue::Kind::kBool:
      return CFRetain(*v.AsBool() ? kCFBooleanTrue : kCFBooleanFalse);
    case PlistValue::Kind::kInteger: {
      const std::int64_t i = *v.AsInteger();
      return CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
    }
    case PlistValue::Kind::kReal: {
      const double d = *v.AsReal();
      return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }
    case PlistValue::Kind::kString:
      return MakeCFString(*v.AsString(), forDescription);
    case PlistValue::Kind::kData: {
      const NSData& d = *v.AsData();
      return CFDataCreate(nullptr, d.data(), CFIndex(d.size()));
    }
    case PlistValue::Kind::kDate:
      return CFDateCreate(nullptr, v.AsDate()->TimeIntervalSinceReferenceDate());
    case PlistValue::Kind::kArray: {
      CFHolder<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
      for (const PlistValue& e : *v.AsArray()) {
        CFHolder<CFTypeRef> item(ToCF(e, forDescription));
        // One element without a CF form fails the whole tree; the holders release what was built
        // so far.
        if (item.get() == nullptr) return nullptr;
        // The array's callbacks retain the item, so it outlives the holder that lets go at the end
        // of this pass.
        CFArrayAppendValue(a.get(), item.get());
      }
      return a.release();
    }
    case PlistValue::Kind::kDictionary: {
      CFHolder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
          nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
      for (const auto& [key, value] : *v.AsDictionary()) {
        CFHolder<CFStringRef> k(MakeCFString(key, forDescription));
        CFHolder<CFTypeRef> item(ToCF(value, forDescription));
        if (k.get() == nullptr || item.get() == nullptr) return nullptr;
        CFDictionarySetValue(d.get(), k.get(), item.get());
      }
      return d.release();
    }
    case PlistValue::Kind::kObject:
      // An object has no property-list form, so outside a description it makes the conversion
      // fail.
      return forDescription ? MakeCFString(v.AsObject()->Description(), true) : nullptr;
  }
  return nullptr;
}

}  // namespace

// --- values ---

PlistValue::PlistValue(Array a) : fValue(std::make_unique<Array>(std::move(a))) {}
PlistValue::PlistValue(Dictionary d) : fValue(std::make_unique<Dictionary>(std::move(d))) {}
PlistValue::~PlistValue() = default;

// fValue starts as null, so the assignment has a valid value to replace.
PlistValue::PlistValue(const PlistValue& other) { *this = other; }

// The unique_ptr alternatives cannot be copied, so containers are cloned here, and copying their
// elements comes back to this operator at each level. Objects take the last branch, where copying
// the shared_ptr shares them.
PlistValue& PlistValue::operator=(const PlistValue& other) {
  if (this == &other) return *this;
  if (const Array* a = other.AsArray()) {
    fValue = std::make_unique<Array>(*a);
  } else if (const Dictionary* d = other.AsDictionary()) {
    fValue = std::make_unique<Dictionary>(*d);
  } else {
    std::visit(
        [this](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          // std::visit compiles the lambda for every alternative, and assigning a const unique_ptr
          // would not compile. The containers themselves were handled above.
          if constexpr (!std::is_same_v<T, std::unique_ptr<Array>> &&
                        !std::is_same_v<T, std::unique_ptr<Dictionary>>) {
            fValue = x;
          }
        },
        other.fValue);
  }
  return *this;
}

// Integers beyond 2^53 may be rounded here, so operator== compares exactly whenever an integer
// takes part.
std::optional<double> PlistValue::AsNumber() const {
  if (const std::int64_t* i = AsInteger()) return double(*i);
  if (const double* d = AsReal()) return *d;
  return std::nullopt;
}

const PlistValue::Array* PlistValue::AsArray() const {
  const auto* p = std::get_if<std::unique_ptr<Array>>(&fValue);
  // A value that was moved from keeps its kind but has an empty pointer inside, so the result can
  // be null although GetKind still says kArray. The same goes for dictionaries.
  return p ? p->get() : nullptr;
}

PlistValue::Array* PlistValue::AsArray() {
  auto* p = std::get_if<std::unique_ptr<Array>>(&fValue);
  return p ? p->get() : nullptr;
}

const PlistValue::Dictionary* PlistValue::AsDictionary() const {
  const auto* p = std::get_if<std::unique_ptr<Dictionary>>(&fValue);
  return p ? p->get() : nullptr;
}

PlistValue::Dictionary* PlistValue::AsDictionary() {
  auto* p = std::get_if<std::unique_ptr<Dictionary>>(&fValue);
  return p ? p->get() : nullptr;
}

std::shared_ptr<NSObject> PlistValue::AsObject() const {
  const auto* p = std::get_if<std::shared_ptr<NSObject>>(&fValue);
  return p ? *p : nullptr;
}

bool PlistValue::operator==(const PlistValue& other) const {
  // Numbers come before the comparison of kinds, because an integer and a real of the same value
  // are equal though their kinds differ.
  if (const auto n = AsNumber()) {
    const auto m = other.AsNumber();
    if (!m) return false;
    const std::int64_t* i = AsInteger();
    const std::int64_t* j = other.AsInteger();
    if (i && j) return *i == *j;
    if (i || j) {  // an integer and a real: exact, also beyond 2^53
      const std::int64_t whole = i ? *i : *j;
      // As doubles, 9007199254740993 and 9007199254740992.0 would look the same. Turning the real
      // into an integer instead keeps them apart, and a real such as 3.5 has no integer and equals
      // none.
      const auto real = IntegralValue(i ? *other.AsReal() : *AsReal());
      return real && *real == whole;
    }
    // NaN counts as equal to NaN, unlike in plain double comparison, so a copy of a value still
    // equals it; Hash gives every NaN one hash to match.
    return *n == *m || (std::isnan(*n) && std::isnan(*m));
  }
  if (GetKind() != other.GetKind()) return false;
  switch (GetKind()) {
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return *AsBool() == *other.AsBool();
    case Kind::kString:
      return *AsString() == *other.AsString();
    case Kind::kData:
      return *AsData() == *other.AsData();
    case Kind::kDate:
      return *AsDate() == *other.AsDate();
    case Kind::kArray:
      return *AsArray() == *other.AsArray();
    case Kind::kDictionary:
      return *AsDictionary() == *other.AsDictionary();
    case Kind::kObject: {
      const auto a = AsObject();
      const auto b = other.AsObject();
      // The pointer comparison settles shared objects without calling IsEqual.
      return a == b || a->IsEqual(*b);
    }
    default:
      return false;
  }
}

std::size_t PlistValue::Hash() const {
  const std::size_t kind = std::size_t(GetKind());
  switch (GetKind()) {
    case Kind::kNull:
      return 0x6e756c6c;
    case Kind::kBool:
      return Mix(kind, *AsBool());
    case Kind::kInteger:
    case Kind::kReal: {
      // Integers and integral reals hash alike.
      if (const std::int64_t* i = AsInteger()) return std::hash<std::int64_t>{}(*i);
      const double d = *AsReal();
      // The real 3.0 takes the integer hash of 3, as operator== requires; 3.5 falls through to the
      // hash of the double.
      if (const auto i = IntegralValue(d)) return std::hash<std::int64_t>{}(*i);
      return std::isnan(d) ? 0x6e616e : std::hash<double>{}(d);
    }
    case Kind::kString:
      return std::hash<std::string>{}(*AsString());
    case Kind::kData:
      return std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(AsData()->data()), AsData()->size()));
    case Kind::kDate:
      // Adding 0.0 turns -0.0 into 0.0, so the two zeros hash alike.
      return Mix(kind, std::hash<double>{}(AsDate()->TimeIntervalSinceReferenceDate() + 0.0));
    case Kind::kArray: {
      std::size_t h = kind;
      // Each step mixes in the hash so far, so [1, 2] and [2, 1] generally differ.
      for (const PlistValue& e : *AsArray()) h = Mix(h, e.Hash());
      return h;
    }
    case Kind::kDictionary: {
      std::size_t h = kind + AsDictionary()->size();
      for (const auto& [key, value] : *AsDictionary()) {
        // Key and value are mixed as a pair and the pairs are summed, because dictionaries holding
        // the same entries in another order are equal.
        h += Mix(std::hash<std::string>{}(key), value.Hash());  // order-blind
      }
      return h;
    }
    case Kind::kObject:
      return AsObject()->Hash();
  }
  return 0;
}

std::string PlistValue::Description() const {
  CFHolder<CFTypeRef> cf(ToCF(*this, true));
  if (cf.get() == nullptr) return "(null)";
  CFHolder<CFStringRef> text(CFCopyDescription(cf.get()));
  return Utf8Of(text.get());
}

CFPropertyListRef PlistValue::CreateCFPropertyList() const { return ToCF(*this, false); }

std::optional<PlistValue> PlistValue::FromCFPropertyList(CFTypeRef value) {
  if (value == nullptr) return std::nullopt;
  const CFTypeID type = CFGetTypeID(value);
  // A CF null is a value that was read successfully, unlike the nullopt given for what cannot be
  // read.
  if (type == CFNullGetTypeID()) return PlistValue();
  if (type == CFBooleanGetTypeID()) {
    return PlistValue(bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value))));
  }
  if (type == CFNumberGetTypeID()) {
    auto n = static_cast<CFNumberRef>(value);
    // The float test has to come first: reading a float number as an SInt64 would lose its
    // fraction.
    if (CFNumberIsFloatType(n)) {
      double d = 0;
      CFNumberGetValue(n, kCFNumberFloat64Type, &d);
      return PlistValue(d);
    }
    std::int64_t i = 0;
    CFNumberGetValue(n, kCFNumberSInt64Type, &i);
    return PlistValue(i);
  }
  if (type == CFStringGetTypeID()) return PlistValue(Utf8Of(static_cast<CFStringRef>(value)));
  if (type == CFDataGetTypeID()) {
    auto d = static_cast<CFDataRef>(value);
    const UInt8* bytes = CFDataGetBytePtr(d);
    return PlistValue(NSData(bytes, bytes + CFDataGetLength(d)));
  }
  if (type == CFDateGetTypeID()) {
    return PlistValue(NSDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))));
  }
  if (type == CFArrayGetTypeID()) {
    auto a = static_cast<CFArrayRef>(value);
    Array out;
    out.reserve(size_t(CFArrayGetCount(a)));
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      auto e = FromCFPropertyList(CFArrayGetValueAtIndex(a, i));
      if (!e) return std::nullopt;
      out.push_back(std::move(*e));
    }
    return PlistValue(std::move(out));
  }
  if (type == CFDictionaryGetTypeID()) {
    auto d = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(d);
    // Two parallel arrays, filled in matching order. The pointers are borrowed from the
    // dictionary, so nothing is released here.
    std::vector<const void*> keys(static_cast<size_t>(count)), values(keys.size());
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    Dictionary out;
    for (CFIndex i = 0; i < count; ++i) {
      // CFGetTypeID must not be given null, so the null test comes first.
      if (keys[size_t(i)] == nullptr || CFGetTypeID(keys[size_t(i)]) != CFStringGetTypeID()) {
        return std::nullopt;
      }
      auto e = FromCFPropertyList(values[size_t(i)]);
      if (!e) return std::nullopt;
      out.Set(Utf8Of(static_cast<CFStringRef>(keys[size_t(i)])), std::move(*e));
    }
    return PlistValue(std::move(out));
  }
  return std::nullopt;
}

std::optional<NSData> PlistValue::PropertyListData(CFPropertyListFormat format) const {
  CFHolder<CFPropertyListRef> cf(CreateCFPropertyList());
  if (cf.get() == nullptr) return std::nullopt;
  CFHolder<CFDataRef> data(CFPropertyListCreateData(nullptr, cf.get(), format, 0, nullptr));
  // This is where a tree holding null ends: it has a CF form, but the serialiser refuses it.
  if (data.get() == nullptr) return std::nullopt;
  const UInt8* bytes = CFDataGetBytePtr(data.get());
  return NSData(bytes, bytes + CFDataGetLength(data.get()));
}

std::optional<PlistValue> PlistValue::FromPropertyListData(const NSData& bytes) {
  CFHolder<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
  CFHolder<CFPropertyListRef> cf(
      CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
  if (cf.get() == nullptr) return std::nullopt;
  // The result holds its own copies of strings and bytes, so the CF tree may be released on
  // return.
  return FromCFPropertyList(cf.get());
}

// --- dictionaries ---

PlistValue::Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  // A repeated key keeps its first position and takes the last value.
  for (const Entry& e : entries) Set(e.first, e.second);
}

const PlistValue* PlistValue::Dictionary::Find(std::string_view key) const {
  auto it = fIndex.find(key);
  // The pointer is good only until the next Set or Remove, either of which may move the entries.
  return it == fIndex.end() ? nullptr : &fEntries[it->second].second;
}

PlistValue* PlistValue::Dictionary::Find(std::string_view key) {
  auto it = fIndex.find(key);
  return it == fIndex.end() ? nullptr : &fEntries[it->second].second;
}

void PlistValue::Dictionary::Set(std::string key, PlistValue value) {
  if (PlistValue* there = Find(key)) {
    *there = std::move(value);
    return;
  }
  // The key is copied into the index before the next line moves it away, and the size before the
  // append is the new entry's position. Swapping the two lines would index an emptied key one
  // place too far.
  fIndex.emplace(key, fEntries.size());
  fEntries.emplace_back(std::move(key), std::move(value));
}

bool PlistValue::Dictionary::Remove(std::string_view key) {
  auto it = fIndex.find(key);
  if (it == fIndex.end()) return false;
  // Read before the erase, which invalidates `it`.
  const std::size_t at = it->second;
  fIndex.erase(it);
  fEntries.erase(fEntries.begin() + std::ptrdiff_t(at));
  // Later entries have moved down one place. Removing b from a=0, b=1, c=2 leaves c at 1. This
  // makes a removal linear in the size of the dictionary.
  for (auto& [k, i] : fIndex) {
    if (i > at) --i;
  }
  return true;
}

std::vector<std::string> PlistValue::Dictionary::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(fEntries.size());
  for (const Entry& e : fEntries) keys.push_back(e.first);
  return keys;
}

bool PlistValue::Dictionary::operator==(const Dictionary& other) const {
  // Keys are unique, so with equal sizes, finding each key of one side in the other proves that
  // the key sets match.
  if (size() != other.size()) return false;
  for (const auto& [key, value] : fEntries) {
    const PlistValue* there = other.Find(key);
    if (there == nullptr || !(*there == value)) return false;
  }
  return true;
}
