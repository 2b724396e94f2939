#pragma once
// Text copies, wide-string conversions and the two small string classes.
//
// Wide characters are the platform's 32-bit wchar_t. Widening takes each
// byte as a signed 8-bit value; narrowing keeps the low 8 bits of each wide
// character: only 7-bit text survives both ways. The conversion buffers of
// A2W and W2A belong to the calling thread and hold 255 characters and a
// terminator; longer text is cut there. Every copy leaves its destination
// terminated within its size.

#include "platform/win32compat/Win32Types.h"

#include <memory>

// Copies `source` with its terminator when it fits in `size` bytes and
// returns 0; otherwise copies its first size - 1 bytes and a terminator
// and returns 1 (nothing for a size of 0).
int _tcscpy_s(LPTSTR destination, std::size_t size, LPCTSTR source);
// Copies at most the smaller of `size` and `count` bytes, stopping after
// the source's terminator, and terminates the copy within `size`; 0.
int _tcsncpy_s(LPTSTR destination, std::size_t size, LPCTSTR source, std::size_t count);
// Widens `text` with its terminator into `out`; its length.
int T2OLEcpy(LPOLESTR out, LPCTSTR text);
// The widened text (an empty string for null), in the thread's buffer.
LPWSTR A2W(LPCSTR text);
// The narrowed text (an empty string for null), in the thread's buffer.
LPSTR W2A(LPCWSTR wide);

// An owned buffer of 256 wide characters, terminator included.
class CComBSTR {
 public:
  static constexpr std::size_t kCapacity = 256;

  CComBSTR();
  // Copies `text` (none leaves the string empty).
  explicit CComBSTR(LPCOLESTR text);
  CComBSTR(const CComBSTR& other);
  CComBSTR& operator=(const CComBSTR& other);

  // Widens 8-bit text.
  void Assign(LPCSTR text);
  void Assign(LPCOLESTR text);
  // At most `count` characters, stopping after the terminator.
  void Assign(LPCOLESTR text, std::size_t count);
  // Compares `wide` with `text` widened, as wide strings: negative, 0 or
  // positive.
  static int mixcmp(LPCOLESTR wide, LPCSTR text);

  operator LPOLESTR() const { return fText.get(); }
  std::size_t Length() const;

 private:
  std::unique_ptr<OLECHAR[]> fText;
};

// An owned buffer of 256 bytes, terminator included.
class CString {
 public:
  static constexpr std::size_t kCapacity = 256;

  explicit CString(LPCSTR text);
  CString(const CString& other);
  CString& operator=(const CString& other);

  operator LPCSTR() const { return fText.get(); }

 private:
  std::unique_ptr<char[]> fText;
};
