#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "platform/devaccess/UsbTransport.h"
#include "platform/servicesinterface/DeviceRecord.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;

namespace {

constexpr int kUsbMethod = 0;
constexpr int kBluetoothMethod = 2;
constexpr int kBroadcastMethod = 4;

using UsbKey = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;  // bus, address, interface

}  // namespace

struct SIDiscoveryRecord {
  int method = 0;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;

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
  if (method != kUsbMethod && method != kBluetoothMethod && method != kBroadcastMethod) {
    return kSIBadArgument;
  }
  *discovery = new SIDiscoveryRecord;
  (*discovery)->method = method;
  return kSINoError;
}

SIStatus SIDiscoveryStartServiceDiscovery(SIDiscovery discovery, int, const char*,
                                          SIDiscoveryCallback callback, void* context) {
  if (discovery == nullptr || callback == nullptr) return kSIBadArgument;
  std::lock_guard<std::mutex> lock(discovery->mutex);
  if (discovery->thread.joinable()) return kSIBadArgument;
  discovery->stopping = false;
  if (discovery->method == kUsbMethod) {
    discovery->thread =
        std::thread([discovery, callback, context] { discovery->PollUsb(callback, context); });
  }
  return kSINoError;
}

void SIDiscoveryStopServiceDiscovery(SIDiscovery discovery) {
  if (discovery == nullptr) return;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(discovery->mutex);
    discovery->stopping = true;
    thread = std::move(discovery->thread);
  }
  discovery->wake.notify_all();
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
  if (thread.joinable()) thread.detach();  // stopped from its own callback
}

void SIDiscoveryDestroy(SIDiscovery discovery) {
  SIDiscoveryStopServiceDiscovery(discovery);
  delete discovery;
}
