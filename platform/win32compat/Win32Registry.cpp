#include "platform/win32compat/Win32Registry.h"

#include "platform/carbon/Timer.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/CF_auto_ptr.h"

#include <cstring>

using com_orv_cups_tessel1_util_1_0::CF_auto_ptr;

namespace {

const CFStringRef kRegistryDomain = CFSTR("com.orv.scanvela.registry");

// Copies a number into `data`: a number of 8 bytes gives the low four bytes
// of its stored value, a smaller one its own bytes.
void StoreNumber(CFNumberRef number, LPBYTE data, DWORD capacity) {
  unsigned char value[8] = {};
  const CFNumberType type = CFNumberGetType(number);
  CFNumberGetValue(number, type, value);
  const CFIndex size = CFNumberGetByteSize(number);
  const std::size_t bytes = size >= 8 ? 4 : std::size_t(size);
  if (data != nullptr && capacity >= bytes) std::memcpy(data, value, bytes);
}

}  // namespace

LONG RegOpenKeyEx(HKEY, LPCSTR, DWORD, REGSAM, PHKEY result) {
  if (result != nullptr) *result = reinterpret_cast<HKEY>(std::uintptr_t(TickCount()));
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }

LONG RegQueryValueEx(HKEY, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD length) {
  return GetRegValue(name, type, data, length);
}

LONG GetRegValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD length) {
  if (type != nullptr) *type = REG_NONE;
  const DWORD capacity = length != nullptr ? *length : 0;
  CF_auto_ptr<CFStringRef> key(
      name != nullptr ? CFStringCreateWithCString(nullptr, name, CFStringGetSystemEncoding())
                      : nullptr);
  CF_auto_ptr<CFPropertyListRef> value(
      key.get() != nullptr ? CFPreferencesCopyAppValue(key.get(), kRegistryDomain) : nullptr);
  if (value.get() == nullptr) {
    if (length != nullptr) *length = 0;
    return 1;
  }
  const CFTypeID kind = CFGetTypeID(value.get());
  if (kind == CFStringGetTypeID()) {
    const auto text = static_cast<CFStringRef>(value.get());
    char* out = reinterpret_cast<char*>(data);
    DWORD written = 0;
    if (out != nullptr && capacity > 0) {
      if (CFStringGetCString(text, out, CFIndex(capacity), CFStringGetSystemEncoding())) {
        written = DWORD(std::strlen(out));
      } else {
        out[0] = '\0';
      }
    }
    if (length != nullptr) *length = written;
  } else if (kind == CFBooleanGetTypeID()) {
    if (data != nullptr && capacity >= 1) {
      data[0] = CFBooleanGetValue(static_cast<CFBooleanRef>(value.get())) ? 1 : 0;
    }
    if (length != nullptr) *length = 1;
  } else if (kind == CFNumberGetTypeID()) {
    if (type != nullptr) *type = REG_DWORD;
    StoreNumber(static_cast<CFNumberRef>(value.get()), data, capacity);
    if (length != nullptr) *length = 4;
  }
  return ERROR_SUCCESS;
}
