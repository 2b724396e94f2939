#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "platform/devaccess/UsbTransport.h"
#include "platform/servicesinterface/DeviceRecord.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;

namespace {

constexpr int kUsbMethod = 0;
constexpr int kDnsSdMethod = 1;
constexpr int kBluetoothMethod = 2;
constexpr int kBroadcastMethod = 4;

using UsbKey = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;  // bus, address, interface

// The DNS-SD type of a service name ("_pdl-datastream._tcp", also with a
// domain after it): its first two labels, when they are "_name" and "_tcp"
// or "_udp"; empty for any other name.
std::string DnsSdType(const std::string& serviceName) {
  const std::size_t dot = serviceName.find('.');
  if (dot == std::string::npos || dot < 2 || serviceName[0] != '_') return {};
  const std::string type = serviceName.substr(0, serviceName.find('.', dot + 1));
  const std::string protocol = type.substr(dot + 1);
  return protocol == "_tcp" || protocol == "_udp" ? type : std::string();
}

// A DNS-SD browse on its own Avahi thread.  Everything but `stopping` is
// touched only on that thread (or before it starts and after it ended), so
// a stop from inside one of its callbacks can hand the state to another
// thread that waits for the loop's end and frees it.
struct DnsSdBrowse {
  SIDiscovery owner = nullptr;
  SIDiscoveryCallback callback = nullptr;
  void* context = nullptr;
  AvahiThreadedPoll* poll = nullptr;
  AvahiClient* client = nullptr;
  std::atomic<bool> stopping{false};
  std::atomic<std::thread::id> loopThread{};  // set by its callbacks

  // Instances by name, type and domain: the interfaces and protocols they
  // are seen on, and their device once resolved and reported.
  struct Instance {
    std::set<std::pair<AvahiIfIndex, AvahiProtocol>> seenOn;
    bool resolving = false;
    bool reported = false;
    SIDeviceRecord device;
  };
  std::map<std::tuple<std::string, std::string, std::string>, Instance> instances;

  ~DnsSdBrowse() {
    if (poll != nullptr) avahi_threaded_poll_stop(poll);
    if (client != nullptr) avahi_client_free(client);  // with its browser and resolvers
    if (poll != nullptr) avahi_threaded_poll_free(poll);
  }

  void Report(const SIDeviceRecord& device, std::uint32_t flags) {
    if (!stopping) callback(owner, kSINoError, new SIDeviceRecord(device), flags, context);
  }

  static void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char* type,
                         const char* domain, const char*, const AvahiAddress* address,
                         uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<DnsSdBrowse*>(data);
    browse->loopThread = std::this_thread::get_id();
    auto found = name == nullptr || type == nullptr || domain == nullptr
                     ? browse->instances.end()
                     : browse->instances.find({name, type, domain});
    if (found != browse->instances.end()) found->second.resolving = false;
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
      if (found != browse->instances.end() && !found->second.reported) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        dev::ServiceInstance service{name, type, domain};
        found->second.device =
            orv::si::MdnsDeviceRecord(service, text, port, dev::TxtRecordStrings(txt));
        found->second.reported = true;
        browse->Report(found->second.device, 0);
      }
    }
    avahi_service_resolver_free(resolver);
  }

  static void OnBrowsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<DnsSdBrowse*>(data);
    browse->loopThread = std::this_thread::get_id();
    if (browse->stopping || name == nullptr || type == nullptr || domain == nullptr) return;
    const auto key = std::make_tuple(std::string(name), std::string(type), std::string(domain));
    if (event == AVAHI_BROWSER_NEW) {
      Instance& instance = browse->instances[key];
      instance.seenOn.insert({interface, protocol});
      if (!instance.reported && !instance.resolving) {
        // Resolved once, on the interface it is seen on; one that did not
        // resolve is tried again when it is seen on another.
        instance.resolving =
            avahi_service_resolver_new(browse->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                       &DnsSdBrowse::OnResolved, browse) != nullptr;
      }
    } else if (event == AVAHI_BROWSER_REMOVE) {
      auto found = browse->instances.find(key);
      if (found == browse->instances.end()) return;
      found->second.seenOn.erase({interface, protocol});
      if (!found->second.seenOn.empty()) return;
      const Instance gone = std::move(found->second);
      browse->instances.erase(found);
      if (gone.reported) browse->Report(gone.device, kSIDiscoveryDeviceGone);
    }
  }
};

// Ends a browse: on another thread, waits for its loop to end and frees
// it; on its own thread (a stop from one of its callbacks), hands that to a
// thread of its own.
void EndBrowse(DnsSdBrowse* browse) {
  if (browse == nullptr) return;
  browse->stopping = true;
  if (browse->loopThread.load() == std::this_thread::get_id()) {
    std::thread([browse] { delete browse; }).detach();
  } else {
    delete browse;
  }
}

}  // namespace

