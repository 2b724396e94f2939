/*
 * Keeps one process-wide list of channel makers and builds channels from it, and runs discovery
 * with the channel names as its protocols. The cluster class throws from its instance methods,
 * while its static ones pass to ADMChannelFactoryImp. There, a discovery call that takes names
 * first stores them through ResetDiscoveringProtocols, then runs the overload without names, which
 * goes to ADMDiscoveringFactory. The registry has its own lock; the names, run loop and modes of
 * an instance share fLock.
 */
#include "devicemodel/channels/ADMDataChannelFactory.h"

#include <mutex>

#include "devicemodel/channels/ADMQVADataChannel.h"
#include "devicemodel/channels/DMChannelNames.h"

// These strings are used as they stand, both as the protocols to discover and as the names of
// channels, so changing one changes what is asked of a device.
const char* const kDMPrintChannelName = "Print";
const char* const kDMConfigUploadChannelName = "ORV-CONFIGURATION-UPLOAD";
const char* const kDMConfigDownloadChannelName = "ORV-CONFIGURATION-DOWNLOAD";
const char* const kDMScanChannelName = "Scan";
const char* const kDMEchoChannelName = "Echo";
const char* const kDMEWSChannelName = "Embedded Web Server";

namespace {

// `lock` guards both other fields. `classes` can hold entries only while `registered` is true,
// because each path that adds one registers the default first.
struct Registry {
  std::mutex lock;
  bool registered = false;  // ADMQVADataChannel
  std::vector<ADMDataChannelFactory::ChannelClass> classes;
};

Registry& Classes() {
  // Built on the first call, which C++ makes thread-safe, so a class can be registered even from
  // another file's static initialiser.
  static Registry registry;
  return registry;
}

// Registers ADMQVADataChannel once; the caller holds the registry lock.
void RegisterDefaultLocked(Registry& registry) {
  if (registry.registered) return;
  registry.registered = true;
  // The default has to stand first: DataChannelWithServiceInfo lets later entries win, so a
  // client's class takes precedence over this one.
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
  // ClassName is virtual, so the message names the subclass if that overrides it. For Stop on the
  // cluster itself it reads "-[ADMDataChannelFactory stop]: unrecognized selector sent to
  // instance".
  throw NSException("NSInvalidArgumentException", "-[" + ClassName() + " " + selector +
                                                      "]: unrecognized selector sent to instance");
}

std::shared_ptr<ADMDataChannel> ADMDataChannelFactory::DataChannelWithServiceInfo(
    std::shared_ptr<ADMServiceInfo>, const std::optional<std::string>&) {
  // No return is needed after this call, here or in the methods below, since
  // DoesNotRecognizeSelector is [[noreturn]].
  DoesNotRecognizeSelector("dataChannelWithServiceInfo:name:");
}

std::vector<std::string> ADMDataChannelFactory::SupportedChannelNames() const {
  DoesNotRecognizeSelector("supportedChannelNames");
}

void ADMDataChannelFactory::ScheduleDiscoveryForServiceNames(const Names&) {
  DoesNotRecognizeSelector("scheduleDiscoveryForServiceNames:");
}

void ADMDataChannelFactory::ScheduleDiscoveryForConnectionTypes(const ConnectionTypes&,
                                                                const Names&) {
  DoesNotRecognizeSelector("scheduleDiscoveryForConnectionTypes:serviceNames:");
}

ADMDiscovery::Services ADMDataChannelFactory::PerformDiscoveryWithTimeout(double, const Names&) {
  DoesNotRecognizeSelector("performDiscoveryWithTimeout:serviceNames:");
}

ADMDiscovery::Services ADMDataChannelFactory::PerformDiscoveryForConnectionTypes(
    const ConnectionTypes&, double, const Names&) {
  DoesNotRecognizeSelector("performDiscoveryForConnectionTypes:withTimeout:serviceNames:");
}

void ADMDataChannelFactory::SetFilter(std::shared_ptr<ADMDiscoveryFilter>) {
  DoesNotRecognizeSelector("setFilter:");
}

std::shared_ptr<ADMDiscoveryFilter> ADMDataChannelFactory::Filter() const {
  DoesNotRecognizeSelector("filter");
}

std::vector<std::string> ADMDataChannelFactory::AvailableConnectionTypes() const {
  DoesNotRecognizeSelector("availableConnectionTypes");
}

ADMDiscovery::Services ADMDataChannelFactory::PerformDiscoveryForConnectionTypes(
    const ConnectionTypes&, double) {
  // The overloads with and without names pass different selectors, so the exception tells which of
  // the two was reached.
  DoesNotRecognizeSelector("performDiscoveryForConnectionTypes:withTimeout:");
}

ADMDiscovery::Services ADMDataChannelFactory::PerformDiscoveryWithTimeout(double) {
  DoesNotRecognizeSelector("performDiscoveryWithTimeout:");
}

void ADMDataChannelFactory::Stop() { DoesNotRecognizeSelector("stop"); }

void ADMDataChannelFactory::ScheduleDiscoveryForConnectionTypes(const ConnectionTypes&) {
  DoesNotRecognizeSelector("scheduleDiscoveryForConnectionTypes:");
}

void ADMDataChannelFactory::ScheduleDiscovery() { DoesNotRecognizeSelector("scheduleDiscovery"); }

void ADMDataChannelFactory::SetDelegate(std::weak_ptr<ADMDiscoveryDelegate>) {
  DoesNotRecognizeSelector("setDelegate:");
}

std::shared_ptr<ADMDiscoveryDelegate> ADMDataChannelFactory::Delegate() const {
  DoesNotRecognizeSelector("delegate");
}

void ADMDataChannelFactory::RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>&,
                                              const std::string&) {
  DoesNotRecognizeSelector("removeFromRunLoop:forMode:");
}

