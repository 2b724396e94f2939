#pragma once
// A static table of string keys and integer values turned into a Core
// Foundation dictionary, so that codes can be looked up by name.  Keys are
// compared as Core Foundation strings (exact, case-sensitive); a later row
// with the key of an earlier one replaces its value.
//
// Errors: AOrvInternalException "EXCEPTION. Could't create CFDictionary
// object" when the dictionary cannot be made; AOrvNotFoundException
// "EXCEPTION. The key [<key>] is not found." for a missing key.
// Threads: once built the map is only read; lookups may run on any thread.

#include <cstdint>

#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/CF_auto_ptr.h"

struct tagMapStringToIntPair {
  CFStringRef key;
  std::int32_t value;
};

// Value callbacks of the map: the integers themselves sit in the value slot.
extern const CFDictionaryValueCallBacks kMapStringToIntValueCallBacks;

class AMapStringToInt {
 public:
  AMapStringToInt(const tagMapStringToIntPair* pairs, unsigned long count);
  AMapStringToInt(const AMapStringToInt&) = delete;
  AMapStringToInt& operator=(const AMapStringToInt&) = delete;

  // Replaces the dictionary with one built from the rows, in array order.
  void InitWithData(const tagMapStringToIntPair* pairs, unsigned long count);
  std::int32_t GetValueForKey(CFStringRef key) const;

 private:
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableDictionaryRef> fDictionary;
};
