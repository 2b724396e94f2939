#include "devicemodel/discovery/ADMBaseDiscovery.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <tuple>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/carbon/Clock.h"
#include "platform/foundation/NSThread.h"

const char* const kDMDiscoveryPerformMode = "DMDiscoveryMode";
const char* const kDMDiscoveryOwnerContextKey = "DMDiscoveryOwnerContext";
const char* const kDMDiscoveryConnectionTypeContextKey = "connectionType";
const char* const kDMDiscoveryProtocolContextKey = "protocol";

namespace {

// How long Stop waits for the session thread: the services interface's
// create and start each return within 5 s.
constexpr std::chrono::seconds kSessionThreadBound(10);
// What is left of a synchronous run's delegate calls is delivered with
// runs of this limit until one handles nothing.
constexpr double kDrainLimit = 0.001;

// What a session's callback gets: its discovery's results processor, held
// weakly, and the connection type and protocol the records are built for.
struct SessionContext {
  std::weak_ptr<ADMDiscoveryResultsProcessor> processor;
  PlistValue::Dictionary context;
};

struct Session {
  std::string connectionType, protocol;
  SIDiscovery handle;
};

void DestroySessions(std::vector<Session>& sessions) {
  for (const Session& session : sessions) {
    SIDiscoveryStopServiceDiscovery(session.handle);
    SIDiscoveryDestroy(session.handle);
  }
  sessions.clear();
}

}  // namespace

// The sessions of one start; shared by the discovery and its session thread.
struct ADMBaseDiscovery::Run {
  std::atomic<bool> active{true};
  std::mutex lock;  // what follows
  std::condition_variable changed;
  bool finished = false;   // the session thread has started what it could
  bool abandoned = false;  // Stop gave up waiting: the thread cleans up
  std::vector<Session> sessions;
  std::vector<std::unique_ptr<SessionContext>> contexts;

  // Whether the session thread finished within the bound, counted on the
  // suite's clock.
  bool WaitFinished() {
    orv::carbon::Clock& clock = orv::carbon::CurrentClock();
    std::unique_lock<std::mutex> hold(lock);
    if (&clock == &orv::carbon::SystemClock()) {
      return changed.wait_for(hold, kSessionThreadBound, [&] { return finished; });
    }
    // Another clock decides how long the wait lasts (a test's clock passes
    // the bound at once).
    if (finished) return true;
    const std::int64_t deadline =
        clock.MonotonicMicroseconds() +
        std::chrono::duration_cast<std::chrono::microseconds>(kSessionThreadBound).count();
    hold.unlock();
    clock.SleepUntil(deadline);
    hold.lock();
    return finished;
  }
};

void serviceDiscoveryCallback(SIDiscovery, SIStatus, SIDevice device, std::uint32_t flags,
                              void* context) {
  const auto* session = static_cast<const SessionContext*>(context);
  const auto processor = session ? session->processor.lock() : nullptr;
  if (!processor) {
    SIDeviceRelease(device);
    return;
  }
  processor->ProcessDevice(device,
                           (flags & kSIDiscoveryDeviceGone)
                               ? &ADMDiscoveryResultsDelegate::RemoveService
                               : &ADMDiscoveryResultsDelegate::AddService,
                           session->context);
}

std::shared_ptr<ADMBaseDiscovery> ADMBaseDiscovery::Create(std::vector<std::string> protocols) {
  auto discovery = std::make_shared<ADMBaseDiscovery>(Private{}, std::move(protocols));
  discovery->fResultsProcessor->SetDelegate(discovery);
  return discovery;
}

ADMBaseDiscovery::ADMBaseDiscovery(Private, std::vector<std::string> protocols)
    : fProtocols(std::move(protocols)), fStubPort(NSPort::Port()) {}

ADMBaseDiscovery::~ADMBaseDiscovery() {
  Stop();
  SetRunLoop(nullptr, {});
  fStubPort->Invalidate();
}

std::vector<std::string> ADMBaseDiscovery::AvailableConnectionTypes() const {
  return ADMQVAProvider::SharedQVAProvider()->AvailableConnectionTypesToDiscover();
}

// The delegate.

void ADMBaseDiscovery::SetDelegate(std::weak_ptr<ADMDiscoveryDelegate> delegate) {
  const auto held = delegate.lock();
  const std::uint32_t flags = held ? held->ImplementedMethods() : 0;
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fDelegate = std::move(delegate);
  fFlags = flags;
}

