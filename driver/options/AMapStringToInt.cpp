#include "driver/options/AMapStringToInt.h"

#include <string>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

const void* RetainValue(CFAllocatorRef, const void* value) { return value; }
void ReleaseValue(CFAllocatorRef, const void*) {}
CFStringRef DescribeValue(const void* value) {
  return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"),
                                  static_cast<int>(reinterpret_cast<intptr_t>(value)));
}
Boolean SameValue(const void* a, const void* b) { return a == b; }

}  // namespace

const CFDictionaryValueCallBacks kMapStringToIntValueCallBacks = {0, RetainValue, ReleaseValue,
                                                                  DescribeValue, SameValue};

AMapStringToInt::AMapStringToInt(const tagMapStringToIntPair* pairs, unsigned long count) {
  InitWithData(pairs, count);
}

void AMapStringToInt::InitWithData(const tagMapStringToIntPair* pairs, unsigned long count) {
  CFMutableDictionaryRef dictionary =
      CFDictionaryCreateMutable(kCFAllocatorDefault, static_cast<CFIndex>(count),
                                &kCFTypeDictionaryKeyCallBacks, &kMapStringToIntValueCallBacks);
  fDictionary.reset(dictionary);
  if (!fDictionary) {
    throw AOrvInternalException("EXCEPTION. Could't create CFDictionary object");
  }
  for (unsigned long i = 0; i < count; ++i) {
    CFDictionarySetValue(fDictionary.get(), pairs[i].key,
                         reinterpret_cast<const void*>(static_cast<intptr_t>(pairs[i].value)));
  }
}

std::int32_t AMapStringToInt::GetValueForKey(CFStringRef key) const {
  const void* value = nullptr;
  if (key != nullptr && CFDictionaryGetValueIfPresent(fDictionary.get(), key, &value)) {
    return static_cast<std::int32_t>(reinterpret_cast<intptr_t>(value));
  }
  std::string message = "EXCEPTION. The key [";
  message += AOrvString(key).GetCString(AOrvString::GetDefaultEncoding());
  message += "] is not found.";
  throw AOrvNotFoundException(message);
}
