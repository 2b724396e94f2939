/*
 * Implements the calls that work on an object of any type: retain, release, equality, hash and
 * description go through Obj to the common Object base, its reference count and its virtual
 * methods. Constant objects bypass the counting, so retains and releases on them need no balance.
 * The rest is shared support: the allocator and null singletons, text and number formatting, byte
 * hashing, a C locale and the lookup of the root directory.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cf/CFInternal.h"
#include "platform/cf/OrvRoot.h"

using orv::cf::Obj;
using orv::cf::Object;

struct __CFAllocator : Object {
  constexpr __CFAllocator() : Object(orv::cf::kTypeAllocator, true) {}
  void Describe(std::u16string& out) const override { orv::cf::AppendAscii(out, "<allocator>"); }
};

struct __CFNull : Object {
  constexpr __CFNull() : Object(orv::cf::kTypeNull, true) {}
  CFHashCode Hash() const override { return 0x6e756c6c; }
  void Describe(std::u16string& out) const override { orv::cf::AppendAscii(out, "<null>"); }
};

namespace {
using orv::cf::Immortal;
// constinit forces initialisation at compile time, so these objects are ready before any dynamic
// initialiser in another source file can use them.
constinit Immortal<__CFAllocator> allocator_default;
constinit Immortal<__CFAllocator> allocator_system;
constinit Immortal<__CFAllocator> allocator_malloc;
constinit Immortal<__CFAllocator> allocator_null;
constinit Immortal<__CFNull> null_object;

constexpr long kConstantCount = 0x7fffffff;
}  // namespace

const CFAllocatorRef kCFAllocatorDefault = &allocator_default.value;
const CFAllocatorRef kCFAllocatorSystemDefault = &allocator_system.value;
const CFAllocatorRef kCFAllocatorMalloc = &allocator_malloc.value;
const CFAllocatorRef kCFAllocatorNull = &allocator_null.value;
const CFNullRef kCFNull = &null_object.value;

CFAllocatorRef CFGetAllocator(CFTypeRef) { return kCFAllocatorDefault; }

CFTypeRef CFRetain(CFTypeRef cf) {
  const Object* o = Obj(cf);
  // Relaxed order is enough: the caller already holds a reference, so the object cannot go away,
  // and the increment publishes no data.
  if (!o->constant()) o->refs().fetch_add(1, std::memory_order_relaxed);
  return cf;
}

void CFRelease(CFTypeRef cf) {
  const Object* o = Obj(cf);
  if (o->constant()) return;
  // fetch_sub returns the old count, so 1 means this was the last reference. The release half
  // publishes this thread's writes and the acquire half lets the deleting thread see those of the
  // others.
  if (o->refs().fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  const Object* o = Obj(cf);
  if (o->constant()) return kConstantCount;
  return o->refs().load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return Obj(cf)->type(); }

CFStringRef CFCopyTypeIDDescription(CFTypeID type_id) {
  // Indexed by type id, so the order must follow the kType constants. Id 0 names no type.
  static const char* const names[] = {
      nullptr,        "CFAllocator", "CFNull", "CFBoolean", "CFNumber", "CFString", "CFArray",
      "CFDictionary", "CFData",      "CFDate", "CFURL",     "CFBundle", "CFError"};
  if (type_id == 0 || type_id >= orv::cf::kTypeLast) return nullptr;
  return orv::cf::MakeStringUtf8(names[type_id]);
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  if (cf1 == cf2) return true;
  const Object* a = Obj(cf1);
  const Object* b = Obj(cf2);
  // Must come before Equal, whose overrides may cast the other object to their own type, as the
  // string one does.
  if (a->type() != b->type()) return false;
  return a->Equal(*b);
}

CFHashCode CFHash(CFTypeRef cf) { return Obj(cf)->Hash(); }

CFStringRef CFCopyDescription(CFTypeRef cf) {
  std::u16string out;
  Obj(cf)->Describe(out);
  return orv::cf::MakeString(std::move(out));
}

void CFShow(CFTypeRef obj) {
  std::string text = "(null)";
  if (obj) {
    orv::cf::CFHolder<CFStringRef> d(CFCopyDescription(obj));
    text = orv::cf::Utf8Lossy(d.get());
  }
  text += '\n';
  // Written by length, so a U+0000 inside the description does not cut the output short.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

CFTypeID CFNullGetTypeID(void) { return orv::cf::kTypeNull; }

namespace orv::cf {

void AppendAscii(std::u16string& out, std::string_view ascii) {
  // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
}

void DescribeInto(std::u16string& out, CFTypeRef cf) {
  if (!cf) {
    AppendAscii(out, "(null)");
    return;
  }
  Obj(cf)->Describe(out);
}

std::string FormatDouble(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // such as "0.1". That is far below 64 characters, so the error code needs no check.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Each byte is xored in and then multiplied, wrapping modulo 2^64, so byte order matters. Length 0
// returns the start value without reading bytes.
CFHashCode HashBytes(const void* bytes, size_t length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < length; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return static_cast<CFHashCode>(h);
}

const void* RetainCallBack(CFAllocatorRef, const void* value) { return CFRetain(value); }
void ReleaseCallBack(CFAllocatorRef, const void* value) { CFRelease(value); }

locale_t CLocale() {
  // Created once, on first use, and kept for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

}  // namespace orv::cf

namespace orv {

const char* GetCompiledOrvRoot() noexcept { return ORV_ROOT_DEFAULT; }

// A non-empty ORV_ROOT wins over the compiled default. Trailing slashes go, so "/opt/orv//" gives
// "/opt/orv" and "/" gives an empty string.
std::string GetOrvRoot() {
  const char* env = std::getenv("ORV_ROOT");
  std::string root = env && *env ? env : GetCompiledOrvRoot();
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace orv
