#include "platform/foundation/NSThread.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Detached {
  std::mutex lock;
  std::condition_variable ended;
  long running = 0;
};

Detached& TheDetached() {
  static Detached* d = new Detached;  // outlives threads still running at exit
  return *d;
}

}  // namespace

void NSThread::Detach(std::function<void()> body) {
  Detached& d = TheDetached();
  {
    std::lock_guard<std::mutex> guard(d.lock);
    ++d.running;
  }
  auto ended = [] {
    Detached& done = TheDetached();
    std::lock_guard<std::mutex> guard(done.lock);
    if (--done.running == 0) done.ended.notify_all();
  };
  try {
    std::thread([body = std::move(body), ended]() mutable {
      body();
      body = nullptr;  // what it holds goes on this thread, before it counts as ended
      ended();
    }).detach();
  } catch (...) {
    ended();  // no thread: it never ran
    throw;
  }
}

void NSThread::WaitForDetachedThreads() {
  Detached& d = TheDetached();
  std::unique_lock<std::mutex> guard(d.lock);
  d.ended.wait(guard, [&] { return d.running == 0; });
}

bool NSThread::IsMainThread() { return ::gettid() == ::getpid(); }
