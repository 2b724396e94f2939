#pragma once
// Where clients get data channels.  ADMDataChannelFactory is a cluster:
// Create hands back an ADMChannelFactoryImp, and the cluster's own methods
// are abstract (they throw, naming themselves, for a subclass that does not
// override them).  ADMChannelFactoryImp keeps the registry of channel
// classes, ADMQVADataChannel first, registered on first use; a channel
// comes from the last registered class.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devicemodel/channels/ADMDataChannel.h"
#include "platform/foundation/NSObject.h"

class ADMDataChannelFactory : public NSObject {
 public:
  // A channel class: its name and how it makes a channel for a record and
  // a channel name (null when it refuses).
  struct ChannelClass {
    std::string name;
    std::function<std::shared_ptr<ADMDataChannel>(std::shared_ptr<ADMServiceInfo>,
                                                  const std::optional<std::string>&)>
        make;
  };

  static std::shared_ptr<ADMDataChannelFactory> Create();
  static void RegisterChannelClass(ChannelClass channelClass);
  static std::string InterfaceID() { return "DATA_CHANNEL"; }
  std::string ClassName() const override { return "ADMDataChannelFactory"; }

  virtual std::shared_ptr<ADMDataChannel> DataChannelWithServiceInfo(
      std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name);
  virtual std::vector<std::string> SupportedChannelNames() const;

 protected:
  // Throws NSInvalidArgumentException naming the method.
  [[noreturn]] void DoesNotRecognizeSelector(const char* selector) const;
};

class ADMChannelFactoryImp : public ADMDataChannelFactory {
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

 private:
  mutable std::mutex fLock;
  std::optional<std::set<std::string>> fChannelNames;
};
