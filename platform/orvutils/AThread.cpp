#include "platform/orvutils/AThread.h"

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/OrvCore.h"
#include "platform/orvutils/ThreadState.h"

#include <chrono>
#include <future>
#include <map>

namespace com_orv_cups_tessel1_util_1_0 {

namespace detail {

namespace {
thread_local ThreadState* tCurrent = nullptr;
}

ThreadState* CurrentThreadState() noexcept { return tCurrent; }

void ThreadState::RequestCancel() noexcept {
  std::lock_guard<std::mutex> guard(lock);
  cancelled.store(true, std::memory_order_release);
  if (waitingOn) pthread_cond_broadcast(waitingOn);
  sleepWake.notify_all();
}

}  // namespace detail

namespace {

// Sleeps the caller; ends early when `state` is cancelled.
void SleepOn(detail::ThreadState* state, std::uint64_t microseconds) {
  if (!state) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return;
  }
  std::unique_lock<std::mutex> guard(state->lock);
  state->sleepWake.wait_for(guard, std::chrono::microseconds(microseconds),
                            [state] { return state->cancelled.load(std::memory_order_acquire); });
}

}  // namespace

AThread::AThread(Body body) : AThread(std::string(), std::move(body)) {}

AThread::AThread(const std::string& name, Body body)
    : fName(name), fBody(std::move(body)), fState(std::make_shared<detail::ThreadState>()) {
  fState->name = name;
}

AThread::~AThread() {
  if (fState->started.load() && detail::CurrentThreadState() != fState.get()) {
    Cancel();
    WaitForThreadToEnd();
  } else {
    // Destroyed from its own body: let the thread finish on its own.
    std::lock_guard<std::mutex> guard(fState->joinLock);
    if (fState->thread.joinable()) fState->thread.detach();
  }
}

void AThread::Start() {
  // Held until the thread exists, so that a WaitForThreadToEnd on another
  // thread either finds it unstarted or joins it.
  std::lock_guard<std::mutex> joinGuard(fState->joinLock);
  if (fState->started.exchange(true))
    throw AOrvBadParameterException("AThread::Start - thread already started");
  fState->running.store(true);
  std::promise<void> named;
  std::future<void> namedFuture = named.get_future();
  // The thread keeps its state alive even when the AThread goes first.
  std::shared_ptr<detail::ThreadState> state = fState;
  Body body = fBody;
  try {
    fState->thread = std::thread([state, body, named = std::move(named)]() mutable {
      detail::tCurrent = state.get();
      if (!state->name.empty())
        pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
      named.set_value();
      try {
        if (!state->cancelled.load(std::memory_order_acquire) && body) body();
      } catch (...) {
        // AThreadCancelled ends here, and so does every other failure
        // of the body: nothing may leave a thread.
      }
      detail::tCurrent = nullptr;
      state->running.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    fState->running.store(false);
    throw AOrvInternalException("AThread::Start - the thread cannot be started");
  }
  namedFuture.wait();
}

bool AThread::IsRunning() const noexcept { return fState->running.load(std::memory_order_acquire); }

void AThread::Cancel() noexcept { fState->RequestCancel(); }

bool AThread::IsCancelled() const noexcept {
  return fState->cancelled.load(std::memory_order_acquire);
}

void AThread::WaitForThreadToEnd() {
  if (detail::CurrentThreadState() == fState.get())
    throw AOrvInternalException("AThread::WaitForThreadToEnd - a thread cannot wait for itself");
  std::lock_guard<std::mutex> guard(fState->joinLock);
  if (fState->thread.joinable()) fState->thread.join();
}

void AThread::Sleep(std::uint64_t microseconds) {
  detail::ThreadState* state = detail::CurrentThreadState();
  SleepOn(state, microseconds);
  TestCancel();
}

void AThread::TestCancel() {
  detail::ThreadState* state = detail::CurrentThreadState();
  if (state && state->cancelled.load(std::memory_order_acquire)) throw AThreadCancelled();
}

struct AThreadController::Impl {
  mutable std::mutex lock;
  std::map<std::string, std::shared_ptr<AThread> > threads;

  std::shared_ptr<AThread> Find(const std::string& name) const {
    std::lock_guard<std::mutex> guard(lock);
    auto found = threads.find(name);
    if (found == threads.end())
      throw AOrvNotFoundException("AThreadController - no thread named: " + name);
    return found->second;
  }
};

AThreadController& AThreadController::Instance() {
  // Never destroyed: threads still running at exit are not waited for.
  static AThreadController* instance = new AThreadController();
  return *instance;
}

AThreadController::Impl& AThreadController::GetImpl() const {
  static Impl* impl = new Impl();
  return *impl;
}

void AThreadController::CreateThread(const std::string& name, AThread::Body body) {
  Impl& impl = GetImpl();
  auto thread = std::make_shared<AThread>(name, std::move(body));
  std::lock_guard<std::mutex> guard(impl.lock);
  if (!impl.threads.emplace(name, thread).second)
    throw AOrvBadParameterException("AThreadController::CreateThread - thread already exists: " +
                                    name);
}

void AThreadController::Start(const std::string& name) { GetImpl().Find(name)->Start(); }

void AThreadController::Sleep(const std::string& name, std::uint64_t microseconds) {
  std::shared_ptr<AThread> thread = GetImpl().Find(name);
  if (detail::CurrentThreadState() == thread->fState.get()) {
    AThread::Sleep(microseconds);
    return;
  }
  SleepOn(thread->fState.get(), microseconds);
}

bool AThreadController::IsRunning(const std::string& name) const {
  Impl& impl = GetImpl();
  std::lock_guard<std::mutex> guard(impl.lock);
  auto found = impl.threads.find(name);
  return found != impl.threads.end() && found->second->IsRunning();
}

void AThreadController::Cancel(const std::string& name) { GetImpl().Find(name)->Cancel(); }

void AThreadController::WaitForThreadToEnd(const std::string& name) {
  Impl& impl = GetImpl();
  std::shared_ptr<AThread> thread = impl.Find(name);
  thread->WaitForThreadToEnd();
  std::lock_guard<std::mutex> guard(impl.lock);
  auto found = impl.threads.find(name);
  if (found != impl.threads.end() && found->second == thread) impl.threads.erase(found);
}

void __orv_register_thread() noexcept {
  // Builds the thread support before any other static is used, so that it
  // outlives them; the main thread itself needs no state of its own.
  AThreadController::Instance();
}

}  // namespace com_orv_cups_tessel1_util_1_0
