#pragma once
// The channel tests' fixture: a scripted device "test://device" with the
// channels a test gives, and a delegate that records what it hears on the
// thread it hears it.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicemodel/channels/ADMQVADataChannel.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/DMTestSupport.h"
#include "tests/support/FakeServicesInterface.h"

namespace dmchannels_test {

using orv_test::FakeServices;

inline NSData Bytes(const std::string& text) { return NSData(text.begin(), text.end()); }

inline int ErrorCode(const std::optional<PlistValue::Dictionary>& error) {
  if (!error) return 0;
  const PlistValue* code = error->Find(kDMErrorCode);
  if (code == nullptr || code->AsInteger() == nullptr) return 0;
  return static_cast<int>(*code->AsInteger());
}

class RecordingDelegate : public ADMDataChannelDelegate {
 public:
  struct Event {
    std::string what;  // "block", "wrote", "read", "written", "error"
    NSData data;
    int code = 0;
    std::thread::id thread = {};
  };
  std::uint32_t methods = kDidReadDataBlock | kDidWriteDataBlock | kDidFinishWriteData |
                          kDidFinishReadData | kDidReceiveError;
  bool answer = true;  // to blocks
  int readsAtAnswer = -1;

  std::uint32_t ImplementedMethods() const override { return methods; }
  bool DataChannelDidReadDataBlock(ADMDataChannel&, const NSData& data) override {
    Add({"block", data, 0, {}});
    if (!answer && readsAtAnswer < 0) readsAtAnswer = FakeServices::Count("SIConnectionRead");
    return answer;
  }
  bool DataChannelDidWriteDataBlock(ADMDataChannel&, const NSData& data) override {
    Add({"wrote", data, 0, {}});
    return true;
  }
  bool DataChannelDidFinishReadData(ADMDataChannel&, const NSData& data) override {
    Add({"read", data, 0, {}});
    return true;
  }
  bool DataChannelDidFinishWriteData(ADMDataChannel&, const NSData& data) override {
    Add({"written", data, 0, {}});
    return true;
  }
  void DataChannelDidReceiveError(ADMDataChannel&, const PlistValue::Dictionary& error) override {
    Event event{"error", {}, 0, {}};
    event.code = ErrorCode(error);
    Add(event);
  }

  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> hold(fLock);
    return fEvents;
  }
  bool Heard(const std::string& what) const {
    for (const Event& event : Events()) {
      if (event.what == what) return true;
    }
    return false;
  }

 private:
  void Add(Event event) {
    event.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(fLock);
    fEvents.push_back(std::move(event));
  }
  mutable std::mutex fLock;
  std::vector<Event> fEvents;
};

class ChannelTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    FakeServices::Reset();
    ADMQVAProvider::ResetForTesting();
  }
  void TearDown() override {
    NSThread::WaitForDetachedThreads();
    ADMQVAProvider::ResetForTesting();
    FakeServices::Reset();
    DMTest::TearDown();
  }
  // A channel named `name` to a device with one "Print" channel.
  std::shared_ptr<ADMQVADataChannel> Channel(FakeServices::Channel print,
                                             std::optional<std::string> name = "Print") {
    FakeServices::Device device;
    device.channels["Print"] = print;
    FakeServices::AddDevice("test://device", device);
    SIDevice handle = nullptr;
    EXPECT_EQ(SIDeviceCreateWithAddress("test://device", &handle), kSINoError);
    auto channel = ADMQVADataChannel::ChannelWithDevice(handle, name);
    channel->SetDelegate(fDelegate);
    return channel;
  }
  // Runs this thread's loop until the delegate heard `what` (a guard of
  // 30 s against a hung test).
  bool RunUntilHeard(const std::string& what) {
    const auto loop = NSRunLoop::CurrentRunLoop();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fDelegate->Heard(what)) {
      if (std::chrono::steady_clock::now() > guard) return false;
      loop->RunMode(NSDefaultRunLoopMode, NSDate::DateWithTimeIntervalSinceNow(0.5));
    }
    return true;
  }
  std::shared_ptr<RecordingDelegate> fDelegate = std::make_shared<RecordingDelegate>();
};

}  // namespace dmchannels_test
