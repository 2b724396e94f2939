#include "platform/win32compat/Win32Text.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr std::size_t kConversionCharacters = 255;

thread_local WCHAR tTempWChar256[kConversionCharacters + 1];
thread_local char tTempChar256[kConversionCharacters + 1];

WCHAR Widen(char c) { return WCHAR(static_cast<signed char>(c)); }
char Narrow(WCHAR w) { return char(static_cast<unsigned char>(std::uint32_t(w) & 0xFF)); }

// Widens at most `limit` characters of `text` into `out` and terminates it.
std::size_t WidenInto(LPOLESTR out, LPCSTR text, std::size_t limit) {
  std::size_t n = 0;
  for (; text != nullptr && text[n] != '\0' && n < limit; ++n) out[n] = Widen(text[n]);
  out[n] = 0;
  return n;
}

// Copies at most `limit` wide characters of `text` into `out` and
// terminates it.
void CopyWide(LPOLESTR out, LPCOLESTR text, std::size_t limit) {
  std::size_t n = 0;
  for (; text != nullptr && text[n] != 0 && n < limit; ++n) out[n] = text[n];
  out[n] = 0;
}

}  // namespace

int _tcscpy_s(LPTSTR destination, std::size_t size, LPCTSTR source) {
  if (destination == nullptr || size == 0) return 1;
  const std::size_t length = source != nullptr ? std::strlen(source) : 0;
  if (length < size) {
    std::memcpy(destination, source != nullptr ? source : "", length + 1);
    return 0;
  }
  std::memcpy(destination, source, size - 1);
  destination[size - 1] = '\0';
  return 1;
}

int _tcsncpy_s(LPTSTR destination, std::size_t size, LPCTSTR source, std::size_t count) {
  if (destination == nullptr || size == 0) return 0;
  const std::size_t limit = size < count ? size : count;
  std::size_t n = 0;
  for (; source != nullptr && n < limit && source[n] != '\0'; ++n) destination[n] = source[n];
  destination[n < size ? n : size - 1] = '\0';
  return 0;
}

int T2OLEcpy(LPOLESTR out, LPCTSTR text) {
  if (out == nullptr) return 0;
  std::size_t n = 0;
  for (; text != nullptr && text[n] != '\0'; ++n) out[n] = Widen(text[n]);
  out[n] = 0;
  return int(n);
}

LPWSTR A2W(LPCSTR text) {
  WidenInto(tTempWChar256, text, kConversionCharacters);
  return tTempWChar256;
}

LPSTR W2A(LPCWSTR wide) {
  std::memset(tTempChar256, 0, sizeof tTempChar256);
  for (std::size_t n = 0; wide != nullptr && wide[n] != 0 && n < kConversionCharacters; ++n) {
    tTempChar256[n] = Narrow(wide[n]);
  }
  return tTempChar256;
}

CComBSTR::CComBSTR() : fText(new OLECHAR[kCapacity]()) {}

CComBSTR::CComBSTR(LPCOLESTR text) : CComBSTR() { CopyWide(fText.get(), text, kCapacity - 1); }

CComBSTR::CComBSTR(const CComBSTR& other) : CComBSTR() {
  CopyWide(fText.get(), other.fText.get(), kCapacity - 1);
}

CComBSTR& CComBSTR::operator=(const CComBSTR& other) {
  if (this != &other) CopyWide(fText.get(), other.fText.get(), kCapacity - 1);
  return *this;
}

void CComBSTR::Assign(LPCSTR text) { WidenInto(fText.get(), text, kCapacity - 1); }

void CComBSTR::Assign(LPCOLESTR text) { CopyWide(fText.get(), text, kCapacity - 1); }

void CComBSTR::Assign(LPCOLESTR text, std::size_t count) {
  CopyWide(fText.get(), text, count < kCapacity - 1 ? count : kCapacity - 1);
}

int CComBSTR::mixcmp(LPCOLESTR wide, LPCSTR text) {
  for (std::size_t n = 0;; ++n) {
    const WCHAR a = wide != nullptr ? wide[n] : 0;
    const WCHAR b = text != nullptr ? Widen(text[n]) : 0;
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

std::size_t CComBSTR::Length() const { return std::wcslen(fText.get()); }

CString::CString(LPCSTR text) : fText(new char[kCapacity]()) {
  _tcsncpy_s(fText.get(), kCapacity, text, kCapacity - 1);
}

CString::CString(const CString& other) : CString(other.fText.get()) {}

CString& CString::operator=(const CString& other) {
  if (this != &other) _tcsncpy_s(fText.get(), kCapacity, other.fText.get(), kCapacity - 1);
  return *this;
}
