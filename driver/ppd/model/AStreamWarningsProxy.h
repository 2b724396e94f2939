#pragma once
// The text sink of a generated PPD file and the one place where the PPD
// model reports what is wrong with it.
//
// Text is appended piece by piece; every complete line goes to the write
// stream as soon as its newline arrives.  Warnings ("WAR " or "ERR ", by the
// constructor) are printed on standard error at once, each distinct text once
// until Flush(true); localization problems are gathered and printed as one
// report by Flush.
//
// Errors are what a PPD reader would refuse or misread: a line over 255
// bytes, a failed write, and the failed Require... checks that the elements
// run.  An error always prints (quiet or not), always with "ERR ", and
// counts in GetErrorCount; the over-long line is not written.  Quiet mode
// silences only warnings and reports.
//
// Texts quoted in messages show their control bytes as "?", so a message is
// always one line (the command server frames its replies by lines).
//
// Capture: between BeginCapture and EndCapture the complete lines are kept
// back; EndCapture(true) writes them, EndCapture(false) drops them with the
// text appended since BeginCapture.  PPD::Commit (PPDCommit.h) builds on it.
//
// The write stream is not owned and must outlive the sink.  One thread at a
// time; nothing is locked.

#include <cstddef>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvString.h"

class AStreamWarningsProxy {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // One localization problem of one text.
  struct AStringInfo {
    AOrvString problem;
    AOrvString text;
    // language -> excess in bytes; 0 while unset, kNoNumber for none.
    mutable std::map<AOrvString, unsigned long> languages;
  };
  struct AInfoLess {
    bool operator()(const AStringInfo& a, const AStringInfo& b) const;
  };
  static constexpr unsigned long kNoNumber = static_cast<unsigned long>(-1);
  // Longest line, newline excluded.
  static constexpr std::size_t kMaxLineBytes = 255;

  explicit AStreamWarningsProxy(bool warningsPrefix);
  AStreamWarningsProxy(const AStreamWarningsProxy&) = delete;
  AStreamWarningsProxy& operator=(const AStreamWarningsProxy&) = delete;
  // Drops an unfinished last line; writes nothing.
  ~AStreamWarningsProxy() = default;

  void SetWriteStream(std::ostream& stream) { fStream = &stream; }
  void SetQuiet(bool quiet) { fQuiet = quiet; }
  bool IsQuiet() const { return fQuiet; }

  AStreamWarningsProxy& operator<<(const AOrvString& text);
  AStreamWarningsProxy& operator<<(CFStringRef text);
  AStreamWarningsProxy& operator<<(const char* text);
  AStreamWarningsProxy& operator<<(char c);

  // Writes the complete lines, terminates an unfinished last line, flushes
  // the stream and prints the localization report.  With forgetReported,
  // every warning may be printed again.  Without a write stream: nothing.
  void Flush(bool forgetReported);

  // Prints one warning (prefix, message, newline) unless quiet or printed
  // before; true when printed.
  bool DumpMessageV(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Warnings; true when something was found (and reported).  Quiet: false.
  bool ReportBadSymbols(const AOrvString& text, bool checkAbove126, const char* prohibited);
  bool ReportBadLength(const AOrvString& text, unsigned long maxBytes);
  bool ReportLocalization(const AOrvString& problem, const AOrvString& text,
                          const AOrvString& language, unsigned long excess);
  void DumpLocalizations();

  // Errors.  `what` names the element part ("Keyword", "Option" ...).
  // RequireSymbols: no byte below 32, none above 126, none of `prohibited`.
  // RequireLength: at most maxBytes UTF-8 bytes.  True when the text passes.
  bool RequireSymbols(const char* what, const AOrvString& text, const char* prohibited);
  bool RequireLength(const char* what, const AOrvString& text, unsigned long maxBytes);
  // Prints "ERR " + message + newline and counts one error.
  void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  unsigned long GetErrorCount() const { return fErrors; }

  void BeginCapture();
  void EndCapture(bool write);

  // "ERR " + message + newline on standard error, flushed; always true.
  static bool DumpErrorV(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // "FIN <command>" + newline on standard error, flushed.
  static void Finished(const char* command);

  // The text with every byte below 32 (and 127) shown as "?".
  static std::string Printable(const AOrvString& text);
  static std::string Printable(const std::string& bytes);

 private:
  void WriteLines();
  void Emit(const std::string& line);

  const char* fPrefix;
  int fPrefixLength = 4;
  bool fQuiet = false;
  std::ostream* fStream = nullptr;
  std::set<AStringInfo, AInfoLess> fReports;
  std::set<AOrvString> fReported;
  std::string fPending;  // UTF-8
  bool fLongLineReported = false;
  unsigned long fErrors = 0;
  bool fCapturing = false;
  std::string fCaptured;
  std::string fPendingAtCapture;
};

namespace PPD {
// Writes the string's C string in the default encoding, nothing else.
std::ostream& operator<<(std::ostream& stream, const com_orv_cups_tessel1_util_1_0::AOrvString& s);
}  // namespace PPD
