#include "driver/ppd/model/AStreamWarningsProxy.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

std::string FormatV(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) {
    return std::string();
  }
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string Utf8(const AOrvString& text) { return text.GetCString(); }

void PrintError(const std::string& message) {
  std::string line = "ERR " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool AStreamWarningsProxy::AInfoLess::operator()(const AStringInfo& a, const AStringInfo& b) const {
  int c = a.problem.Compare(b.problem);
  if (c != 0) {
    return c < 0;
  }
  return a.text.Compare(b.text) < 0;
}

AStreamWarningsProxy::AStreamWarningsProxy(bool warningsPrefix)
    : fPrefix(warningsPrefix ? "WAR " : "ERR ") {}

std::string AStreamWarningsProxy::Printable(const std::string& bytes) {
  std::string out = bytes;
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      c = '?';
    }
  }
  return out;
}

std::string AStreamWarningsProxy::Printable(const AOrvString& text) {
  return Printable(Utf8(text));
}

AStreamWarningsProxy& AStreamWarningsProxy::operator<<(const AOrvString& text) {
  fPending += Utf8(text);
  WriteLines();
  return *this;
}

AStreamWarningsProxy& AStreamWarningsProxy::operator<<(CFStringRef text) {
  return *this << AOrvString(text);
}

AStreamWarningsProxy& AStreamWarningsProxy::operator<<(const char* text) {
  if (text != nullptr) {
    fPending += text;
  }
  WriteLines();
  return *this;
}

AStreamWarningsProxy& AStreamWarningsProxy::operator<<(char c) {
  fPending += c;
  WriteLines();
  return *this;
}

void AStreamWarningsProxy::WriteLines() {
  std::size_t start = 0;
  for (;;) {
    std::size_t newline = fPending.find('\n', start);
    if (newline == std::string::npos) {
      break;
    }
    std::string line = fPending.substr(start, newline + 1 - start);
    start = newline + 1;
    std::size_t n = line.size();
    if (n > kMaxLineBytes + 1) {
      // A PPD reader refuses such a line: an error, and the line is dropped.
      ++fErrors;
      if (!fLongLineReported) {
        fLongLineReported = true;
        std::string message = "ERR File contains at least one line longer than allowed:\n" +
                              Printable(line.substr(0, n - 1)) + "ERR is " +
                              std::to_string(n - (kMaxLineBytes + 1)) + " bytes longer.\n";
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fflush(stderr);
      }
      continue;
    }
    Emit(line);
  }
  fPending.erase(0, start);
}

void AStreamWarningsProxy::Emit(const std::string& line) {
  if (fCapturing) {
    fCaptured += line;
    return;
  }
  if (fStream == nullptr) {
    return;
  }
  fStream->write(line.data(), static_cast<std::streamsize>(line.size()));
  if (!*fStream) {
    ReportError("Cannot write the PPD text.");
    fStream->clear();
  }
}

void AStreamWarningsProxy::BeginCapture() {
  fCapturing = true;
  fCaptured.clear();
  fPendingAtCapture = fPending;
}

void AStreamWarningsProxy::EndCapture(bool write) {
  fCapturing = false;
  std::string captured;
  captured.swap(fCaptured);
  if (write) {
    Emit(captured);
  } else {
    fPending = fPendingAtCapture;
  }
  fPendingAtCapture.clear();
}

void AStreamWarningsProxy::Flush(bool forgetReported) {
  if (fStream == nullptr) {
    return;
  }
  WriteLines();
  if (!fPending.empty()) {
    if (!fQuiet) {
      std::fputs("last line is not terminated with carriage-feed\n", stderr);
    }
    fPending += '\n';
    WriteLines();
  }
  fStream->flush();
  if (!*fStream) {
    ReportError("Cannot write the PPD text.");
    fStream->clear();
  }
  DumpLocalizations();
  if (forgetReported) {
    fReported.clear();
  }
  fLongLineReported = false;
}

bool AStreamWarningsProxy::DumpMessageV(const char* format, ...) {
  if (fQuiet) {
    return false;
  }
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  if (!fReported.insert(AOrvString(message.c_str())).second) {
    return false;
  }
  std::string line = std::string(fPrefix, static_cast<std::size_t>(fPrefixLength)) + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return true;
}

