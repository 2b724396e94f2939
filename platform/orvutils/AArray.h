#pragma once
// A wrapper of one mutable CFArray of CF values (retained by the array).

#include "platform/cf/CFArray.h"

namespace com_orv_cups_tessel1_util_1_0 {

class AArray {
 public:
  // A new empty array (`capacity` is a hint and may be 0).
  explicit AArray(CFIndex capacity = 0);
  // A mutable copy of `array` (empty when null).
  explicit AArray(CFArrayRef array);
  AArray(const AArray& other);
  AArray& operator=(const AArray& other);
  ~AArray();

  // The element count.
  CFIndex GetCount() const;
  // The element at `index`, not retained; throws AOrvBadParameterException
  // "Bad index passed to AArray::GetValue" outside [0, count).
  CFTypeRef GetValue(CFIndex index) const;
  // Appends `value` (retained by the array); a null value throws
  // AOrvBadParameterException "Null value passed to AArray::Append".
  void Append(CFTypeRef value);
  void Swap(AArray& other) noexcept;

  // The wrapped array, not retained.
  CFMutableArrayRef GetCFArray() const noexcept { return fArray; }

 private:
  CFMutableArrayRef fArray;
};

}  // namespace com_orv_cups_tessel1_util_1_0