std::shared_ptr<ADMDiscoveryDelegate> ADMBaseDiscovery::Delegate() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fDelegate.lock();
}

void ADMBaseDiscovery::Notify(std::uint32_t flag, Call call) {
  std::shared_ptr<NSRunLoop> runLoop;
  std::set<std::string> modes;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    runLoop = fRunLoop;
    modes = fModes;
  }
  auto deliver = [flag, call = std::move(call)](ADMBaseDiscovery& discovery) {
    std::shared_ptr<ADMDiscoveryDelegate> delegate;
    {
      std::lock_guard<std::recursive_mutex> hold(discovery.fLock);
      if (discovery.fFlags & flag) delegate = discovery.fDelegate.lock();
    }
    if (delegate) call(*delegate, discovery);
  };
  if (!runLoop || modes.empty()) {
    deliver(*this);
    return;
  }
  // Empty in the destructor (its didStop reaches no one).
  std::weak_ptr<ADMBaseDiscovery> weak =
      std::static_pointer_cast<ADMBaseDiscovery>(weak_from_this().lock());
  auto timer = NSTimer::TimerWithTimeInterval(kDMDiscoveryFireInterval,
                                              [weak, deliver = std::move(deliver)](NSTimer&) {
                                                if (auto discovery = weak.lock())
                                                  deliver(*discovery);
                                              });
  for (const std::string& mode : modes) runLoop->AddTimer(*timer, mode);
}

void ADMBaseDiscovery::NotifyDidNotDiscover(const char* description) {
  PlistValue::Dictionary error{{kDMErrorDescription, description}};
  Notify(ADMDiscoveryDelegate::kDiscoveryDidNotDiscover,
         [error](ADMDiscoveryDelegate& delegate, ADMDiscovery& discovery) {
           delegate.DiscoveryDidNotDiscover(discovery, error);
         });
}

// Run loops and the filter.

std::shared_ptr<NSRunLoop> ADMBaseDiscovery::RunLoop() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fRunLoop;
}

std::set<std::string> ADMBaseDiscovery::RunLoopModes() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fModes;
}

void ADMBaseDiscovery::SetRunLoop(std::shared_ptr<NSRunLoop> runLoop, std::set<std::string> modes) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fRunLoop) {
    for (const std::string& mode : fModes) fRunLoop->RemovePort(*fStubPort, mode);
  }
  fRunLoop = std::move(runLoop);
  fModes = std::move(modes);
  if (fRunLoop) {
    for (const std::string& mode : fModes) fRunLoop->AddPort(*fStubPort, mode);
  }
}

void ADMBaseDiscovery::ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                         const std::string& mode) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (mode.empty()) {
    ZMFLog("debug", "Discovery: attempt to schedule discovery in unknown mode.");
    return;
  }
  if (!runLoop) {
    SetRunLoop(nullptr, {});
  } else if (runLoop != fRunLoop) {
    SetRunLoop(runLoop, {mode});
  } else {
    std::set<std::string> modes = fModes;
    modes.insert(mode);
    SetRunLoop(runLoop, std::move(modes));
  }
}

void ADMBaseDiscovery::RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                         const std::string& mode) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!runLoop || runLoop != fRunLoop) return;
  std::set<std::string> modes = fModes;
  modes.erase(mode);
  SetRunLoop(runLoop, std::move(modes));
}

void ADMBaseDiscovery::Invalidate() {
  SetRunLoop(nullptr, {});
  Stop();
}

void ADMBaseDiscovery::SetFilter(std::shared_ptr<ADMDiscoveryFilter> filter) {
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (filter == fFilter) return;
    ZMFLog("debug", "Discovery: discovery %@ did change filter %@  to filter '%@'", Description(),
           static_cast<const void*>(fFilter.get()), static_cast<const void*>(filter.get()));
    fFilter = std::move(filter);
  }
  Notify(ADMDiscoveryDelegate::kDiscoveryFilterDidChange,
         [](ADMDiscoveryDelegate& delegate, ADMDiscovery& discovery) {
           delegate.DiscoveryFilterDidChange(discovery);
         });
}

std::shared_ptr<ADMDiscoveryFilter> ADMBaseDiscovery::Filter() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fFilter;
}

// Scheduling and stopping.

