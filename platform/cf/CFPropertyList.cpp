// Property lists: XML read and written and binary written through
// libplist, binary read by our own checked reader, and the entry points
// that pick the form.
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFPropertyListInternal.h"
#include "platform/cf/CFStringEncoding.h"

namespace {

using orv::cf::CFHolder;
using orv::cf::kMaxPlistDepth;

// Converts property lists between bytes and Core Foundation trees, and copies and checks such
// trees. Read picks the form from the leading bytes: binary goes to ReadBinaryPlist, OpenStep text
// to ParseOpenStep, and XML through CheckXmlPlist and libplist to FromPlist. Writing runs the
// other way, with ToPlist building a libplist tree that CFPropertyListCreateData turns into XML or
// binary. ToPlist, FromPlist, DeepCopy and Valid recurse with a depth count and reject the entire
// tree when one part is unfit. Containers under construction sit in PlistPtr or CFHolder, so an
// early return frees them.
struct PlistFree {
  void operator()(plist_t p) const {
    if (p) plist_free(p);
  }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

bool IsType(CFTypeRef cf, CFTypeID id) { return CFGetTypeID(cf) == id; }

// A dictionary's keys and values as parallel arrays, so that index i pairs them. The pointers are
// borrowed: the dictionary must outlive this object and stay unchanged meanwhile.
struct Entries {
  explicit Entries(CFDictionaryRef d)
      : keys(static_cast<size_t>(CFDictionaryGetCount(d))), values(keys.size()) {
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
  }
  // Whether key i is a string.
  bool StringKey(size_t i) const { return keys[i] && IsType(keys[i], CFStringGetTypeID()); }
  // Must stay declared before values: members are initialised in declaration order, and values
  // takes its size from keys.
  std::vector<const void*> keys;
  std::vector<const void*> values;
};

// A string's UTF-8 for libplist: no lone surrogates, no NUL.
bool PlistText(CFStringRef s, std::string& out) {
  auto utf8 = orv::cf::Utf16ToUtf8(orv::cf::View(s));
  // libplist takes these strings NUL-terminated, so "a", NUL, "b" would be cut to "a". Such a
  // string is refused instead.
  if (!utf8 || utf8->find('\0') != std::string::npos) return false;
  out = std::move(*utf8);
  return true;
}

// Splits a time into whole seconds and microseconds from 0 to 999999. Flooring keeps the second
// part non-negative: -0.25 becomes sec -1 and usec 750000.
bool DateParts(CFAbsoluteTime t, int32_t& sec, int32_t& usec) {
  if (!std::isfinite(t)) return false;
  double whole = std::floor(t);
  // The range is checked while the value is still a double, because converting an out-of-range
  // double to int32_t is undefined.
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
    return false;
  sec = int32_t(whole);
  usec = int32_t(std::lround((t - whole) * 1e6));
  // Rounding can reach a full second: 5.9999996 first gives sec 5 and usec 1000000, which is
  // carried over to sec 6 and usec 0.
  if (usec >= 1000000) {
    if (sec == std::numeric_limits<int32_t>::max()) return false;
    ++sec, usec -= 1000000;
  }
  return true;
}

// CF tree -> libplist tree; null when the tree cannot be written.
plist_t ToPlist(CFTypeRef cf, int depth) {
  // The depth limit bounds the recursion, and it also ends the walk of a container that holds
  // itself: the result is null instead of a stack overflow. DeepCopy and Valid rely on the same
  // test.
  if (!cf || depth > kMaxPlistDepth) return nullptr;
  CFTypeID t = CFGetTypeID(cf);
  if (t == CFStringGetTypeID()) {
    std::string s;
    if (!PlistText(static_cast<CFStringRef>(cf), s)) return nullptr;
    return plist_new_string(s.c_str());
  }
  if (t == CFBooleanGetTypeID())
    return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(cf)));
  if (t == CFNumberGetTypeID()) {
    auto n = static_cast<CFNumberRef>(cf);
    // The number's type decides, not its value: a floating 2.0 is written as a real and so reads
    // back as a double.
    if (CFNumberIsFloatType(n)) {
      double d;
      CFNumberGetValue(n, kCFNumberDoubleType, &d);
      return plist_new_real(d);
    }
    SInt64 i;
    CFNumberGetValue(n, kCFNumberSInt64Type, &i);
    return plist_new_uint(static_cast<uint64_t>(i));
  }
  if (t == CFDateGetTypeID()) {
    int32_t sec, usec;
    if (!DateParts(CFDateGetAbsoluteTime(static_cast<CFDateRef>(cf)), sec, usec)) return nullptr;
    return plist_new_date(sec, usec);
  }
  if (t == CFDataGetTypeID()) {
    auto d = static_cast<CFDataRef>(cf);
    return plist_new_data(reinterpret_cast<const char*>(CFDataGetBytePtr(d)),
                          uint64_t(CFDataGetLength(d)));
  }
  if (t == CFArrayGetTypeID()) {
    auto a = static_cast<CFArrayRef>(cf);
    PlistPtr out(plist_new_array());
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      plist_t item = ToPlist(CFArrayGetValueAtIndex(a, i), depth + 1);
      // The items appended so far belong to out, so this return frees them along with the array.
      if (!item) return nullptr;
      // The array takes ownership of item, so it must not be freed here. plist_dict_set_item does
      // the same for dictionaries.
      plist_array_append_item(out.get(), item);
    }
    return out.release();
  }
  if (t == CFDictionaryGetTypeID()) {
    Entries e(static_cast<CFDictionaryRef>(cf));
    PlistPtr out(plist_new_dict());
    for (size_t i = 0; i < e.keys.size(); ++i) {
      std::string key;
      if (!e.StringKey(i) || !PlistText(static_cast<CFStringRef>(e.keys[i]), key)) return nullptr;
      plist_t item = ToPlist(e.values[i], depth + 1);
      if (!item) return nullptr;
      plist_dict_set_item(out.get(), key.c_str(), item);
    }
    return out.release();
  }
  return nullptr;
}

