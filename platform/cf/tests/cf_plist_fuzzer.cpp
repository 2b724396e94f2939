// Feeds arbitrary bytes to the property-list reader; whatever it accepts
// must be writable in XML and binary form and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/cf/CoreFoundation.h"

namespace {

void ReadBack(CFPropertyListRef tree, CFPropertyListFormat format) {
  if (!CFPropertyListIsValid(tree, format)) return;
  CFDataRef bytes = CFPropertyListCreateData(nullptr, tree, format, 0, nullptr);
  if (!bytes) std::abort();  // valid trees are always writable
  CFPropertyListRef back = CFPropertyListCreateWithData(nullptr, bytes, 0, nullptr, nullptr);
  if (!back) std::abort();
  CFRelease(back);
  CFRelease(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFDataRef input = CFDataCreate(nullptr, data, CFIndex(size));
  CFErrorRef error = nullptr;
  CFPropertyListRef tree = CFPropertyListCreateWithData(
      nullptr, input, kCFPropertyListMutableContainersAndLeaves, nullptr, &error);
  if (tree) {
    ReadBack(tree, kCFPropertyListXMLFormat_v1_0);
    ReadBack(tree, kCFPropertyListBinaryFormat_v1_0);
    CFStringRef d = CFCopyDescription(tree);
    CFRelease(d);
    CFRelease(tree);
  } else if (!error) {
    std::abort();  // a failure always says why
  } else {
    CFRelease(error);
  }
  CFRelease(input);
  return 0;
}
