// URLs: parsing, resolution against a base, file-system paths and
// percent escapes.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFStringEncoding.h"
#include "platform/cf/CFURLInternal.h"

namespace {

using orv::cf::CFHolder;

// URLs are kept as ASCII text plus an optional retained base, and their parts are found by taking
// the text apart again when needed. Split cuts a string into the pieces below, Join puts them
// back, and Resolve combines a relative string with that of its base. Text from callers must pass
// Valid before it becomes a URL, and file-system paths go through EncodePath, so later code can
// narrow the characters to bytes. FileSystemPath goes the other way, from URL to decoded path,
// while the editing functions change only the encoded path and build a new URL around it.
struct Parts {
  std::string scheme;  // without ':'
  bool has_authority = false;
  std::string authority;
  std::string path;
  std::string rest;  // "?query#fragment", as written
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Parts Split(const std::string& s) {
  Parts p;
  size_t i = 0;
  if (!s.empty() && IsAlpha(s[0])) {
    size_t j = 1;
    while (j < s.size() &&
           (IsAlpha(s[j]) || IsDigit(s[j]) || s[j] == '+' || s[j] == '-' || s[j] == '.'))
      ++j;
    if (j < s.size() && s[j] == ':') {
      p.scheme = s.substr(0, j);
      for (char& c : p.scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
      i = j + 1;
    }
  }
  if (s.compare(i, 2, "//") == 0) {
    p.has_authority = true;
    size_t end = s.find_first_of("/?#", i + 2);
    if (end == std::string::npos) end = s.size();
    p.authority = s.substr(i + 2, end - i - 2);
    i = end;
  }
  size_t end = s.find_first_of("?#", i);
  if (end == std::string::npos) end = s.size();
  p.path = s.substr(i, end - i);
  p.rest = s.substr(end);
  return p;
}

std::string Join(const Parts& p) {
  std::string s;
  if (!p.scheme.empty()) s += p.scheme + ":";
  if (p.has_authority) s += "//" + p.authority;
  s += p.path;
  s += p.rest;
  return s;
}

// Uses out as a stack that ".." pops; at the root there is nothing to pop, so "/../a" becomes
// "/a". The segments are views into in, whose text must stay alive until s is built. "/a/b/../c"
// pushes a and b, pops b, pushes c and gives "/a/c".
std::string RemoveDotSegments(std::string_view in) {
  std::vector<std::string_view> out;
  bool absolute = !in.empty() && in[0] == '/';
  size_t i = absolute ? 1 : 0;
  bool trailing = false;
  // With <= a final '/' yields an empty last segment, which keeps "/a/" from turning into "/a".
  while (i <= in.size()) {
    size_t end = in.find('/', i);
    if (end == std::string_view::npos) end = in.size();
    std::string_view seg = in.substr(i, end - i);
    bool last = end == in.size();
    if (seg == ".") {
      trailing = true;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else {
      out.push_back(seg);
      trailing = false;
    }
    if (last) break;
    i = end + 1;
  }
  std::string s = absolute ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) s += '/';
    s += out[k];
  }
  if (trailing && !out.empty() && !out.back().empty()) s += '/';
  return s;
}

std::string Resolve(const std::string& rel, const std::string& base) {
  Parts r = Split(rel);
  if (!r.scheme.empty()) {
    r.path = RemoveDotSegments(r.path);
    return Join(r);
  }
  Parts b = Split(base);
  Parts t;
  t.scheme = b.scheme;
  if (r.has_authority) {
    t.has_authority = true;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.rest = r.rest;
    return Join(t);
  }
  t.has_authority = b.has_authority;
  t.authority = b.authority;
  if (r.path.empty()) {
    t.path = b.path;
    t.rest = r.rest.empty() ? b.rest : r.rest;
    return Join(t);
  }
  if (r.path[0] == '/') {
    t.path = RemoveDotSegments(r.path);
  } else {
    std::string merged;
    if (b.has_authority && b.path.empty()) {
      merged = "/" + r.path;
    } else {
      size_t slash = b.path.rfind('/');
      merged = (slash == std::string::npos ? "" : b.path.substr(0, slash + 1)) + r.path;
    }
    t.path = RemoveDotSegments(merged);
  }
  t.rest = r.rest;
  return Join(t);
}

// Printable ASCII without spaces, every '%' followed by two hex digits.
// UTF-8 and UTF-16 forms of a text agree: neither may hold a unit past 0x7E.
template <typename Text>
bool Valid(Text s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<std::make_unsigned_t<typename Text::value_type>>(s[i]);
    if (c <= 0x20 || c >= 0x7F) return false;
    if (c == '%') {
      if (i + 2 >= s.size()) return false;
      // Narrowing to char can make a wide unit look like a digit, as U+0141 becomes 'A'. i does
      // not skip the digits, so the range check above still meets that unit on a later turn and
      // refuses it.
      if (HexValue(char(s[i + 1])) < 0 || HexValue(char(s[i + 2])) < 0) return false;
    }
  }
  return true;
}

// Drops the high byte of each unit, so it is exact only for ASCII. URL strings qualify because
// they passed Valid or were built from encoded paths.
std::string Ascii(CFStringRef s) {
  std::string out;
  for (char16_t c : orv::cf::View(s)) out.push_back(char(c));
  return out;
}

// c is tested before strchr because strchr also finds the terminating zero, which would let a zero
// byte through unescaped.
bool KeepInPath(unsigned char c) {
  return IsAlpha(char(c)) || IsDigit(char(c)) || (c && std::strchr("-._~/!$&'()*+,;=:@", c));
}

std::string EncodePath(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (KeepInPath(c)) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Decodes every escape; false when one is malformed.
bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(char(hi * 16 + lo));
    i += 2;
  }
  return true;
}

