// Discovery sessions on the scripted services interface: refusals,
// delivery on the run loop, which sessions start and how they end, the
// synchronous run's idle time-out.

#include <gtest/gtest.h>

#include <functional>

#include "devicemodel/discovery/tests/DiscoveryTestSupport.h"
#include "tests/support/scan/FakeClock.h"

namespace dmdiscovery_test {
namespace {

using Clock = std::chrono::steady_clock;

class BaseDiscoveryTest : public DiscoveryTest {
 protected:
  void SetUp() override {
    DiscoveryTest::SetUp();
    discovery = ADMBaseDiscovery::Create({"Print"});
    discovery->SetDelegate(recorder);
  }
  void TearDown() override {
    discovery.reset();
    DiscoveryTest::TearDown();
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<ADMBaseDiscovery> discovery;
};

// A refused schedule tells the delegate why, at once on the calling thread
// when there is no loop to deliver on, and starts nothing new.
TEST_F(BaseDiscoveryTest, RefusalsReachTheDelegate) {
  const std::string running = "error:Discovery running allready";
  const std::string unscheduled = "error:Discovery is not scheduled in any run loop or mode";
  struct Row {
    const char* name;
    std::function<void(ADMBaseDiscovery&)> prepare;
    std::string error;
    int sessions;  // created in all
  };
  const auto loop = NSRunLoop::CurrentRunLoop();
  const std::vector<Row> rows = {
      {"no run loop", [](ADMBaseDiscovery&) {}, unscheduled, 0},
      {"no mode",
       [&](ADMBaseDiscovery& d) {
         d.ScheduleInRunLoop(loop, "M");
         d.RemoveFromRunLoop(loop, "M");
       },
       unscheduled, 0},
      {"running",
       [&](ADMBaseDiscovery& d) {
         d.ScheduleInRunLoop(loop, "M");
         d.ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
         ASSERT_TRUE(d.WaitUntilSessionsStarted());
       },
       running, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeServices::Reset();
    discovery = ADMBaseDiscovery::Create({"Print"});
    recorder = std::make_shared<Recorder>();
    discovery->SetDelegate(recorder);
    row.prepare(*discovery);
    const auto before = recorder->Events().size();
    discovery->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
    const auto events = recorder->Events();
    if (row.error == unscheduled) {
      ASSERT_EQ(events.size(), before + 1);
      EXPECT_EQ(events.back().what, row.error);
      EXPECT_EQ(events.back().thread, std::this_thread::get_id());
      EXPECT_FALSE(discovery->IsStarted());
    } else {
      // Delivered on the loop, and the first run goes on: it still finds.
      Script("p1");
      Post("p1");
      ASSERT_TRUE(RunUntil([&] { return recorder->Heard("+p1"); }, "M"));
      EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"start", row.error, "+p1"}));
    }
    discovery->Stop();
    EXPECT_EQ(FakeServices::Count("SIDiscoveryCreate"), row.sessions);
  }
}

// Delegate calls come through timers in each mode of the discovery's loop,
// on that loop's thread, with the discovery itself.
TEST_F(BaseDiscoveryTest, DelegateCallsComeOnTheLoopInEveryMode) {
  for (const char* mode : {"A", "B"}) {
    SCOPED_TRACE(mode);
    FakeServices::Reset();
    recorder = std::make_shared<Recorder>();
    discovery->SetDelegate(recorder);
    const auto loop = NSRunLoop::CurrentRunLoop();
    discovery->ScheduleInRunLoop(loop, "A");
    discovery->ScheduleInRunLoop(loop, "B");
    Script("p1");
    discovery->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
    ASSERT_TRUE(discovery->WaitUntilSessionsStarted());
    Post("p1");
    Post("p1", true);
    EXPECT_TRUE(recorder->Events().empty());  // nothing before the loop runs
    ASSERT_TRUE(RunUntil([&] { return recorder->Heard("-p1"); }, mode));
    discovery->Stop();
    ASSERT_TRUE(RunUntil([&] { return recorder->Heard("stop"); }, mode));
    EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"start", "+p1", "-p1", "stop"}));
    for (const auto& event : recorder->Events()) {
      EXPECT_EQ(event.thread, std::this_thread::get_id());
      EXPECT_EQ(event.discovery, discovery.get());
    }
  }
}