void ADMBaseDiscovery::ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fStarted.load()) {
    ZMFLog("warnings", "Discovery: Attempt to schedule alredy runned discovery %@.", Description());
    NotifyDidNotDiscover("Discovery running allready");
    return;
  }
  if (!fRunLoop || fModes.empty()) {
    ZMFLog("warnings",
           "Discovery:  discovery %@ is not started because run loop or modes are nil (run loop "
           "%p, modes %@).",
           Description(), static_cast<const void*>(fRunLoop.get()),
           PlistValue(PlistValue::Array(fModes.begin(), fModes.end())));
    NotifyDidNotDiscover("Discovery is not scheduled in any run loop or mode");
    return;
  }
  auto run = std::make_shared<Run>();
  fRun = run;
  fStarted.store(true);
  ZMFLog("debug", "Discovery: discovery %@ will start.", Description());
  Notify(ADMDiscoveryDelegate::kDiscoveryWillStart,
         [](ADMDiscoveryDelegate& delegate, ADMDiscovery& discovery) {
           delegate.DiscoveryWillStart(discovery);
         });
  NSThread::Detach([run, processor = std::weak_ptr(fResultsProcessor),
                    types = types.value_or(AvailableConnectionTypes()), protocols = fProtocols] {
    PerformDiscovery(run, processor, types, protocols);
  });
}

void ADMBaseDiscovery::PerformDiscovery(std::shared_ptr<Run> run,
                                        std::weak_ptr<ADMDiscoveryResultsProcessor> processor,
                                        std::vector<std::string> types,
                                        std::vector<std::string> protocols) {
  const auto provider = ADMQVAProvider::SharedQVAProvider();
  for (const std::string& type : types) {
    if (!run->active.load()) break;
    const int method = provider->DiscoveryMethodForConnectionType(type);
    if (method == -1) continue;
    for (const std::string& protocol : protocols) {
      if (!run->active.load()) break;
      const std::string serviceName = provider->ServiceNameForProtocol(protocol);
      if (serviceName.empty()) continue;
      auto context = std::make_unique<SessionContext>(
          SessionContext{processor,
                         {{kDMDiscoveryConnectionTypeContextKey, type},
                          {kDMDiscoveryProtocolContextKey, protocol}}});
      SIDiscovery session = nullptr;
      if (SIDiscoveryCreate(method, &session) != kSINoError) {
        SIDiscoveryDestroy(session);
        continue;
      }
      if (SIDiscoveryStartServiceDiscovery(session, 0, serviceName.c_str(),
                                           serviceDiscoveryCallback, context.get()) != kSINoError) {
        SIDiscoveryDestroy(session);
        continue;
      }
      ZMFLog("debug", "Discovery: started the discovery session for '%@' connection, protocol '%@'",
             type, protocol);
      std::lock_guard<std::mutex> hold(run->lock);
      run->sessions.push_back({type, protocol, session});
      run->contexts.push_back(std::move(context));
    }
  }
  std::vector<Session> orphans;
  std::vector<std::unique_ptr<SessionContext>> orphanContexts;
  {
    std::lock_guard<std::mutex> hold(run->lock);
    run->finished = true;
    if (run->abandoned) {
      orphans = std::move(run->sessions);
      orphanContexts = std::move(run->contexts);
    }
  }
  run->changed.notify_all();
  DestroySessions(orphans);
}

bool ADMBaseDiscovery::WaitUntilSessionsStarted() {
  std::shared_ptr<Run> run;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    run = fRun;
  }
  return run && run->WaitFinished();
}

void ADMBaseDiscovery::Stop() {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fStarted.load()) return;
  fStarted.store(false);
  std::shared_ptr<Run> run = std::move(fRun);
  run->active.store(false);
  std::vector<Session> sessions;
  std::vector<std::unique_ptr<SessionContext>> contexts;
  const bool finished = run->WaitFinished();
  {
    std::lock_guard<std::mutex> runHold(run->lock);
    if (finished) {
      sessions = std::move(run->sessions);
      contexts = std::move(run->contexts);
    } else {
      run->abandoned = true;
    }
  }
  DestroySessions(sessions);
  contexts.clear();
  fResultsProcessor->Stop();
  ZMFLog("debug", "Discovery: discovery %@ did stop", Description());
  Notify(ADMDiscoveryDelegate::kDiscoveryDidStop,
         [](ADMDiscoveryDelegate& delegate, ADMDiscovery& discovery) {
           delegate.DiscoveryDidStop(discovery);
         });
}

