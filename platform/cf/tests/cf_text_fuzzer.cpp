// Feeds arbitrary bytes to the string decoders and the URL parser.  Every
// encoding without a byte-order mark must give back exactly the bytes it
// accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cf/CoreFoundation.h"

namespace {

// Input the decoder refuses counts as passed; only text it accepted must come back unchanged. A
// difference calls abort, which the fuzzer reports as a crash.
void RoundTrip(const uint8_t* data, size_t size, CFStringEncoding enc) {
  CFStringRef s = CFStringCreateWithBytes(nullptr, data, CFIndex(size), enc, false);
  if (!s) return;
  CFIndex length = CFStringGetLength(s);
  CFIndex used = 0;
  // A null buffer makes this a measuring call: it writes nothing and reports the bytes needed,
  // which must equal the input size.
  CFIndex converted = CFStringGetBytes(s, CFRangeMake(0, length), enc, 0, false, nullptr, 0, &used);
  if (converted != length || used != CFIndex(size)) std::abort();
  // The extra byte keeps the request above zero for empty input, when malloc may return null.
  auto* out = static_cast<UInt8*>(std::malloc(size + 1));
  CFStringGetBytes(s, CFRangeMake(0, length), enc, 0, false, out, CFIndex(size), &used);
  if (std::memcmp(out, data, size) != 0) std::abort();
  std::free(out);
  CFRelease(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // UTF-16 and UTF-32 without a named byte order are left out, as a mark can decide how they read.
  const CFStringEncoding exact[] = {
      kCFStringEncodingUTF8,     kCFStringEncodingASCII,         kCFStringEncodingISOLatin1,
      kCFStringEncodingMacRoman, kCFStringEncodingWindowsLatin1, kCFStringEncodingUTF16BE,
      kCFStringEncodingUTF16LE,  kCFStringEncodingUTF32BE,       kCFStringEncodingUTF32LE};
  for (CFStringEncoding enc : exact) RoundTrip(data, size, enc);

  // Latin-1 has a character for each byte value, so arbitrary input becomes text for the URL
  // parser.
  CFStringRef text =
      CFStringCreateWithBytes(nullptr, data, CFIndex(size), kCFStringEncodingISOLatin1, false);
  CFStringRef base_text = CFSTR("file:///a/b/c");
  CFURLRef base = CFURLCreateWithString(nullptr, base_text, nullptr);
  if (CFURLRef url = CFURLCreateWithString(nullptr, text, base)) {
    CFURLRef abs = CFURLCopyAbsoluteURL(url);
    if (CFStringRef p = CFURLCopyFileSystemPath(abs, kCFURLPOSIXPathStyle)) {
      // A path made into a URL gives the same path back.
      CFURLRef again = CFURLCreateWithFileSystemPath(nullptr, p, kCFURLPOSIXPathStyle,
                                                     CFURLHasDirectoryPath(abs));
      if (!again) std::abort();
      CFStringRef p2 = CFURLCopyFileSystemPath(again, kCFURLPOSIXPathStyle);
      // Paths are compared and not URLs, because differently escaped URLs can name one path, as
      // "%61" and "a" do.
      if (!p2 || !CFEqual(p, p2)) std::abort();
      CFRelease(p2);
      CFRelease(again);
      CFRelease(p);
    }
    if (CFStringRef last = CFURLCopyLastPathComponent(abs)) CFRelease(last);
    if (CFStringRef ext = CFURLCopyPathExtension(abs)) CFRelease(ext);
    CFURLRef up = CFURLCreateCopyDeletingLastPathComponent(nullptr, abs);
    CFRelease(up);
    CFRelease(abs);
    CFRelease(url);
  }
  if (CFStringRef d = CFURLCreateStringByReplacingPercentEscapes(nullptr, text, CFSTR("")))
    CFRelease(d);
  // Released last, since the calls above still use both.
  CFRelease(base);
  CFRelease(text);
  return 0;
}
