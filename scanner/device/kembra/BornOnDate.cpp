/*
 * Keeps a date in the device's memory, filling it from the registry or the clock when the device
 * holds no valid one, and renders dates as a year and day-of-year code. The month, day and year
 * are packed differently in each place: 15 March 2004 is 0x07D40F03 in the device, 0x030F07D4 in
 * the registry and 0x07D4030F as handed to callers. Every date read passes IsValid before it is
 * used.
 */
#include "scanner/device/kembra/BornOnDate.h"

#include "platform/win32compat/Win32Registry.h"
#include "platform/win32compat/Win32Time.h"

#include <cstdio>

namespace {

constexpr const char* kRegistryKey = "SOFTWARE\\Orvane\\BOD";

// The century rule matters because IsValid admits both 2000, a leap year, and 2100, which is not.
bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// The memory interface is kept as a plain pointer and not released here, so it must outlive this
// object.
COrvSWBornOnDate::COrvSWBornOnDate(const char* valueName, const INVRAMWrapper* memory,
                                   std::uint32_t session)
    : fValueName(valueName != nullptr ? valueName : ""), fMemory(memory), fSession(session) {}

COrvSWBornOnDate::~COrvSWBornOnDate() = default;

// Checks ranges only, not the length of the month. A word of all zeros fails on its month 0, and
// one of all ones on its month 255.
bool COrvSWBornOnDate::IsValid(const SYSTEMTIME& date) {
  return date.wMonth >= 1 && date.wMonth <= 12 && date.wDay >= 1 && date.wDay <= 31 &&
         date.wYear >= 2000 && date.wYear <= 2100;
}

bool COrvSWBornOnDate::SetBornOnDate() {
  SYSTEMTIME registry{};
  SYSTEMTIME device{};
  const bool haveRegistry = GetDateFromRegistry(&registry, kRegistryKey, fValueName.c_str());
  // A valid date in the device is never overwritten; one that cannot be read or is out of range
  // counts as absent.
  if (GetBornOnDateFromScanner(&device)) return true;
  if (haveRegistry) return WriteBornOnDateToScanner(registry);
  SYSTEMTIME today{};
  GetLocalTime(&today);
  if (!IsValid(today)) return false;
  return WriteBornOnDateToScanner(today);
}

bool COrvSWBornOnDate::GetBornOnDate(std::uint32_t& date) {
  date = 0;
  SYSTEMTIME device{};
  if (!GetBornOnDateFromScanner(&device)) return false;
  date = device.wDay | std::uint32_t{device.wMonth} << 8 | std::uint32_t{device.wYear} << 16;
  return true;
}

bool COrvSWBornOnDate::GetBornOnDate(std::string& code) {
  SYSTEMTIME device{};
  if (!GetBornOnDateFromScanner(&device)) return false;
  // IsValid has ensured a year of at least 2000, so the unsigned subtraction cannot wrap. On
  // failure the caller's string is left as it was.
  code = ConvertBODdata(device.wMonth, device.wDay, device.wYear - 1990u);
  return true;
}

bool COrvSWBornOnDate::SetSWBornOnDate() { return true; }

bool COrvSWBornOnDate::GetSWBornOnDate(std::string& code) {
  SYSTEMTIME registry{};
  if (!GetDateFromRegistry(&registry, kRegistryKey, fValueName.c_str())) return false;
  code = ConvertBODdata(registry.wMonth, registry.wDay, registry.wYear - 1990u);
  return true;
}

bool COrvSWBornOnDate::WriteBornOnDateToScanner(const SYSTEMTIME& date) {
  if (fMemory == nullptr || fMemory->writeValue == nullptr) return false;
  const std::uint32_t value =
      date.wMonth | std::uint32_t{date.wDay} << 8 | std::uint32_t{date.wYear} << 16;
  std::uint32_t error = 0;
  return fMemory->writeValue(fSession, T_NVRAM_BORN_ON_DATE, value, &error) >= 0;
}

bool COrvSWBornOnDate::GetBornOnDateFromScanner(SYSTEMTIME* date) {
  if (fMemory == nullptr || fMemory->readValue == nullptr || date == nullptr) return false;
  std::uint32_t value = 0;
  std::uint32_t error = 0;
  if (fMemory->readValue(fSession, T_NVRAM_BORN_ON_DATE, &value, &error) < 0) return false;
  date->wYear = static_cast<WORD>(value >> 16);
  date->wMonth = static_cast<WORD>(value & 0xFF);
  date->wDay = static_cast<WORD>((value >> 8) & 0xFF);
  // The fields are filled before the check, so after false they must not be used.
  return IsValid(*date);
}

bool COrvSWBornOnDate::GetDateFromRegistry(SYSTEMTIME* date, const char* key,
                                           const char* valueName) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD value = 0;
  DWORD type = 0;
  DWORD length = sizeof value;
  // Type and length are both checked, so a value of another kind is not unpacked as a date.
  const bool read = RegQueryValueEx(opened, valueName, nullptr, &type,
                                    reinterpret_cast<LPBYTE>(&value), &length) == ERROR_SUCCESS &&
                    type == REG_DWORD && length == sizeof value;
  if (RegCloseKey(opened) != ERROR_SUCCESS || !read) return false;
  date->wMonth = static_cast<WORD>(value >> 24);
  date->wDay = static_cast<WORD>((value >> 16) & 0xFF);
  date->wYear = static_cast<WORD>(value & 0xFFFF);
  return IsValid(*date);
}

std::string COrvSWBornOnDate::ConvertBODdata(unsigned month, unsigned day,
                                             unsigned yearsSince1990) {
  // Integer arithmetic replaces a table of month lengths; January and February have their own
  // offset, and later months gain a day in leap years. For 15 March 2004: 15 + 2 / 5 + 59 = 74,
  // plus 1 makes 75, and with 14 years since 1990 the code is "14075".
  unsigned dayOfYear =
      month <= 2 ? day + (153 * month + 1379) / 5 - 306 : day + (153 * month - 457) / 5 + 59;
  if (month >= 3 && IsLeapYear(1990 + yearsSince1990)) ++dayOfYear;
  char text[32];
  std::snprintf(text, sizeof text, "%02u%03u", yearsSince1990, dayOfYear);
  return text;
}
