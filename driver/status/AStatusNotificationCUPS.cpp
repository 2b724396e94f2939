/*
 * Turns printer status events into CUPS status lines on one descriptor. A structured status goes
 * out either as added and removed reasons or as localized text; the queue's PPD decides which,
 * asked again for each recoverable status and each recovery. Whatever the form, a line ends up in
 * WriteLine, which cuts it to size and writes it. The reasons now set are kept under a lock,
 * because each later change, and the destructor, must first take back exactly what was added.
 */
#include "driver/status/AStatusNotificationCUPS.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/process/AJob.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

ABundle DriverBundle(const AJob& job) {
  AUrl executable(job.GetEnvironment().GetExecutablePath(), false, kCFURLPOSIXPathStyle);
  return ABundle(executable.GetBundlePathFromExecutable());
}

std::string UTF8(const AOrvString& text) { return text.GetCString(kCFStringEncodingUTF8); }

// The "major.minor" numbers at the start of a version text; false when it
// does not start with a number.
bool ParseVersion(const char* text, long& major, long& minor) {
  char* end = nullptr;
  // strtol sets errno only on failure, so a value left by an earlier call would make a good number
  // look bad.
  errno = 0;
  major = std::strtol(text, &end, 10);
  if (end == text || errno != 0) return false;
  minor = 0;
  if (*end == '.') {
    const char* start = end + 1;
    minor = std::strtol(start, &end, 10);
    // A minor number that is missing or out of range counts as 0: "1.2rc1" gives 1 and 2, while
    // "2", "2." and "2.x" all give 2 and 0.
    if (end == start || errno != 0) minor = 0;
  }
  return true;
}

// libcups marks the PPD calls deprecated; the queue's PPD is what CUPS gives
// a filter.
ppd_attr_t* FindAttr(ppd_file_t* ppd, const char* name, const char* spec) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return ppdFindAttr(ppd, name, spec);
#pragma GCC diagnostic pop
}

}  // namespace

// The lambda keeps a reference to the job and fetches the PPD at each use, whereas the bundle is
// found once, here.
AStatusNotificationCUPS::AStatusNotificationCUPS(int descriptor, const AJob& job)
    : AStatusNotificationCUPS(
          descriptor, [&job] { return job.GetEnvironment().GetCompiledPPD(); }, DriverBundle(job)) {
}

AStatusNotificationCUPS::AStatusNotificationCUPS(int descriptor, PPDSource ppd, ABundle bundle)
    : fDescriptor(descriptor), fPPD(std::move(ppd)), fBundle(std::move(bundle)) {}

AStatusNotificationCUPS::~AStatusNotificationCUPS() {
  // SendInfoReasons lets a thread cancellation through; an exception leaving a destructor would
  // end the process, so everything stops here.
  try {
    std::lock_guard<std::mutex> lock(fReasonsLock);
    SendInfoReasons(fCurrentReasons, false);
    fCurrentReasons.clear();
  } catch (...) {
  }
}

const char* AStatusNotificationCUPS::GetPrefixForStatusEventType(StatusEventType type) {
  switch (type) {
    case kNormalEventType:
    case kInformationalEventType:
    case kWarningEventType:
      return "INFO";
    // With the separator added by the callers, such a line reads "INFO: recoverable: <text>".
    case kRecoverableEventType:
      return "INFO: recoverable";
    case kFatalEventType:
      return "ERROR";
    default:
      throw AOrvInternalException("Illegal event code");
  }
}

