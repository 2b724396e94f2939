/*
 * Keeps one CFArray reference per object: constructors create a new array, the destructor releases
 * it, and assignment trades references through Swap, so copies never share an array.
 */
#include "platform/orvutils/AArray.h"

#include "platform/orvutils/AOrvException.h"

#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

AArray::AArray(CFIndex capacity)
    : fArray(CFArrayCreateMutable(kCFAllocatorDefault, capacity < 0 ? 0 : capacity,
                                  &kCFTypeArrayCallBacks)) {}

// The copy is shallow: both arrays hold the same elements, under the callbacks of `array`.
AArray::AArray(CFArrayRef array)
    : fArray(array ? CFArrayCreateMutableCopy(kCFAllocatorDefault, 0, array)
                   : CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks)) {}

AArray::AArray(const AArray& other) : AArray(static_cast<CFArrayRef>(other.fArray)) {}

AArray& AArray::operator=(const AArray& other) {
  if (this != &other) {
    // The copy is complete before this object changes; after the swap its destructor releases the
    // old array.
    AArray copy(other);
    Swap(copy);
  }
  return *this;
}

AArray::~AArray() { CFRelease(fArray); }

CFIndex AArray::GetCount() const { return CFArrayGetCount(fArray); }

CFTypeRef AArray::GetValue(CFIndex index) const {
  // CFIndex is signed, so negative values need their own test.
  if (index < 0 || index >= GetCount())
    throw AOrvBadParameterException("Bad index passed to AArray::GetValue");
  return CFArrayGetValueAtIndex(fArray, index);
}

void AArray::Append(CFTypeRef value) {
  if (!value) throw AOrvBadParameterException("Null value passed to AArray::Append");
  CFArrayAppendValue(fArray, value);
}

void AArray::Swap(AArray& other) noexcept { std::swap(fArray, other.fArray); }

}  // namespace com_orv_cups_tessel1_util_1_0
