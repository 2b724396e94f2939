#pragma once
// Files over C streams, temporary names and folders. Every file is opened
// without following a link in its place and created with the permissions
// 0600, every folder 0700 (less the file-creation mask). Temporary names
// lie only in the private temporary folder ($TMPDIR/orv-<euid>/, see
// FilePathUtil). The calls report failure only through their results;
// GetLastError stays as it was.

#include "platform/win32compat/Win32Types.h"

// Access DELETE gives none (null). Creation OPEN_EXISTING opens "r+" (an
// existing file, contents kept); otherwise access FILE_READ_DATA or
// GENERIC_READ opens "r+" and any other access "w+" (created or
// truncated). A failed open gives INVALID_HANDLE_VALUE.
HANDLE CreateDefaultFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                         DWORD creation, DWORD flags, HANDLE templateFile);
// Seeks by `method` (FILE_BEGIN, FILE_CURRENT, FILE_END); the new position,
// or INVALID_SET_FILE_POINTER. The high word is not used.
DWORD SetFilePointer(HANDLE file, LONG offset, PLONG offsetHigh, DWORD method);
// Up to `count` bytes; the number moved in `*done`. TRUE, or FALSE (0
// bytes) for a handle that is no file.
BOOL ReadFileIO(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
BOOL WriteFileIO(HANDLE file, LPCVOID data, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
// TRUE at once for the pseudo handles 0xDEAD0000 ... 0xDEADFFFF; FALSE for
// null and INVALID_HANDLE_VALUE; otherwise closes the stream and answers
// whether that worked.
BOOL CloseFile(HANDLE file);

// Opens the cleaned path (CleanName): mode 0 "r", 1 "a+", 2 "w+"; other
// modes, and paths longer than 255 characters, give none (null).
HANDLE _lopen(LPCSTR path, int mode);
int _lclose(HANDLE file);
int _unlink(LPCSTR path);
// Copies a Windows-style path into `out` (which must hold the path),
// dropping every backslash and turning a colon in the second position
// into '_'.
void CleanName(LPSTR out, LPCSTR path);
BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);

// The private temporary folder with its trailing '/'. Writes it (with its
// terminator) only into a buffer larger than it; returns its length, or 0
// when the folder cannot be had.
DWORD GetTempPath(DWORD size, LPSTR buffer);
// Writes "<private folder>/<prefix><unique as 8 hex digits>.TMP" into
// `out` (MAX_PATH bytes), whatever folder is given ('/' in the prefix
// becomes '_'); a unique number of 0 takes the low 32 bits of the
// microsecond clock. Creates no file. Returns the unique number (1 when it
// was 0), or 0 with an empty `out` when the name cannot be made.
UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);