std::string AStatusNotificationCUPS::FitLine(std::string text) {
  // One byte is set aside for the line feed. text[cut] is the first byte to go: if a two-byte
  // character starts at room - 1, its second byte sits at room, cut steps back by one and the
  // whole character is dropped.
  std::size_t const room = kMaxStatusLineBytes - 1;
  if (text.size() > room) {
    std::size_t cut = room;
    // Back up over continuation bytes to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  text.push_back('\n');
  return text;
}

long AStatusNotificationCUPS::WriteLine(const std::string& text) const {
  std::string line = FitLine(text);
  ssize_t written;
  // A write interrupted by a signal before it transferred anything returns EINTR, so repeating it
  // cannot double the line. The result is the byte count with the line feed, or negative on error.
  do {
    written = ::write(fDescriptor, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  return static_cast<long>(written);
}

void AStatusNotificationCUPS::SendInfoReasons(const std::list<AIPPReason>& reasons,
                                              bool add) const {
  for (const AIPPReason& reason : reasons) {
    // The try is inside the loop so that one bad keyword does not cost the others their lines;
    // only a cancellation ends the loop early.
    try {
      WriteLine(std::string(add ? "STATE: + " : "STATE: - ") + UTF8(reason.reason));
    } catch (const AThreadCancelled&) {
      throw;
    } catch (...) {
      // A keyword that cannot be written is dropped.
    }
  }
}

void AStatusNotificationCUPS::SendStatusMessage(const char* prefix,
                                                const std::list<AOrvString>& keys) const {
  try {
    std::string text;
    // The localized parts are joined without a separator, so any spacing has to come from the
    // texts. When nothing results, as with an empty key list, no line is written.
    for (const AOrvString& key : keys) text += UTF8(fBundle.LocalizedString(key));
    if (text.empty()) return;
    WriteLine(std::string(prefix) + ": " + text);
  } catch (const AThreadCancelled&) {
    throw;
  } catch (...) {
    // The line is dropped.
  }
}

// Answers false without a PPD and for an empty list. It does not take fReasonsLock, so callers ask
// before they lock.
bool AStatusNotificationCUPS::GetUsingIPPReasons(const std::list<AIPPReason>& reasons) const {
  ppd_file_t* ppd = nullptr;
  try {
    ppd = fPPD ? fPPD() : nullptr;
  } catch (const AThreadCancelled&) {
    throw;
  } catch (...) {
    ppd = nullptr;
  }
  if (ppd == nullptr) return false;
  ppd_attr_t* version = FindAttr(ppd, "cupsVersion", nullptr);
  if (version != nullptr && version->value != nullptr) {
    long major = 0, minor = 0;
    // "1.1" and "1.0" rule reasons out, "1.2" and "2.0" do not. A version that does not parse is
    // treated like an absent one.
    if (ParseVersion(version->value, major, minor) && (major < 1 || (major == 1 && minor <= 1))) {
      return false;
    }
  }
  bool declared = false;
  for (const AIPPReason& reason : reasons) {
    try {
      if (FindAttr(ppd, "cupsIPPReason", UTF8(reason.reason).c_str()) != nullptr) {
        declared = true;
      }
    } catch (const AOrvException&) {
      // A keyword that cannot be converted is not declared.
    }
  }
  return declared;
}

std::list<AIPPReason> AStatusNotificationCUPS::GetCurrentReasons() const {
  std::lock_guard<std::mutex> lock(fReasonsLock);
  return fCurrentReasons;
}

void AStatusNotificationCUPS::NotifyEvent(const PrinterStatusInfo& status) {
  if (status.eventType == kRecoverableEventType && GetUsingIPPReasons(status.ippReasons)) {
    std::lock_guard<std::mutex> lock(fReasonsLock);
    // Removal comes before addition: a reason in both the old and the new list is sent with "-"
    // and then "+", and stays set. The other order would leave it cleared.
    SendInfoReasons(fCurrentReasons, false);
    SendInfoReasons(status.ippReasons, true);
    fCurrentReasons = status.ippReasons;
    return;
  }
  SendStatusMessage(GetPrefixForStatusEventType(status.eventType), status.messageKeys);
}

void AStatusNotificationCUPS::ClearRecoverableError(long) {
  // Works on a copy, so the PPD is consulted without the lock. With no current reasons the answer
  // is false and the recovery goes out as text.
  std::list<AIPPReason> current = GetCurrentReasons();
  if (GetUsingIPPReasons(current)) {
    std::lock_guard<std::mutex> lock(fReasonsLock);
    SendInfoReasons(fCurrentReasons, false);
    fCurrentReasons.clear();
    return;
  }
  // The single space keeps the text from being empty, which SendStatusMessage would not write.
  SendStatusMessage("WARNING: recovered", {AOrvString(" ")});
}

void AStatusNotificationCUPS::NotifyEvent(StatusEventType type, const char* format, ...) {
  // An illegal type throws here, before va_start and outside the try, so it reaches the caller and
  // leaves no argument list open.
  const char* prefix = GetPrefixForStatusEventType(type);
  va_list arguments;
  va_start(arguments, format);
  try {
    CF_auto_ptr<CFStringRef> key(CFStringCreateWithCString(nullptr, format != nullptr ? format : "",
                                                           CFStringGetSystemEncoding()));
    if (key.get() == nullptr) {
      throw AOrvInternalException("Failed to create string from format");
    }
    // The format is the lookup key and its localized text becomes the real format, so each
    // translation must take the same arguments, with the same types, as the key.
    AOrvString localized = fBundle.LocalizedString(AOrvString(key.get()));
    CF_auto_ptr<CFStringRef> text(
        CFStringCreateWithFormatAndArguments(nullptr, nullptr, localized.GetCFString(), arguments));
    if (text.get() == nullptr) {
      throw AOrvInternalException("Failed to create string from format");
    }
    WriteLine(std::string(prefix) + ": " + UTF8(AOrvString(text.get())));
  } catch (const AThreadCancelled&) {
    // The rethrow skips the va_end at the bottom, so the list is closed here too.
    va_end(arguments);
    throw;
  } catch (...) {
    // The line is dropped.
  }
  va_end(arguments);
}

long AStatusNotificationCUPS::NotifyPageCount(unsigned long page, unsigned long copies) {
  // Two 64-bit numbers have at most 20 digits each: 6 + 20 + 1 + 20 characters and the terminator
  // make 48 bytes, so the line fits.
  char line[64];
  std::snprintf(line, sizeof line, "PAGE: %lu %lu", page, copies);
  return WriteLine(line);
}