void ADMDataChannelFactory::ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>&,
                                              const std::string&) {
  DoesNotRecognizeSelector("scheduleInRunLoop:forMode:");
}

void ADMChannelFactoryImp::RegisterChannelClass(ChannelClass channelClass) {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Registers the default before the new class is added. The other way round, the default's
  // insertion at the front would still work, but `registered` would no longer say whether the list
  // is in use.
  RegisterDefaultLocked(registry);
  registry.classes.push_back(std::move(channelClass));
}

std::vector<ADMDataChannelFactory::ChannelClass> ADMChannelFactoryImp::ChannelsClasses() {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> hold(registry.lock);
  RegisterDefaultLocked(registry);
  // Returns a copy, so callers walk the list and run its makers without the registry lock. A maker
  // may therefore register a class itself without a deadlock; that class counts from the next call
  // on.
  return registry.classes;
}

void ADMChannelFactoryImp::ResetForTesting() {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Flag and list are reset together. With the flag left true, the emptied list would never get
  // its default back.
  registry.registered = false;
  registry.classes.clear();
}

std::shared_ptr<ADMDataChannel> ADMChannelFactoryImp::DataChannelWithServiceInfo(
    std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name) {
  std::shared_ptr<ADMDataChannel> channel;
  // Every maker runs, in order of registration, and each result replaces the one before. With the
  // default and one client class, the default's channel is made and then released when the
  // client's answer is assigned, even if that answer is null.
  for (const ChannelClass& channelClass : ChannelsClasses())
    channel = channelClass.make(info, name);
  return channel;
}

std::vector<std::string> ADMChannelFactoryImp::SupportedChannelNames() const {
  return {kDMPrintChannelName, kDMConfigUploadChannelName, kDMConfigDownloadChannelName,
          kDMScanChannelName,  kDMEchoChannelName,         kDMEWSChannelName};
}

std::set<std::string> ADMChannelFactoryImp::ChannelNames() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  // An empty set that was stored counts as set and is returned as such; only an unset value gives
  // the supported names.
  if (fChannelNames) return *fChannelNames;
  const auto names = SupportedChannelNames();
  return {names.begin(), names.end()};
}

void ADMChannelFactoryImp::SetChannelNames(std::set<std::string> names) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fChannelNames = std::move(names);
}

// The names pass through a set, so they come out sorted and not in the order of
// SupportedChannelNames: by default "Echo" is first and "Scan" last.
std::vector<std::string> ADMChannelFactoryImp::DiscoveringProtocols() const {
  const auto names = ChannelNames();
  return {names.begin(), names.end()};
}

void ADMChannelFactoryImp::ResetDiscoveringProtocols(const std::vector<std::string>& protocols) {
  // Made a set so that order and repeats do not count: "Scan", "Print", "Scan" equals a stored
  // "Print", "Scan" and changes nothing.
  std::set<std::string> names(protocols.begin(), protocols.end());
  {
    // Held over both comparison and store, so no other thread can change the names in between.
    // ChannelNames and SetChannelNames take fLock again, which is why it is recursive.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (names == ChannelNames()) return;
    SetChannelNames(names);
  }
  // Called after fLock is released, and after the names are stored, so DiscoveringProtocols
  // already answers with the new ones while the base class works.
  ADMDiscoveringFactory::ResetDiscoveringProtocols({names.begin(), names.end()});
}

