#include "platform/orvutils/AOrvString.h"

#include "platform/cf/CFHolder.h"
#include "platform/orvutils/AOrvException.h"

#include <cstring>
#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

CFStringRef RetainedEmpty() { return static_cast<CFStringRef>(CFRetain(CFSTR(""))); }

void CheckRange(CFIndex start, CFIndex length, CFIndex total, const char* message) {
  if (start < 0 || length < 0 || start > total || length > total - start)
    throw AOrvBadParameterException(message);
}

int ToInt(CFComparisonResult result) {
  return result == kCFCompareLessThan ? -1 : (result == kCFCompareEqualTo ? 0 : 1);
}

}  // namespace

CFStringRef AOrvString::CreateFromCString(const char* text, CFStringEncoding encoding) {
  if (!text) return RetainedEmpty();
  CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text, encoding);
  if (!string) throw AOrvBadParameterException("AOrvString - invalid text for the encoding");
  return string;
}

AOrvString::AOrvString() : fString(RetainedEmpty()) {}

AOrvString::AOrvString(CFStringRef string, OrvStringCategory)
    : fString(string ? CFStringCreateCopy(kCFAllocatorDefault, string) : RetainedEmpty()) {}

AOrvString::AOrvString(const char* text, OrvStringCategory, CFStringEncoding encoding)
    : fString(CreateFromCString(text, encoding)) {}

AOrvString::AOrvString(const char* text, CFStringEncoding encoding, OrvStringCategory)
    : fString(CreateFromCString(text, encoding)) {}

AOrvString::AOrvString(const AOrvString& other, CFIndex start, CFIndex length) : fString(nullptr) {
  CheckRange(start, length, other.Length(), "Bad range passed to AOrvString::GetSubString");
  fString =
      CFStringCreateWithSubstring(kCFAllocatorDefault, other.fString, CFRangeMake(start, length));
}

AOrvString::AOrvString(const AOrvString& other)
    : fString(static_cast<CFStringRef>(CFRetain(other.fString))) {
  // Handle copies only: counts go up, nothing is allocated or freed here.
  ACriticalRegion region(&other.fLock);
  fChars = other.fChars;
  fCString = other.fCString;
  fBytes = other.fBytes;
  fBytesEncoding = other.fBytesEncoding;
  fMoreBytes = other.fMoreBytes;
}

AOrvString::AOrvString(AOrvString&& other) noexcept : fString(RetainedEmpty()) { Swap(other); }

AOrvString::~AOrvString() { Release__(); }

void AOrvString::Release__() noexcept {
  if (fString) CFRelease(fString);
  fString = nullptr;
}

AOrvString& AOrvString::operator=(const AOrvString& other) {
  if (this != &other) {
    AOrvString copy(other);
    Swap(copy);
  }
  return *this;
}

AOrvString& AOrvString::operator=(AOrvString&& other) noexcept {
  if (this != &other) {
    AOrvString taken(std::move(other));
    Swap(taken);
  }
  return *this;
}

AOrvString& AOrvString::operator=(const char* text) {
  AOrvString temporary(text, kOrvStringCategoryImmutable, GetDefaultEncoding());
  Swap(temporary);
  return *this;
}

AOrvString& AOrvString::operator=(CFStringRef string) {
  AOrvString temporary(string, kOrvStringCategoryImmutable);
  Swap(temporary);
  return *this;
}

CFStringEncoding AOrvString::GetDefaultEncoding() noexcept { return kCFStringEncodingUTF8; }

