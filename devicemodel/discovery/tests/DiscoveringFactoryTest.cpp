// The discovering factory: every event of its model reaches its delegate
// (with the factory as the discovery) and the notification centre; a reset
// moves the model's settings to a new model and stops the old one.

#include <gtest/gtest.h>

#include "devicemodel/discovery/ADMDiscoveringFactory.h"
#include "devicemodel/discovery/tests/DiscoveryTestSupport.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace dmdiscovery_test {
namespace {

// Supplies the protocol list that the base lacks; without it the first use of the model would
// throw, as the last test shows.
class PrintFactory : public ADMDiscoveringFactory {
 public:
  std::vector<std::string> DiscoveringProtocols() const override { return {"Print"}; }
};

// Keeps a copy of each notification in order of arrival. Seen returns a copy made under the lock,
// so a test can loop over it even if more arrive.
class Observer {
 public:
  void Note(const NSNotification& notification) {
    std::lock_guard<std::mutex> hold(fLock);
    fSeen.push_back(notification);
  }
  std::vector<NSNotification> Seen() const {
    std::lock_guard<std::mutex> hold(fLock);
    return fSeen;
  }

 private:
  mutable std::mutex fLock;
  std::vector<NSNotification> fSeen;
};

// Rejects nothing, just as no filter would; it serves as an object whose setting raises the filter
// event and whose pointer can be compared after a reset.
class AcceptAll : public ADMDiscoveryFilter {
 public:
  bool IsAcceptedService(const ADMServiceInfo&) const override { return true; }
};

class DiscoveringFactoryTest : public DiscoveryTest {
 protected:
  // The centre is reset before the factory goes, since the registration made in a test names that
  // factory as its object.
  void TearDown() override {
    NSNotificationCenter::ResetForTesting();
    factory.reset();
    DiscoveryTest::TearDown();
  }
  std::shared_ptr<PrintFactory> factory = std::make_shared<PrintFactory>();
};

// A delegate answering only the find hears only that; every event is
// posted, the factory as its object.
TEST_F(DiscoveringFactoryTest, EveryEventIsPosted) {
  auto recorder = std::make_shared<Recorder>();
  // Set before SetDelegate, which reads the bits once; a later change would not be seen.
  recorder->methods = ADMDiscoveryDelegate::kDiscoveryDidFindService;
  factory->SetDelegate(recorder);
  auto observer = std::make_shared<Observer>();
  // No name is given, so every notification with this factory as its object is noted.
  NSNotificationCenter::DefaultCenter().AddObserver(observer, &Observer::Note, std::nullopt,
                                                    factory);
  const auto loop = NSRunLoop::CurrentRunLoop();
  factory->ScheduleInRunLoop(loop, NSDefaultRunLoopMode);
  factory->SetFilter(std::make_shared<AcceptAll>());
  Script("p1");
  factory->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
  // This second call comes while the first run is still on, so it is refused and yields the
  // did-not-discover event.
  factory->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
  ASSERT_TRUE(factory->DiscoveryModel()->WaitUntilSessionsStarted());
  Post("p1");
  Post("p1", true);
  // Five events are due before Stop: filter change, start, refusal, find and remove. The sixth,
  // the stop, is awaited after it.
  ASSERT_TRUE(RunUntil([&] { return observer->Seen().size() >= 5; }));
  factory->Stop();
  ASSERT_TRUE(RunUntil([&] { return observer->Seen().size() >= 6; }));

  std::vector<std::string> names;
  for (const auto& seen : observer->Seen()) {
    names.push_back(seen.name);
    // The casts here and at the end pick out one base part of the factory, whose address may
    // differ from the factory's own under multiple inheritance.
    EXPECT_EQ(seen.object.get(), static_cast<NSObject*>(factory.get()));
    if (seen.name == kDMDiscoveryDidFindServiceNotification ||
        seen.name == kDMDiscoveryDidRemoveServiceNotification) {
      const auto* info = seen.userInfo.AsDictionary();
      ASSERT_NE(info, nullptr);
      ASSERT_EQ(info->size(), 1u);
      const PlistValue* service = info->Find(kDMServiceInfoKey);
      ASSERT_NE(service, nullptr);
      const auto record = std::dynamic_pointer_cast<ADMServiceInfo>(service->AsObject());
      ASSERT_TRUE(record);
      EXPECT_EQ(record->DeviceName(), "p1");
    }
    if (seen.name == kDMDiscoveryDidNotDiscoverNotification) {
      const auto* info = seen.userInfo.AsDictionary();
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(*info,
                (PlistValue::Dictionary{{kDMErrorDescription, "Discovery running allready"}}));
    }
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{
                kDMDiscoveryFilterDidChangeNotification, kDMDiscoveryWillStartNotification,
                kDMDiscoveryDidNotDiscoverNotification, kDMDiscoveryDidFindServiceNotification,
                kDMDiscoveryDidRemoveServiceNotification, kDMDiscoveryDidStopNotification}));
  // Of the six events posted, only the find passes the recorder's mask.
  ASSERT_EQ(recorder->Names(), (std::vector<std::string>{"+p1"}));
  EXPECT_EQ(recorder->Events()[0].discovery, static_cast<ADMDiscovery*>(factory.get()));
}