void ADMChannelFactoryImp::ScheduleDiscoveryForServiceNames(const Names& names) {
  // The names come first: the discovery started next has to run for them. They stay in force
  // afterwards, so a later call without names uses them too.
  ResetDiscoveringProtocols(names);
  ScheduleDiscovery();
}

void ADMChannelFactoryImp::ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types,
                                                               const Names& names) {
  ResetDiscoveringProtocols(names);
  ScheduleDiscoveryForConnectionTypes(types);
}

ADMDiscovery::Services ADMChannelFactoryImp::PerformDiscoveryWithTimeout(double timeout,
                                                                         const Names& names) {
  ResetDiscoveringProtocols(names);
  return PerformDiscoveryWithTimeout(timeout);
}

ADMDiscovery::Services ADMChannelFactoryImp::PerformDiscoveryForConnectionTypes(
    const ConnectionTypes& types, double timeout, const Names& names) {
  // As above, the names outlast this call and are not put back when the discovery ends.
  ResetDiscoveringProtocols(names);
  return PerformDiscoveryForConnectionTypes(types, timeout);
}

// Run loops: kept here as well, then passed on to the model.

std::shared_ptr<NSRunLoop> ADMChannelFactoryImp::RunLoop() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fRunLoop;
}

std::set<std::string> ADMChannelFactoryImp::RunLoopModes() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fModes;
}

void ADMChannelFactoryImp::SetRunLoop(std::shared_ptr<NSRunLoop> runLoop,
                                      std::set<std::string> modes) {
  // Only stores the two values. Unlike ScheduleInRunLoop, it passes nothing on to the discovering
  // factory.
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fRunLoop = std::move(runLoop);
  fModes = std::move(modes);
}

void ADMChannelFactoryImp::ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                             const std::string& mode) {
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    // One run loop is kept at a time. Another one replaces it and drops its modes: with modes A
    // and B on the first loop, scheduling a second in C leaves just C. The discovering factory is
    // still told of each call.
    if (runLoop != fRunLoop) {
      fRunLoop = runLoop;
      fModes = {mode};
    } else {
      fModes.insert(mode);
    }
  }
  ADMDiscoveringFactory::ScheduleInRunLoop(runLoop, mode);
}

void ADMChannelFactoryImp::RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                             const std::string& mode) {
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    // A loop other than the kept one leaves the modes alone, yet the removal is passed on below.
    // The loop itself stays kept even when its last mode goes.
    if (runLoop == fRunLoop) fModes.erase(mode);
  }
  ADMDiscoveringFactory::RemoveFromRunLoop(runLoop, mode);
}

void ADMChannelFactoryImp::SetFilter(std::shared_ptr<ADMDiscoveryFilter> filter) {
  // The qualified name is needed in this and the following forwarders. An unqualified call would
  // come back to this override without end, and the other base class's version throws.
  ADMDiscoveringFactory::SetFilter(std::move(filter));
}

std::shared_ptr<ADMDiscoveryFilter> ADMChannelFactoryImp::Filter() const {
  return ADMDiscoveringFactory::Filter();
}

std::vector<std::string> ADMChannelFactoryImp::AvailableConnectionTypes() const {
  return ADMDiscoveringFactory::AvailableConnectionTypes();
}

ADMDiscovery::Services ADMChannelFactoryImp::PerformDiscoveryForConnectionTypes(
    const ConnectionTypes& types, double timeout) {
  return ADMDiscoveringFactory::PerformDiscoveryForConnectionTypes(types, timeout);
}

ADMDiscovery::Services ADMChannelFactoryImp::PerformDiscoveryWithTimeout(double timeout) {
  return ADMDiscoveringFactory::PerformDiscoveryWithTimeout(timeout);
}

void ADMChannelFactoryImp::Stop() { ADMDiscoveringFactory::Stop(); }

void ADMChannelFactoryImp::ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types) {
  ADMDiscoveringFactory::ScheduleDiscoveryForConnectionTypes(types);
}

void ADMChannelFactoryImp::ScheduleDiscovery() { ADMDiscoveringFactory::ScheduleDiscovery(); }

void ADMChannelFactoryImp::SetDelegate(std::weak_ptr<ADMDiscoveryDelegate> delegate) {
  ADMDiscoveringFactory::SetDelegate(std::move(delegate));
}

std::shared_ptr<ADMDiscoveryDelegate> ADMChannelFactoryImp::Delegate() const {
  return ADMDiscoveringFactory::Delegate();
}
