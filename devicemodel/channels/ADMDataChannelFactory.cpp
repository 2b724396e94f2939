#include "devicemodel/channels/ADMDataChannelFactory.h"

#include <mutex>

#include "devicemodel/channels/ADMQVADataChannel.h"
#include "devicemodel/channels/DMChannelNames.h"

const char* const kDMPrintChannelName = "Print";
const char* const kDMConfigUploadChannelName = "ORV-CONFIGURATION-UPLOAD";
const char* const kDMConfigDownloadChannelName = "ORV-CONFIGURATION-DOWNLOAD";
const char* const kDMScanChannelName = "Scan";
const char* const kDMEchoChannelName = "Echo";
const char* const kDMEWSChannelName = "Embedded Web Server";

namespace {

struct Registry {
  std::mutex lock;
  bool registered = false;  // ADMQVADataChannel
  std::vector<ADMDataChannelFactory::ChannelClass> classes;
};

Registry& Classes() {
  static Registry registry;
  return registry;
}

// Registers ADMQVADataChannel once; the caller holds the registry lock.
void RegisterDefaultLocked(Registry& registry) {
  if (registry.registered) return;
  registry.registered = true;
  registry.classes.insert(registry.classes.begin(),
                          {"ADMQVADataChannel", [](std::shared_ptr<ADMServiceInfo> info,
                                                   const std::optional<std::string>& name) {
                             return std::shared_ptr<ADMDataChannel>(
                                 ADMQVADataChannel::ChannelWithServiceInfo(std::move(info), name));
                           }});
}

}  // namespace

std::shared_ptr<ADMDataChannelFactory> ADMDataChannelFactory::Create() {
  return std::make_shared<ADMChannelFactoryImp>(ADMChannelFactoryImp::Private{});
}

void ADMDataChannelFactory::RegisterChannelClass(ChannelClass channelClass) {
  ADMChannelFactoryImp::RegisterChannelClass(std::move(channelClass));
}

void ADMDataChannelFactory::DoesNotRecognizeSelector(const char* selector) const {
  throw NSException("NSInvalidArgumentException", "-[" + ClassName() + " " + selector +
                                                      "]: unrecognized selector sent to instance");
}

std::shared_ptr<ADMDataChannel> ADMDataChannelFactory::DataChannelWithServiceInfo(
    std::shared_ptr<ADMServiceInfo>, const std::optional<std::string>&) {
  DoesNotRecognizeSelector("dataChannelWithServiceInfo:name:");
}

std::vector<std::string> ADMDataChannelFactory::SupportedChannelNames() const {
  DoesNotRecognizeSelector("supportedChannelNames");
}

void ADMChannelFactoryImp::RegisterChannelClass(ChannelClass channelClass) {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> hold(registry.lock);
  RegisterDefaultLocked(registry);
  registry.classes.push_back(std::move(channelClass));
}

std::vector<ADMDataChannelFactory::ChannelClass> ADMChannelFactoryImp::ChannelsClasses() {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> hold(registry.lock);
  RegisterDefaultLocked(registry);
  return registry.classes;
}

void ADMChannelFactoryImp::ResetForTesting() {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.registered = false;
  registry.classes.clear();
}

std::shared_ptr<ADMDataChannel> ADMChannelFactoryImp::DataChannelWithServiceInfo(
    std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name) {
  std::shared_ptr<ADMDataChannel> channel;
  for (const ChannelClass& channelClass : ChannelsClasses())
    channel = channelClass.make(info, name);
  return channel;
}

std::vector<std::string> ADMChannelFactoryImp::SupportedChannelNames() const {
  return {kDMPrintChannelName, kDMConfigUploadChannelName, kDMConfigDownloadChannelName,
          kDMScanChannelName,  kDMEchoChannelName,         kDMEWSChannelName};
}

std::set<std::string> ADMChannelFactoryImp::ChannelNames() const {
  std::lock_guard<std::mutex> hold(fLock);
  if (fChannelNames) return *fChannelNames;
  const auto names = SupportedChannelNames();
  return {names.begin(), names.end()};
}

void ADMChannelFactoryImp::SetChannelNames(std::set<std::string> names) {
  std::lock_guard<std::mutex> hold(fLock);
  fChannelNames = std::move(names);
}
