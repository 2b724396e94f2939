/*
 * Turns devices reported by discovery callbacks into service records on one worker thread and
 * passes each record to the delegate. ProcessDevice wraps a device in an entry that owns it,
 * queues the entry and wakes the worker; Work takes entries from the front, one at a time. Queue,
 * delegate and end flag sit in a block held by both sides and guarded by one lock, which is not
 * held while the provider builds a record or the delegate is called.
 */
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
  // A missing type compares unequal to the string too, so a context without a connection type
  // counts as network.
  return type != std::string(kUSBConnectionType);
}

// The worker captures the shared block and not this, so it can outlive the processor after a
// detach.
ADMDiscoveryResultsProcessor::ADMDiscoveryResultsProcessor()
    : fWorker([shared = fShared] { Work(shared); }) {}

ADMDiscoveryResultsProcessor::~ADMDiscoveryResultsProcessor() {
  {
    // The flag is set under the lock so that the worker cannot miss the wake-up between testing
    // its condition and going to sleep.
    std::lock_guard<std::mutex> hold(fShared->lock);
    fShared->terminated = true;
    fShared->queue.clear();
  }
  fShared->changed.notify_all();
  if (fWorker.get_id() == std::this_thread::get_id()) {
    fWorker.detach();
  } else {
    fWorker.join();
  }
}

std::shared_ptr<ADMDiscoveryResultsDelegate> ADMDiscoveryResultsProcessor::Delegate() const {
  std::lock_guard<std::mutex> hold(fShared->lock);
  return fShared->delegate.lock();
}

void ADMDiscoveryResultsProcessor::SetDelegate(
    std::weak_ptr<ADMDiscoveryResultsDelegate> delegate) {
  std::lock_guard<std::mutex> hold(fShared->lock);
  fShared->delegate = std::move(delegate);
}

void ADMDiscoveryResultsProcessor::ProcessDevice(SIDevice device,
                                                 ADMDiscoveryQueueEntry::Selector selector,
                                                 PlistValue::Dictionary context) {
  // Read first, because the context is moved into the entry below.
  const bool network = IsNetworkConnectionType(ContextText(context, "connectionType"));
  auto entry = ADMDiscoveryQueueEntry::EntryWithDevice(device, selector, std::move(context));
  if (!entry) return;
  {
    std::lock_guard<std::mutex> hold(fShared->lock);
    if (fShared->terminated) return;
    if (network) {
      fShared->queue.push_back(std::move(entry));
    } else {
      // With n1 and n2 waiting, a USB result u1 makes the queue u1, n1, n2 and is taken next.
      fShared->queue.push_front(std::move(entry));
    }
  }
  fShared->changed.notify_all();
}

void ADMDiscoveryResultsProcessor::Stop() {
  std::lock_guard<std::mutex> hold(fShared->lock);
  for (const auto& entry : fShared->queue) entry->SetIsValid(false);
  fShared->queue.clear();
}

void ADMDiscoveryResultsProcessor::Work(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    std::shared_ptr<ADMDiscoveryQueueEntry> entry;
    {
      std::unique_lock<std::mutex> hold(shared->lock);
      shared->changed.wait(hold, [&] { return shared->terminated || !shared->queue.empty(); });
      if (shared->terminated) return;
      entry = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    const auto record = ADMQVAProvider::SharedQVAProvider()->ServiceInfoFromQVADevice(
        entry->Device(), ContextText(entry->Context(), "connectionType"),
        ContextText(entry->Context(), "protocol"));
    std::shared_ptr<ADMDiscoveryResultsDelegate> delegate;
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      // The weak delegate is made strong under the lock but called after it, so it stays alive for
      // the call and may itself use the processor, whose lock is not recursive.
      if (record && entry->IsValid() && !shared->terminated) delegate = shared->delegate.lock();
    }
    if (delegate) ((*delegate).*(entry->GetSelector()))(record);
  }
}