const char* AOrvString::GetCString(CFStringEncoding encoding) const {
  const bool isDefault = encoding == GetDefaultEncoding();
  {
    ACriticalRegion region(&fLock);
    if (isDefault && !fCString.empty()) return fCString.get();
    if (!isDefault)
      if (const char* cached = CachedBytes(encoding)) return cached;
  }

  // Convert outside the region, then store the result unless another
  // thread stored one meanwhile.
  CFIndex length = CFStringGetLength(fString);
  CFIndex needed = 0;
  if (CFStringGetBytes(fString, CFRangeMake(0, length), encoding, 0, false, nullptr, 0, &needed) !=
      length)
    throw AOrvBadParameterException("AOrvString::GetCString - text cannot be converted");
  // Three spare zero bytes behind the terminator end wide encodings too.
  std::uint32_t size = static_cast<std::uint32_t>(needed);
  refcounted_array<unsigned char, std::allocator> bytes(nullptr, size + 3);
  CFIndex used = 0;
  CFStringGetBytes(fString, CFRangeMake(0, length), encoding, 0, false, bytes.get(), needed, &used);

  // Everything the cache may take is built here; the region below only
  // stores handles, and what it does not take is freed after it.
  refcounted_array<char, std::allocator> text;
  std::shared_ptr<AMoreBytes> more;
  if (isDefault) {
    text = refcounted_array<char, std::allocator>(reinterpret_cast<const char*>(bytes.get()), size);
  } else {
    more = std::make_shared<AMoreBytes>();
    more->encoding = encoding;
    more->bytes.swap(bytes);
  }

  ACriticalRegion region(&fLock);
  if (isDefault) {
    if (fCString.empty()) fCString.swap(text);
    return fCString.get();
  }
  if (const char* cached = CachedBytes(encoding)) return cached;
  // A text handed out for one encoding stays valid while the string lives,
  // so a further encoding gets a cache of its own instead of replacing it.
  if (fBytes.empty()) {
    fBytes.swap(more->bytes);
    fBytesEncoding = encoding;
    return reinterpret_cast<const char*>(fBytes.get());
  }
  more->next.swap(fMoreBytes);
  fMoreBytes = std::move(more);
  return reinterpret_cast<const char*>(fMoreBytes->bytes.get());
}

const char* AOrvString::CachedBytes(CFStringEncoding encoding) const noexcept {
  if (!fBytes.empty() && fBytesEncoding == encoding)
    return reinterpret_cast<const char*>(fBytes.get());
  for (const AMoreBytes* more = fMoreBytes.get(); more; more = more->next.get())
    if (more->encoding == encoding) return reinterpret_cast<const char*>(more->bytes.get());
  return nullptr;
}

CFIndex AOrvString::Length() const noexcept { return fString ? CFStringGetLength(fString) : 0; }

UniChar AOrvString::operator[](CFIndex index) const {
  CFIndex length = Length();
  if (index < 0 || index >= length)
    throw AOrvBadParameterException("Bad index passed to AOrvString::operator[]");
  {
    ACriticalRegion region(&fLock);
    if (!fChars.empty()) return fChars[static_cast<std::size_t>(index)];
  }
  refcounted_array<unsigned short, std::allocator> chars(nullptr,
                                                         static_cast<std::uint32_t>(length));
  CFStringGetCharacters(fString, CFRangeMake(0, length), chars.get());
  ACriticalRegion region(&fLock);
  if (fChars.empty()) fChars = std::move(chars);
  return fChars[static_cast<std::size_t>(index)];
}

AOrvString::ProxyRef AOrvString::operator[](CFIndex index) { return ProxyRef(*this, index); }

AOrvString::ProxyRef::operator unsigned short() const { return (*fString)[fIndex]; }

void AOrvString::SetString(CFStringRef owned) noexcept {
  if (fString) CFRelease(fString);
  fString = owned;
  DropCaches();
}

void AOrvString::DropCaches() noexcept {
  fChars.reset();
  fCString.reset();
  fBytes.reset();
  fBytesEncoding = 0;
  fMoreBytes.reset();
}

AOrvString& AOrvString::Append(const AOrvString& other) { return Append(other.fString); }

AOrvString& AOrvString::Append(CFStringRef string) {
  if (!string || CFStringGetLength(string) == 0) return *this;
  CFMutableStringRef joined = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, fString);
  CFStringAppend(joined, string);
  SetString(joined);
  return *this;
}

AOrvString& AOrvString::Append(const char* text, CFStringEncoding encoding) {
  const orv::cf::CFHolder<CFStringRef> appended(CreateFromCString(text, encoding));
  return Append(appended.get());
}

AOrvString& AOrvString::Assign(CFStringRef string) { return *this = string; }

AOrvString& AOrvString::Assign(const char* text, CFStringEncoding encoding) {
  AOrvString temporary(text, encoding);
  Swap(temporary);
  return *this;
}

void AOrvString::Clear() { SetString(RetainedEmpty()); }

AOrvString& AOrvString::Erase(CFIndex start, CFIndex length) {
  CheckRange(start, length, Length(), "Bad range passed to AOrvString::Erase");
  if (length == 0) return *this;
  CFMutableStringRef rest = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, fString);
  CFStringDelete(rest, CFRangeMake(start, length));
  SetString(rest);
  return *this;
}

