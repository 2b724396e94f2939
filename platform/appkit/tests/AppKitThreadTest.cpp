// Work posted from other threads reaches the main thread's loop, in the
// default mode and inside a modal run (run in the thread-sanitizer tree).
#include <thread>

#include <gtest/gtest.h>
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"

namespace orv::appkit::test {
namespace {

// The blocks change `order` and `onMain` without a lock, which holds only as long as they run on
// the thread that later reads both.
TEST(AppKitThreadTest, PerformOnMainThreadFromAnotherThread) {
  BackendScope backend(Kind::kRecording);
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "default mode");
    std::vector<int> order;
    const std::thread::id main = std::this_thread::get_id();
    bool onMain = true;
    std::thread poster([&] {
      for (int i = 0; i < 3; ++i) {
        PerformOnMainThread([&, i] {
          onMain = onMain && std::this_thread::get_id() == main;
          order.push_back(i);
        });
      }
    });
    // All three blocks are posted before the loop first runs, so posting must return without
    // waiting for its block.
    poster.join();
    auto serve = [&] {
      // The mode is asked for on each pass, so inside the modal run the loop serves that run's
      // mode; `true` returns after one source, so the count is checked again.
      while (order.size() < 3) {
        CFRunLoopRunInMode(orv::cf::CFHolder<CFStringRef>(
                               CFStringCreateWithCString(nullptr, NSApp.CurrentMode().c_str(),
                                                         kCFStringEncodingUTF8))
                               .get(),
                           10, true);
      }
    };
    if (modal) {
      auto panel = std::make_shared<NSPanel>();
      panel->SetName("threaded");
      // Registered before the run starts, because RunModalForWindow returns only after StopModal.
      backend.Recording()->OnModal("threaded", [&](NSWindow&) {
        serve();
        NSApp.StopModal();
      });
      NSApp.RunModalForWindow(panel);
    } else {
      serve();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
  }
}

}  // namespace
}  // namespace orv::appkit::test
