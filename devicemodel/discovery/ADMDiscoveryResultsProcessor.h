#pragma once
// Results of discovery sessions, turned into service records off the
// services interface's callback thread: the callback queues an entry (USB
// ahead of network results), one worker per processor builds the record
// through the provider and hands it to its delegate by the entry's
// selector.  The worker lives as long as the processor and is joined by
// its destructor (detached when the worker itself drops the processor: it
// then ends on its own, touching only the state it shares); `Stop` drops
// what is queued; a device the provider makes no record of is released
// without a call.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "platform/foundation/NSObject.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

// What the worker calls with each record (the discovery).
class ADMDiscoveryResultsDelegate {
 public:
  virtual ~ADMDiscoveryResultsDelegate() = default;
  virtual void AddService(std::shared_ptr<ADMServiceInfoImp> service) = 0;
  virtual void RemoveService(std::shared_ptr<ADMServiceInfoImp> service) = 0;
};

class ADMDiscoveryQueueEntry : public NSObject {
 public:
  using Selector = void (ADMDiscoveryResultsDelegate::*)(std::shared_ptr<ADMServiceInfoImp>);
  using Dictionary = PlistValue::Dictionary;

  // Takes the device; null (the device released) for no device or no
  // selector.
  static std::shared_ptr<ADMDiscoveryQueueEntry> EntryWithDevice(SIDevice device, Selector selector,
                                                                 Dictionary context);
  struct Private {};
  ADMDiscoveryQueueEntry(Private, SIDevice device, Selector selector, Dictionary context)
      : fDevice(device), fSelector(selector), fContext(std::move(context)) {}
  ~ADMDiscoveryQueueEntry() override;
  std::string ClassName() const override { return "ADMDiscoveryQueueEntry"; }

  SIDevice Device() const { return fDevice; }
  Selector GetSelector() const { return fSelector; }
  const Dictionary& Context() const { return fContext; }
  bool IsValid() const { return fValid; }
  void SetIsValid(bool valid) { fValid = valid; }

 private:
  SIDevice fDevice;
  Selector fSelector;
  Dictionary fContext;
  bool fValid = true;  // under the processor's queue lock
};

class ADMDiscoveryResultsProcessor : public NSObject {
 public:
  // Every type but "USB", compared by value.
  static bool IsNetworkConnectionType(const std::optional<std::string>& type);

  ADMDiscoveryResultsProcessor();
  ~ADMDiscoveryResultsProcessor() override;
  std::string ClassName() const override { return "ADMDiscoveryResultsProcessor"; }

  std::shared_ptr<ADMDiscoveryResultsDelegate> Delegate() const;
  void SetDelegate(std::weak_ptr<ADMDiscoveryResultsDelegate> delegate);

  // Takes the device; the context's "connectionType" and "protocol" say
  // how its record is built.
  void ProcessDevice(SIDevice device, ADMDiscoveryQueueEntry::Selector selector,
                     PlistValue::Dictionary context);
  void Stop();

 private:
  // The queue and the delegate, shared with the worker.
  struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<ADMDiscoveryQueueEntry>> queue;
    bool terminated = false;
    std::weak_ptr<ADMDiscoveryResultsDelegate> delegate;
  };
  static void Work(const std::shared_ptr<Shared>& shared);

  const std::shared_ptr<Shared> fShared = std::make_shared<Shared>();
  std::thread fWorker;  // last: started once the rest is made
};
