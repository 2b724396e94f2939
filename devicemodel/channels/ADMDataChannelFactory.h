#pragma once
// Where clients get data channels.  ADMDataChannelFactory is a cluster:
// Create hands back an ADMChannelFactoryImp, and the cluster's own methods
// are abstract (they throw, naming themselves, for a subclass that does not
// override them).  ADMChannelFactoryImp keeps the registry of channel
// classes, ADMQVADataChannel first, registered on first use; a channel
// comes from the last registered class; being a discovering factory, it
// discovers the services that offer the channel names asked for.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devicemodel/channels/ADMDataChannel.h"
#include "devicemodel/discovery/ADMDiscoveringFactory.h"
#include "devicemodel/discovery/ADMDiscovery.h"
#include "platform/foundation/NSObject.h"

class ADMDataChannelFactory : public virtual ADMDiscovery {
 public:
  // A channel class: its name and how it makes a channel for a record and
  // a channel name (null when it refuses).
  struct ChannelClass {
    std::string name;
    std::function<std::shared_ptr<ADMDataChannel>(std::shared_ptr<ADMServiceInfo>,
                                                  const std::optional<std::string>&)>
        make;
  };
  using Names = std::vector<std::string>;

  static std::shared_ptr<ADMDataChannelFactory> Create();
  static void RegisterChannelClass(ChannelClass channelClass);
  static std::string InterfaceID() { return "DATA_CHANNEL"; }
  virtual std::string ClassName() const { return "ADMDataChannelFactory"; }

  virtual std::shared_ptr<ADMDataChannel> DataChannelWithServiceInfo(
      std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name);
  virtual std::vector<std::string> SupportedChannelNames() const;
  // Discovery of the services that offer the channel names given.
  virtual void ScheduleDiscoveryForServiceNames(const Names& names);
  virtual void ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types,
                                                   const Names& names);
  virtual Services PerformDiscoveryWithTimeout(double timeout, const Names& names);
  virtual Services PerformDiscoveryForConnectionTypes(const ConnectionTypes& types, double timeout,
                                                      const Names& names);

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

 protected:
  // Throws NSInvalidArgumentException naming the method.
  [[noreturn]] void DoesNotRecognizeSelector(const char* selector) const;
};

// The channel factory itself: a discovering factory whose protocols are
// its channel names.
class ADMChannelFactoryImp final : public ADMDiscoveringFactory, public ADMDataChannelFactory {
 public:
  struct Private {};
  explicit ADMChannelFactoryImp(Private) {}
  std::string ClassName() const override { return "ADMChannelFactoryImp"; }

  static void RegisterChannelClass(ChannelClass channelClass);
  static std::vector<ChannelClass> ChannelsClasses();
  // Forgets the registry; the next use registers ADMQVADataChannel again.
  static void ResetForTesting();

  std::shared_ptr<ADMDataChannel> DataChannelWithServiceInfo(
      std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name) override;
  std::vector<std::string> SupportedChannelNames() const override;
  // The names discovered: the supported ones until set.
  std::set<std::string> ChannelNames() const;
  void SetChannelNames(std::set<std::string> names);

  std::vector<std::string> DiscoveringProtocols() const override;
  // A model for the names only when they differ from the channel names.
  void ResetDiscoveringProtocols(const std::vector<std::string>& protocols) override;
  void ScheduleDiscoveryForServiceNames(const Names& names) override;
  void ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types,
                                           const Names& names) override;
  Services PerformDiscoveryWithTimeout(double timeout, const Names& names) override;
  Services PerformDiscoveryForConnectionTypes(const ConnectionTypes& types, double timeout,
                                              const Names& names) override;

  std::shared_ptr<NSRunLoop> RunLoop() const;
  std::set<std::string> RunLoopModes() const;
  void SetRunLoop(std::shared_ptr<NSRunLoop> runLoop, std::set<std::string> modes);

  // The discovery, passed on to the discovering factory.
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

 private:
  mutable std::recursive_mutex fLock;  // what follows
  std::optional<std::set<std::string>> fChannelNames;
  std::shared_ptr<NSRunLoop> fRunLoop;
  std::set<std::string> fModes;
};
