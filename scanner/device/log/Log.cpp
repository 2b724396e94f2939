/*
 * Collects log text in string streams and sends each finished one out as a single record.
 * GetOutputStream returns a stream only for enabled flags, and ReleaseOutputStream passes its text
 * to WriteRecord, which puts a banner before it when the process or thread has changed and writes
 * to the file, the debug output or both. The call depth and the last ids are shared by all logs of
 * the process; streams, path and format buffer belong to one log.
 */
#include "scanner/device/log/Log.h"

#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/device/log/LogIds.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// One depth for all threads: a call traced on one thread also indents what another logs meanwhile.
std::atomic<int> g_dwIncrement{0};
std::atomic<DWORD> g_dwLastProcessId{0};
std::atomic<DWORD> g_dwLastThreadId{0};
// Held from the id comparison to the end of the output, so no other record gets between a banner
// and its text.
std::mutex gRecordLock;

const char kStars[] = "**********************************";  // 34

// Must run before the last ids are updated, since it compares against them. A new thread gives one
// line, "PID=0x10(No Module), TID=0x20"; the same thread under a new process splits it in two.
std::string Banner(const orv::scandevice::LogIds& ids) {
  char text[256];
  const bool sameThread = ids.thread == g_dwLastThreadId.load();
  std::snprintf(text, sizeof text, "\n%s\n**** PID=0x%X(No Module)%sTID=0x%X ****\n%s\n\n", kStars,
                ids.process, sameThread ? " ****\n**** " : ", ", ids.thread, kStars);
  return text;
}

// Opens the file anew for each record, so one that was removed is created again, readable and
// writable by its owner only. If opening fails, the record is dropped silently.
void Append(const std::string& path, bool privatePath, const std::string& text) {
  int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  // Only for the path in the temporary folder: opening fails if the file name is a symbolic link.
  // A configured path may be a link.
  if (privatePath) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part: after 60 of 100 bytes the next pass starts at 60 with 40 left.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

CLog::CLog()
    : fSettings(CLogSettings::Instance("CLog")), fDestination(fSettings->GetLogDestination()) {}

const std::string& CLog::LogFilePath() const {
  // Found when first needed: most logs of a call trace never write, and
  // the private folder's checks cost system calls.
  if (fPathKnown) return fPath;
  // Set before the search, so a failed one is not repeated; the path then stays empty and file
  // output is skipped.
  fPathKnown = true;
  char file[CLogSettings::kMaxLogFile + 1] = {};
  if (fSettings->GetLogFilename(file, CLogSettings::kMaxLogFile)) {
    fPath = file;
  } else {
    char folder[MAX_PATH] = {};
    if (GetTempPath(sizeof folder, folder) != 0) {
      // Joined without a separator, so the folder must already end with one.
      fPath = std::string(folder) + "zorla.log";
      fPrivatePath = true;
    }
  }
  return fPath;
}

CLog::~CLog() {
  // Writes out streams never released. Keeping them matters: erasing would change the vector
  // during this loop.
  for (auto& stream : fStreams) ReleaseOutputStream(stream.get(), 1);
  fStreams.clear();
  CLogSettings::Term();
}

std::ostringstream* CLog::GetOutputStream() { return GetOutputStream(kLogMessage | kLogText); }

std::ostringstream* CLog::GetOutputStream(DWORD flags) {
  if (!fSettings->IsEnabled(flags)) return nullptr;
  // Held by pointer, so the address given out stays valid when the vector grows and several
  // streams are open.
  fStreams.push_back(std::make_unique<std::ostringstream>());
  return fStreams.back().get();
}

void CLog::ReleaseOutputStream(std::ostringstream* stream, int keep) {
  auto it = std::find_if(fStreams.begin(), fStreams.end(),
                         [stream](const auto& open) { return open.get() == stream; });
  // A stream this log does not own, or has already erased, is ignored before it is dereferenced.
  if (it == fStreams.end()) return;
  const std::string text = stream->str();
  if (!text.empty()) WriteRecord(text);
  if (keep != 0) {
    stream->str(std::string());
    stream->clear();
  } else {
    fStreams.erase(it);
  }
}

void CLog::WriteRecord(const std::string& text) {
  const std::lock_guard<std::mutex> lock(gRecordLock);
  const orv::scandevice::LogIds ids = orv::scandevice::CurrentLogIds();
  std::string record;
  if (ids.process != g_dwLastProcessId.load() || ids.thread != g_dwLastThreadId.load()) {
    record = Banner(ids);
    g_dwLastProcessId.store(ids.process);
    g_dwLastThreadId.store(ids.thread);
  }
  record += text;
  // Bit 1 selects the file and bit 2 the debug output, so 3 means both. LogFilePath() has to be
  // called first because it fills fPath and fPrivatePath.
  if ((fDestination & 1) != 0 && !LogFilePath().empty()) Append(fPath, fPrivatePath, record);
  if ((fDestination & 2) != 0) OutputDebugString(record.c_str());
}

void CLog::LogString(DWORD flags, const char* text) {
  std::ostringstream* stream = GetOutputStream(flags);
  if (stream == nullptr) return;
  *stream << Indentation() << (text != nullptr ? text : "") << '\n';
  ReleaseOutputStream(stream);
}

void CLog::LogFormatted(DWORD flags, bool line, const char* format, va_list arguments) {
  // Tested before formatting, so a disabled message costs neither the buffer nor the formatting.
  if (!fSettings->IsEnabled(flags)) return;
  if (!fBuffer) fBuffer = std::make_unique_for_overwrite<char[]>(kFormatBuffer);
  // Text beyond kFormatBuffer - 1 characters is cut off.
  std::vsnprintf(fBuffer.get(), kFormatBuffer, format, arguments);
  std::ostringstream* stream = GetOutputStream(flags);
  if (stream == nullptr) return;
  if (line) *stream << Indentation();
  *stream << fBuffer.get();
  if (line) *stream << '\n';
  ReleaseOutputStream(stream);
}

void CLog::LogPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(kLogMessage | kLogText, true, format, arguments);
  va_end(arguments);
}

