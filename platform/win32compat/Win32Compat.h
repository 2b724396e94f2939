#pragma once
// The Win32-style layer the scanner's code is written against:
//
//   Win32Types.h     types, structures (Win32 layouts) and constants
//   Win32Registry.h  the registry over the preferences domain
//                    "com.orv.scanvela.registry"
//   Win32Files.h     files over C streams, folders, temporary names in the
//                    private temporary folder
//   Win32Memory.h    file mapping (memory blocks behind pseudo handles),
//                    virtual memory, pointer checks, system information
//   Win32Time.h      local time, tick counts and Sleep on the one clock
//   Win32Misc.h      last error, process and thread ids, ATLTRACE and
//                    OutputDebugString into an installable trace sink
//   Win32Text.h      text copies, A2W/W2A, CComBSTR, CString
//   Win32Result.h    HRESULT, S_OK and the E_ results

#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Memory.h"
#include "platform/win32compat/Win32Misc.h"
#include "platform/win32compat/Win32Registry.h"
#include "platform/win32compat/Win32Result.h"
#include "platform/win32compat/Win32Text.h"
#include "platform/win32compat/Win32Time.h"
#include "platform/win32compat/Win32Types.h"
