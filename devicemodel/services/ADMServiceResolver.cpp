#include "devicemodel/services/ADMServiceResolver.h"

#include <system_error>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/services/ADMBaseServiceResolver.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/foundation/NSThread.h"

namespace {

using Dictionary = PlistValue::Dictionary;

constexpr const char* kDefaultResolverClass = "ADMQVAServiceResolver";

Dictionary Error(std::int64_t code, const char* description) {
  return Dictionary{{kDMErrorCode, code}, {kDMErrorDescription, description}};
}

}  // namespace

// --- the factory ---

ADMServiceResolver::Factory& ADMServiceResolver::SharedFactory() {
  static Factory* factory = new Factory;
  return *factory;
}

void ADMServiceResolver::Factory::AddResolverClass(Class resolverClass,
                                                   const std::string& connectionType) {
  if (resolverClass == nullptr) return;
  std::lock_guard<std::mutex> hold(fLock);
  fResolvers[connectionType] = resolverClass;
}

std::shared_ptr<ADMServiceResolver>
ADMServiceResolver::Factory::NewServiceResolverWithConnectionType(
    const std::optional<std::string>& connectionType) const {
  Class resolverClass = nullptr;
  {
    std::lock_guard<std::mutex> hold(fLock);
    if (connectionType) {
      const auto found = fResolvers.find(*connectionType);
      if (found != fResolvers.end()) resolverClass = found->second;
    }
    // The default by name: among the registered classes first, so that a
    // registry reset by tests keeps it.
    for (auto it = fResolvers.begin(); !resolverClass && it != fResolvers.end(); ++it) {
      if (it->second->Name() == kDefaultResolverClass) resolverClass = it->second;
    }
  }
  if (!resolverClass) resolverClass = NSClassFromString(kDefaultResolverClass);
  if (!resolverClass) return nullptr;
  return std::dynamic_pointer_cast<ADMServiceResolver>(resolverClass->New());
}

// --- the base resolver ---

ADMBaseServiceResolver::~ADMBaseServiceResolver() { RemoveTimer(); }

std::shared_ptr<ADMServiceResolverDelegate> ADMBaseServiceResolver::Delegate() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fDelegate.lock();
}

void ADMBaseServiceResolver::SetDelegate(
    const std::shared_ptr<ADMServiceResolverDelegate>& delegate) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fDelegate = delegate;
  fDelegateMethods = delegate ? delegate->ImplementedMethods() : 0;
}

void ADMBaseServiceResolver::ResolveService(const std::shared_ptr<ADMServiceInfo>&, double timeout,
                                            const std::shared_ptr<NSRunLoop>& runLoop,
                                            const std::set<std::string>& modes) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fLastError.reset();
  fIsResolving = true;
  fRunLoop = runLoop;
  fModes = modes;
  fTimeout = timeout;
}

void ADMBaseServiceResolver::Stop() {
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    fIsResolving = false;
    RemoveTimer();
  }
  fChanged.notify_all();
}

std::optional<PlistValue::Dictionary> ADMBaseServiceResolver::ResolvedInfo() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fResolvedInfo;
}

std::optional<PlistValue::Dictionary> ADMBaseServiceResolver::LastError() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fLastError;
}

bool ADMBaseServiceResolver::IsResolving() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fIsResolving;
}

std::shared_ptr<NSRunLoop> ADMBaseServiceResolver::RunLoop() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fRunLoop;
}

std::set<std::string> ADMBaseServiceResolver::Modes() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fModes;
}

bool ADMBaseServiceResolver::HasTimer() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fTimer != nullptr;
}

void ADMBaseServiceResolver::SetupTimer() {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fRunLoop || fModes.empty()) return;
  RemoveTimer();
  const std::weak_ptr<NSObject> self = weak_from_this();
  fTimer = NSTimer::TimerWithTimeInterval(fTimeout, [self](NSTimer&) {
    if (auto resolver = std::static_pointer_cast<ADMBaseServiceResolver>(self.lock())) {
      resolver->TimeoutDidFire();
    }
  });
  for (const std::string& mode : fModes) fRunLoop->AddTimer(*fTimer, mode);
}

void ADMBaseServiceResolver::RemoveTimer() {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fTimer) fTimer->Invalidate();
  fTimer = nullptr;
}