// libplist tree -> CF tree with mutable containers; null when the tree
// holds something we do not read.
CFTypeRef FromPlist(plist_t p, int depth) {
  if (!p || depth > kMaxPlistDepth) return nullptr;
  switch (plist_get_node_type(p)) {
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(p, &v);
      return v ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(p, &v);
      SInt64 i = static_cast<SInt64>(v);
      return CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(p, &v);
      return CFNumberCreate(nullptr, kCFNumberDoubleType, &v);
    }
    case PLIST_STRING: {
      // By pointer and length: a string may hold U+0000.
      uint64_t len = 0;
      const char* s = plist_get_string_ptr(p, &len);
      if (!s) return nullptr;
      return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s), CFIndex(len),
                                     kCFStringEncodingUTF8, false);
    }
    case PLIST_DATA: {
      uint64_t len = 0;
      const char* bytes = plist_get_data_ptr(p, &len);
      // Empty data may come without a pointer; the length is then forced to 0 so that nothing is
      // read through null.
      return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes), bytes ? CFIndex(len) : 0);
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(p, &sec, &usec);
      // Reverses DateParts: sec -1 and usec 750000 give -0.25 again.
      return CFDateCreate(nullptr, double(sec) + double(usec) / 1e6);
    }
    case PLIST_ARRAY: {
      CFHolder<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
      uint32_t n = plist_array_get_size(p);
      for (uint32_t i = 0; i < n; ++i) {
        // The libplist item stays owned by p. The holder owns the converted object, and the array
        // adds its own reference.
        CFHolder<CFTypeRef> item(FromPlist(plist_array_get_item(p, i), depth + 1));
        if (!item) return nullptr;
        CFArrayAppendValue(a.get(), item.get());
      }
      return a.release();
    }
    case PLIST_DICT: {
      CFHolder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
          nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(p, &it);
      if (!it) return nullptr;
      // Failures inside the loop set this flag and break instead of returning, so that the
      // iterator is still freed below.
      bool ok = true;
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(p, it, &key, &value);
        // libplist signals the end of the dictionary with a null key.
        if (!key) break;
        CFHolder<CFStringRef> k(orv::cf::MakeStringUtf8(key));
        // libplist allocates each key for the caller. It is freed once k has been made, ahead of
        // the break for a bad entry.
        std::free(key);
        CFHolder<CFTypeRef> v(FromPlist(value, depth + 1));
        if (!k || !v) {
          ok = false;
          break;
        }
        CFDictionarySetValue(d.get(), k.get(), v.get());
      }
      std::free(it);
      return ok ? d.release() : nullptr;
    }
    default:
      return nullptr;
  }
}

