// Run by the bundle tests from inside a bundle they build: prints what the
// main bundle of this process is, one value a line.
#include <cstdio>

#include "platform/cf/CoreFoundation.h"

namespace {

void Print(CFStringRef s) {
  char buf[4096] = "<none>";
  if (s) CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
  std::printf("%s\n", buf);
}

void PrintPath(CFURLRef url) {
  CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
  Print(path);
  if (path) CFRelease(path);
  if (url) CFRelease(url);
}

}  // namespace

int main() {
  CFBundleRef main = CFBundleGetMainBundle();
  if (!main) return 1;
  Print(CFBundleGetIdentifier(main));
  PrintPath(CFBundleCopyBundleURL(main));
  PrintPath(CFBundleCopyExecutableURL(main));
  PrintPath(CFBundleCopyResourceURL(main, CFSTR("Models"), nullptr, nullptr));
  return 0;
}
