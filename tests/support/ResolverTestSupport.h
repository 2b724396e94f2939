#pragma once
// Core's resolver and record tests: a fixture on the scripted services
// interface (FakeServicesInterface.h) with the framework's log, delegates
// that record what they are told, and a run of the calling thread's loop
// until a condition holds.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/ADMServiceResolver.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/DMTestSupport.h"
#include "tests/support/FakeServicesInterface.h"

namespace dmservices_test {

// The USB printer the tests resolve, and its URI.
inline const std::string kPrinterURI = "usb://Orv/Tessel%201?serial=S1";
inline orv_test::FakeServices::Device Printer(const char* vendor = "Orv") {
  orv_test::FakeServices::Device d;
  d.vendor = vendor;
  d.model = "Tessel 1";
  d.serial = "S1";
  d.friendlyName = "Office";
  return d;
}

// Stops the calling thread's loop: what a test's delegate does when it is
// told, so that the run waiting for it returns (a timer that fired does not
// end a run by itself).
inline void StopCurrentLoop() { CFRunLoopStop(CFRunLoopGetCurrent()); }

// Runs the calling thread's loop in the default mode until `done` holds
// (false when the loop had nothing left to wait for or `guard` seconds
// passed: a hung test's guard, not a time the test measures).
inline bool RunUntil(const std::function<bool()>& done, double guard = 30) {
  const auto loop = NSRunLoop::CurrentRunLoop();
  const NSDate limit = NSDate::DateWithTimeIntervalSinceNow(guard);
  while (!done()) {
    if (!loop->RunMode(NSDefaultRunLoopMode, limit) && !done()) return false;
    if (limit.TimeIntervalSinceNow() <= 0) return done();
  }
  return true;
}

// Runs the calling thread's loop through the timers added to it so far
// with the shortest interval a resolver uses: a timer of that interval made
// now fires after them and ends the run.
inline void RunPending() {
  bool fired = false;
  NSTimer::ScheduledTimerWithTimeInterval(0.001, [&fired](NSTimer&) {
    fired = true;
    StopCurrentLoop();
  });
  RunUntil([&] { return fired; });
}

struct ResolverDelegate : ADMServiceResolverDelegate {
  std::uint32_t ImplementedMethods() const override { return kServiceResolverDidFinish; }
  void ServiceResolverDidFinish(ADMServiceResolver& resolver) override {
    ++calls;
    thread = std::this_thread::get_id();
    error = resolver.LastError();
    info = resolver.ResolvedInfo();
    StopCurrentLoop();
  }
  int calls = 0;
  std::thread::id thread;
  std::optional<PlistValue::Dictionary> error, info;
};

class ResolverTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    SetLevel("debug");
    orv_test::FakeServices::Reset();
    ADMQVAProvider::ResetForTesting();
  }
  void TearDown() override {
    NSThread::WaitForDetachedThreads();
    ADMQVAProvider::ResetForTesting();
    orv_test::FakeServices::Reset();
    DMTest::TearDown();
  }
};

}  // namespace dmservices_test