void ADMBaseServiceResolver::TimeoutDidFire() {
  if (FinishWithError(Error(-1, "Resolving timed out."))) TellDelegate();
}

bool ADMBaseServiceResolver::FinishWithError(const Dictionary& error) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fIsResolving) return false;
  fLastError = error;
  return Finish();
}

void ADMBaseServiceResolver::SetResolvedInfo(const Dictionary& info) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fIsResolving) fResolvedInfo = info;
}

void ADMBaseServiceResolver::SetLastError(const Dictionary& error) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fIsResolving) fLastError = error;
}

void ADMBaseServiceResolver::ClearLastErrorWhileResolving() {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fIsResolving) fLastError.reset();
}

bool ADMBaseServiceResolver::Finish() {
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (!fIsResolving) return false;
    fIsResolving = false;
    RemoveTimer();
  }
  fChanged.notify_all();
  return true;
}

void ADMBaseServiceResolver::TellDelegate() {
  std::shared_ptr<ADMServiceResolverDelegate> delegate;
  std::uint32_t methods;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    delegate = fDelegate.lock();
    methods = fDelegateMethods;
  }
  if (delegate && (methods & ADMServiceResolverDelegate::kServiceResolverDidFinish)) {
    delegate->ServiceResolverDidFinish(*this);
  }
}

bool ADMBaseServiceResolver::WaitWhileResolving(std::chrono::milliseconds wait) const {
  std::unique_lock<std::recursive_mutex> hold(fLock);
  fChanged.wait_for(hold, wait, [&] { return !fIsResolving; });
  return fIsResolving;
}

// --- the threaded resolver ---

void ADMThreadedServiceResolver::ResolveService(const std::shared_ptr<ADMServiceInfo>& info,
                                                double timeout,
                                                const std::shared_ptr<NSRunLoop>& runLoop,
                                                const std::set<std::string>& modes) {
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    ADMBaseServiceResolver::ResolveService(info, timeout, runLoop, modes);
    SetupTimer();
    fServiceInfo = info;
    fHasServiceInfo = info != nullptr;
  }
  auto self = std::static_pointer_cast<ADMThreadedServiceResolver>(shared_from_this());
  try {
    NSThread::Detach([self] { ResolvingProc(self); });
  } catch (const std::system_error& failure) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("errors", "ServiceResolver: system error, cannot create work thread.");
    }
    if (FinishWithError(
            Error(failure.code().value(), "System error, cannot create work thread."))) {
      TellDelegate();
    }
  }
}

void ADMThreadedServiceResolver::Stop() {
  ADMBaseServiceResolver::Stop();
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fServiceInfo.reset();
  fHasServiceInfo = false;
}

bool ADMThreadedServiceResolver::IsValid() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fHasServiceInfo;
}

std::shared_ptr<ADMServiceInfo> ADMThreadedServiceResolver::ServiceInfo() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fServiceInfo.lock();
}

void ADMThreadedServiceResolver::HandleDispatchTimer() {
  if (Finish()) TellDelegate();
}

void ADMThreadedServiceResolver::ResolvingProc(
    const std::shared_ptr<ADMThreadedServiceResolver>& resolver) {
  resolver->FindService();
  std::chrono::milliseconds wait = kFirstRetry;
  while (resolver->LastError()) {
    if (!resolver->WaitWhileResolving(wait)) break;
    resolver->ClearLastErrorWhileResolving();
    resolver->FindService();
    wait = std::min(wait * 2, kLongestRetry);
  }
  // Stopped or timed out while failing: the time-out has told the delegate.
  if (resolver->LastError()) return;

  const auto runLoop = resolver->RunLoop();
  if (!runLoop) return;
  const std::weak_ptr<NSObject> weak = resolver->weak_from_this();
  const auto timer = NSTimer::TimerWithTimeInterval(0.001, [weak](NSTimer&) {
    if (auto self = std::static_pointer_cast<ADMThreadedServiceResolver>(weak.lock())) {
      self->HandleDispatchTimer();
    }
  });
  for (const std::string& mode : resolver->Modes()) {
    if (!resolver->IsValid()) break;
    runLoop->AddTimer(*timer, mode);
  }
}
