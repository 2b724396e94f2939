#include "devicemodel/discovery/ADMDiscoveringFactory.h"

#include "devicemodel/discovery/DMDiscoveryKeys.h"
#include "platform/foundation/NSNotificationCenter.h"

const char* const kDMDiscoveryWillStartNotification = "DMDiscoveryWillStartNotification";
const char* const kDMDiscoveryDidStopNotification = "DMDiscoveryDidStopNotification";
const char* const kDMDiscoveryDidFindServiceNotification = "DMDiscoveryDidFindServiceNotification";
const char* const kDMDiscoveryDidRemoveServiceNotification =
    "DMDiscoveryDidRemoveServiceNotification";
const char* const kDMDiscoveryDidNotDiscoverNotification = "DMDiscoveryDidNotDiscoverNotification";
const char* const kDMDiscoveryFilterDidChangeNotification =
    "DMDiscoveryFilterDidChangeNotification";
const char* const kDMServiceInfoKey = "DMServiceInfoKey";

namespace {

constexpr std::uint32_t kAllDelegateMethods = ADMDiscoveryDelegate::kDiscoveryWillStart |
                                              ADMDiscoveryDelegate::kDiscoveryDidStop |
                                              ADMDiscoveryDelegate::kDiscoveryDidFindService |
                                              ADMDiscoveryDelegate::kDiscoveryDidRemoveService |
                                              ADMDiscoveryDelegate::kDiscoveryDidNotDiscover |
                                              ADMDiscoveryDelegate::kDiscoveryFilterDidChange;

PlistValue ServiceUserInfo(const std::shared_ptr<ADMServiceInfo>& service) {
  const std::shared_ptr<NSObject> object = std::dynamic_pointer_cast<NSObject>(service);
  PlistValue::Dictionary info;
  info.Set(kDMServiceInfoKey, object);
  return info;
}

}  // namespace

ADMDiscoveringFactory::~ADMDiscoveringFactory() {
  if (fDiscoveryModel) {
    fDiscoveryModel->SetDelegate({});
    fDiscoveryModel->Invalidate();
  }
}

std::vector<std::string> ADMDiscoveringFactory::DiscoveringProtocols() const {
  throw NSException("NSInvalidArgumentException", "-[" + ClassName() +
                                                      " discoveringProtocols]: unrecognized "
                                                      "selector sent to instance");
}

std::weak_ptr<ADMDiscoveryDelegate> ADMDiscoveringFactory::Self() {
  return std::dynamic_pointer_cast<ADMDiscoveryDelegate>(shared_from_this());
}

std::shared_ptr<ADMBaseDiscovery> ADMDiscoveringFactory::DiscoveryModel() {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fDiscoveryModel) {
    fDiscoveryModel = ADMBaseDiscovery::Create(DiscoveringProtocols());
    fDiscoveryModel->SetDelegate(Self());
  }
  return fDiscoveryModel;
}

void ADMDiscoveringFactory::ResetDiscoveringProtocols(const std::vector<std::string>& protocols) {
  std::shared_ptr<ADMBaseDiscovery> old;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    old = std::move(fDiscoveryModel);
    if (!protocols.empty()) {
      fDiscoveryModel = ADMBaseDiscovery::Create(protocols);
      if (old) {
        fDiscoveryModel->SetFilter(old->Filter());
        fDiscoveryModel->SetRunLoop(old->RunLoop(), old->RunLoopModes());
      }
      fDiscoveryModel->SetDelegate(Self());
    }
  }
  if (old) {
    old->SetDelegate({});
    old->Invalidate();
  }
}

// Passed on to the model.

void ADMDiscoveringFactory::SetFilter(std::shared_ptr<ADMDiscoveryFilter> filter) {
  DiscoveryModel()->SetFilter(std::move(filter));
}

std::shared_ptr<ADMDiscoveryFilter> ADMDiscoveringFactory::Filter() const {
  const auto model = const_cast<ADMDiscoveringFactory*>(this)->DiscoveryModel();
  return model->Filter();
}

std::vector<std::string> ADMDiscoveringFactory::AvailableConnectionTypes() const {
  return const_cast<ADMDiscoveringFactory*>(this)->DiscoveryModel()->AvailableConnectionTypes();
}

