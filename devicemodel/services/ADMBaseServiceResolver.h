#pragma once
// The resolvers: the base (time-out timer, state under a recursive lock),
// the threaded resolver (attempts on a detached work thread, the result
// handed to the caller's run loop by a 0.001 s timer) and the
// services-interface resolver, registered with the factory at static
// initialisation under the empty connection type (the factory's default
// reaches it for every type).
//
// A resolve ends once, on the run loop: by the time-out ({-1, "Resolving
// timed out."}), by a finished search, or at once on the calling thread
// when the work thread cannot be started.  Whichever comes first is the one
// call the delegate gets; Stop ends it with none.  Failing attempts are
// retried after 50 ms, the wait doubling up to 1 s; a stop or the time-out
// wakes a waiting work thread at once.

#include <chrono>
#include <condition_variable>

#include "devicemodel/services/ADMServiceResolver.h"

class ADMBaseServiceResolver : public NSObject, public ADMServiceResolver {
 public:
  using Dictionary = PlistValue::Dictionary;

  ~ADMBaseServiceResolver() override;

  std::shared_ptr<ADMServiceResolverDelegate> Delegate() const override;
  void SetDelegate(const std::shared_ptr<ADMServiceResolverDelegate>& delegate) override;
  // Clears the last error and records what the resolve runs with; starts
  // nothing.
  void ResolveService(const std::shared_ptr<ADMServiceInfo>& info, double timeout,
                      const std::shared_ptr<NSRunLoop>& runLoop,
                      const std::set<std::string>& modes) override;
  void Stop() override;
  std::optional<Dictionary> ResolvedInfo() const override;
  std::optional<Dictionary> LastError() const override;

  void Lock() const { fLock.lock(); }
  void Unlock() const { fLock.unlock(); }
  bool IsResolving() const;
  std::shared_ptr<NSRunLoop> RunLoop() const;
  std::set<std::string> Modes() const;
  // Whether a time-out timer is set.
  bool HasTimer() const;

  // The time-out timer, when a run loop and modes are recorded.
  void SetupTimer();
  void RemoveTimer();
  void TimeoutDidFire();

 protected:
  // What an attempt found; kept only while the resolve runs.
  void SetResolvedInfo(const Dictionary& info);
  void SetLastError(const Dictionary& error);
  // Clears the last error while the resolve runs.
  void ClearLastErrorWhileResolving();
  // Ends the resolve; false when it had already ended.
  bool Finish();
  // The same, with the error as the last one.
  bool FinishWithError(const Dictionary& error);
  // Tells the delegate (outside the lock).
  void TellDelegate();
  // Waits up to `wait` while the resolve runs; false once it has ended.
  bool WaitWhileResolving(std::chrono::milliseconds wait) const;

  mutable std::recursive_mutex fLock;

 private:
  mutable std::condition_variable_any fChanged;
  std::weak_ptr<ADMServiceResolverDelegate> fDelegate;
  std::uint32_t fDelegateMethods = 0;
  std::shared_ptr<NSRunLoop> fRunLoop;
  std::set<std::string> fModes;
  std::optional<Dictionary> fResolvedInfo;
  std::optional<Dictionary> fLastError;
  bool fIsResolving = false;
  double fTimeout = 0;
  std::shared_ptr<NSTimer> fTimer;
};

class ADMThreadedServiceResolver : public ADMBaseServiceResolver {
 public:
  // The base's, the time-out timer, then the work thread.
  void ResolveService(const std::shared_ptr<ADMServiceInfo>& info, double timeout,
                      const std::shared_ptr<NSRunLoop>& runLoop,
                      const std::set<std::string>& modes) override;
  void Stop() override;
  // While a record is being resolved.
  bool IsValid() const;
  void HandleDispatchTimer();

  static constexpr std::chrono::milliseconds kFirstRetry{50};
  static constexpr std::chrono::milliseconds kLongestRetry{1000};

 protected:
  // One attempt: sets ResolvedInfo on success, LastError on failure.
  virtual void FindService() = 0;
  std::shared_ptr<ADMServiceInfo> ServiceInfo() const;
  // The work thread's body.
  static void ResolvingProc(const std::shared_ptr<ADMThreadedServiceResolver>& resolver);

 private:
  std::weak_ptr<ADMServiceInfo> fServiceInfo;
  bool fHasServiceInfo = false;
};

class ADMQVAServiceResolver : public ADMThreadedServiceResolver {
 public:
  static std::string ConnectionType() { return ""; }
  std::string ClassName() const override { return "ADMQVAServiceResolver"; }

 protected:
  // Asks the services-interface provider for the record's device and what
  // it reports for the record's connection type.
  void FindService() override;
};
