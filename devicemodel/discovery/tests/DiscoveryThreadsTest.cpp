// Discovery under threads (run under ThreadSanitizer): schedules and stops
// from four threads while the scripted layer reports devices, discoveries
// destroyed while devices arrive, the results processor fed from four
// threads while it is stopped.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "devicemodel/discovery/tests/DiscoveryTestSupport.h"

namespace dmdiscovery_test {
namespace {

// A thread running its own loop in the default mode until it is told to end.
class LoopThread {
 public:
  // The constructor blocks in loop.get() until the new thread has handed over its run loop, so
  // Loop() is set before anyone can ask for it. CurrentRunLoop must be called inside the thread,
  // because it answers the loop of the calling thread.
  LoopThread() {
    std::promise<std::shared_ptr<NSRunLoop>> made;
    auto loop = made.get_future();
    fThread = std::thread([this, &made] {
      auto own = NSRunLoop::CurrentRunLoop();
      made.set_value(own);
      while (!fDone.load()) {
        // The short limit date brings control back to the fDone check, so the join in the
        // destructor does not hang on a loop with nothing to do.
        own->RunMode(NSDefaultRunLoopMode, NSDate::DateWithTimeIntervalSinceNow(0.05));
      }
    });
    fLoop = loop.get();
  }
  ~LoopThread() {
    fDone.store(true);
    fThread.join();
  }
  const std::shared_ptr<NSRunLoop>& Loop() const { return fLoop; }

 private:
  std::atomic<bool> fDone{false};
  std::shared_ptr<NSRunLoop> fLoop;
  std::thread fThread;
};

// Posts the scripted devices, found and gone by turns, until stopped.
class Feeder {
 public:
  explicit Feeder(int devices) {
    // The devices are scripted before the thread starts, so each address it posts is already known
    // to the fake.
    for (int i = 0; i < devices; ++i) DiscoveryTest::Script("d" + std::to_string(i));
    fThread = std::thread([this, devices] {
      for (int n = 0; !fDone.load(); ++n) {
        // With 8 devices, n from 0 to 7 posts d0 to d7 as found, 8 to 15 posts the same ones as
        // gone, and 16 starts again with found. The modulo needs `devices` to be above zero.
        FakeServices::Post(kBluetooth, "test://d" + std::to_string(n % devices),
                           (n / devices) % 2 ? kSIDiscoveryDeviceGone : 0);
        std::this_thread::yield();
      }
    });
  }
  ~Feeder() {
    fDone.store(true);
    fThread.join();
  }

 private:
  std::atomic<bool> fDone{false};
  std::thread fThread;
};

// Every device, reported or queued, is released once (the fixture's
// tear-down counts them).
using DiscoveryThreadsTest = DiscoveryTest;

// The four threads share one discovery, so a Stop from one may cut into another's schedule or
// wait. Each thread's last call is a Stop, so whichever thread schedules last also stops after it,
// and the discovery must end up not started.
TEST_F(DiscoveryThreadsTest, ScheduleAndStopFromFourThreads) {
  LoopThread loop;
  auto recorder = std::make_shared<Recorder>();
  auto discovery = ADMBaseDiscovery::Create({"Print", "Scan"});
  discovery->SetDelegate(recorder);
  discovery->ScheduleInRunLoop(loop.Loop(), NSDefaultRunLoopMode);
  {
    Feeder feeder(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 25; ++i) {
          discovery->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
          discovery->WaitUntilSessionsStarted();
          discovery->Stop();
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  EXPECT_FALSE(discovery->IsStarted());
  // Whatever the interleaving, each session that was started must have been stopped once.
  EXPECT_EQ(FakeServices::Count("SIDiscoveryStopServiceDiscovery"),
            FakeServices::Count("SIDiscoveryStartServiceDiscovery"));
  discovery.reset();
}

// The feeder outlives all 40 discoveries, so each one goes away amid posts. The body expects
// nothing itself: the checks are those of the fixture's tear-down.
TEST_F(DiscoveryThreadsTest, DestroyedWhileDevicesArrive) {
  LoopThread loop;
  auto recorder = std::make_shared<Recorder>();
  Feeder feeder(4);
  for (int i = 0; i < 40; ++i) {
    auto discovery = ADMBaseDiscovery::Create({"Print"});
    discovery->SetDelegate(recorder);
    discovery->ScheduleInRunLoop(loop.Loop(), NSDefaultRunLoopMode);
    discovery->ScheduleDiscoveryForConnectionTypes(std::vector<std::string>{"Bluetooth"});
    // Odd rounds destroy a discovery whose sessions have started; even rounds do not wait, so
    // destruction may overlap the start.
    if (i % 2) discovery->WaitUntilSessionsStarted();
  }
}

class Counter : public ADMDiscoveryResultsDelegate {
 public:
  // The counters are atomic because the calls do not come on the test's thread.
  void AddService(std::shared_ptr<ADMServiceInfoImp>) override { ++added; }
  void RemoveService(std::shared_ptr<ADMServiceInfoImp>) override { ++removed; }
  std::atomic<int> added{0}, removed{0};
};

TEST_F(DiscoveryThreadsTest, ResultsProcessorUnderLoad) {
  for (int i = 0; i < 16; ++i) Script(std::string("r").append(std::to_string(i)));
  auto counter = std::make_shared<Counter>();
  auto processor = std::make_unique<ADMDiscoveryResultsProcessor>();
  processor->SetDelegate(counter);
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        SIDevice device = nullptr;
        // Thread t starts at device (t * 100) % 16, that is r0, r4, r8 and r12, so the threads
        // keep creating handles for the same 16 devices.
        SIDeviceCreateWithAddress(("test://r" + std::to_string((t * 100 + i) % 16)).c_str(),
                                  &device);
        // The handle passes to the processor here; the test does not release it.
        processor->ProcessDevice(
            device,
            i % 3 ? &ADMDiscoveryResultsDelegate::AddService
                  : &ADMDiscoveryResultsDelegate::RemoveService,
            {{"connectionType", i % 2 ? "USB" : "Bluetooth"}, {"protocol", "Print"}});
        if (t == 0 && i % 10 == 0) processor->Stop();
      }
    });
  }
  for (auto& producer : producers) producer.join();
  // The producers are joined first, so no ProcessDevice or Stop call can meet a destroyed
  // processor.
  processor.reset();
  // Four threads queue 100 devices each, which makes 400 the upper limit. Thread 0 calls Stop ten
  // times on the way and each may drop queued devices, so the exact number is not fixed.
  EXPECT_LE(counter->added + counter->removed, 400);
}

}  // namespace
}  // namespace dmdiscovery_test
