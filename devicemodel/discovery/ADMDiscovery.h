#pragma once
// What every discovery of Core offers (the discovery sessions, the
// discovering factories and the channel factory): find the services of the
// connection types asked for, scheduled (the delegate hears of each service
// found or removed on the discovery's run loop until Stop) or synchronously
// (the services found, once `timeout` seconds pass without a new one).
// Refusals reach the delegate as DiscoveryDidNotDiscover with an error
// dictionary {kDMErrorDescription: text}.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicemodel/services/ADMServiceInfo.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlistValue.h"

class ADMDiscovery;

// Decides which services a discovery reports; none set accepts all.
class ADMDiscoveryFilter {
 public:
  virtual ~ADMDiscoveryFilter() = default;
  virtual bool IsAcceptedService(const ADMServiceInfo& service) const = 0;
};

// A discovery's delegate (devicemodel/README.md: implemented methods as
// bits, read once by SetDelegate; held weakly).  Each call names the
// discovery the delegate was set on.
class ADMDiscoveryDelegate {
 public:
  enum : std::uint32_t {
    kDiscoveryWillStart = 1u << 0,
    kDiscoveryDidStop = 1u << 1,
    kDiscoveryDidFindService = 1u << 2,
    kDiscoveryDidRemoveService = 1u << 3,
    kDiscoveryDidNotDiscover = 1u << 4,
    kDiscoveryFilterDidChange = 1u << 5
  };
  virtual ~ADMDiscoveryDelegate() = default;
  virtual std::uint32_t ImplementedMethods() const { return 0; }
  virtual void DiscoveryWillStart(ADMDiscovery&) {}
  virtual void DiscoveryDidStop(ADMDiscovery&) {}
  virtual void DiscoveryDidFindService(ADMDiscovery&, const std::shared_ptr<ADMServiceInfo>&) {}
  virtual void DiscoveryDidRemoveService(ADMDiscovery&, const std::shared_ptr<ADMServiceInfo>&) {}
  virtual void DiscoveryDidNotDiscover(ADMDiscovery&, const PlistValue::Dictionary&) {}
  virtual void DiscoveryFilterDidChange(ADMDiscovery&) {}
};

class ADMDiscovery {
 public:
  using Services = std::vector<std::shared_ptr<ADMServiceInfo>>;
  // Nothing: every type the provider discovers.
  using ConnectionTypes = std::optional<std::vector<std::string>>;

  virtual ~ADMDiscovery() = default;
  virtual void SetFilter(std::shared_ptr<ADMDiscoveryFilter> filter) = 0;
  virtual std::shared_ptr<ADMDiscoveryFilter> Filter() const = 0;
  virtual std::vector<std::string> AvailableConnectionTypes() const = 0;
  virtual Services PerformDiscoveryForConnectionTypes(const ConnectionTypes& types,
                                                      double timeout) = 0;
  virtual Services PerformDiscoveryWithTimeout(double timeout) = 0;
  virtual void Stop() = 0;
  virtual void ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types) = 0;
  virtual void ScheduleDiscovery() = 0;
  virtual void SetDelegate(std::weak_ptr<ADMDiscoveryDelegate> delegate) = 0;
  virtual std::shared_ptr<ADMDiscoveryDelegate> Delegate() const = 0;
  virtual void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                 const std::string& mode) = 0;
  virtual void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                 const std::string& mode) = 0;
};
