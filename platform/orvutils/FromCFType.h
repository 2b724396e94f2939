#pragma once
// Conversions between CF values and the library's types. A null value, or
// one of another type, throws: AOrvBadParameterException
// "Null value passed to FromCFType" for null, AOrvBadCastException otherwise.
// Numbers convert to long and unsigned long when they hold an integral value
// in range (a negative number is not an unsigned long); booleans only from
// CFBoolean; strings only from CFString.

#include "platform/cf/CFBase.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"

namespace com_orv_cups_tessel1_util_1_0 {

void FromCFType(CFTypeRef value, AArray& out);
void FromCFType(CFTypeRef value, ADictionary& out);
void FromCFType(CFTypeRef value, AOrvString& out);
void FromCFType(CFTypeRef value, bool& out);
void FromCFType(CFTypeRef value, long& out);
void FromCFType(CFTypeRef value, unsigned long& out);
void FromCFType(CFTypeRef value, double& out);

// The dictionary as a CF dictionary: the wrapped one, not retained.
CFDictionaryRef ToCFType(const ADictionary& dictionary);
CFArrayRef ToCFType(const AArray& array);

}  // namespace com_orv_cups_tessel1_util_1_0
