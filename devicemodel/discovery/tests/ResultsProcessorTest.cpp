// The results processor on the scripted services interface: USB first,
// nothing after stop, devices without a record released, every device
// released once.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "devicemodel/discovery/ADMDiscoveryResultsProcessor.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/DMTestSupport.h"
#include "tests/support/FakeServicesInterface.h"

namespace {

using orv_test::FakeServices;

// Records what arrives; the first service waits at the gate until opened.
class Recorder : public ADMDiscoveryResultsDelegate {
 public:
  void AddService(std::shared_ptr<ADMServiceInfoImp> service) override { Note("+", *service); }
  void RemoveService(std::shared_ptr<ADMServiceInfoImp> service) override { Note("-", *service); }

  // Once this returns, the processor is held inside its first delegate call, so whatever is queued
  // next stays queued until OpenGate. Tests that depend on the order in the queue must call it
  // before queueing more.
  void WaitAtGate() {
    std::unique_lock<std::mutex> hold(fLock);
    fChanged.wait(hold, [&] { return fAtGate; });
  }
  void OpenGate() {
    std::lock_guard<std::mutex> hold(fLock);
    fOpen = true;
    fChanged.notify_all();
  }
  // Waits for `n` arrivals (a guard of 30 s against a hung test).
  std::vector<std::string> WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> hold(fLock);
    // The outcome of the wait is not looked at: after a timeout the caller gets the shorter list,
    // and its comparison fails showing what did arrive.
    fChanged.wait_for(hold, std::chrono::seconds(30), [&] { return fSeen.size() >= n; });
    return fSeen;
  }

 private:
  // The arrival is noted before the wait, so the service held at the gate already counts for
  // WaitFor. Waiting releases fLock, which lets the test's thread queue, open the gate and read
  // meanwhile. fOpen is never set back, so later services pass straight through.
  void Note(const char* how, const ADMServiceInfoImp& service) {
    std::unique_lock<std::mutex> hold(fLock);
    fSeen.push_back(how + service.DeviceName().value_or("?"));
    fAtGate = true;
    fChanged.notify_all();
    fChanged.wait(hold, [&] { return fOpen; });
  }
  // Guards the two flags and fSeen. The three waits share fChanged with different conditions,
  // hence notify_all.
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fAtGate = false, fOpen = false;
  std::vector<std::string> fSeen;
};

class ResultsProcessorTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    FakeServices::Reset();
    ADMQVAProvider::ResetForTesting();
    processor->SetDelegate(recorder);
  }
  void TearDown() override {
    // The processor goes first, so that devices it still holds are released before they are
    // counted.
    processor.reset();
    EXPECT_EQ(FakeServices::LiveDevices(), 0);
    // Equal counts mean one release for each handle created, including those dropped by Stop or
    // skipped for want of a record.
    EXPECT_EQ(FakeServices::Count("SIDeviceRelease"),
              FakeServices::Count("SIDeviceCreateWithAddress"));
    ADMQVAProvider::ResetForTesting();
    FakeServices::Reset();
    DMTest::TearDown();
  }
  // Queues a device named `name`: USB, or Bluetooth (a network type) with
  // an address unless `recordless`.
  void Queue(const std::string& name, const char* type, bool removed = false,
             bool recordless = false) {
    FakeServices::Device device;
    device.vendor = "Orv";
    device.model = "Model 9";
    device.friendlyName = name;
    device.serial = "SN-" + name;
    if (!recordless) device.bluetoothAddress = "00:11:22:33:44:55";
    FakeServices::AddDevice("test://" + name, device);
    SIDevice handle = nullptr;
    // A failed ASSERT leaves just this helper: nothing is queued, and the test body goes on.
    ASSERT_EQ(SIDeviceCreateWithAddress(("test://" + name).c_str(), &handle), kSINoError);
    // The processor takes over the handle and its release.
    processor->ProcessDevice(handle,
                             removed ? &ADMDiscoveryResultsDelegate::RemoveService
                                     : &ADMDiscoveryResultsDelegate::AddService,
                             {{"connectionType", type}, {"protocol", "Print"}});
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::unique_ptr<ADMDiscoveryResultsProcessor> processor =
      std::make_unique<ADMDiscoveryResultsProcessor>();
};

TEST_F(ResultsProcessorTest, UsbResultsGoFirst) {
  Queue("gate", "Bluetooth");
  recorder->WaitAtGate();
  for (const char* name : {"n1", "n2", "n3", "n4", "n5"}) Queue(name, "Bluetooth");
  // Queued last, and as a removal, so its place right after "+gate" can come from its connection
  // type alone.
  Queue("u1", "USB", true);
  recorder->OpenGate();
  EXPECT_EQ(recorder->WaitFor(7),
            (std::vector<std::string>{"+gate", "-u1", "+n1", "+n2", "+n3", "+n4", "+n5"}));
}

// After stop nothing queued arrives; a device without a record is released
// without a call.
TEST_F(ResultsProcessorTest, StopDropsTheQueueAndRecordlessDevicesAreSkipped) {
  Queue("gate", "Bluetooth");
  recorder->WaitAtGate();
  Queue("dropped", "USB");
  Queue("dropped2", "Bluetooth");
  // "gate" is already in the delegate and has been noted, so Stop can drop just the two devices
  // waiting behind it, the USB one included.
  processor->Stop();
  Queue("recordless", "Bluetooth", false, true);
  // This one shows that the processor takes devices again after Stop. It also serves as a marker:
  // "recordless" was queued ahead of it, so a call for that device would have taken the second
  // place in the list.
  Queue("after", "Bluetooth");
  recorder->OpenGate();
  EXPECT_EQ(recorder->WaitFor(2), (std::vector<std::string>{"+gate", "+after"}));
}

// No fixture is needed, as the check is static. The types are passed as newly built strings, so
// the answer must rest on their contents.
TEST(ResultsProcessorTypes, NetworkTypesByValue) {
  EXPECT_FALSE(ADMDiscoveryResultsProcessor::IsNetworkConnectionType(std::string("USB")));
  for (const char* type : {"Rendezvous", "ORVIP", "IP", "Bluetooth"}) {
    EXPECT_TRUE(ADMDiscoveryResultsProcessor::IsNetworkConnectionType(std::string(type))) << type;
  }
}

}  // namespace
