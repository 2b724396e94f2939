#pragma once
// The base of factories that find devices for what they make: one
// discovery model (ADMBaseDiscovery) for the protocols the subclass names,
// made on first use, to which the discovery calls are passed on; every
// event of the model reaches the factory's delegate (with the factory as
// the discovery) and is posted on the default notification centre (the
// factory as object; find and remove with {kDMServiceInfoKey: service},
// did-not-discover with the error).  The lock is held only to read the
// delegate, never across a call.  A factory lives in a std::shared_ptr.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicemodel/discovery/ADMBaseDiscovery.h"
#include "devicemodel/discovery/ADMDiscovery.h"
#include "platform/foundation/NSObject.h"

class ADMDiscoveringFactory : public NSObject,
                              public virtual ADMDiscovery,
                              public ADMDiscoveryDelegate {
 public:
  ~ADMDiscoveringFactory() override;
  std::string ClassName() const override { return "ADMDiscoveringFactory"; }

  void lock() { fLock.lock(); }
  void unlock() { fLock.unlock(); }

  // The protocols to discover; the base has none (it throws, naming the
  // method).
  virtual std::vector<std::string> DiscoveringProtocols() const;
  std::shared_ptr<ADMBaseDiscovery> DiscoveryModel();
  // A new model for a non-empty list, taking the old one's filter, run loop
  // and modes; the old model is invalidated (stopped) and dropped.
  virtual void ResetDiscoveringProtocols(const std::vector<std::string>& protocols);

  void SetFilter(std::shared_ptr<ADMDiscoveryFilter> filter) override;
  std::shared_ptr<ADMDiscoveryFilter> Filter() const override;
  std::vector<std::string> AvailableConnectionTypes() const override;
  Services PerformDiscoveryForConnectionTypes(const ConnectionTypes& types,
                                              double timeout) override;
  Services PerformDiscoveryWithTimeout(double timeout) override;
  void Stop() override;
  void ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types) override;
  void ScheduleDiscovery() override;
  void SetDelegate(std::weak_ptr<ADMDiscoveryDelegate> delegate) override;
  std::shared_ptr<ADMDiscoveryDelegate> Delegate() const override;
  void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::string& mode) override;
  void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::string& mode) override;

  // The model's events.
  std::uint32_t ImplementedMethods() const override;
  void DiscoveryWillStart(ADMDiscovery& discovery) override;
  void DiscoveryDidStop(ADMDiscovery& discovery) override;
  void DiscoveryDidFindService(ADMDiscovery& discovery,
                               const std::shared_ptr<ADMServiceInfo>& service) override;
  void DiscoveryDidRemoveService(ADMDiscovery& discovery,
                                 const std::shared_ptr<ADMServiceInfo>& service) override;
  void DiscoveryDidNotDiscover(ADMDiscovery& discovery,
                               const PlistValue::Dictionary& error) override;
  void DiscoveryFilterDidChange(ADMDiscovery& discovery) override;

 protected:
  ADMDiscoveringFactory() = default;

 private:
  // The delegate when it answers `flag`.
  std::shared_ptr<ADMDiscoveryDelegate> DelegateFor(std::uint32_t flag) const;
  void Post(const char* name, PlistValue userInfo = PlistValue());
  std::weak_ptr<ADMDiscoveryDelegate> Self();

  mutable std::recursive_mutex fLock;  // what follows
  std::shared_ptr<ADMBaseDiscovery> fDiscoveryModel;
  std::weak_ptr<ADMDiscoveryDelegate> fDelegate;
  std::uint32_t fFlags = 0;
};