// Copies a tree that the caller then owns. Null comes back for a null input, a tree that is too
// deep, a key that is not a string or a type a property list cannot hold; there is no partial
// copy.
CFTypeRef DeepCopy(CFTypeRef cf, CFOptionFlags options, int depth) {
  if (!cf || depth > kMaxPlistDepth) return nullptr;
  CFTypeID t = CFGetTypeID(cf);
  bool leaves = options == kCFPropertyListMutableContainersAndLeaves;
  // Every option but the immutable one yields mutable containers; strings and data become mutable
  // only with the leaves option.
  bool containers = options != kCFPropertyListImmutable;
  if (t == CFStringGetTypeID()) {
    auto s = static_cast<CFStringRef>(cf);
    return leaves ? CFStringCreateMutableCopy(nullptr, 0, s) : CFStringCreateCopy(nullptr, s);
  }
  if (t == CFDataGetTypeID()) {
    auto d = static_cast<CFDataRef>(cf);
    return leaves ? CFDataCreateMutableCopy(nullptr, 0, d) : CFDataCreateCopy(nullptr, d);
  }
  // These types cannot be changed after creation, so another reference serves as a copy in every
  // mode.
  if (t == CFNumberGetTypeID() || t == CFBooleanGetTypeID() || t == CFDateGetTypeID())
    return CFRetain(cf);
  if (t == CFArrayGetTypeID()) {
    auto a = static_cast<CFArrayRef>(cf);
    CFHolder<CFMutableArrayRef> out(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      CFHolder<CFTypeRef> item(DeepCopy(CFArrayGetValueAtIndex(a, i), options, depth + 1));
      if (!item) return nullptr;
      CFArrayAppendValue(out.get(), item.get());
    }
    if (containers) return out.release();
    // Elements can only be added to a mutable array, so the immutable result is a second, shallow
    // copy of the filled one. Dictionaries are finished the same way.
    return CFArrayCreateCopy(nullptr, out.get());
  }
  if (t == CFDictionaryGetTypeID()) {
    Entries e(static_cast<CFDictionaryRef>(cf));
    CFHolder<CFMutableDictionaryRef> out(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (size_t i = 0; i < e.keys.size(); ++i) {
      if (!e.StringKey(i)) return nullptr;
      // Keys are copied as immutable even when mutable leaves are asked for: a key that changed
      // inside the dictionary would no longer match its hash.
      CFHolder<CFStringRef> k(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(e.keys[i])));
      CFHolder<CFTypeRef> v(DeepCopy(e.values[i], options, depth + 1));
      if (!v) return nullptr;
      CFDictionarySetValue(out.get(), k.get(), v.get());
    }
    if (containers) return out.release();
    return CFDictionaryCreateCopy(nullptr, out.get());
  }
  return nullptr;
}

// Applies the limits of ToPlist without building a tree: the same depth, string, key and date
// tests. Keep the two in step, since CFPreferences stores a value on the strength of this answer.
bool Valid(CFTypeRef cf, CFPropertyListFormat format, int depth) {
  if (!cf || depth > kMaxPlistDepth) return false;
  CFTypeID t = CFGetTypeID(cf);
  if (t == CFStringGetTypeID()) {
    std::string s;
    return PlistText(static_cast<CFStringRef>(cf), s);
  }
  if (t == CFDataGetTypeID()) return true;
  // The OpenStep form has strings, data, arrays and dictionaries only, so numbers, booleans and
  // dates are refused for it.
  if (t == CFNumberGetTypeID() || t == CFBooleanGetTypeID())
    return format != kCFPropertyListOpenStepFormat;
  if (t == CFDateGetTypeID()) {
    int32_t s, u;
    return format != kCFPropertyListOpenStepFormat &&
           DateParts(CFDateGetAbsoluteTime(static_cast<CFDateRef>(cf)), s, u);
  }
  if (t == CFArrayGetTypeID()) {
    auto a = static_cast<CFArrayRef>(cf);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      if (!Valid(CFArrayGetValueAtIndex(a, i), format, depth + 1)) return false;
    }
    return true;
  }
  if (t == CFDictionaryGetTypeID()) {
    Entries e(static_cast<CFDictionaryRef>(cf));
    for (size_t i = 0; i < e.keys.size(); ++i) {
      // The key goes through Valid as well, because being a string is not enough: one with a lone
      // surrogate or a NUL cannot be written.
      if (!e.StringKey(i) || !Valid(e.keys[i], format, depth + 1) ||
          !Valid(e.values[i], format, depth + 1))
        return false;
    }
    return true;
  }
  return false;
}

