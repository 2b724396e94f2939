#pragma once
// The service record: properties (keys of DMServiceKeys.h) from a URI, from
// the data form of an earlier record or from a dictionary of discovery
// results, read and written under the record's lock.
//
// Equal records (IsEqual: the same class and IsEqualToServiceInfo) hash
// equal: the hash is of the lower-cased URI and the service name, what the
// comparison reads.

#include <mutex>
#include <set>

#include "devicemodel/services/ADMServiceInfo.h"
#include "devicemodel/services/ADMServiceResolver.h"

class ADMServiceInfoImp : public NSObject,
                          public ADMServiceInfo,
                          public ADMServiceResolverDelegate {
 public:
  struct Private {};
  explicit ADMServiceInfoImp(Private, PlistValue::Dictionary container = {});
  // Stops a running resolve and leaves the run loop.
  ~ADMServiceInfoImp() override;

  // A record of the URI's properties; nothing (logged) for no URI, no
  // device class or a URI the parser refuses.
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithURI(
      const std::optional<std::string>& uri, const std::optional<std::string>& deviceClass);
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithSarnetURI(
      const std::optional<std::string>& uri, const std::optional<std::string>& deviceClass) {
    return ServiceInfoWithURI(uri, deviceClass);
  }
  // Nothing for no data; data that is no dictionary's data form gives an
  // empty record.
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithData(const std::optional<NSData>& data);
  static std::shared_ptr<ADMServiceInfoImp> ServiceInfoWithSpec(PlistValue::Dictionary spec);
  // A new record of the data form: the same properties, state 0.
  std::shared_ptr<ADMServiceInfoImp> Copy() const;

  std::string ClassName() const override { return "ADMServiceInfoImp"; }
  bool IsEqual(const NSObject& other) const override;
  std::size_t Hash() const override;

  std::optional<std::string> DeviceName() const override;
  std::optional<std::string> DeviceClass() const override;
  std::optional<std::string> ModelName() const override;
  std::optional<std::string> VendorName() const override;
  std::optional<std::string> ConnectionType() const override;
  std::optional<PlistValue::Dictionary> ConnectionParams() const override;
  // Asks the services-interface provider for the device of the URI.
  bool IsReachable() const override;
  // Asked of the shared model-information manager by the stored model name
  // (not the fallback), and kept.
  std::shared_ptr<ADMModelInfo> ModelInfo() const override;
  bool IsEqualToDeviceInfo(const ADMDeviceInfo& other) const override;
  std::optional<std::string> Uri() const override;
  std::optional<std::string> ServiceName() const override;
  bool IsEqualToServiceInfo(const ADMServiceInfo& other) const override;
  std::optional<NSData> DataRepresentation() const override;
  std::uint16_t ServiceState() const override;

  std::shared_ptr<ADMServiceInfoDelegate> Delegate() const override;
  void SetDelegate(const std::shared_ptr<ADMServiceInfoDelegate>& delegate) override;
  // The record's stub port joins the loop in each mode it is scheduled in,
  // so the loop waits while a resolve runs; scheduling on another loop
  // leaves the first in every mode.
  void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::optional<std::string>& mode) override;
  void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::optional<std::string>& mode) override;
  // The resolver of the record's connection type, made on the first
  // resolve and kept.  Resolved means found, and made by "orv" or "orvane"
  // (any case); the resolved names and parameters then join the record.
  void ResolveWithTimeout(double seconds) override;
  void Stop() override;

  std::uint32_t ImplementedMethods() const override { return kServiceResolverDidFinish; }
  void ServiceResolverDidFinish(ADMServiceResolver& resolver) override;
  // What the record is scheduled on (tests).
  std::shared_ptr<NSRunLoop> ScheduledRunLoop() const;
  std::set<std::string> ScheduledModes() const;

  void SetDeviceName(const std::optional<std::string>& name);
  void SetVendorName(const std::optional<std::string>& name);
  // A new name drops the kept model information (the same name changes
  // nothing; no name keeps the stored one).
  void SetModelName(const std::optional<std::string>& name);
  void SetModelInfo(std::shared_ptr<ADMModelInfo> info);
  void SetServiceState(std::uint16_t state);
  // Adds the entries over the stored parameters; nothing for none.
  void SetConnectionParams(const std::optional<PlistValue::Dictionary>& params);

 private:
  std::optional<std::string> Text(const char* key) const;
  void SetText(const char* key, const std::optional<std::string>& value);

  // The flags, from the top bit down: the delegate answers will-resolve,
  // did-resolve, did-not-resolve; a resolve runs; three bits of state.
  static constexpr std::uint16_t kWillResolveFlag = 0x8000;
  static constexpr std::uint16_t kDidResolveFlag = 0x4000;
  static constexpr std::uint16_t kNotResolveFlag = 0x2000;
  static constexpr std::uint16_t kResolvingFlag = 0x1000;
  static constexpr int kStateShift = 9;
  static constexpr std::uint16_t kStateMask = 0x7 << kStateShift;

  mutable std::recursive_mutex fLock;
  mutable std::shared_ptr<ADMModelInfo> fModelInfo;
  std::weak_ptr<ADMServiceInfoDelegate> fDelegate;
  std::uint16_t fFlags = 0;
  std::shared_ptr<NSRunLoop> fRunLoop;
  std::set<std::string> fRunLoopModes;
  const std::shared_ptr<NSPort> fStubPort;
  mutable PlistValue::Dictionary fContainer;
  std::shared_ptr<ADMServiceResolver> fResolver;
};
