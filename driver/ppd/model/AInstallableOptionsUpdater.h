#pragma once
// The PPD updater that asks the connected printer for its installable
// options: whether the automatic duplexer and the lower tray are installed,
// and which pen configuration is in.  Registered as
// "AInstallableOptionsUpdater".
//
// The printer is contacted at the first query, once: the status object and
// the connection are kept only after the whole set-up succeeded; after a
// failed set-up every query answers false without contacting again.  Every
// contact (the set-up, each query, the closing) is bounded by the contact
// limit: a printer that does not answer in time gives false, and the
// updater contacts it no more.  A query never throws; false leaves the
// value as it was.  A missing or non-boolean presence flag gives no answer.
//
// One generator thread; the printer work runs on worker threads that the
// updater does not wait for beyond the limit.

#include <chrono>
#include <memory>
#include <optional>

#include "driver/ppd/model/APPDUpdater.h"
#include "driver/ppd/model/UpdaterPrinterLink.h"
#include "platform/cf/CFString.h"

class AInstallableOptionsUpdater : public APPDUpdater {
 public:
  // The longest wait for one contact with the printer.
  static constexpr std::chrono::milliseconds kPrinterContactLimit{15000};

  AInstallableOptionsUpdater();
  ~AInstallableOptionsUpdater() override;

  void FinalConstruct(AConstructParam* param) { APPDUpdater::FinalConstruct(param); }

  bool GetAutoDuplexer(AOrvString& value);
  bool GetLowerTray(AOrvString& value);
  bool GetCurrentPenConfig(AOrvString& value);

  // Tests only: the limit in use (kPrinterContactLimit by default).
  static void SetPrinterContactLimitForTesting(std::chrono::milliseconds limit);

  // Keys of the printer status snapshot.
  static inline const CFStringRef kDuplexerPresentAttr = CFSTR("duplexer-present");
  static inline const CFStringRef kMediaSourceInfoAttr = CFSTR("mediasource-info");
  static inline const CFStringRef kMediaSourceTypeAttr = CFSTR("mediasource-type");
  static inline const CFStringRef kMediaSourcePresentAttr = CFSTR("mediasource-present");
  // Keys of the bucket that opens the connection.
  static inline const char* const kIODeviceURIKey = "IODeviceURIKey";
  static inline const char* const kIOStdOutFdKey = "IOStdOutFdKey";
  static inline const char* const kIOTeeOutFdKey = "IOTeeOutFdKey";

  static AClassFactory<AInstallableOptionsUpdater> sFactory;

  // The printer's status object and connection with the descriptor handed
  // to the I/O layer; shared with the workers.
  struct AContact;

 private:
  // The status object, set up; throws when it cannot be.
  std::shared_ptr<AContact> GetPrinterStatus();
  // A part's presence as `read` finds it in the printer's status snapshot:
  // kPPDTrue or kPPDFalse in `value`; false without an answer.
  bool GetPresence(AOrvString& value, std::optional<bool> (*read)(const IUpdaterStatusSnapshot&));

  std::shared_ptr<AContact> fContact;
  bool fSetupFailed = false;
  bool fGaveUp = false;
};
