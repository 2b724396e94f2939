#pragma once
// Threads of the platform: detached threads that own what they run.

#include <functional>

class NSThread {
 public:
  // Runs `body` on a new detached thread, which owns it: the function (and
  // what it holds) is destroyed on that thread when it returns.  When no
  // thread can be made, std::system_error, and nothing counts as running.
  static void Detach(std::function<void()> body);
  // Waits until every thread started by Detach has ended (tests, and a
  // program's orderly end).
  static void WaitForDetachedThreads();
  // Whether the caller is the process's main thread.
  static bool IsMainThread();
};