void CLog::LogPrintf(DWORD flags, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(flags, true, format, arguments);
  va_end(arguments);
}

// Adds neither indentation nor a line end, yet each call is still a record of its own.
void CLog::LogPrintfN(DWORD flags, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(flags, false, format, arguments);
  va_end(arguments);
}

int CLog::CallDepth() { return g_dwIncrement.load(); }
void CLog::EnterCall() { g_dwIncrement.fetch_add(1); }
void CLog::LeaveCall() { g_dwIncrement.fetch_sub(1); }

std::string CLog::Indentation() {
  // A negative depth would become a huge length when cast. Depth 3 gives 15 spaces.
  const int depth = std::max(0, g_dwIncrement.load());
  return std::string(static_cast<std::size_t>(depth) * 5, ' ');
}

void CLog::ResetSharedStateForTesting() {
  const std::lock_guard<std::mutex> lock(gRecordLock);
  g_dwIncrement.store(0);
  g_dwLastProcessId.store(0);
  g_dwLastThreadId.store(0);
}

namespace {

std::string UnknownType(DWORD value) {
  char text[40];
  std::snprintf(text, sizeof text, "unknown type: 0x%X", value);
  return text;
}

std::string ScanModeText(DWORD mode) {
  switch (mode) {
    case T_COLOR:
      return "COLOR";
    case T_GREYSCALE:
      return "GREYSCALE";
    case T_BW:
      return "BW";
    case T_COLOR_T5R:
      return "COLOR_T5R";
    case T_COLOR_T5R_RAW:
      return "COLOR_T5R_RAW";
    default:
      return UnknownType(mode);
  }
}

// Bits are tested independently in table order: 5 gives "PREVIEW | QUALITY ". Bits outside the
// table leave no trace.
std::string ScanOptionsText(DWORD options) {
  static const struct {
    DWORD bit;
    const char* text;
  } kOptions[] = {{1, "PREVIEW "},   {2, "| Pixel Coordinates"},
                  {4, "| QUALITY "}, {8, "| BW_DITHER"},
                  {16, "| IR"},      {32, "| DEWARP"}};
  std::string text;
  for (const auto& option : kOptions) {
    if ((options & option.bit) != 0) text += option.text;
  }
  return text;
}

std::string GreyChannelText(DWORD channel) {
  switch (channel) {
    case T_GREY_RED:
      return "RED ";
    case T_GREY_GREEN:
      return "GREEN";
    case T_GREY_BLUE:
      return "BLUE ";
    case T_GREY_NTSC:
      return "NTSC ";
    case T_GREY_SENSOR:
      return "Grey CCD ";
    default:
      return UnknownType(channel);
  }
}

std::string ScanMethodText(DWORD method) {
  switch (method) {
    case T_METHOD_FLATBED:
      return "Flatbed";
    case T_METHOD_ADF:
      return "ADF";
    case T_METHOD_XPA_POSITIVE:
      return "XPA Positive";
    case T_METHOD_XPA_NEGATIVE:
      return "XPA Negative";
    default:
      return UnknownType(method);
  }
}

}  // namespace

void CLog::LogStruct(const SCANNER_PARAMETERS& p, DWORD flags) {
  std::ostringstream* s = GetOutputStream(flags | kLogDump);
  if (s == nullptr) return;
  *s << " << SCANNER PARAMETERS >>> \n"
     << "PixelLeft = " << p.PixelLeft << '\n'
     << "PixelTop = " << p.PixelTop << '\n'
     << "PixelWidth = " << p.PixelWidth << '\n'
     << "PixelLength = " << p.PixelLength << '\n'
     << "Scan Mode = " << ScanModeText(p.ScanMode) << '\n'
     << "Scan Options = " << ScanOptionsText(p.ScanOptions) << '\n'
     << "Bits Per Channel = " << static_cast<int>(p.BitsPerChannel) << '\n'
     << "X Resolution = " << p.XResolution << '\n'
     << "Y Resolution = " << p.YResolution << '\n'
     << "Grey Channel = " << GreyChannelText(p.GreyChannel) << '\n'
     << "Scan Method = " << ScanMethodText(p.ScanMethod) << '\n';
  ReleaseOutputStream(s);
}
