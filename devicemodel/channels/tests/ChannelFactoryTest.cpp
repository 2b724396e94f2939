// The channel factory: the cluster, the registry of channel classes and
// the channel names.

#include <gtest/gtest.h>

#include <functional>

#include "devicemodel/channels/ADMDataChannelFactory.h"
#include "devicemodel/channels/DMChannelNames.h"
#include "devicemodel/channels/tests/ChannelTestSupport.h"
#include "devicemodel/services/ADMServiceInfoImp.h"

namespace dmchannels_test {
namespace {

// Checks the channel factory from both sides: through the interface that Create returns, and
// through a cast to ADMChannelFactoryImp where a test needs the name set or the discovery model.
// The tests take names to a model, then a device record to a working channel. Registered channel
// classes are held by the class and not by a factory object, so they outlast the test that adds
// them; the teardown therefore resets the factory's shared state before the base fixture's own
// teardown runs.
class FactoryTest : public ChannelTest {
 protected:
  void TearDown() override {
    ADMChannelFactoryImp::ResetForTesting();
    ChannelTest::TearDown();
  }
};

// Overrides nothing, so a call on it reaches the base class's own methods.
class BareFactory : public ADMDataChannelFactory {};

TEST_F(FactoryTest, ClusterGivesTheImplementation) {
  auto factory = ADMDataChannelFactory::Create();
  EXPECT_EQ(factory->ClassName(), "ADMChannelFactoryImp");
  EXPECT_EQ(ADMDataChannelFactory::InterfaceID(), "DATA_CHANNEL");
  EXPECT_EQ(
      factory->SupportedChannelNames(),
      (std::vector<std::string>{"Print", "ORV-CONFIGURATION-UPLOAD", "ORV-CONFIGURATION-DOWNLOAD",
                                "Scan", "Echo", "Embedded Web Server"}));
  // The cast checks nothing at run time; it relies on Create having returned the class whose name
  // is expected above.
  auto imp = std::static_pointer_cast<ADMChannelFactoryImp>(factory);
  EXPECT_EQ(imp->ChannelNames().size(), 6u);
  // Setting names replaces the whole set: six names become the one given.
  imp->SetChannelNames({kDMScanChannelName});
  EXPECT_EQ(imp->ChannelNames(), std::set<std::string>{"Scan"});

  // The cluster's own methods are abstract: each throws, naming itself.
  BareFactory bare;
  // Each selector is also the expected text: "scheduleDiscovery" must give
  // "-[ADMDataChannelFactory scheduleDiscovery]: unrecognized selector sent to instance", with the
  // base class named although the object is a BareFactory.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"dataChannelWithServiceInfo:name:",
       [&] { bare.DataChannelWithServiceInfo(nullptr, std::nullopt); }},
      {"supportedChannelNames", [&] { bare.SupportedChannelNames(); }},
      {"scheduleDiscovery", [&] { bare.ScheduleDiscovery(); }},
      {"performDiscoveryWithTimeout:serviceNames:",
       [&] { bare.PerformDiscoveryWithTimeout(1, {"Print"}); }},
      {"scheduleInRunLoop:forMode:", [&] { bare.ScheduleInRunLoop(nullptr, "M"); }},
  };
  for (const auto& [selector, call] : calls) {
    SCOPED_TRACE(selector);
    try {
      call();
      // Reached only when the call returns normally; the failure is recorded and the loop goes on
      // to the next row.
      ADD_FAILURE() << "no exception";
    } catch (const NSException& error) {
      EXPECT_EQ(error.Name(), "NSInvalidArgumentException");
      EXPECT_EQ(error.Reason(), std::string("-[ADMDataChannelFactory ") + selector +
                                    "]: unrecognized selector sent to instance");
    }
  }
}

