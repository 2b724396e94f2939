/*
 * Reads the log settings from the registry, holds them in one counted instance and decides from
 * them which messages are written. One mutex guards creation, counting and deletion; the getters
 * take no lock, since the fields don't change after the constructor.
 */
#include "scanner/device/log/LogSettings.h"

#include "platform/win32compat/Win32Registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex gSettingsLock;
CLogSettings* gSettings = nullptr;
int gSettingsCount = 0;

// Leaves `value` untouched unless the query succeeds with a four-byte REG_DWORD, so a missing or
// mistyped setting keeps the field's default.
void ReadNumber(HKEY key, const char* name, DWORD& value) {
  DWORD type = 0;
  DWORD number = 0;
  DWORD length = sizeof number;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&number), &length) == 0 &&
      type == REG_DWORD && length == sizeof number) {
    value = number;
  }
}

}  // namespace

CLogSettings::CLogSettings() {
  HKEY key = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &key);
  ReadNumber(key, "LogEnabled", fEnabled);
  ReadNumber(key, "LogLevel", fLevel);
  ReadNumber(key, "LogDestination", fDestination);
  DWORD type = 0;
  DWORD length = sizeof fFile;
  if (RegQueryValueEx(key, "LogFile", nullptr, &type, reinterpret_cast<LPBYTE>(fFile), &length) !=
          0 ||
      type == REG_DWORD || length >= sizeof fFile) {
    fFile[0] = '\0';
  }
  // Registry strings may be stored without a terminator; the zeroed array and this last byte make
  // sure there is one.
  fFile[kMaxLogFile] = '\0';
  RegCloseKey(key);
}

CLogSettings* CLogSettings::Instance(const char* /*identifier*/) {
  const std::lock_guard<std::mutex> lock(gSettingsLock);
  if (gSettings == nullptr) gSettings = new CLogSettings();
  ++gSettingsCount;
  return gSettings;
}

void CLogSettings::Term() {
  const std::lock_guard<std::mutex> lock(gSettingsLock);
  if (gSettingsCount == 0) {
    delete gSettings;
    gSettings = nullptr;
    return;
  }
  --gSettingsCount;
}

void CLogSettings::ResetForTesting() {
  const std::lock_guard<std::mutex> lock(gSettingsLock);
  delete gSettings;
  gSettings = nullptr;
  gSettingsCount = 0;
}

// At the default level 0x80000040 an error passes whatever its kind, while ordinary text,
// 0x10000040, fails because the level lacks 0x10000000. Apart from errors, every bit of `flags`
// must be in the level: 0x10000050 needs the message, text and dump bits.
bool CLogSettings::IsEnabled(DWORD flags) const {
  if (!IsEnabled()) return false;
  if ((flags & 0xF0000000) == 0) flags |= kLogMessage;
  if ((flags & 0x0FFFFFFF) == 0) flags |= 0x8;
  if (fLevel == 0) return false;
  if ((fLevel & kLogError) != 0 && (flags & kLogError) != 0) return true;
  const DWORD level = fLevel & ~static_cast<DWORD>(kLogError);
  return (flags & level) == flags;
}

bool CLogSettings::GetLogFilename(char* buffer, std::size_t size) const {
  if (fFile[0] == '\0') return false;
  if (size == 0) return true;
  const std::size_t n = std::min(std::strlen(fFile), size);
  std::memcpy(buffer, fFile, n);
  if (n < size) buffer[n] = '\0';
  return true;
}
