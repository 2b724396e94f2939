#include <gtest/gtest.h>

#include "devicemodel/services/ADMBaseServiceResolver.h"
#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/ResolverTestSupport.h"

namespace {

using dmservices_test::kPrinterURI;
using dmservices_test::Printer;
using dmservices_test::ResolverDelegate;
using dmservices_test::RunPending;
using dmservices_test::RunUntil;
using orv_test::FakeServices;
using Dictionary = PlistValue::Dictionary;

class ServiceResolverTest : public dmservices_test::ResolverTest {
 protected:
  void SetUp() override {
    ResolverTest::SetUp();
    fRecord = ADMServiceInfoImp::ServiceInfoWithURI(kPrinterURI, std::string(kPrinterDeviceClass));
    ASSERT_NE(fRecord, nullptr);
    fResolver = ADMServiceResolver::SharedFactory().NewServiceResolverWithConnectionType(
        std::string(kUSBConnectionType));
    ASSERT_NE(fResolver, nullptr);
    fResolver->SetDelegate(fDelegate);
  }
  void Resolve(double timeout) {
    fResolver->ResolveService(fRecord, timeout, NSRunLoop::CurrentRunLoop(),
                              {NSDefaultRunLoopMode});
  }
  ADMBaseServiceResolver& Base() { return dynamic_cast<ADMBaseServiceResolver&>(*fResolver); }

  std::shared_ptr<ADMServiceInfoImp> fRecord;
  std::shared_ptr<ADMServiceResolver> fResolver;
  std::shared_ptr<ResolverDelegate> fDelegate = std::make_shared<ResolverDelegate>();
};

// Also the test of the registration at static initialisation: it names the
// resolver's class only through the factory's answers, so a library whose
// registering object the linker dropped answers nothing.
TEST_F(ServiceResolverTest, TheFactoryAnswersTheServicesInterfaceResolverForEveryType) {
  auto& factory = ADMServiceResolver::SharedFactory();
  for (const std::optional<std::string>& type :
       {std::optional<std::string>("USB"), std::optional<std::string>("ORVIP"),
        std::optional<std::string>("x"), std::optional<std::string>()}) {
    const auto resolver =
        std::dynamic_pointer_cast<NSObject>(factory.NewServiceResolverWithConnectionType(type));
    ASSERT_NE(resolver, nullptr) << type.value_or("(none)");
    EXPECT_EQ(resolver->ClassName(), "ADMQVAServiceResolver");
  }
  // A class of a type of its own takes that type; the latest registration
  // holds.
  struct First : ADMBaseServiceResolver {
    std::string ClassName() const override { return "First"; }
  };
  struct Own : ADMBaseServiceResolver {
    std::string ClassName() const override { return "Own"; }
  };
  factory.AddResolverClass(NSRegisterClass("First", [] { return std::make_shared<First>(); }),
                           "Fax");
  factory.AddResolverClass(NSRegisterClass("Own", [] { return std::make_shared<Own>(); }), "Fax");
  EXPECT_EQ(std::dynamic_pointer_cast<NSObject>(
                factory.NewServiceResolverWithConnectionType(std::string("Fax")))
                ->ClassName(),
            "Own");
  EXPECT_EQ(std::dynamic_pointer_cast<NSObject>(
                factory.NewServiceResolverWithConnectionType(std::string("USB")))
                ->ClassName(),
            "ADMQVAServiceResolver");
}

TEST_F(ServiceResolverTest, ADeviceFoundAtOnceIsToldOnTheCallersLoop) {
  FakeServices::AddDevice(kPrinterURI, Printer());
  Resolve(30);
  EXPECT_TRUE(Base().HasTimer());
  // The work thread has found the device and ended; the call waits for the
  // loop.
  NSThread::WaitForDetachedThreads();
  EXPECT_EQ(fDelegate->calls, 0);
  ASSERT_TRUE(RunUntil([&] { return fDelegate->calls > 0; }));
  EXPECT_EQ(fDelegate->calls, 1);
  EXPECT_EQ(fDelegate->thread, std::this_thread::get_id());
  EXPECT_FALSE(fDelegate->error);
  ASSERT_TRUE(fDelegate->info);
  EXPECT_EQ(*fDelegate->info->Find(kVendorNameProp), PlistValue("Orv"));
  EXPECT_EQ(*fDelegate->info->Find(kParamsProp),
            PlistValue(Dictionary{{kSerialNumberParam, "S1"}}));
  EXPECT_EQ(FakeServices::Count("SIDeviceCreateWithAddress"), 1);
  // The resolve is over: no time-out follows.
  EXPECT_FALSE(Base().HasTimer());
  EXPECT_FALSE(Base().IsResolving());
  EXPECT_EQ(FakeServices::LiveDevices(), 0);
}

TEST_F(ServiceResolverTest, ADeviceNeverFoundTimesOutOnceAfterFewAttempts) {
  Resolve(1.0);
  ASSERT_TRUE(RunUntil([&] { return fDelegate->calls > 0; }));
  // The waiting work thread wakes with the time-out and ends.
  NSThread::WaitForDetachedThreads();
  RunPending();
  EXPECT_EQ(fDelegate->calls, 1);
  EXPECT_EQ(fDelegate->error,
            Dictionary({{kDMErrorCode, -1}, {kDMErrorDescription, "Resolving timed out."}}));
  // Attempts back off from 50 ms, the wait doubling: a handful in a second,
  // not one every 50 ms.
  const int attempts = FakeServices::Count("SIDeviceCreateWithAddress");
  EXPECT_GE(attempts, 2);
  EXPECT_LE(attempts, 8);
  EXPECT_NE(LogText().find("QVAProvider: not created an SIDevice with a QVA URI"),
            std::string::npos);
}

TEST_F(ServiceResolverTest, ADeviceFoundAfterFailedAttemptsIsReported) {
  auto late = Printer();
  late.foundAtAttempt = 3;
  FakeServices::AddDevice(kPrinterURI, late);
  Resolve(30);
  ASSERT_TRUE(RunUntil([&] { return fDelegate->calls > 0; }));
  EXPECT_FALSE(fDelegate->error);
  EXPECT_TRUE(fDelegate->info);
  EXPECT_EQ(FakeServices::Count("SIDeviceCreateWithAddress"), 3);
}

TEST_F(ServiceResolverTest, StopWhileRetryingEndsWithoutACall) {
  Resolve(30);
  ASSERT_TRUE(FakeServices::WaitForCount("SIDeviceCreateWithAddress", 2));
  fResolver->Stop();
  NSThread::WaitForDetachedThreads();
  RunPending();
  EXPECT_EQ(fDelegate->calls, 0);
  EXPECT_FALSE(Base().HasTimer());
  EXPECT_FALSE(dynamic_cast<ADMThreadedServiceResolver&>(*fResolver).IsValid());
}

TEST_F(ServiceResolverTest, NoLoopOrNoModeMeansNoTimeOutTimer) {
  const std::pair<std::shared_ptr<NSRunLoop>, std::set<std::string>> cases[] = {
      {nullptr, {NSDefaultRunLoopMode}},
      {NSRunLoop::CurrentRunLoop(), {}},
  };
  for (const auto& [loop, modes] : cases) {
    fResolver->ResolveService(fRecord, 30, loop, modes);
    EXPECT_FALSE(Base().HasTimer());
    fResolver->Stop();
  }
}

}  // namespace