// The new URL takes its own reference to base, given back in the destructor. Nothing is checked
// here, so string must already be valid URL text.
CFURLRef Make(std::string string, CFURLRef base) {
  auto* url = new __CFURL;
  url->string = orv::cf::MakeStringUtf8(string);
  url->base = base ? static_cast<CFURLRef>(CFRetain(base)) : nullptr;
  return url;
}

CFURLRef CurrentDirectory() {
  std::string cwd;
  char buf[4096];
  if (getcwd(buf, sizeof buf)) cwd = buf;
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return Make("file://" + EncodePath(cwd), nullptr);
}

CFURLRef FromPathBytes(std::string_view bytes, bool is_directory) {
  if (bytes.empty()) return nullptr;
  std::string path(bytes);
  while (!is_directory && path.size() > 1 && path.back() == '/') path.pop_back();
  if (is_directory && path.back() != '/') path += '/';
  if (path[0] == '/') return Make("file://" + EncodePath(path), nullptr);
  // A relative path whose first segment holds a ':' would read as a scheme
  // ("l:" is the URL scheme "l"): escape the colons of that segment.
  std::string encoded = EncodePath(path);
  size_t first_end = encoded.find('/');
  if (first_end == std::string::npos) first_end = encoded.size();
  // Runs from right to left, since each replacement lengthens the string by two and would shift
  // colons still to come. "a:b/c:d" searches back from the '/' at 3, finds the colon at 1 and
  // gives "a%3Ab/c:d". The test for colon 0 keeps colon - 1 from wrapping round.
  for (size_t colon = encoded.rfind(':', first_end); colon != std::string::npos;
       colon = colon ? encoded.rfind(':', colon - 1) : std::string::npos)
    encoded.replace(colon, 1, "%3A");
  CFHolder<CFURLRef> cwd(CurrentDirectory());
  return Make(encoded, cwd.get());
}

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return path;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The position of the extension's '.' in the last component of path, or
// npos.
size_t ExtensionDot(const std::string& path) {
  // In "/a/b.txt/" end moves from 9 to 8, start is 3 and the dot is at 4. For an empty path end -
  // 1 wraps to npos, which makes rfind search the whole string, so it finds nothing.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  size_t start = path.rfind('/', end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = path.rfind('.', end - 1);
  // Rules out the leading dot of ".profile", a dot in an earlier folder as in "x.d/file", and a
  // final dot with nothing after it as in "a.".
  if (dot == std::string::npos || dot <= start || dot + 1 >= end) return std::string::npos;
  return dot;
}

// path must already be percent-encoded. Query, fragment and base are carried over, so a relative
// URL stays relative to the same base.
CFURLRef WithPath(CFURLRef url, std::string path) {
  Parts p = Split(orv::cf::Utf8Lossy(url->string));
  p.path = std::move(path);
  return Make(Join(p), url->base);
}

}  // namespace

bool __CFURL::Equal(const Object& other) const {
  const auto& o = static_cast<const __CFURL&>(other);
  if (!CFEqual(string, o.string)) return false;
  if (!base || !o.base) return base == o.base;
  return CFEqual(base, o.base);
}

// Equal URLs have equal strings and so hash alike without the base; the same string with different
// bases merely collides.
CFHashCode __CFURL::Hash() const { return CFHash(string); }

void __CFURL::Describe(std::u16string& out) const { out += orv::cf::View(string); }

__CFURL::~__CFURL() {
  CFRelease(string);
  if (base) CFRelease(base);
}