// Results, on the results processor's worker.

void ADMBaseDiscovery::AddService(std::shared_ptr<ADMServiceInfoImp> service) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fStarted.load()) return;
  if (fFilter && !fFilter->IsAcceptedService(*service)) return;
  service->SetServiceState(1);
  {
    std::lock_guard<std::mutex> own(fServiceLock);
    if (fCollecting) {
      const auto found = std::find_if(fServices.begin(), fServices.end(),
                                      [&](const auto& kept) { return kept->IsEqual(*service); });
      if (found == fServices.end()) fServices.push_back(service);
    }
    fLastServiceComeDate = NSDate::Now();
  }
  ZMFLog("debug", "Discovery: discovery %@ did find service %@ for device '%@'", Description(),
         service->Description(), service->DeviceName().value_or(""));
  std::shared_ptr<ADMServiceInfo> found = service;
  Notify(ADMDiscoveryDelegate::kDiscoveryDidFindService,
         [found](ADMDiscoveryDelegate& delegate, ADMDiscovery& discovery) {
           delegate.DiscoveryDidFindService(discovery, found);
         });
}

void ADMBaseDiscovery::RemoveService(std::shared_ptr<ADMServiceInfoImp> service) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fStarted.load()) return;
  if (fFilter && !fFilter->IsAcceptedService(*service)) return;
  service->SetServiceState(2);
  {
    std::lock_guard<std::mutex> own(fServiceLock);
    std::erase_if(fServices, [&](const auto& kept) { return kept->IsEqual(*service); });
  }
  ZMFLog("debug", "Discovery: discovery %@ did remove service %@ for device '%@'", Description(),
         service->Description(), service->DeviceName().value_or(""));
  std::shared_ptr<ADMServiceInfo> removed = service;
  Notify(ADMDiscoveryDelegate::kDiscoveryDidRemoveService,
         [removed](ADMDiscoveryDelegate& delegate, ADMDiscovery& discovery) {
           delegate.DiscoveryDidRemoveService(discovery, removed);
         });
}

// The synchronous run: the time-out is an idle time, counted from the last
// service found.

ADMDiscovery::Services ADMBaseDiscovery::PerformDiscoveryForConnectionTypes(
    const ConnectionTypes& types, double timeout) {
  const auto loop = NSRunLoop::CurrentRunLoop();
  std::shared_ptr<NSRunLoop> oldLoop;
  std::set<std::string> oldModes;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (fStarted.load()) {
      ZMFLog("warnings", "Discovery: attempt to perform alredy runned discovery %@.",
             Description());
      NotifyDidNotDiscover("Discovery running allready");
      return {};
    }
    {
      std::lock_guard<std::mutex> own(fServiceLock);
      fServices.clear();
      fCollecting = true;
    }
    oldLoop = fRunLoop;
    oldModes = fModes;
    SetRunLoop(loop, {kDMDiscoveryPerformMode});
    ScheduleDiscoveryForConnectionTypes(types);
    if (fRun) fRun->WaitFinished();
  }
  {
    std::lock_guard<std::mutex> own(fServiceLock);
    fLastServiceComeDate = NSDate::Now();
  }
  for (;;) {
    NSDate limit;
    {
      std::lock_guard<std::mutex> own(fServiceLock);
      limit = fLastServiceComeDate.DateByAddingTimeInterval(timeout);
    }
    if (limit <= NSDate::Now()) break;
    loop->RunMode(kDMDiscoveryPerformMode, limit);
  }
  std::lock_guard<std::recursive_mutex> hold(fLock);
  Stop();
  SetRunLoop(oldLoop, oldModes);
  while (
      loop->RunMode(kDMDiscoveryPerformMode, NSDate::DateWithTimeIntervalSinceNow(kDrainLimit))) {
  }
  std::lock_guard<std::mutex> own(fServiceLock);
  Services found(fServices.begin(), fServices.end());
  fServices.clear();
  fCollecting = false;
  fLastServiceComeDate = NSDate();
  return found;
}

ADMDiscovery::Services ADMBaseDiscovery::PerformDiscoveryWithTimeout(double timeout) {
  return PerformDiscoveryForConnectionTypes(AvailableConnectionTypes(), timeout);
}