// Discovery for channel names: names equal to the current ones keep the
// running model; new ones make a model that takes over the filter, the run
// loop and its modes, and stop the old one.
TEST_F(FactoryTest, DiscoveryForChannelNames) {
  class AcceptAll : public ADMDiscoveryFilter {
   public:
    bool IsAcceptedService(const ADMServiceInfo&) const override { return true; }
  };
  auto factory = std::static_pointer_cast<ADMChannelFactoryImp>(ADMDataChannelFactory::Create());
  const auto loop = NSRunLoop::CurrentRunLoop();
  // The loop, both modes and the filter are set before the first discovery, so the factory has to
  // keep them for models made later.
  factory->ScheduleInRunLoop(loop, "A");
  factory->ScheduleInRunLoop(loop, "B");
  const auto filter = std::make_shared<AcceptAll>();
  factory->SetFilter(filter);
  const std::vector<std::string> bluetooth{"Bluetooth"};
  factory->ScheduleDiscoveryForConnectionTypes(bluetooth, {"Print", "Scan"});
  const auto first = factory->DiscoveryModel();
  EXPECT_EQ(first->Protocols(), (std::vector<std::string>{"Print", "Scan"}));
  EXPECT_TRUE(first->IsStarted());
  // Order and repeats don't count: Scan, Print, Scan is the same set as Print, Scan, so the model
  // pointer must not change.
  factory->ScheduleDiscoveryForConnectionTypes(bluetooth, {"Scan", "Print", "Scan"});
  EXPECT_EQ(factory->DiscoveryModel(), first);
  EXPECT_TRUE(first->IsStarted());

  factory->ScheduleDiscoveryForServiceNames({"Echo"});
  const auto second = factory->DiscoveryModel();
  // Holding the first model keeps its address from being reused, so different pointers do mean a
  // new model, and its stopped state can still be read.
  ASSERT_NE(second, first);
  EXPECT_FALSE(first->IsStarted());
  EXPECT_TRUE(second->IsStarted());
  EXPECT_EQ(second->Protocols(), std::vector<std::string>{"Echo"});
  EXPECT_EQ(factory->ChannelNames(), std::set<std::string>{"Echo"});
  EXPECT_EQ(second->Filter(), filter);
  EXPECT_EQ(second->RunLoop(), loop);
  EXPECT_EQ(second->RunLoopModes(), (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(factory->RunLoopModes(), (std::set<std::string>{"A", "B"}));
  // Removing one mode must reach the running model as well as the factory; B stays in both.
  factory->RemoveFromRunLoop(loop, "A");
  EXPECT_EQ(second->RunLoopModes(), std::set<std::string>{"B"});
  EXPECT_EQ(factory->RunLoopModes(), std::set<std::string>{"B"});
  factory->Stop();
  EXPECT_FALSE(second->IsStarted());
}

TEST_F(FactoryTest, ChannelsComeFromTheLastRegisteredClass) {
  FakeServices::Device device;
  // A Print entry with default settings is enough for the channel to be found.
  device.channels["Print"] = {};
  FakeServices::AddDevice("usb://Orv/Model%201?serial=7", device);
  auto record = ADMServiceInfoImp::ServiceInfoWithURI(std::string("usb://Orv/Model%201?serial=7"),
                                                      std::string(kPrinterDeviceClass));
  ASSERT_TRUE(record);
  auto factory = ADMDataChannelFactory::Create();

  // With no name given, the channel falls back to "Print".
  auto channel = factory->DataChannelWithServiceInfo(record, std::nullopt);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->Name(), "Print");
  EXPECT_EQ(channel->ServiceInfo(), record);
  // No Open comes first, yet the write succeeds and returns its byte count, 2 for "ok".
  EXPECT_EQ(channel->WriteData(Bytes("ok")), 2);
  // Serial 8 was never added as a device, so the result must be null.
  EXPECT_FALSE(factory->DataChannelWithServiceInfo(
      ADMServiceInfoImp::ServiceInfoWithURI(std::string("usb://Orv/Other?serial=8"),
                                            std::string(kPrinterDeviceClass)),
      std::nullopt));

  // The creator below writes to this variable by reference, so it must live as long as the creator
  // can be called.
  std::shared_ptr<ADMDataChannel> made;
  ADMDataChannelFactory::RegisterChannelClass(
      {"Second", [&](std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name) {
         made = ADMQVADataChannel::ChannelWithServiceInfo(std::move(info), name);
         return made;
       }});
  // A new registration leaves the built-in class at the front of the list, while creation below
  // picks the newest one.
  EXPECT_EQ(ADMChannelFactoryImp::ChannelsClasses().front().name, "ADMQVADataChannel");
  channel = factory->DataChannelWithServiceInfo(record, std::string("Print"));
  // Non-null only if the registered creator ran; the next check shows that its channel is passed
  // on unchanged.
  ASSERT_TRUE(made);
  EXPECT_EQ(channel, made);
}

}  // namespace
}  // namespace dmchannels_test
