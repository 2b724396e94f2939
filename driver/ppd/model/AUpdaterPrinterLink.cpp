// The installable-options updater's link to a real printer: the I/O
// layer's connection and the status layer's printer status behind the
// narrow views of UpdaterPrinterLink.h.  Both are reached through their
// family roots, so this object links no implementation: the executable
// brings the I/O and status layers.  Set as the updater's link at static
// initialisation.

#include "driver/io/IIOConnection.h"
#include "driver/ppd/model/UpdaterPrinterLink.h"
#include "driver/status/IKeyValueInfo.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Owns the one reference that ACRIOConnection::CreateForCUPSPrinter gives.
class AConnectionView final : public IUpdaterConnection {
 public:
  // Takes over the caller's reference without adding one. The pointer must not be null, because
  // the destructor releases it unconditionally; CreateForCUPSPrinter tests for null first.
  explicit AConnectionView(IIOConnection* connection) : fConnection(connection) {}
  // A copy would release the same single reference a second time.
  AConnectionView(const AConnectionView&) = delete;
  AConnectionView& operator=(const AConnectionView&) = delete;
  ~AConnectionView() override { fConnection->Release(); }

  AOrvString GetIOInterfaceXMLFactoryKey() const override {
    return fConnection->GetIOInterfaceXMLFactoryKey();
  }
  void InitializeForJob(ABucket& bucket, const AOrvString& ioInterfaceClass) override {
    fConnection->InitializeForJob(bucket, ioInterfaceClass, nullptr);
  }
  void OpenIO(ABucket& bucket) override { fConnection->OpenIO(bucket); }
  void CloseIO(ABucket& bucket) override { fConnection->CloseIO(bucket); }

  // Lends the real connection to APrinterStatusView::InitializeStatusInfo. The reference stays
  // with this view, so the result is good only while the view lives.
  IIOConnection& Connection() { return *fConnection; }

 private:
  IIOConnection* fConnection;
};

// The status store as the updater reads it, while the snapshot holds the
// status lock.
class ASnapshotView final : public IUpdaterStatusSnapshot {
 public:
  // Keeps a reference, not a copy, so the snapshot must outlive this view; ReadSnapshot sees to
  // that by holding both within one call.
  explicit ASnapshotView(const APrinterStatusSnapshot& snapshot) : fSnapshot(snapshot) {}

  CFTypeRef GetValueForKey(CFStringRef key) const override {
    return fSnapshot.GetSource().GetValueForKey(AOrvString(key));
  }
  CFIndex GetArraySize(CFStringRef key) const override { return fSnapshot.GetArraySize(key); }
  bool ArrayAttributeExists(CFStringRef key, CFIndex index, CFStringRef subKey) const override {
    return fSnapshot.ArrayAttributeExists(key, index, subKey);
  }

 private:
  const APrinterStatusSnapshot& fSnapshot;
};

// Owns the one reference that ACRPrinterStatus::Create gives.
class APrinterStatusView final : public IUpdaterPrinterStatus {
 public:
  explicit APrinterStatusView(IPrinterStatus* status) : fStatus(status) {}
  APrinterStatusView(const APrinterStatusView&) = delete;
  APrinterStatusView& operator=(const APrinterStatusView&) = delete;
  ~APrinterStatusView() override { fStatus->Release(); }

  void InitializeStatusInfo(IUpdaterConnection& connection,
                            const IPrinterInformation& information) override {
    // The status layer needs the IIOConnection itself, which IUpdaterConnection does not expose.
    // The cast gets it back, so just connections wrapped by AConnectionView are accepted; another
    // implementation throws here, before the status object is touched.
    auto* view = dynamic_cast<AConnectionView*>(&connection);
    if (view == nullptr) {
      throw AOrvBadParameterException("The connection is not an I/O connection.");
    }
    fStatus->InitializeStatusInfo(view->Connection(), information);
  }
  bool GetStatusSupported() const override { return fStatus->GetStatusSupported(); }
  void Update() override { fStatus->Update(); }
  void ReadSnapshot(const std::function<void(const IUpdaterStatusSnapshot&)>& read) override {
    // The local snapshot keeps the status lock until read returns or throws. The view handed to
    // read is a temporary that refers to this local, so the callback must take what it needs
    // during the call and not keep the view.
    APrinterStatusSnapshot snapshot = fStatus->GetSnapshot();
    read(ASnapshotView(snapshot));
  }
  void SetDefaultPensConfig() override { fStatus->SetDefaultPensConfig(nullptr); }
  bool GetPensConfigCodeName(AOrvString& out) override {
    IPensConfig* config = fStatus->GetPensConfig();
    // Without a pens configuration the answer is false and out keeps its former content.
    if (config == nullptr) {
      return false;
    }
    out = config->GetCodeName();
    return true;
  }

 private:
  IPrinterStatus* fStatus;
};

class APrinterLink final : public IUpdaterPrinterLink {
 public:
  std::shared_ptr<IUpdaterPrinterStatus> CreatePrinterStatus(
      const IPrinterInformation& information) override {
    IPrinterStatus* status = ACRPrinterStatus::Create(information);
    // Null is passed on as an empty shared_ptr, so callers must test the result; wrapping it would
    // make the view's destructor call Release through a null pointer.
    if (status == nullptr) {
      return nullptr;
    }
    // make_shared can throw when memory is short, before a view exists to own the reference, so it
    // is released by hand. The view's constructor only stores the pointer and cannot throw, hence
    // the reference is never released twice.
    try {
      return std::make_shared<APrinterStatusView>(status);
    } catch (...) {
      status->Release();
      throw;
    }
  }
  std::shared_ptr<IUpdaterConnection> CreateForCUPSPrinter(const AOrvString& model,
                                                           const AOrvString& deviceURI,
                                                           const std::vector<AOrvString>& list,
                                                           const ABundle& bundle) override {
    IIOConnection* connection =
        ACRIOConnection::CreateForCUPSPrinter(model, deviceURI, list, bundle);
    if (connection == nullptr) {
      return nullptr;
    }
    // The same ownership rule as in CreatePrinterStatus: until the view is built, the reference
    // belongs to this function.
    try {
      return std::make_shared<AConnectionView>(connection);
    } catch (...) {
      connection->Release();
      throw;
    }
  }
};

// The constant exists for the side effect of its initialiser, which installs the link; nothing
// reads its value.
[[maybe_unused]] const bool kLinkSet = [] {
  UpdaterPrinterLinkHook() = std::make_shared<APrinterLink>();
  return true;
}();

}  // namespace