struct SIDiscoveryRecord {
  int method = 0;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;
  DnsSdBrowse* browse = nullptr;

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }
  void PollUsb(SIDiscoveryCallback callback, void* context) {
    std::map<UsbKey, SIDeviceRecord> known;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
      lock.unlock();
      std::map<UsbKey, SIDeviceRecord> now;
      if (auto backend = dev::GetUsbBackend()) {
        for (const dev::UsbPrinter& printer : backend->ListPrinters()) {
          const UsbKey key{printer.bus, printer.address, printer.interface};
          auto found = known.find(key);
          now[key] =
              found != known.end() ? found->second : orv::si::UsbDeviceRecord(*backend, printer);
          if (found == known.end() && !Stopping()) {
            callback(this, kSINoError, new SIDeviceRecord(now[key]), 0, context);
          }
        }
      }
      for (const auto& [key, device] : known) {
        if (!now.count(key) && !Stopping()) {
          callback(this, kSINoError, new SIDeviceRecord(device), kSIDiscoveryDeviceGone, context);
        }
      }
      known = std::move(now);
      lock.lock();
      wake.wait_for(lock, orv::si::GetLayerOptions().usbPollInterval, [&] { return stopping; });
    }
  }
};

SIStatus SIDiscoveryCreate(int method, SIDiscovery* discovery) {
  if (discovery == nullptr) return kSIBadArgument;
  *discovery = nullptr;
  if (method != kUsbMethod && method != kDnsSdMethod && method != kBluetoothMethod &&
      method != kBroadcastMethod) {
    return kSIBadArgument;
  }
  *discovery = new SIDiscoveryRecord;
  (*discovery)->method = method;
  return kSINoError;
}

namespace {

// A browse for `serviceName`'s DNS-SD type, its loop started.
SIStatus StartBrowse(SIDiscovery discovery, const char* serviceName, SIDiscoveryCallback callback,
                     void* context, DnsSdBrowse** started) {
  const std::string type = DnsSdType(serviceName == nullptr ? "" : serviceName);
  if (type.empty()) return kSIBadArgument;
  auto browse = std::make_unique<DnsSdBrowse>();
  browse->owner = discovery;
  browse->callback = callback;
  browse->context = context;
  browse->poll = avahi_threaded_poll_new();
  if (browse->poll == nullptr) return kSIIOError;
  int error = 0;
  browse->client = avahi_client_new(
      avahi_threaded_poll_get(browse->poll), static_cast<AvahiClientFlags>(0),
      [](AvahiClient*, AvahiClientState, void*) {}, nullptr, &error);
  if (browse->client == nullptr ||
      avahi_service_browser_new(browse->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
                                nullptr, static_cast<AvahiLookupFlags>(0), &DnsSdBrowse::OnBrowsed,
                                browse.get()) == nullptr ||
      avahi_threaded_poll_start(browse->poll) != 0) {
    return kSIIOError;  // the daemon is not there
  }
  *started = browse.release();
  return kSINoError;
}

}  // namespace

SIStatus SIDiscoveryStartServiceDiscovery(SIDiscovery discovery, int, const char* serviceName,
                                          SIDiscoveryCallback callback, void* context) {
  if (discovery == nullptr || callback == nullptr) return kSIBadArgument;
  std::lock_guard<std::mutex> lock(discovery->mutex);
  if (discovery->thread.joinable() || discovery->browse != nullptr) return kSIBadArgument;
  discovery->stopping = false;
  if (discovery->method == kDnsSdMethod) {
    return StartBrowse(discovery, serviceName, callback, context, &discovery->browse);
  }
  if (discovery->method == kUsbMethod) {
    discovery->thread =
        std::thread([discovery, callback, context] { discovery->PollUsb(callback, context); });
  }
  return kSINoError;
}

void SIDiscoveryStopServiceDiscovery(SIDiscovery discovery) {
  if (discovery == nullptr) return;
  std::thread thread;
  DnsSdBrowse* browse = nullptr;
  {
    std::lock_guard<std::mutex> lock(discovery->mutex);
    discovery->stopping = true;
    thread = std::move(discovery->thread);
    std::swap(browse, discovery->browse);
  }
  EndBrowse(browse);
  discovery->wake.notify_all();
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
  if (thread.joinable()) thread.detach();  // stopped from its own callback
}

void SIDiscoveryDestroy(SIDiscovery discovery) {
  SIDiscoveryStopServiceDiscovery(discovery);
  delete discovery;
}