// One session per discovered type and protocol: a type without a method
// and a protocol without a service name start none; a session that does
// not create or start is destroyed at once; Stop stops and destroys every
// started one once.
TEST_F(BaseDiscoveryTest, SessionsStartAndEndOnce) {
  struct Row {
    const char* name;
    std::vector<std::string> types, protocols;
    SIStatus createFails, startFails;
    int created, started, destroyedAtOnce, stopped;
  };
  const std::vector<Row> rows = {
      {"two types, two protocols", {"USB", "Bluetooth"}, {"Print", "Scan"}, 0, 0, 4, 4, 0, 4},
      {"no method", {"ORVIP"}, {"Print"}, 0, 0, 0, 0, 0, 0},
      {"no service name", {"Bluetooth"}, {""}, 0, 0, 0, 0, 0, 0},
      {"create fails", {"Bluetooth"}, {"Print"}, kSIBadArgument, 0, 1, 0, 1, 0},
      {"start fails", {"Bluetooth"}, {"Print"}, 0, kSIBadArgument, 1, 1, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeServices::Reset();
    if (row.createFails || row.startFails) {
      FakeServices::FailDiscovery(kBluetooth, row.createFails, row.startFails);
    }
    discovery = ADMBaseDiscovery::Create(row.protocols);
    discovery->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
    discovery->ScheduleDiscoveryForConnectionTypes(row.types);
    ASSERT_TRUE(discovery->IsStarted());
    ASSERT_TRUE(discovery->WaitUntilSessionsStarted());
    discovery->Stop();
    EXPECT_FALSE(discovery->IsStarted());
    EXPECT_EQ(FakeServices::Count("SIDiscoveryCreate"), row.created);
    EXPECT_EQ(FakeServices::Count("SIDiscoveryStartServiceDiscovery"), row.started);
    EXPECT_EQ(FakeServices::Count("SIDiscoveryStopServiceDiscovery"), row.stopped);
    EXPECT_EQ(FakeServices::Count("SIDiscoveryDestroy"), row.destroyedAtOnce + row.stopped);
    discovery->Stop();
    EXPECT_EQ(FakeServices::Count("SIDiscoveryDestroy"), row.destroyedAtOnce + row.stopped);
  }
}

// Results that come after Stop reach no delegate; a discovery scheduled
// again after Stop runs again.
TEST_F(BaseDiscoveryTest, StopEndsResultsAndAnotherScheduleRuns) {
  const auto loop = NSRunLoop::CurrentRunLoop();
  discovery->ScheduleInRunLoop(loop, NSDefaultRunLoopMode);
  Script("p1");
  Script("late");
  Script("p2");
  const std::vector<std::string> bluetooth{"Bluetooth"};
  discovery->ScheduleDiscoveryForConnectionTypes(bluetooth);
  ASSERT_TRUE(discovery->WaitUntilSessionsStarted());
  Post("p1");
  ASSERT_TRUE(RunUntil([&] { return recorder->Heard("+p1"); }));
  discovery->Stop();
  // A result the worker gets after Stop.
  SIDevice late = nullptr;
  ASSERT_EQ(SIDeviceCreateWithAddress("test://late", &late), kSINoError);
  const int released = FakeServices::Count("SIDeviceRelease");
  discovery->ResultsProcessor().ProcessDevice(
      late, &ADMDiscoveryResultsDelegate::AddService,
      {{"connectionType", "Bluetooth"}, {"protocol", "Print"}});
  // Its find, had it been let through, would come before the next one.
  ASSERT_TRUE(FakeServices::WaitForCount("SIDeviceRelease", released + 1));
  discovery->ScheduleDiscoveryForConnectionTypes(bluetooth);
  ASSERT_TRUE(discovery->WaitUntilSessionsStarted());
  Post("p2");
  ASSERT_TRUE(RunUntil([&] { return recorder->Heard("+p2"); }));
  EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"start", "+p1", "stop", "start", "+p2"}));
}

