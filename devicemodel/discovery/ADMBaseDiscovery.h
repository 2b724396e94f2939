#pragma once
// Discovery sessions: for each connection type and protocol one discovery
// session of the services interface, whose results the results processor
// turns into service records and the delegate hears of on the discovery's
// run loop (through kDMDiscoveryFireInterval timers in each of its modes;
// at once on the calling thread when it has no run loop or no mode).
//
// Scheduling starts a session thread that creates and starts the sessions;
// Stop waits for it within a bound (the services interface's create and
// start return within seconds) and stops and destroys each started session
// once; a session thread that outlives the bound destroys its sessions
// itself.  Results that come after Stop reach no delegate.  A session's
// context holds the results processor weakly, and the processor its
// delegate, the discovery: no callback reaches a discovery that has gone,
// and none holds one (a discovery is never destroyed on a session's
// thread).  A discovery lives in a std::shared_ptr (Create).

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "devicemodel/discovery/ADMDiscovery.h"
#include "devicemodel/discovery/ADMDiscoveryResultsProcessor.h"
#include "devicemodel/discovery/DMDiscoveryKeys.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

// The callback of every session: hands the device to the owner's results
// processor (a removal when bit 0 of the flags is set); the device is
// released when the processor has gone.
void serviceDiscoveryCallback(SIDiscovery session, SIStatus status, SIDevice device,
                              std::uint32_t flags, void* context);

class ADMBaseDiscovery final : public NSObject,
                               public ADMDiscovery,
                               public ADMDiscoveryResultsDelegate {
 public:
  static std::shared_ptr<ADMBaseDiscovery> Create(std::vector<std::string> protocols);

  struct Private {};
  ADMBaseDiscovery(Private, std::vector<std::string> protocols);
  ~ADMBaseDiscovery() override;
  std::string ClassName() const override { return "ADMBaseDiscovery"; }

  void SetFilter(std::shared_ptr<ADMDiscoveryFilter> filter) override;
  std::shared_ptr<ADMDiscoveryFilter> Filter() const override;
  std::vector<std::string> AvailableConnectionTypes() const override;
  Services PerformDiscoveryForConnectionTypes(const ConnectionTypes& types,
                                              double timeout) override;
  Services PerformDiscoveryWithTimeout(double timeout) override;
  void Stop() override;
  void ScheduleDiscoveryForConnectionTypes(const ConnectionTypes& types) override;
  void ScheduleDiscovery() override { ScheduleDiscoveryForConnectionTypes(std::nullopt); }
  void SetDelegate(std::weak_ptr<ADMDiscoveryDelegate> delegate) override;
  std::shared_ptr<ADMDiscoveryDelegate> Delegate() const override;
  void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::string& mode) override;
  void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::string& mode) override;

  bool IsStarted() const { return fStarted.load(); }
  // Waits (within Stop's bound) until the session thread of the current
  // start has started what it could; false when nothing is started.
  bool WaitUntilSessionsStarted();
  // No run loop, then Stop.
  void Invalidate();
  std::shared_ptr<NSRunLoop> RunLoop() const;
  std::set<std::string> RunLoopModes() const;
  void SetRunLoop(std::shared_ptr<NSRunLoop> runLoop, std::set<std::string> modes);
  const std::vector<std::string>& Protocols() const { return fProtocols; }
  ADMDiscoveryResultsProcessor& ResultsProcessor() { return *fResultsProcessor; }

  // From the results processor's worker.
  void AddService(std::shared_ptr<ADMServiceInfoImp> service) override;
  void RemoveService(std::shared_ptr<ADMServiceInfoImp> service) override;

  struct Run;

 private:
  using Call = std::function<void(ADMDiscoveryDelegate&, ADMDiscovery&)>;
  void Notify(std::uint32_t flag, Call call);
  void NotifyDidNotDiscover(const char* description);
  static void PerformDiscovery(std::shared_ptr<Run> run,
                               std::weak_ptr<ADMDiscoveryResultsProcessor> processor,
                               std::vector<std::string> types, std::vector<std::string> protocols);

  std::atomic<bool> fStarted{false};
  const std::vector<std::string> fProtocols;
  std::shared_ptr<NSPort> fStubPort;

  mutable std::recursive_mutex fLock;  // start, stop, what follows
  std::shared_ptr<NSRunLoop> fRunLoop;
  std::set<std::string> fModes;
  std::weak_ptr<ADMDiscoveryDelegate> fDelegate;
  std::uint32_t fFlags = 0;
  std::shared_ptr<ADMDiscoveryFilter> fFilter;
  std::shared_ptr<Run> fRun;  // the sessions of the current start

  std::mutex fServiceLock;   // what follows
  bool fCollecting = false;  // a synchronous run keeps its services
  std::vector<std::shared_ptr<ADMServiceInfoImp>> fServices;
  NSDate fLastServiceComeDate;

  const std::shared_ptr<ADMDiscoveryResultsProcessor> fResultsProcessor =
      std::make_shared<ADMDiscoveryResultsProcessor>();
};
