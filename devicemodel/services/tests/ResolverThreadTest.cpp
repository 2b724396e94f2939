// Resolves started, finished and stopped on several threads at once, each
// on its own run loop, some stopped from yet another thread (also under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/ResolverTestSupport.h"

namespace {

using dmservices_test::kPrinterURI;
using dmservices_test::Printer;
using dmservices_test::RunUntil;
using orv_test::FakeServices;

const std::string kAbsentURI = "usb://Orv/Tessel%201?serial=absent";

struct Told : ADMServiceInfoDelegate {
  std::uint32_t ImplementedMethods() const override {
    return kServiceInfoDidResolve | kServiceInfoDidNotResolve;
  }
  void ServiceInfoDidResolve(ADMServiceInfo&) override { End(); }
  void ServiceInfoDidNotResolve(ADMServiceInfo&,
                                const std::optional<PlistValue::Dictionary>&) override {
    End();
  }
  void End() {
    ++calls;
    dmservices_test::StopCurrentLoop();
  }
  int calls = 0;
};

class ResolverThreadTest : public dmservices_test::ResolverTest {};

TEST_F(ResolverThreadTest, ResolvesStartAndStopOnSeveralThreads) {
  FakeServices::AddDevice(kPrinterURI, Printer());
  constexpr int kThreads = 4;
  constexpr int kRounds = 12;
  std::atomic<int> unfinished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const bool found = (round + t) % 2 == 0;
        auto record = ADMServiceInfoImp::ServiceInfoWithURI(found ? kPrinterURI : kAbsentURI,
                                                            std::string(kPrinterDeviceClass));
        auto told = std::make_shared<Told>();
        record->SetDelegate(told);
        record->ResolveWithTimeout(found ? 30 : 0.05);
        if (round % 3 == 2) {
          // Stopped from another thread while it runs or just after.
          std::thread([record] { record->Stop(); }).join();
        } else if (!RunUntil([&] { return told->calls > 0; }) || told->calls != 1) {
          ++unfinished;
        }
      }
    });
  }
  // One record resolved over and over on this thread while another thread
  // stops it and reads it.
  auto shared = ADMServiceInfoImp::ServiceInfoWithURI(kAbsentURI, std::string(kPrinterDeviceClass));
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    while (!done) {
      shared->Stop();
      (void)shared->ServiceState();
      (void)shared->ConnectionParams();
    }
  });
  for (int round = 0; round < 200; ++round) shared->ResolveWithTimeout(30);
  done = true;
  stopper.join();
  shared->Stop();
  for (std::thread& thread : threads) thread.join();
  NSThread::WaitForDetachedThreads();
  EXPECT_EQ(unfinished, 0);
  EXPECT_EQ(FakeServices::LiveDevices(), 0);
}

}  // namespace