void AOrvString::Swap(AOrvString& other) noexcept {
  std::swap(fString, other.fString);
  fChars.swap(other.fChars);
  fCString.swap(other.fCString);
  fBytes.swap(other.fBytes);
  std::swap(fBytesEncoding, other.fBytesEncoding);
  fMoreBytes.swap(other.fMoreBytes);
}

int AOrvString::Compare(const char* text, CFStringCompareFlags flags,
                        CFStringEncoding encoding) const {
  AOrvString other(text, encoding);
  return Compare(other.fString, flags);
}

int AOrvString::Compare(const AOrvString& other, CFStringCompareFlags flags) const {
  return Compare(other.fString, flags);
}

int AOrvString::Compare(CFStringRef other, CFStringCompareFlags flags) const {
  return ToInt(CFStringCompare(fString, other ? other : CFSTR(""), flags));
}

CFIndex AOrvString::Find(const char* text, CFIndex start, bool caseSensitive, bool backwards,
                         CFStringEncoding encoding) const {
  AOrvString wanted(text, encoding);
  return Find(wanted.fString, start, caseSensitive, backwards);
}

CFIndex AOrvString::Find(const AOrvString& text, CFIndex start, bool caseSensitive,
                         bool backwards) const {
  return Find(text.fString, start, caseSensitive, backwards);
}

CFIndex AOrvString::Find(CFStringRef text, CFIndex start, bool caseSensitive,
                         bool backwards) const {
  CFIndex length = Length();
  if (!text || CFStringGetLength(text) == 0 || start < 0 || start >= length) return -1;
  CFStringCompareFlags flags = 0;
  if (!caseSensitive) flags |= kCFCompareCaseInsensitive;
  if (backwards) flags |= kCFCompareBackwards;
  CFRange found;
  if (!CFStringFindWithOptions(fString, text, CFRangeMake(start, length - start), flags, &found))
    return -1;
  return found.location;
}

AOrvString AOrvString::GetSubString(CFIndex start, CFIndex length) const {
  return AOrvString(*this, start, length);
}

std::vector<AOrvString> AOrvString::ParseDelimitedString(const char* delimiter) const {
  std::vector<AOrvString> pieces;
  if (IsEmpty()) return pieces;
  AOrvString separator(delimiter);
  if (separator.IsEmpty()) {
    pieces.push_back(*this);
    return pieces;
  }
  const orv::cf::CFHolder<CFArrayRef> parts(
      CFStringCreateArrayBySeparatingStrings(kCFAllocatorDefault, fString, separator.fString));
  const CFIndex count = parts ? CFArrayGetCount(parts.get()) : 0;
  pieces.reserve(static_cast<std::size_t>(count));
  for (CFIndex i = 0; i < count; ++i)
    pieces.emplace_back(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts.get(), i)));
  return pieces;
}

AOrvString AOrvString::operator+(const AOrvString& other) const {
  AOrvString result(*this);
  result.Append(other);
  return result;
}

AOrvString AOrvString::operator+(const char* text) const {
  AOrvString result(*this);
  result += text;
  return result;
}

bool operator==(const AOrvString& left, const AOrvString& right) {
  return CFStringCompare(left.GetCFString(), right.GetCFString(), 0) == kCFCompareEqualTo;
}

bool operator!=(const AOrvString& left, const AOrvString& right) { return !(left == right); }

bool operator==(const AOrvString& left, const char* right) { return left.Compare(right, 0) == 0; }

bool operator!=(const AOrvString& left, const char* right) { return !(left == right); }

bool operator==(const char* left, const AOrvString& right) { return right == left; }

bool operator!=(const char* left, const AOrvString& right) { return !(right == left); }

bool operator==(const __CFString* left, const AOrvString& right) {
  return CFStringCompare(left ? left : CFSTR(""), right.GetCFString(), 0) == kCFCompareEqualTo;
}

bool operator!=(const __CFString* left, const AOrvString& right) { return !(left == right); }

bool operator==(const AOrvString& left, const __CFString* right) { return right == left; }

bool operator!=(const AOrvString& left, const __CFString* right) { return !(right == left); }

bool operator<(const AOrvString& left, const AOrvString& right) {
  return CFStringCompare(left.GetCFString(), right.GetCFString(), 0) == kCFCompareLessThan;
}

void ThrowBadCastException(const AOrvString& expectedType, const AOrvString& actualType) {
  ThrowBadCastException(expectedType.GetCString(), actualType.GetCString());
}

}  // namespace com_orv_cups_tessel1_util_1_0
