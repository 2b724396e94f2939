#include <gtest/gtest.h>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/ResolverTestSupport.h"

namespace {

using dmservices_test::kPrinterURI;
using dmservices_test::Printer;
using dmservices_test::RunPending;
using dmservices_test::RunUntil;
using orv_test::FakeServices;
using Dictionary = PlistValue::Dictionary;

// Answers the methods its bits name; counts every call it gets.
struct Delegate : ADMServiceInfoDelegate {
  explicit Delegate(std::uint32_t methods = kServiceInfoWillResolve | kServiceInfoDidResolve |
                                            kServiceInfoDidNotResolve)
      : methods(methods) {}
  std::uint32_t ImplementedMethods() const override { return methods; }
  void ServiceInfoWillResolve(ADMServiceInfo&) override { ++will; }
  void ServiceInfoDidResolve(ADMServiceInfo&) override {
    ++did;
    dmservices_test::StopCurrentLoop();
  }
  void ServiceInfoDidNotResolve(ADMServiceInfo&, const std::optional<Dictionary>& e) override {
    ++didNot;
    error = e;
    dmservices_test::StopCurrentLoop();
  }
  int Ended() const { return did + didNot; }
  std::uint32_t methods;
  int will = 0, did = 0, didNot = 0;
  std::optional<Dictionary> error;
};

class RecordResolveTest : public dmservices_test::ResolverTest {
 protected:
  void SetUp() override {
    ResolverTest::SetUp();
    fRecord = ADMServiceInfoImp::ServiceInfoWithURI(kPrinterURI, std::string(kPrinterDeviceClass));
    ASSERT_NE(fRecord, nullptr);
    fRecord->SetDelegate(fDelegate);
  }
  std::shared_ptr<ADMServiceInfoImp> fRecord;
  std::shared_ptr<Delegate> fDelegate = std::make_shared<Delegate>();
};

TEST_F(RecordResolveTest, AResolvedRecordTakesTheDevicesNamesAndParameters) {
  auto printer = Printer("ORVANE");
  FakeServices::AddDevice(kPrinterURI, printer);
  fRecord->ResolveWithTimeout(30);
  fRecord->ResolveWithTimeout(30);  // while one runs: nothing
  EXPECT_EQ(fDelegate->will, 1);
  // Scheduled on the caller's loop in the default mode.
  EXPECT_EQ(fRecord->ScheduledRunLoop(), NSRunLoop::CurrentRunLoop());
  EXPECT_EQ(fRecord->ScheduledModes(), std::set<std::string>{NSDefaultRunLoopMode});
  ASSERT_TRUE(RunUntil([&] { return fDelegate->Ended() > 0; }));
  EXPECT_EQ(fDelegate->did, 1);
  EXPECT_EQ(fRecord->ServiceState(), kDMServiceResolved);
  EXPECT_EQ(fRecord->VendorName(), "ORVANE");
  EXPECT_EQ(fRecord->DeviceName(), "Office");
  EXPECT_EQ(fRecord->ConnectionParams(), Dictionary({{kSerialNumberParam, "S1"}}));
  EXPECT_EQ(FakeServices::Count("SIDeviceCreateWithAddress"), 1);
  EXPECT_NE(
      LogText().find("ServiceInfo: resolved service info for device '" + kPrinterURI + "' device"),
      std::string::npos);

  // A later resolve runs again, with the same resolver; its copy starts
  // unresolved.
  fRecord->ResolveWithTimeout(30);
  ASSERT_TRUE(RunUntil([&] { return fDelegate->Ended() > 1; }));
  EXPECT_EQ(fDelegate->did, 2);
  EXPECT_EQ(fRecord->Copy()->ServiceState(), kDMServiceNotResolved);
}

TEST_F(RecordResolveTest, FailuresLeaveThePropertiesAndSayWhy) {
  struct Row {
    const char* name;
    std::optional<FakeServices::Device> device;
    std::optional<Dictionary> error;
  };
  const Row rows[] = {
      {"another maker's device", Printer("Acme"), std::nullopt},
      {"no device in time", std::nullopt,
       Dictionary{{kDMErrorCode, -1}, {kDMErrorDescription, "Resolving timed out."}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeServices::Reset();
    if (row.device) FakeServices::AddDevice(kPrinterURI, *row.device);
    auto delegate = std::make_shared<Delegate>();
    fRecord->SetDelegate(delegate);
    fRecord->ResolveWithTimeout(0.2);
    ASSERT_TRUE(RunUntil([&] { return delegate->Ended() > 0; }));
    EXPECT_EQ(delegate->didNot, 1);
    EXPECT_EQ(delegate->error, row.error);
    EXPECT_EQ(fRecord->ServiceState(), kDMServiceResolvingFailed);
    EXPECT_EQ(fRecord->VendorName(), "Orv");  // from the URI
    EXPECT_FALSE(fRecord->ConnectionParams()->Find(kIPAddressParam));
  }
  EXPECT_NE(LogText().find("ServiceInfo: cannot resolve service info for device '" + kPrinterURI +
                           "' (error "),
            std::string::npos);
}

TEST_F(RecordResolveTest, TheDelegatesBitsDecideAndAGoneDelegateIsNotCalled) {
  FakeServices::AddDevice(kPrinterURI, Printer());
  auto onlyDid = std::make_shared<Delegate>(ADMServiceInfoDelegate::kServiceInfoDidResolve);
  fRecord->SetDelegate(onlyDid);
  fRecord->ResolveWithTimeout(30);
  ASSERT_TRUE(RunUntil([&] { return onlyDid->Ended() > 0; }));
  EXPECT_EQ(onlyDid->will, 0);
  EXPECT_EQ(onlyDid->did, 1);

  std::weak_ptr<Delegate> gone;
  {
    auto delegate = std::make_shared<Delegate>();
    gone = delegate;
    fRecord->SetDelegate(delegate);
  }
  EXPECT_EQ(fRecord->Delegate(), nullptr);
  fRecord->ResolveWithTimeout(30);
  // The work thread has handed the result to the loop; the run goes through
  // it without a delegate to tell.
  NSThread::WaitForDetachedThreads();
  RunPending();
  EXPECT_EQ(fRecord->ServiceState(), kDMServiceResolved);
  EXPECT_EQ(FakeServices::Count("SIDeviceCreateWithAddress"), 2);
}

TEST_F(RecordResolveTest, StopEndsAResolveWithoutACall) {
  fRecord->ResolveWithTimeout(30);
  ASSERT_TRUE(FakeServices::WaitForCount("SIDeviceCreateWithAddress", 2));
  fRecord->Stop();
  NSThread::WaitForDetachedThreads();
  RunPending();
  EXPECT_EQ(fDelegate->Ended(), 0);
  EXPECT_EQ(fRecord->ServiceState(), kDMServiceNotResolved);
}

TEST_F(RecordResolveTest, SchedulingMovesBetweenLoopsAndModes) {
  std::shared_ptr<NSRunLoop> other;
  std::thread([&] { other = NSRunLoop::CurrentRunLoop(); }).join();
  const auto mine = NSRunLoop::CurrentRunLoop();
  fRecord->ScheduleInRunLoop(nullptr, std::nullopt);
  fRecord->ScheduleInRunLoop(mine, std::string("private"));
  EXPECT_EQ(fRecord->ScheduledModes(), (std::set<std::string>{NSDefaultRunLoopMode, "private"}));
  // Another loop: the first is left in every mode.
  fRecord->ScheduleInRunLoop(other, std::string("private"));
  EXPECT_EQ(fRecord->ScheduledRunLoop(), other);
  EXPECT_EQ(fRecord->ScheduledModes(), std::set<std::string>{"private"});
  EXPECT_FALSE(mine->RunMode(NSDefaultRunLoopMode, NSDate::Now()));  // nothing to wait for
  // Only the recorded loop and a recorded mode are removed.
  fRecord->RemoveFromRunLoop(mine, std::string("private"));
  fRecord->RemoveFromRunLoop(other, std::string(NSDefaultRunLoopMode));
  EXPECT_EQ(fRecord->ScheduledRunLoop(), other);
  fRecord->RemoveFromRunLoop(other, std::string("private"));
  EXPECT_EQ(fRecord->ScheduledRunLoop(), nullptr);
  EXPECT_TRUE(fRecord->ScheduledModes().empty());
}

}  // namespace
