#pragma once
// Call traces: a scope object writes an entry line when a call begins
// ("+++name : <local time>") and an exit line when it ends ("---name : ",
// the result, the name of the error word, the milliseconds it took), and
// indents what is logged in between by one more level.
//
//   DWORD error = 0;
//   CKembraHRESULT hr("scan2", &error);
//   hr = Scan(&error);                  // the result the exit line shows
//   return hr;
//
// CKembraHRESULT traces a call of the driver object (its error word named
// by the driver's result table), CHRESULT a call into the device-access
// layer (adding the device session; the word named by the device's error
// table).

#include "platform/win32compat/Win32Types.h"
#include "scanner/device/log/Log.h"

#include <cstdint>

// One row of a name table; a table ends with the code 0xFFFF.
struct LogCodeName {
  DWORD code;
  const char* name;
};
inline constexpr DWORD kLogCodeTableEnd = 0xFFFF;

extern const LogCodeName kKembraResultNames[];
extern const LogCodeName kZorlaErrorNames[];

// The first row's name for `code`, or null when the table has none.
const char* LogCodeNameOf(const LogCodeName* table, DWORD code);

class CKembraHRESULT {
 public:
  CKembraHRESULT(const char* name, const DWORD* error = nullptr, DWORD flags = 0);
  CKembraHRESULT(const CKembraHRESULT&) = delete;
  CKembraHRESULT& operator=(const CKembraHRESULT&) = delete;
  virtual ~CKembraHRESULT();

  CKembraHRESULT& operator=(long result) {
    fResult = static_cast<std::int32_t>(result);
    return *this;
  }
  operator long() const { return fResult; }

 private:
  std::int32_t fResult = 0;
  const char* fName;
  DWORD fStart;
  const DWORD* fError;
  DWORD fFlags;
  CLog fLog;
};

class CHRESULT {
 public:
  CHRESULT(const char* name, DWORD session, const DWORD* error = nullptr, DWORD flags = 0);
  // The entry line names the call with `detail`: "+++name(detail) : ".
  CHRESULT(const char* name, const char* detail, DWORD session, const DWORD* error = nullptr,
           DWORD flags = 0);
  CHRESULT(const CHRESULT&) = delete;
  CHRESULT& operator=(const CHRESULT&) = delete;
  virtual ~CHRESULT();

  CHRESULT& operator=(long result) {
    fResult = static_cast<std::int32_t>(result);
    return *this;
  }
  operator long() const { return fResult; }

  // Write the entry line and deepen the call depth; the exit line after
  // returning to it.
  virtual void LogEntry();
  virtual void LogEntry(const char* detail);
  virtual void LogExit();

 private:
  std::int32_t fResult = 0;
  const char* fName;
  DWORD fStart;
  DWORD fSession;
  const DWORD* fError;
  DWORD fFlags;
  CLog fLog;
};
