#pragma once
// File mapping, virtual memory and the pointer checks.
//
// A mapping is a memory block held in the process behind a pseudo handle
// 0xDEAD0000 + n (n from 0 to 0xFFFF); several may live at once, and
// nothing is written to disk. The mapping handle is closed with
// CloseFile (which accepts it at once); UnmapViewOfFile frees the block.
//
// Virtual memory keeps Win32's reserve, commit and release: MEM_RESERVE
// (or MEM_COMMIT without an address) allocates a region, zeroed; MEM_COMMIT
// inside a region answers the address asked; VirtualFree with MEM_RELEASE
// frees the region whose base it is given; MEM_DECOMMIT keeps it.
//
// These calls may come from any thread.

#include "platform/win32compat/Win32Types.h"

// With INVALID_HANDLE_VALUE as file: a block of `sizeLow` bytes, zeroed.
// With an open file (a C stream): a block holding the whole file (a file
// of 0 bytes gives `sizeLow` zero bytes). None (null) when there is no
// block to make: no memory (last error ERROR_NOT_ENOUGH_MEMORY), 0 bytes
// or no pseudo handle left (ERROR_INVALID_PARAMETER), a file that cannot
// be read (ERROR_FILE_NOT_FOUND).
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protection,
                         DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
// The block of a mapping handle; null for anything else. Offsets and length
// are not used.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T length);
// Frees the block of a mapping and forgets the mapping; 0, or -1 for an
// address that is no mapping's block.
int UnmapViewOfFile(LPCVOID address);

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protection);
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type);

// FALSE: the pointers are not checked.
BOOL IsBadReadPtr(LPCVOID pointer, UINT_PTR size);
BOOL IsBadWritePtr(LPVOID pointer, UINT_PTR size);
// Whether pointer and size are both non-zero.
int _CrtIsValidPointer(const void* pointer, unsigned int size, int access);
// Zeros, with a page size of 2048.
void GetSystemInfo(LPSYSTEM_INFO info);
// TRUE unless left < right and top < bottom.
BOOL IsRectEmpty(const RECT* rect);