// The caller owns the returned error.
CFErrorRef MakeError(CFIndex code, const std::string& text) {
  CFHolder<CFStringRef> s(orv::cf::MakeStringUtf8(text));
  const void* k[] = {kCFErrorDescriptionKey};
  // Text that could not become a string is replaced by a fixed word, so the info dictionary never
  // receives a null value.
  const void* v[] = {s.get() ? static_cast<const void*>(s.get())
                             : static_cast<const void*>(CFSTR("error"))};
  CFHolder<CFDictionaryRef> info(CFDictionaryCreate(
      nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  return CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info.get());
}

// Text of a text-form list: UTF-16 with a mark, else UTF-8 (a mark
// dropped).
bool DecodeText(const UInt8* b, size_t n, std::u16string& out) {
  // The mark stays in the bytes given to Decode, as it tells which byte order the text has. The
  // UTF-8 mark below carries no such information and is skipped.
  if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    auto u = orv::cf::Decode(b, n, kCFStringEncodingUTF16);
    if (!u) return false;
    out = std::move(*u);
    return true;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b += 3, n -= 3;
  auto u = orv::cf::Decode(b, n, kCFStringEncodingUTF8);
  if (!u) return false;
  out = std::move(*u);
  return true;
}

// Fills error and code for the callers to report. format is written only once a tree has been
// read, so a failed parse leaves the caller's variable alone.
CFPropertyListRef Read(CFDataRef data, CFOptionFlags options, CFPropertyListFormat* format,
                       std::string& error, CFIndex& code) {
  // This code covers every failure except an unknown binary version, which replaces it below.
  code = kCFPropertyListReadCorruptError;
  if (!data) {
    error = "no data";
    return nullptr;
  }
  const UInt8* b = CFDataGetBytePtr(data);
  size_t n = size_t(CFDataGetLength(data));
  // plist_from_xml takes a 32-bit length; a larger size would be cut short by the cast.
  if (n > std::numeric_limits<uint32_t>::max()) {
    error = "property list too large";
    return nullptr;
  }
  CFHolder<CFTypeRef> tree;
  CFPropertyListFormat found;
  // Eight bytes are needed to compare both the magic and the two version digits. Shorter input
  // falls through to the text forms.
  if (n >= 8 && std::memcmp(b, "bplist", 6) == 0) {
    found = kCFPropertyListBinaryFormat_v1_0;
    if (std::memcmp(b + 6, "00", 2) != 0) {
      code = kCFPropertyListReadUnknownVersionError;
      error = "unknown binary property list version";
      return nullptr;
    }
    tree.reset(orv::cf::ReadBinaryPlist(b, n, &error));
  } else {
    std::u16string text;
    if (!DecodeText(b, n, text)) {
      error = "text is neither UTF-8 nor marked UTF-16";
      return nullptr;
    }
    size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
      ++i;
    // "<?xml", "<!DOCTYPE", "<plist>", "<dict>" and the like are XML;
    // "<0a1b>" and "<ab cd>" (hex digits only) are data in the text form.
    auto is_hex = [](char16_t c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    auto is_name = [](char16_t c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    bool xml = false;
    if (i + 1 < text.size() && text[i] == '<') {
      char16_t first = text[i + 1];
      xml = first == '?' || first == '!';
      // Scans the name after '<' until a character that is not a hex digit proves it XML. In
      // "<dict>" the 'd' is hex and the 'i' settles it; in "<0a1b>" the scan stops at '>' with xml
      // still false. "<?" and "<!" skip the scan.
      for (size_t k = i + 1; !xml && k < text.size() && is_name(text[k]); ++k)
        xml = !is_hex(text[k]);
    }
    if (xml) {
      found = kCFPropertyListXMLFormat_v1_0;
      // UTF-16 input is converted as well, so the checker and libplist both get UTF-8.
      auto utf8 = orv::cf::Utf16ToUtf8(text);
      if (!utf8) {
        error = "malformed XML property list";
        return nullptr;
      }
      std::string why;
      // Runs before libplist, so text that the checker rejects never reaches plist_from_xml, and
      // its reason goes into the message.
      if (!orv::cf::CheckXmlPlist(utf8->data(), utf8->size(), &why)) {
        error = "malformed XML property list: " + why;
        return nullptr;
      }
      plist_t p = nullptr;
      {
        orv::cf::InCLocale c_locale;  // reals use '.' in every locale
        plist_from_xml(utf8->data(), uint32_t(utf8->size()), &p);
      }
      PlistPtr holder(p);
      tree.reset(FromPlist(p, 0));
      if (!tree) error = "malformed XML property list";
    } else {
      found = kCFPropertyListOpenStepFormat;
      tree.reset(orv::cf::ParseOpenStep(text, &error));
    }
  }
  if (!tree) return nullptr;
  if (format) *format = found;
  // The tree is handed over as it is, so each reader has to build mutable containers. Other
  // options pay for one more copy through DeepCopy.
  if (options == kCFPropertyListMutableContainers) return tree.release();
  return DeepCopy(tree.get(), options, 0);
}

}  // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error) {
  // Cleared first, so after a success the caller finds null there and not an old pointer.
  if (error) *error = nullptr;
  std::string text;
  CFIndex code = 0;
  CFPropertyListRef p = Read(data, options, format, text, code);
  if (!p && error) *error = MakeError(code, text);
  return p;
}

// Reads binary and OpenStep lists too, since it shares Read with CFPropertyListCreateWithData.
// Only the error report differs: a string, owned by the caller, in place of a CFErrorRef.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xml_data,
                                                  CFOptionFlags mutability_option,
                                                  CFStringRef* error_string) {
  if (error_string) *error_string = nullptr;
  std::string text;
  CFIndex code = 0;
  CFPropertyListRef p = Read(xml_data, mutability_option, nullptr, text, code);
  if (!p && error_string) {
    *error_string = orv::cf::MakeStringUtf8(text);
    // The message itself may fail to convert to a string; a fixed text then stands in for it.
    if (!*error_string) *error_string = orv::cf::MakeStringUtf8("malformed property list");
  }
  return p;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef property_list,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
  if (error) *error = nullptr;
  // Gives each failure below the same outcome: a null result, plus an error object if the caller
  // asked for one.
  auto fail = [&](const char* why) -> CFDataRef {
    if (error) *error = MakeError(kCFPropertyListWriteStreamError, why);
    return nullptr;
  };
  // OpenStep lists can be read and validated but not written.
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
    return fail("this property list form cannot be written");
  PlistPtr p(ToPlist(property_list, 0));
  if (!p) return fail("the tree holds a value a property list cannot hold");
  char* out = nullptr;
  uint32_t len = 0;
  if (format == kCFPropertyListXMLFormat_v1_0) {
    orv::cf::InCLocale c_locale;  // reals use '.' in every locale
    plist_to_xml(p.get(), &out, &len);
  } else {
    plist_to_bin(p.get(), &out, &len);
  }
  if (!out) return fail("the property list could not be written");
  // CFDataCreate copies the bytes, so the libplist buffer can be freed right after, through the
  // function that matches the form.
  CFDataRef d = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out), CFIndex(len));
  if (format == kCFPropertyListXMLFormat_v1_0) {
    plist_to_xml_free(out);
  } else {
    plist_to_bin_free(out);
  }
  return d;
}

// The reason for a failure is dropped here: the caller just gets null. CFPropertyListCreateData
// with an error pointer tells more.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef property_list) {
  return CFPropertyListCreateData(nullptr, property_list, kCFPropertyListXMLFormat_v1_0, 0,
                                  nullptr);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef property_list,
                                               CFOptionFlags mutability_option) {
  return DeepCopy(property_list, mutability_option, 0);
}

// A format value outside the three known ones makes any tree invalid; without this test Valid
// would treat it like XML.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0 &&
      format != kCFPropertyListOpenStepFormat)
    return false;
  return Valid(plist, format, 0);
}
