#include "scanner/device/log/HResult.h"

#include "platform/carbon/Clock.h"
#include "platform/win32compat/Win32Time.h"

#include <cstdio>
#include <sstream>
#include <string>

const LogCodeName kKembraResultNames[] = {
    {0x0, "S_OK"},
    {0x40001, "KEMBRA_S_WAITING"},
    {0x80040001, "KEMBRA_E_PROGRAMMER"},
    {0x80040002, "KEMBRA_E_NOT_IMPLEMENTED"},
    {0x80040003, "KEMBRA_E_SCANNER_NOT_FOUND"},
    {0x80040004, "KEMBRA_E_SCANNER_HOME_FAILED"},
    {0x80040005, "KEMBRA_E_TMA_CALIBRATION_FAILED"},
    {0x8004000B, "KEMBRA_E_FLATBED_LAMP_FAILED"},
    {0x80040013, "KEMBRA_E_NETWORK_SCANNER_IN_USE"},
    {0x80040006, "KEMBRA_E_SCANNER_IN_USE"},
    {0x80040007, "KEMBRA_E_SCANNER_COMMUNICATION_FAILED"},
    {0x80040008, "KEMBRA_E_INVALID_SCANNER_TOOLKIT"},
    {0x80040009, "KEMBRA_E_CANCEL_PRESSED"},
    {0x8004000A, "KEMBRA_E_ADF_JAMMED"},
    {0x80040016, "KEMBRA_E_ADF_JAMMED_INPUT_TRAY"},
    {0x80040017, "KEMBRA_E_ADF_JAMMED_OUTPUT_TRAY"},
    {0x80040018, "KEMBRA_E_ADF_JAMMED_CLEANOUT"},
    {0x80000002, "E_OUTOFMEMORY"},
    {0x8004000E, "KEMBRA_E_ADF_HATCH_OPEN"},
    {0x80040012, "KEMBRA_E_NEEDS_PAPER"},
    {0x8004000F, "KEMBRA_E_ADF_EMPTY"},
    {0x80040010, "KEMBRA_E_APF_JAMMED"},
    {0x80040011, "KEMBRA_E_APF_GENERAL_ERROR"},
    {0x80040014, "KEMBRA_E_ADF_DUPLEX_PAGE_TOO_LONG"},
    {0x80040015, "KEMBRA_E_ADF_PICK_FAILED"},
    {0x80040019, "KEMBRA_E_XPA_ALIGN_FAILED"},
    {0x8004000C, "KEMBRA_E_XPA"},
    {0x8004001A, "KEMBRA_E_BACKING_NOT_REMOVED"},
    {0x8004000D, "KEMBRA_E_UNKNOWN"},
    {kLogCodeTableEnd, nullptr},
};

const LogCodeName kZorlaErrorNames[] = {
    {0, "none"},
    {1, "TERR_INVALID_SESSION"},
    {2, "TERR_INVALID_PARAMETER"},
    {3, "TERR_SCANNER_NOT_FOUND"},
    {4, "TERR_SCANNER_NOT_LOCKED"},
    {5, "TERR_SCANNER_LOCK_FAILED"},
    {6, "TERR_SCANNER_LAMP_OFF"},
    {7, "TERR_CALIBRATION_FAILED"},
    {8, "TERR_OUT_OF_MEMORY"},
    {9, "TERR_UNKNOWN"},
    {10, "TERR_NOT_IMPLEMENTED"},
    {11, "TERR_SCANNER_HOME_FAILED"},
    {12, "TERR_SCANNER_COMMUNICATION_FAILED"},
    {13, "TERR_INVALID_TOOLKIT"},
    {14, "TERR_INVALID_PROPERTY"},
    {15, "TERR_SCANNER_END_OF_PAGE"},
    {16, "TERR_CANCEL_PRESSED"},
    {17, "TERR_SCANNER_LAMP_FAILED"},
    {100, "TERR_ADF_JAMMED"},
    {101, "TERR_ADF_EMPTY"},
    {102, "TERR_ADF_END_OF_PAGE"},
    {103, "TERR_ADF_HATCH_OPEN"},
    {104, "TERR_APF_JAMMED"},
    {105, "TERR_APF_GENERAL_ERROR"},
    {106, "DTERR_ADF_DUPLEX_PAGE_TOO_SHORT"},
    {107, "DTERR_ADF_DUPLEX_PAGE_TOO_LONG"},
    {108, "TERR_ADF_PICK_FAILED"},
    {109, "TERR_ADF_DPD"},
    {130, "TERR_JAM_INPUT_TRAY"},
    {131, "TERR_JAM_OUTPUT_TRAY"},
    {132, "TERR_JAM_CLEANOUT"},
    {120, "TERR_DIAG_NO_ADF"},
    {121, "TERR_DIAG_MOVE_FAILED"},
    {200, "TERR_STRINGTABLE_NO_RESDLL"},
    {201, "TERR_STRINGTABLE_NO_STRINGS"},
    {300, "TERR_XPA_LAMP_FAILED"},
    {320, "TERR_BACKING_NOT_REMOVED (TMA)"},
    {321, "TERR_TEMPLATE (TMA)"},
    {322, "TERR_UNPLUGGED (TMA)"},
    {323, "TERR_BUSY (TMA)"},
    {301, "TERR_XPA_ALIGN_FAILED"},
    {400, "TERR_RESERVE_BUSY"},
    {401, "TERR_RESERVE_FAILED"},
    {500, "TERR_SPF_NOT_SUPPORTED"},
    {600, "TERR_NO_DESTINATIONS"},
    {700, "TERR_IMPRINTER_NO_PAPER"},
    {701, "TERR_IMPRINTER_NO_CARTRIDGE"},
    {kLogCodeTableEnd, nullptr},
};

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

std::string SessionText(DWORD session) {
  return session != 0 ? "SessionID=" + Hex(session) + " : " : std::string();
}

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
  CLog::EnterCall();
}

void WriteExit(CLog& log, DWORD flags, const char* name, const std::string& session,
               std::int32_t result, const DWORD* error, const char* errorLabel,
               const LogCodeName* table, DWORD start) {
  CLog::LeaveCall();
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
  WriteEntry(fLog, fFlags, fName, detail != nullptr ? detail : "", SessionText(fSession));
}

void CHRESULT::LogExit() {
  WriteExit(fLog, fFlags, fName, SessionText(fSession), fResult, fError,
            ", ZorlaError=", kZorlaErrorNames, fStart);
}