namespace orv::cf {

std::optional<std::string> FileSystemPath(CFURLRef url, bool resolve, bool utf8) {
  std::string s = Ascii(url->string);
  if (resolve && url->base) s = Resolve(s, Ascii(url->base->string));
  Parts p = Split(s);
  if (!p.scheme.empty() && p.scheme != "file") return std::nullopt;
  if (p.has_authority && !p.authority.empty() && p.authority != "localhost") return std::nullopt;
  if (!p.scheme.empty() && p.path.empty()) return std::nullopt;  // "file://"
  std::string path;
  if (!PercentDecode(p.path, path) || (utf8 && !Utf8ToUtf16(path))) return std::nullopt;
  // A decoded "%00" would end the path early in the C calls that take it.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool HasScheme(CFURLRef url, const char* scheme) {
  std::string s = Ascii(url->string);
  if (url->base) s = Resolve(s, Ascii(url->base->string));
  std::string found = Split(s).scheme;
  return scheme ? found == scheme : found.empty();
}

CFURLRef UrlFromPathBytes(std::string_view bytes, bool is_directory) {
  return FromPathBytes(bytes, is_directory);
}

}  // namespace orv::cf

CFTypeID CFURLGetTypeID(void) { return orv::cf::kTypeURL; }

bool orv::cf::IsURLString(std::string_view utf8) { return Valid(utf8); }

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef url_string, CFURLRef base_url) {
  if (!url_string || !Valid(orv::cf::View(url_string))) return nullptr;
  std::string s = Ascii(url_string);
  // A string with its own scheme has no use for a base, so CFURLGetBaseURL gives null for it.
  if (!Split(s).scheme.empty()) base_url = nullptr;
  return Make(s, base_url);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef file_path, CFURLPathStyle,
                                       Boolean is_directory) {
  if (!file_path) return nullptr;
  auto utf8 = orv::cf::Utf16ToUtf8(orv::cf::View(file_path));
  if (!utf8) return nullptr;
  return FromPathBytes(*utf8, is_directory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer,
                                                 CFIndex buf_len, Boolean is_directory) {
  if (!buffer || buf_len <= 0) return nullptr;
  std::string_view bytes(reinterpret_cast<const char*>(buffer), size_t(buf_len));
  if (bytes.find('\0') != std::string_view::npos) return nullptr;
  return FromPathBytes(bytes, is_directory);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relative_url) {
  if (!relative_url->base) return static_cast<CFURLRef>(CFRetain(relative_url));
  return Make(Resolve(Ascii(relative_url->string), Ascii(relative_url->base->string)), nullptr);
}

// Neither this nor CFURLGetBaseURL retains its result, so it lasts only as long as the URL unless
// the caller retains it.
CFStringRef CFURLGetString(CFURLRef url) { return url->string; }
CFURLRef CFURLGetBaseURL(CFURLRef url) { return url->base; }

CFStringRef CFURLCopyScheme(CFURLRef url) {
  std::string s = Ascii(url->string);
  if (url->base) s = Resolve(s, Ascii(url->base->string));
  Parts p = Split(s);
  if (p.scheme.empty()) return nullptr;
  return orv::cf::MakeStringUtf8(p.scheme);
}

CFStringRef CFURLCopyPath(CFURLRef url) {
  return orv::cf::MakeStringUtf8(Split(Ascii(url->string)).path);
}

// Looks at the URL's own string without its base, so a relative ".." does not count until it has
// been resolved.
Boolean CFURLHasDirectoryPath(CFURLRef url) {
  std::string path = Split(Ascii(url->string)).path;
  return !path.empty() && path.back() == '/';
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle) {
  auto path = orv::cf::FileSystemPath(url, false, true);
  if (!path) return nullptr;
  return orv::cf::MakeStringUtf8(*path);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolve_against_base, UInt8* buffer,
                                         CFIndex max_buf_len) {
  auto path = orv::cf::FileSystemPath(url, resolve_against_base, false);
  if (!path || !buffer || path->size() + 1 > size_t(max_buf_len)) return false;
  std::memcpy(buffer, path->c_str(), path->size() + 1);
  return true;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  std::string decoded;
  if (!PercentDecode(Split(Ascii(url->string)).path, decoded)) return nullptr;
  return orv::cf::MakeStringUtf8(LastComponent(decoded));
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
  std::string path = Split(Ascii(url->string)).path;
  size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return nullptr;
  size_t end = path.size();
  while (end > dot && path[end - 1] == '/') --end;
  std::string decoded;
  // The dot is found in the encoded path and only the extension is decoded: "/x/a.t%20t/" has its
  // dot at 4 and end at 10, so the five characters "t%20t" give "t t".
  if (!PercentDecode(path.substr(dot + 1, end - dot - 1), decoded)) return nullptr;
  return orv::cf::MakeStringUtf8(decoded);
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url,
                                               CFStringRef path_component, Boolean is_directory) {
  auto utf8 = orv::cf::Utf16ToUtf8(orv::cf::View(path_component));
  if (!utf8) return nullptr;
  std::string path = Split(Ascii(url->string)).path;
  if (!path.empty() && path.back() != '/') path += '/';
  path += EncodePath(*utf8);
  if (is_directory && path.back() != '/') path += '/';
  return WithPath(url, std::move(path));
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  std::string path = Split(Ascii(url->string)).path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return WithPath(url, "/");
  size_t slash = path.rfind('/');
  // "/a/b" becomes "/a/". A lone "a" gives "./" and not an empty path, which would resolve to the
  // base itself instead of its folder.
  path = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  return WithPath(url, std::move(path));
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url,
                                               CFStringRef extension) {
  auto utf8 = orv::cf::Utf16ToUtf8(orv::cf::View(extension));
  if (!utf8) return nullptr;
  std::string path = Split(Ascii(url->string)).path;
  bool dir = path.size() > 1 && path.back() == '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path += '.';
  path += EncodePath(*utf8);
  if (dir) path += '/';
  return WithPath(url, std::move(path));
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
  std::string path = Split(Ascii(url->string)).path;
  size_t dot = ExtensionDot(path);
  if (dot != std::string::npos) {
    bool dir = path.back() == '/';
    // Erasing from the dot also takes the final slashes, hence dir: "/a/b.txt/" is cut to "/a/b"
    // and then becomes "/a/b/".
    path.erase(dot);
    if (dir) path += '/';
  }
  return WithPath(url, std::move(path));
}

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef original,
                                                    CFStringRef leave_unescaped,
                                                    CFStringRef legal_to_escape,
                                                    CFStringEncoding encoding) {
  static const char hex[] = "0123456789ABCDEF";
  std::u16string_view in = orv::cf::View(original);
  std::u16string_view leave =
      leave_unescaped ? orv::cf::View(leave_unescaped) : std::u16string_view();
  std::u16string_view escape =
      legal_to_escape ? orv::cf::View(legal_to_escape) : std::u16string_view();
  std::u16string out;
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    // leave wins when a character is in both sets. '%' is escaped like other characters, so "%20"
    // in the input comes out as "%2520" unless leave holds '%'.
    bool keep = leave.find(c) != std::u16string_view::npos ||
                (c < 0x80 && c != '%' && KeepInPath(static_cast<unsigned char>(c)) &&
                 escape.find(c) == std::u16string_view::npos);
    if (keep) {
      out.push_back(c);
      continue;
    }
    // A surrogate pair is one character and must be encoded in one call: U+1F600 in UTF-8 is four
    // bytes, written "%F0%9F%98%80".
    size_t width = (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size()) ? 2 : 1;
    std::string bytes;
    if (orv::cf::Encode(in.substr(i, width), encoding, 0, false, &bytes, -1, nullptr) !=
            CFIndex(width) ||
        bytes.empty())
      return nullptr;
    for (unsigned char b : bytes) {
      out.push_back(u'%');
      out.push_back(char16_t(hex[b >> 4]));
      out.push_back(char16_t(hex[b & 15]));
    }
    i += width - 1;
  }
  return orv::cf::MakeString(std::move(out));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef, CFStringRef original,
                                                       CFStringRef chars_to_leave_escaped) {
  if (!chars_to_leave_escaped) return CFStringCreateCopy(nullptr, original);
  std::u16string_view in = orv::cf::View(original);
  std::u16string_view leave = orv::cf::View(chars_to_leave_escaped);
  std::u16string out;
  std::string pending;  // decoded bytes of a run of escapes
  // One character may span several escapes, so bytes are converted only when their run ends: "%C3"
  // alone is not valid UTF-8, while "%C3%A9" is one character.
  auto flush = [&]() {
    if (pending.empty()) return true;
    auto units = orv::cf::Utf8ToUtf16(pending);
    if (!units) return false;
    out += *units;
    pending.clear();
    return true;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      if (!flush()) return nullptr;
      out.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return nullptr;
    // The range test comes before narrowing, or U+0141 would pass as 'A'. Unlike in Valid, the
    // digits are skipped afterwards and not looked at again.
    int hi = in[i + 1] < 0x80 ? HexValue(char(in[i + 1])) : -1;
    int lo = in[i + 2] < 0x80 ? HexValue(char(in[i + 2])) : -1;
    if (hi < 0 || lo < 0) return nullptr;
    char16_t b = char16_t(hi * 16 + lo);
    // Values from 0x80 up are pieces of a longer UTF-8 sequence, not characters, so they cannot be
    // left. With "/" in leave, "a%2Fb%20c" gives "a%2Fb c".
    if (b < 0x80 && leave.find(b) != std::u16string_view::npos) {
      if (!flush()) return nullptr;
      out.append(in.substr(i, 3));
    } else {
      pending.push_back(char(b));
    }
    i += 2;
  }
  if (!flush()) return nullptr;
  return orv::cf::MakeString(std::move(out));
}
