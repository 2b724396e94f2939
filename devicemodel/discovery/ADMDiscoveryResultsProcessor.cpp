#include "devicemodel/discovery/ADMDiscoveryResultsProcessor.h"

#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"

namespace {

std::optional<std::string> ContextText(const PlistValue::Dictionary& context, const char* key) {
  const PlistValue* value = context.Find(key);
  if (value == nullptr || value->AsString() == nullptr) return std::nullopt;
  return *value->AsString();
}

}  // namespace

std::shared_ptr<ADMDiscoveryQueueEntry> ADMDiscoveryQueueEntry::EntryWithDevice(
    SIDevice device, Selector selector, Dictionary context) {
  if (device == nullptr) return nullptr;
  if (selector == nullptr) {
    SIDeviceRelease(device);
    return nullptr;
  }
  return std::make_shared<ADMDiscoveryQueueEntry>(Private{}, device, selector, std::move(context));
}

ADMDiscoveryQueueEntry::~ADMDiscoveryQueueEntry() { SIDeviceRelease(fDevice); }

bool ADMDiscoveryResultsProcessor::IsNetworkConnectionType(const std::optional<std::string>& type) {
  return type != std::string(kUSBConnectionType);
}

ADMDiscoveryResultsProcessor::ADMDiscoveryResultsProcessor() : fWorker([this] { Work(); }) {}

ADMDiscoveryResultsProcessor::~ADMDiscoveryResultsProcessor() {
  {
    std::lock_guard<std::mutex> hold(fLock);
    fTerminated = true;
    fQueue.clear();
  }
  fChanged.notify_all();
  fWorker.join();
}

std::shared_ptr<ADMDiscoveryResultsDelegate> ADMDiscoveryResultsProcessor::Delegate() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fDelegate.lock();
}

void ADMDiscoveryResultsProcessor::SetDelegate(
    std::weak_ptr<ADMDiscoveryResultsDelegate> delegate) {
  std::lock_guard<std::mutex> hold(fLock);
  fDelegate = std::move(delegate);
}

void ADMDiscoveryResultsProcessor::ProcessDevice(SIDevice device,
                                                 ADMDiscoveryQueueEntry::Selector selector,
                                                 PlistValue::Dictionary context) {
  const bool network = IsNetworkConnectionType(ContextText(context, "connectionType"));
  auto entry = ADMDiscoveryQueueEntry::EntryWithDevice(device, selector, std::move(context));
  if (!entry) return;
  {
    std::lock_guard<std::mutex> hold(fLock);
    if (fTerminated) return;
    if (network) {
      fQueue.push_back(std::move(entry));
    } else {
      fQueue.push_front(std::move(entry));
    }
  }
  fChanged.notify_all();
}

void ADMDiscoveryResultsProcessor::Stop() {
  std::lock_guard<std::mutex> hold(fLock);
  for (const auto& entry : fQueue) entry->SetIsValid(false);
  fQueue.clear();
}

void ADMDiscoveryResultsProcessor::Work() {
  for (;;) {
    std::shared_ptr<ADMDiscoveryQueueEntry> entry;
    {
      std::unique_lock<std::mutex> hold(fLock);
      fChanged.wait(hold, [&] { return fTerminated || !fQueue.empty(); });
      if (fTerminated) return;
      entry = std::move(fQueue.front());
      fQueue.pop_front();
    }
    const auto record = ADMQVAProvider::SharedQVAProvider()->ServiceInfoFromQVADevice(
        entry->Device(), ContextText(entry->Context(), "connectionType"),
        ContextText(entry->Context(), "protocol"));
    std::shared_ptr<ADMDiscoveryResultsDelegate> delegate;
    {
      std::lock_guard<std::mutex> hold(fLock);
      if (record && entry->IsValid() && !fTerminated) delegate = fDelegate.lock();
    }
    if (delegate) ((*delegate).*(entry->GetSelector()))(record);
  }
}
