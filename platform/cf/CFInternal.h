// Internals shared by the Core Foundation sources: the object base, type
// ids, and conversions between our strings and C++ text.  Not for use
// outside platform/cf.
#pragma once

#include <locale.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CoreFoundation.h"

namespace orv::cf {

enum TypeId : CFTypeID {
  kTypeAllocator = 1,
  kTypeNull,
  kTypeBoolean,
  kTypeNumber,
  kTypeString,
  kTypeArray,
  kTypeDictionary,
  kTypeData,
  kTypeDate,
  kTypeURL,
  kTypeBundle,
  kTypeError,
  kTypeLast
};

// The base of every object.  Objects are created with new and destroyed by
// the last CFRelease, unless they are constants.
class Object {
 public:
  constexpr explicit Object(CFTypeID type, bool constant = false)
      : fType(type), fConstant(constant) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  CFTypeID type() const { return fType; }
  // other has the same type id.
  virtual bool Equal(const Object& other) const { return this == &other; }
  virtual CFHashCode Hash() const {
    return static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(this));
  }
  virtual void Describe(std::u16string& out) const = 0;

  // Marks a constant: never destroyed, counts ignored.
  void MakeConstant() { fConstant = true; }
  bool constant() const { return fConstant; }
  std::atomic<long>& refs() const { return fRefs; }

 private:
  const CFTypeID fType;
  bool fConstant = false;
  mutable std::atomic<long> fRefs{1};
};

// Storage for a constant object: built at compile time (usable from any
// static initialiser) and never destroyed (usable from any exit handler).
template <class T>
union Immortal {
  template <class... A>
  constexpr explicit Immortal(A... a) : value(a...) {}
  ~Immortal() {}
  T value;
};

inline const Object* Obj(CFTypeRef cf) { return static_cast<const Object*>(cf); }

}  // namespace orv::cf

// A string: UTF-16 units, either static text (constants) or owned.
struct __CFString final : orv::cf::Object {
  constexpr __CFString(const char16_t* text, size_t length, const char* utf8)
      : Object(orv::cf::kTypeString, true),
        static_text(text),
        static_length(length),
        static_utf8(utf8),
        fNone(0) {}
  __CFString(std::u16string u, bool is_mutable)
      : Object(orv::cf::kTypeString), units(std::move(u)), fMutable(is_mutable) {}
  ~__CFString() override {
    delete utf8_cache.load();
    if (!static_text) units.~basic_string();
  }

  std::u16string_view view() const {
    return static_text ? std::u16string_view(static_text, static_length)
                       : std::u16string_view(units);
  }
  bool Equal(const Object& other) const override;
  CFHashCode Hash() const override;
  void Describe(std::u16string& out) const override;

  const char16_t* static_text = nullptr;
  size_t static_length = 0;
  const char* static_utf8 = nullptr;
  union {
    char fNone;
    std::u16string units;  // only when not static
  };
  bool fMutable = false;
  mutable std::atomic<std::string*> utf8_cache{nullptr};
};

// Defines the exported constant string `var` holding the ASCII `text`.
#define ORV_CF_CONSTANT_STRING(var, text)                          \
  constinit ::orv::cf::Immortal<__CFString> var##_storage(         \
      u"" text, sizeof(u"" text) / sizeof(char16_t) - 1, "" text); \
  const CFStringRef var = &var##_storage.value

namespace orv::cf {

inline std::u16string_view View(CFStringRef str) { return str->view(); }

// Text.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
// Null when the units hold a lone surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view units);
// Lone surrogates become U+FFFD.
std::string Utf8Lossy(CFStringRef str);
CFStringRef MakeString(std::u16string units);
CFStringRef MakeStringUtf8(std::string_view utf8);  // null when invalid
// The shortest text that reads back as the same double.
std::string FormatDouble(double v);
void AppendAscii(std::u16string& out, std::string_view ascii);
void DescribeInto(std::u16string& out, CFTypeRef cf);
// A container value through its description callback, or "<0x...>".
void DescribePointer(std::u16string& out, const void* v, CFStringRef (*describe)(const void*));

CFHashCode HashBytes(const void* bytes, size_t length);

// CFRetain and CFRelease in the shape of container callbacks.
const void* RetainCallBack(CFAllocatorRef, const void* value);
void ReleaseCallBack(CFAllocatorRef, const void* value);

// The "C" locale, for number text that must not follow the process locale
// ('.' as the decimal point whatever LC_NUMERIC says).
locale_t CLocale();
// Switches the calling thread to the "C" locale for its lifetime.
class InCLocale {
 public:
  InCLocale() : fPrevious(uselocale(CLocale())) {}
  InCLocale(const InCLocale&) = delete;
  InCLocale& operator=(const InCLocale&) = delete;
  ~InCLocale() { uselocale(fPrevious); }

 private:
  locale_t fPrevious;
};

}  // namespace orv::cf
