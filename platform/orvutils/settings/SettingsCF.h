#pragma once
// Small helpers of the settings library over the Core Foundation layer:
// typed reads and writes of dictionary entries (references are held by
// CF_auto_ptr).
// Internal to the settings library.

#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/pmticket/PMTicket.h"

#include <cstdint>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {
namespace settings_cf {

CFMutableDictionaryRef CreateDictionary();
CFMutableArrayRef CreateArray();

void SetString(CFMutableDictionaryRef dict, const char* key, const AOrvString& value);
void SetInt(CFMutableDictionaryRef dict, const char* key, std::int64_t value);
void SetDouble(CFMutableDictionaryRef dict, const char* key, double value);
void SetBool(CFMutableDictionaryRef dict, const char* key, bool value);
void SetValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value);
void SetRect(CFMutableDictionaryRef dict, const char* key, const PMRect& rect);

// The entry under `key`, not retained; null when absent.
CFTypeRef Get(CFDictionaryRef dict, const char* key);
// Typed reads: a missing entry gives `fallback`; an entry of another type
// throws AOrvBadParameterException "Bad job-settings data: <key>".
AOrvString GetString(CFDictionaryRef dict, const char* key,
                     const AOrvString& fallback = AOrvString());
std::int64_t GetInt(CFDictionaryRef dict, const char* key, std::int64_t fallback = 0);
double GetDouble(CFDictionaryRef dict, const char* key, double fallback = 0.0);
bool GetBool(CFDictionaryRef dict, const char* key, bool fallback = false);
PMRect GetRect(CFDictionaryRef dict, const char* key);
CFDictionaryRef GetDictionary(CFDictionaryRef dict, const char* key);  // null when absent
CFArrayRef GetArray(CFDictionaryRef dict, const char* key);            // null when absent

// An array of the strings, and the strings of an array (null gives none; an
// item that is no string throws "Bad job-settings data: <what>").
CFMutableArrayRef CreateStringArray(const std::vector<AOrvString>& strings);
std::vector<AOrvString> GetStrings(CFArrayRef array, const char* what);

[[noreturn]] void ThrowBadData(const char* what);

}  // namespace settings_cf
}  // namespace com_orv_cups_tessel1_util_1_0
