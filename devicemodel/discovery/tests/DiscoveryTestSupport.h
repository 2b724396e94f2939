#pragma once
// The discovery tests' fixture: scripted devices found by the fake's
// discovery sessions, a delegate that records what it hears and on which
// thread, and the run loop of the test's thread run until it has heard
// enough.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicemodel/discovery/ADMBaseDiscovery.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/DMTestSupport.h"
#include "tests/support/FakeServicesInterface.h"

namespace dmdiscovery_test {

using orv_test::FakeServices;

// The Bluetooth sessions' method.
inline constexpr int kBluetooth = 2;

class Recorder : public ADMDiscoveryDelegate {
 public:
  struct Event {
    std::string what;  // "start", "stop", "+name", "-name", "error:text", "filter"
    std::thread::id thread;
    const ADMDiscovery* discovery = nullptr;
  };
  std::uint32_t methods = kDiscoveryWillStart | kDiscoveryDidStop | kDiscoveryDidFindService |
                          kDiscoveryDidRemoveService | kDiscoveryDidNotDiscover |
                          kDiscoveryFilterDidChange;

  std::uint32_t ImplementedMethods() const override { return methods; }
  void DiscoveryWillStart(ADMDiscovery& d) override { Add("start", d); }
  void DiscoveryDidStop(ADMDiscovery& d) override { Add("stop", d); }
  void DiscoveryDidFindService(ADMDiscovery& d,
                               const std::shared_ptr<ADMServiceInfo>& service) override {
    Add("+" + service->DeviceName().value_or("?"), d);
  }
  void DiscoveryDidRemoveService(ADMDiscovery& d,
                                 const std::shared_ptr<ADMServiceInfo>& service) override {
    Add("-" + service->DeviceName().value_or("?"), d);
  }
  void DiscoveryDidNotDiscover(ADMDiscovery& d, const PlistValue::Dictionary& error) override {
    const PlistValue* text = error.Find(kDMErrorDescription);
    Add("error:" + (text && text->AsString() ? *text->AsString() : std::string("?")), d);
  }
  void DiscoveryFilterDidChange(ADMDiscovery& d) override { Add("filter", d); }

  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> hold(fLock);
    return fEvents;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Event& event : Events()) names.push_back(event.what);
    return names;
  }
  bool Heard(const std::string& what) const {
    for (const Event& event : Events()) {
      if (event.what == what) return true;
    }
    return false;
  }
  // Waits (another thread runs the loop) until `what` was heard; false
  // after a guard of 30 s against a hung test.
  bool WaitFor(const std::string& what) const {
    std::unique_lock<std::mutex> hold(fLock);
    return fChanged.wait_for(hold, std::chrono::seconds(30), [&] {
      for (const Event& event : fEvents) {
        if (event.what == what) return true;
      }
      return false;
    });
  }

 private:
  void Add(std::string what, ADMDiscovery& discovery) {
    {
      std::lock_guard<std::mutex> hold(fLock);
      fEvents.push_back({std::move(what), std::this_thread::get_id(), &discovery});
    }
    fChanged.notify_all();
  }
  mutable std::mutex fLock;
  mutable std::condition_variable fChanged;
  std::vector<Event> fEvents;
};

class DiscoveryTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    FakeServices::Reset();
    ADMQVAProvider::ResetForTesting();
  }
  void TearDown() override {
    NSThread::WaitForDetachedThreads();
    // The results worker of a discovery released on that worker ends
    // detached, and may release its last device after this point.
    EXPECT_TRUE(FakeServices::WaitForNoLiveDevices()) << FakeServices::LiveDevices();
    ADMQVAProvider::ResetForTesting();
    FakeServices::Reset();
    DMTest::TearDown();
  }

 public:
  // A device the Bluetooth sessions can find under test://<name>, of an
  // address of its own.
  static void Script(const std::string& name) {
    static int scripted = 0;
    char address[32];
    std::snprintf(address, sizeof address, "00:11:22:33:%02x:%02x", (scripted >> 8) & 0xff,
                  scripted & 0xff);
    ++scripted;
    FakeServices::Device device;
    device.vendor = "Orv";
    device.model = "Model 9";
    device.friendlyName = name;
    device.serial = "SN-" + name;
    device.bluetoothAddress = address;
    FakeServices::AddDevice("test://" + name, device);
  }
  static void Post(const std::string& name, bool gone = false) {
    FakeServices::Post(kBluetooth, "test://" + name, gone ? kSIDiscoveryDeviceGone : 0);
  }

 protected:
  // Runs this thread's loop in `mode` until `done` (a guard of 30 s).
  template <class Done>
  static bool RunUntil(Done done, const std::string& mode = NSDefaultRunLoopMode) {
    const auto loop = NSRunLoop::CurrentRunLoop();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > guard) return false;
      loop->RunMode(mode, NSDate::DateWithTimeIntervalSinceNow(0.5));
    }
    return true;
  }
};

}  // namespace dmdiscovery_test
