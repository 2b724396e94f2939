#pragma once
// What the installable-options updater needs of the printer: an I/O
// connection, a printer status object with its snapshots, and the factory
// that makes both for a model.  AUpdaterPrinterLink.cpp adapts the I/O
// layer's IIOConnection and the status layer's IPrinterStatus to these and
// sets its link at static initialisation (UpdaterPrinterLinkHook); tests
// set doubles.
//
// Every operation may block on the printer; the updater calls them on a
// worker thread of its own and gives up after its contact limit, so an
// implementation must stay usable from another thread and must not assume
// that its caller still waits (it holds what it needs by shared ownership).

#include <functional>
#include <memory>
#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "platform/cf/CFBase.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvString.h"

// A locked view of the status store, valid during one ReadSnapshot call.
class IUpdaterStatusSnapshot {
 public:
  // The stored value (not retained), or null.
  virtual CFTypeRef GetValueForKey(CFStringRef key) const = 0;
  virtual CFIndex GetArraySize(CFStringRef key) const = 0;
  virtual bool ArrayAttributeExists(CFStringRef key, CFIndex index, CFStringRef subKey) const = 0;

 protected:
  ~IUpdaterStatusSnapshot() = default;
};

class IUpdaterConnection {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ABucket = com_orv_cups_tessel1_util_1_0::ABucket;
  virtual ~IUpdaterConnection() = default;
  virtual AOrvString GetIOInterfaceXMLFactoryKey() const = 0;
  virtual void InitializeForJob(ABucket& bucket, const AOrvString& ioInterfaceClass) = 0;
  // The bucket carries "IODeviceURIKey" (AOrvString), "IOStdOutFdKey" and
  // "IOTeeOutFdKey" (int).
  virtual void OpenIO(ABucket& bucket) = 0;
  virtual void CloseIO(ABucket& bucket) = 0;
};

class IUpdaterPrinterStatus {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual ~IUpdaterPrinterStatus() = default;
  virtual void InitializeStatusInfo(IUpdaterConnection& connection,
                                    const IPrinterInformation& information) = 0;
  virtual bool GetStatusSupported() const = 0;
  virtual void Update() = 0;
  // Calls `read` with a snapshot that holds the status lock during the
  // call; throws when there is no status store.
  virtual void ReadSnapshot(const std::function<void(const IUpdaterStatusSnapshot&)>& read) = 0;
  // Refreshes and takes the pen configuration that the device reports.
  virtual void SetDefaultPensConfig() = 0;
  // The current pen configuration's code name; false when there is none.
  virtual bool GetPensConfigCodeName(AOrvString& out) = 0;
};

class IUpdaterPrinterLink {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual ~IUpdaterPrinterLink() = default;
  // The status object of the class the model registers (null: none).
  virtual std::shared_ptr<IUpdaterPrinterStatus> CreatePrinterStatus(
      const IPrinterInformation& information) = 0;
  // A connection to a CUPS printer (null: none).
  virtual std::shared_ptr<IUpdaterConnection> CreateForCUPSPrinter(
      const AOrvString& model, const AOrvString& deviceURI, const std::vector<AOrvString>& list,
      const com_orv_cups_tessel1_util_1_0::ABundle& bundle) = 0;
};

// The link in use; null until the I/O and status layers register theirs.
inline std::shared_ptr<IUpdaterPrinterLink>& UpdaterPrinterLinkHook() {
  static std::shared_ptr<IUpdaterPrinterLink> link;
  return link;
}
