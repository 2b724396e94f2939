/*
 * Writes the two lines that frame a traced call. A constructor notes the tick count, writes the
 * entry line and deepens the shared call depth; the destructor lowers the depth first, so the exit
 * line gets the entry line's indentation as long as the calls in between are balanced. The error
 * word is read through its pointer only at the exit, so it has to outlive the trace object. Both
 * classes go through WriteEntry and WriteExit and differ in session text, label and name table.
 */
#include "scanner/device/log/HResult.h"

#include "platform/carbon/Clock.h"
#include "platform/win32compat/Win32Time.h"
#include "scanner/device/KembraResults.h"
#include "scanner/device/kembra/ZorlaErrorMap.h"

#include <cstdio>
#include <sstream>
#include <string>

// The driver's results and the device errors with the texts of their
// lists, in the lists' order (rows without a text name nothing).
#define ORV_LOG_RESULT_ROW(name, value, engineError, text) {static_cast<DWORD>(value), text},
const LogCodeName kKembraResultNames[] = {
    ORV_KEMBRA_RESULTS(ORV_LOG_RESULT_ROW){kLogCodeTableEnd, nullptr},
};
#undef ORV_LOG_RESULT_ROW

#define ORV_LOG_DEVICE_ERROR_ROW(code, text, result) {static_cast<DWORD>(code), text},
const LogCodeName kZorlaErrorNames[] = {
    ORV_ZORLA_ERRORS(ORV_LOG_DEVICE_ERROR_ROW){kLogCodeTableEnd, nullptr},
};
#undef ORV_LOG_DEVICE_ERROR_ROW

// The end row stops the loop before it is compared, so looking up 0xFFFF itself gives null.
const char* LogCodeNameOf(const LogCodeName* table, DWORD code) {
  for (; table->code != kLogCodeTableEnd; ++table) {
    if (table->code == code) return table->name;
  }
  return nullptr;
}

namespace {

std::string LocalTimeText() {
  std::string text = orv::carbon::AsctimeNow();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Session 0 adds nothing; session 26 gives "SessionID=0x1A : ".
std::string SessionText(DWORD session) {
  return session != 0 ? "SessionID=" + Hex(session) + " : " : std::string();
}

// A null `detail` leaves the parentheses out, while an empty one gives "+++name() : ".
void WriteEntry(CLog& log, DWORD flags, const char* name, const char* detail,
                const std::string& session) {
  if (std::ostringstream* s = log.GetOutputStream(flags | kLogMessage | kLogTrace)) {
    *s << CLog::Indentation() << "+++" << name;
    if (detail != nullptr) {
      *s << '(' << detail << ") : ";
    } else {
      *s << " : ";
    }
    *s << session << LocalTimeText() << '\n';
    log.ReleaseOutputStream(s);
  }
  // Stands outside the `if` because the depth must rise even when nothing is logged: WriteExit
  // lowers it unconditionally.
  CLog::EnterCall();
}

// Ticks are unsigned, so the elapsed time holds across a wrap: start 0xFFFFFFF0 and now 0x10 give
// 32 ms.
void WriteExit(CLog& log, DWORD flags, const char* name, const std::string& session,
               std::int32_t result, const DWORD* error, const char* errorLabel,
               const LogCodeName* table, DWORD start) {
  CLog::LeaveCall();
  // Chooses the record's kind only: result 0 with error word 5 is logged under kLogError, while
  // the text " ERROR:" depends on the result alone.
  const bool failed = result < 0 || (error != nullptr && *error != 0);
  if (std::ostringstream* s =
          log.GetOutputStream(flags | (failed ? kLogError : kLogMessage) | kLogTrace)) {
    *s << CLog::Indentation() << "---" << name << " : " << session;
    if (result != 0) *s << " ERROR:";
    *s << " Returned " << Hex(static_cast<DWORD>(result));
    if (error != nullptr) {
      const char* errorName = LogCodeNameOf(table, *error);
      *s << errorLabel << (errorName != nullptr ? errorName : "error string not defined") << " ("
         << Hex(*error) << ')';
    }
    *s << ": Elapsed Time = " << (GetTickCount() - start) << " MS\n\n";
    log.ReleaseOutputStream(s);
  }
}

}  // namespace

CKembraHRESULT::CKembraHRESULT(const char* name, const DWORD* error, DWORD flags)
    : fName(name), fStart(GetTickCount()), fError(error), fFlags(flags) {
  WriteEntry(fLog, fFlags, fName, nullptr, std::string());
}

CKembraHRESULT::~CKembraHRESULT() {
  WriteExit(fLog, fFlags, fName, std::string(), fResult, fError,
            ", KembraError=", kKembraResultNames, fStart);
}

CHRESULT::CHRESULT(const char* name, DWORD session, const DWORD* error, DWORD flags)
    : fName(name), fStart(GetTickCount()), fSession(session), fError(error), fFlags(flags) {
  CHRESULT::LogEntry();
}

CHRESULT::CHRESULT(const char* name, const char* detail, DWORD session, const DWORD* error,
                   DWORD flags)
    : fName(name), fStart(GetTickCount()), fSession(session), fError(error), fFlags(flags) {
  CHRESULT::LogEntry(detail);
}

CHRESULT::~CHRESULT() { CHRESULT::LogExit(); }

void CHRESULT::LogEntry() { WriteEntry(fLog, fFlags, fName, nullptr, SessionText(fSession)); }

void CHRESULT::LogEntry(const char* detail) {
  // Null becomes an empty text here, so this form keeps its parentheses.
  WriteEntry(fLog, fFlags, fName, detail != nullptr ? detail : "", SessionText(fSession));
}

void CHRESULT::LogExit() {
  WriteExit(fLog, fFlags, fName, SessionText(fSession), fResult, fError,
            ", ZorlaError=", kZorlaErrorNames, fStart);
}