// A reset builds a model for the new protocols with the old one's filter,
// run loop and modes, and stops the old model, which tells no one.
TEST_F(DiscoveringFactoryTest, ResetMovesSettingsAndStopsTheOldModel) {
  auto recorder = std::make_shared<Recorder>();
  factory->SetDelegate(recorder);
  const auto loop = NSRunLoop::CurrentRunLoop();
  factory->ScheduleInRunLoop(loop, "A");
  factory->ScheduleInRunLoop(loop, "B");
  const auto filter = std::make_shared<AcceptAll>();
  factory->SetFilter(filter);
  factory->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
  // Held here so that the old model can still be examined after the factory drops it.
  const auto old = factory->DiscoveryModel();
  ASSERT_TRUE(old->IsStarted());
  // The start is heard before the reset, so the list checked below does not depend on whether it
  // was still pending.
  ASSERT_TRUE(RunUntil([&] { return recorder->Heard("start"); }, "A"));
  factory->ResetDiscoveringProtocols({"Scan", "Echo"});
  const auto model = factory->DiscoveryModel();
  ASSERT_NE(model, old);
  EXPECT_FALSE(old->IsStarted());
  EXPECT_FALSE(old->Delegate());
  EXPECT_EQ(old->RunLoop(), nullptr);
  EXPECT_EQ(model->Protocols(), (std::vector<std::string>{"Scan", "Echo"}));
  EXPECT_EQ(model->Filter(), filter);
  EXPECT_EQ(model->RunLoop(), loop);
  EXPECT_EQ(model->RunLoopModes(), (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(model->Delegate().get(), static_cast<ADMDiscoveryDelegate*>(factory.get()));
  // Handing the filter to the new model has added no second filter entry, and stopping the old
  // model has added no stop entry.
  EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"filter", "start"}));
  // An empty list only drops the model; the next use makes one of the
  // factory's own protocols.
  factory->ResetDiscoveringProtocols({});
  EXPECT_EQ(factory->DiscoveryModel()->Protocols(), (std::vector<std::string>{"Print"}));
}

TEST(DiscoveringFactoryBase, HasNoProtocolsOfItsOwn) {
  // The base constructor is protected, so a subclass is needed to create one, even if it adds
  // nothing.
  struct Bare : ADMDiscoveringFactory {};
  auto bare = std::make_shared<Bare>();
  try {
    bare->DiscoveryModel();
    // Reached only when the call above returns normally; FAIL records the failure and leaves the
    // test.
    FAIL() << "no exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.Name(), "NSInvalidArgumentException");
    EXPECT_NE(e.Reason().find("discoveringProtocols"), std::string::npos) << e.Reason();
  }
}

}  // namespace
}  // namespace dmdiscovery_test