// Stop waits 10 s on the suite's clock for a session thread that hangs in
// the services interface, then leaves what it starts to that thread.
TEST_F(BaseDiscoveryTest, StopGivesUpOnAHangingSessionThreadAfterTenSeconds) {
  FakeServices::HoldDiscoveryCreate(true);
  discovery->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
  discovery->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
  ASSERT_TRUE(FakeServices::WaitForCount("SIDiscoveryCreate", 1));
  {
    orv_test::FakeClock clock;
    discovery->Stop();
    EXPECT_EQ(clock.MonotonicMicroseconds(), 10'000'000);
    EXPECT_EQ(clock.Sleeps(), 1);
  }
  EXPECT_FALSE(discovery->IsStarted());
  EXPECT_EQ(FakeServices::Count("SIDiscoveryStopServiceDiscovery"), 0);
  FakeServices::HoldDiscoveryCreate(false);
  ASSERT_TRUE(FakeServices::WaitForCount("SIDiscoveryDestroy", 1));
  EXPECT_EQ(FakeServices::Count("SIDiscoveryStartServiceDiscovery"), 1);
  EXPECT_EQ(FakeServices::Count("SIDiscoveryStopServiceDiscovery"), 1);
}

// A service found and then gone during a synchronous run is not among the
// services it returns.
TEST_F(BaseDiscoveryTest, AServiceGoneDuringASynchronousRunIsNotReturned) {
  Script("kept");
  Script("gone");
  std::thread feeder([&] {
    ASSERT_TRUE(FakeServices::WaitForCount("SIDiscoveryStartServiceDiscovery", 1));
    Post("kept");
    Post("gone");
    Post("gone", true);
    ASSERT_TRUE(recorder->WaitFor("-gone"));
  });
  const auto found =
      discovery->PerformDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"}, 2);
  feeder.join();
  std::vector<std::string> names;
  for (const auto& service : found) names.push_back(service->DeviceName().value_or("?"));
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  EXPECT_TRUE(recorder->Heard("+gone"));
}

class RejectAll : public ADMDiscoveryFilter {
 public:
  bool IsAcceptedService(const ADMServiceInfo&) const override { return false; }
};

// The synchronous run ends once `timeout` seconds pass without a new
// service.
TEST_F(BaseDiscoveryTest, SynchronousRunEndsWhenIdle) {
  struct Row {
    const char* name;
    int devices;  // posted 0.3 s apart, each once the previous was heard
    bool reject;
    std::vector<std::string> found;
  };
  const std::vector<Row> rows = {
      {"no device", 0, false, {}},
      {"three devices 0.3 s apart", 3, false, {"d0", "d1", "d2"}},
      {"rejecting filter", 1, true, {}},
  };
  constexpr double kTimeout = 0.5;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeServices::Reset();
    recorder = std::make_shared<Recorder>();
    discovery->SetDelegate(recorder);
    discovery->SetFilter(row.reject ? std::make_shared<RejectAll>() : nullptr);
    for (int i = 0; i < row.devices; ++i) Script(std::string("d").append(std::to_string(i)));
    std::thread feeder([&] {
      if (row.devices == 0) return;
      ASSERT_TRUE(FakeServices::WaitForCount("SIDiscoveryStartServiceDiscovery", 1));
      ASSERT_TRUE(discovery->WaitUntilSessionsStarted());
      for (int i = 0; i < row.devices; ++i) {
        const std::string name = "d" + std::to_string(i);
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int released = FakeServices::Count("SIDeviceRelease");
        Post(name);
        if (row.reject) {
          ASSERT_TRUE(FakeServices::WaitForCount("SIDeviceRelease", released + 1));
        } else {
          ASSERT_TRUE(recorder->WaitFor("+" + name));
        }
      }
    });
    const auto start = Clock::now();
    const auto found = discovery->PerformDiscoveryForConnectionTypes(
        std::vector<std::string>{"Bluetooth"}, kTimeout);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    feeder.join();
    std::vector<std::string> names;
    for (const auto& service : found) names.push_back(service->DeviceName().value_or("?"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, row.found);
    EXPECT_GE(took, kTimeout + 0.3 * std::max(row.devices - 1, 0));
    EXPECT_LT(took, 10.0);
    EXPECT_FALSE(discovery->IsStarted());
    EXPECT_TRUE(recorder->Heard("stop"));
    for (const auto& event : recorder->Events()) {
      EXPECT_EQ(event.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(FakeServices::Count("SIDiscoveryDestroy"), 1);
  }
}

}  // namespace
}  // namespace dmdiscovery_test
