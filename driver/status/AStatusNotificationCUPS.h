#pragma once
// The status lines of a job on the filter's standard error, as CUPS reads
// them (docs/cups-filter-contract.md):
//
//   "STATE: + <reason>" / "STATE: - <reason>"   a printer-state reason
//   "<prefix>: <text>"                           a status or job message
//   "WARNING: recovered:  "                       a recoverable error is over
//   "PAGE: <page> <copies>"                       a page count
//
// A recoverable status goes out as reasons when the queue's PPD declares at
// least one of them and its "cupsVersion" is newer than 1.1 (or absent);
// otherwise as a text line.  The reasons set last are the current reasons;
// whatever is current when the notification is destroyed is removed, so no
// reason of the job stays on the queue.
//
// Each line is one write of at most kMaxStatusLineBytes bytes with its line
// feed; longer text is cut at a UTF-8 character boundary.  Write errors are
// ignored (a full or closed descriptor drops the line).
//
// Threads: the job's thread and the reporter thread both write through one
// notification; only the reporter changes the current reasons (under the
// notification's own lock).

#include <functional>
#include <list>
#include <mutex>
#include <string>

#include <cups/ppd.h>

#include "driver/status/IStatusNotification.h"
#include "platform/orvutils/ABundle.h"

class AJob;

class AStatusNotificationCUPS : public IStatusNotification {
 public:
  using PPDSource = std::function<ppd_file_t*()>;

  // Writes to `descriptor` (not owned); the PPD is the job's compiled PPD,
  // the texts those of the bundle that holds the running executable.  The
  // job must outlive the notification.
  AStatusNotificationCUPS(int descriptor, const AJob& job);
  // The same with the PPD and the bundle given (the PPD stays the source's).
  AStatusNotificationCUPS(int descriptor, PPDSource ppd,
                          com_orv_cups_tessel1_util_1_0::ABundle bundle);
  ~AStatusNotificationCUPS() override;

  void ClearRecoverableError(long statusError) override;
  void NotifyEvent(StatusEventType type, const char* format, ...) override;
  void NotifyEvent(const PrinterStatusInfo& status) override;
  long NotifyPageCount(unsigned long page, unsigned long copies) override;

  // The prefix of an event type; AOrvInternalException "Illegal event code"
  // outside 1 to 5.
  static const char* GetPrefixForStatusEventType(StatusEventType type);
  // Whether `reasons` go to CUPS as reasons (see above).
  bool GetUsingIPPReasons(const std::list<AIPPReason>& reasons) const;
  std::list<AIPPReason> GetCurrentReasons() const;

  // `text` cut to fit one line with its line feed, at a character boundary.
  static std::string FitLine(std::string text);

 private:
  long WriteLine(const std::string& text) const;
  void SendInfoReasons(const std::list<AIPPReason>& reasons, bool add) const;
  void SendStatusMessage(const char* prefix,
                         const std::list<com_orv_cups_tessel1_util_1_0::AOrvString>& keys) const;

  int fDescriptor;
  PPDSource fPPD;
  com_orv_cups_tessel1_util_1_0::ABundle fBundle;
  mutable std::mutex fReasonsLock;
  std::list<AIPPReason> fCurrentReasons;
};