bool AStreamWarningsProxy::ReportBadSymbols(const AOrvString& text, bool checkAbove126,
                                            const char* prohibited) {
  if (fQuiet || text.IsEmpty()) {
    return false;
  }
  std::string bytes = Utf8(text);
  bool under = false, above = false, banned = false;
  for (unsigned char b : bytes) {
    under |= b < 32;
    above |= checkAbove126 && b > 126;
    banned |= prohibited != nullptr && b != 0 && std::strchr(prohibited, b) != nullptr;
  }
  std::string shown = Printable(bytes);
  if (under) {
    DumpMessageV("String \"%s\" contains characters under the #32.\n", shown.c_str());
  }
  if (above) {
    DumpMessageV("String \"%s\" contains characters above the #126.\n", shown.c_str());
  }
  if (banned) {
    DumpMessageV("Prohibited characters (%s) were found in string %s.\n",
                 Printable(std::string(prohibited)).c_str(), shown.c_str());
  }
  return under || above || banned;
}

bool AStreamWarningsProxy::ReportBadLength(const AOrvString& text, unsigned long maxBytes) {
  if (fQuiet) {
    return false;
  }
  std::size_t n = Utf8(text).size();
  if (n <= maxBytes) {
    return false;
  }
  DumpMessageV("String longer for %zd bytes: (%s)", static_cast<ssize_t>(n - maxBytes),
               Printable(text).c_str());
  return true;
}

bool AStreamWarningsProxy::ReportLocalization(const AOrvString& problem, const AOrvString& text,
                                              const AOrvString& language, unsigned long excess) {
  if (fQuiet || text.IsEmpty() || fReported.count(text) != 0) {
    return false;
  }
  AStringInfo key{problem, text, {}};
  auto record = fReports.insert(key).first;
  unsigned long& number = record->languages[language];
  if (number != 0) {
    return false;
  }
  number = excess;
  return true;
}

void AStreamWarningsProxy::DumpLocalizations() {
  if (fQuiet) {
    return;
  }
  for (const AStringInfo& record : fReports) {
    std::string line = std::string(fPrefix, static_cast<std::size_t>(fPrefixLength)) +
                       Printable(record.problem) + ": " + Printable(record.text) + " (";
    for (const auto& language : record.languages) {
      line += ' ';
      line += Printable(language.first);
      if (language.second != kNoNumber) {
        line += '/';
        line += std::to_string(language.second);
      }
    }
    line += ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    fReported.insert(record.text);
  }
  fReports.clear();
  std::fflush(stderr);
}

bool AStreamWarningsProxy::RequireSymbols(const char* what, const AOrvString& text,
                                          const char* prohibited) {
  std::string bytes = Utf8(text);
  for (unsigned char b : bytes) {
    if (b < 32 || b > 126 || (prohibited != nullptr && std::strchr(prohibited, b) != nullptr)) {
      ReportError("%s \"%s\" contains a character that a PPD reader refuses.", what,
                  Printable(bytes).c_str());
      return false;
    }
  }
  return true;
}

bool AStreamWarningsProxy::RequireLength(const char* what, const AOrvString& text,
                                         unsigned long maxBytes) {
  std::size_t n = Utf8(text).size();
  if (n <= maxBytes) {
    return true;
  }
  ReportError("%s \"%s\" is %zu bytes longer than a PPD reader accepts.", what,
              Printable(text).c_str(), static_cast<std::size_t>(n - maxBytes));
  return false;
}

void AStreamWarningsProxy::ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  ++fErrors;
  PrintError(message);
}

bool AStreamWarningsProxy::DumpErrorV(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  PrintError(message);
  return true;
}

void AStreamWarningsProxy::Finished(const char* command) {
  std::fprintf(stderr, "FIN %s\n", command != nullptr ? command : "");
  std::fflush(stderr);
}

namespace PPD {
std::ostream& operator<<(std::ostream& stream, const AOrvString& s) {
  return stream << s.GetCString();
}
}  // namespace PPD
