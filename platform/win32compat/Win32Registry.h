#pragma once
// The registry, read from the current user's preferences domain
// "com.orv.scanvela.registry" (CFPreferencesCopyAppValue with the value's
// name as key; ORV_PREFS_ROOT moves the domain for tests). Key paths are
// accepted and ignored: a value is found by its name alone. Nothing is
// ever written. What each kind of stored value reads as:
//
//   string   type 0; the text in the system encoding, with its
//            terminator when it fits the length given (else an empty
//            string and length 0); length = its bytes without terminator
//   boolean  type 0; one byte 0 or 1; length 1
//   number   type 4 (REG_DWORD); a number stored in 8 bytes (every
//            integer of a property-list file, every real) gives the low
//            four bytes of its stored value, a smaller one its own bytes;
//            length 4
//   absent   length 0; result 1
//
// Readers of numbers accept a value only when the result is 0 and the type
// is 4. Nothing is written past the length given (a boolean or number
// needs a length of at least 1 or 4 bytes; a shorter buffer is left
// alone). Main thread, as the scanner's callers are.

#include "platform/win32compat/Win32Types.h"

// Stores the tick count as the handle; 0 for every root and path.
LONG RegOpenKeyEx(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);
// GetRegValue(name, type, data, length).
LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD length);
// 0 when the value exists, 1 when it does not.
LONG GetRegValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD length);