ADMDiscovery::Services ADMDiscoveringFactory::PerformDiscoveryForConnectionTypes(
    const ConnectionTypes& types, double timeout) {
  return DiscoveryModel()->PerformDiscoveryForConnectionTypes(types, timeout);
}

ADMDiscovery::Services ADMDiscoveringFactory::PerformDiscoveryWithTimeout(double timeout) {
  return DiscoveryModel()->PerformDiscoveryWithTimeout(timeout);
}

void ADMDiscoveringFactory::Stop() { DiscoveryModel()->Stop(); }

void ADMDiscoveringFactory::ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types) {
  DiscoveryModel()->ScheduleDiscoveryForConnectionTypes(types);
}

void ADMDiscoveringFactory::ScheduleDiscovery() { DiscoveryModel()->ScheduleDiscovery(); }

void ADMDiscoveringFactory::ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                              const std::string& mode) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  DiscoveryModel()->ScheduleInRunLoop(runLoop, mode);
}

void ADMDiscoveringFactory::RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                              const std::string& mode) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  DiscoveryModel()->RemoveFromRunLoop(runLoop, mode);
}

// The delegate and the fan-out.

void ADMDiscoveringFactory::SetDelegate(std::weak_ptr<ADMDiscoveryDelegate> delegate) {
  const auto held = delegate.lock();
  const std::uint32_t flags = held ? held->ImplementedMethods() : 0;
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fDelegate = std::move(delegate);
  fFlags = flags;
}

std::shared_ptr<ADMDiscoveryDelegate> ADMDiscoveringFactory::Delegate() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fDelegate.lock();
}

std::shared_ptr<ADMDiscoveryDelegate> ADMDiscoveringFactory::DelegateFor(std::uint32_t flag) const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return (fFlags & flag) ? fDelegate.lock() : nullptr;
}

void ADMDiscoveringFactory::Post(const char* name, PlistValue userInfo) {
  NSNotificationCenter::DefaultCenter().PostNotificationName(name, shared_from_this(),
                                                             std::move(userInfo));
}

std::uint32_t ADMDiscoveringFactory::ImplementedMethods() const { return kAllDelegateMethods; }

void ADMDiscoveringFactory::DiscoveryWillStart(ADMDiscovery&) {
  if (auto delegate = DelegateFor(kDiscoveryWillStart)) delegate->DiscoveryWillStart(*this);
  Post(kDMDiscoveryWillStartNotification);
}

void ADMDiscoveringFactory::DiscoveryDidStop(ADMDiscovery&) {
  if (auto delegate = DelegateFor(kDiscoveryDidStop)) delegate->DiscoveryDidStop(*this);
  Post(kDMDiscoveryDidStopNotification);
}

void ADMDiscoveringFactory::DiscoveryDidFindService(
    ADMDiscovery&, const std::shared_ptr<ADMServiceInfo>& service) {
  if (auto delegate = DelegateFor(kDiscoveryDidFindService)) {
    delegate->DiscoveryDidFindService(*this, service);
  }
  Post(kDMDiscoveryDidFindServiceNotification, ServiceUserInfo(service));
}

void ADMDiscoveringFactory::DiscoveryDidRemoveService(
    ADMDiscovery&, const std::shared_ptr<ADMServiceInfo>& service) {
  if (auto delegate = DelegateFor(kDiscoveryDidRemoveService)) {
    delegate->DiscoveryDidRemoveService(*this, service);
  }
  Post(kDMDiscoveryDidRemoveServiceNotification, ServiceUserInfo(service));
}

void ADMDiscoveringFactory::DiscoveryDidNotDiscover(ADMDiscovery&,
                                                    const PlistValue::Dictionary& error) {
  if (auto delegate = DelegateFor(kDiscoveryDidNotDiscover)) {
    delegate->DiscoveryDidNotDiscover(*this, error);
  }
  Post(kDMDiscoveryDidNotDiscoverNotification, error);
}

void ADMDiscoveringFactory::DiscoveryFilterDidChange(ADMDiscovery&) {
  if (auto delegate = DelegateFor(kDiscoveryFilterDidChange)) {
    delegate->DiscoveryFilterDidChange(*this);
  }
  Post(kDMDiscoveryFilterDidChangeNotification);
}
