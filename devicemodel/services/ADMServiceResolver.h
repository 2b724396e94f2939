#pragma once
// Service resolvers: each finds the device behind a service record within a
// time-out, without blocking the caller, and tells its delegate once per
// resolve (found, not found in time, or not started) on the run loop the
// resolve was given.  ADMServiceResolver is the protocol; its shared
// factory (ADMServiceResolver::SharedFactory) maps a connection type to a
// resolver class.
//
// Delegates, here as everywhere in Core: an interface per delegate
// protocol whose methods have empty bodies, ImplementedMethods() naming
// (by bits) those the delegate answers, read once when the delegate is set;
// held by std::weak_ptr (not owned, never called once it has gone).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "devicemodel/services/ADMServiceInfo.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlistValue.h"

class ADMServiceResolver;

class ADMServiceResolverDelegate {
 public:
  enum : std::uint32_t { kServiceResolverDidFinish = 1u << 0 };
  virtual ~ADMServiceResolverDelegate() = default;
  virtual std::uint32_t ImplementedMethods() const { return 0; }
  // The resolve ended: ResolvedInfo or LastError (kDMErrorCode,
  // kDMErrorDescription) say how.
  virtual void ServiceResolverDidFinish(ADMServiceResolver&) {}
};

class ADMServiceResolver {
 public:
  class Factory;
  // The one factory.
  static Factory& SharedFactory();

  virtual ~ADMServiceResolver() = default;

  virtual std::shared_ptr<ADMServiceResolverDelegate> Delegate() const = 0;
  virtual void SetDelegate(const std::shared_ptr<ADMServiceResolverDelegate>& delegate) = 0;
  // Starts resolving the record (held weakly); the delegate is told on
  // `runLoop` in `modes`.
  virtual void ResolveService(const std::shared_ptr<ADMServiceInfo>& info, double timeout,
                              const std::shared_ptr<NSRunLoop>& runLoop,
                              const std::set<std::string>& modes) = 0;
  // Ends a resolve without telling the delegate.
  virtual void Stop() = 0;
  virtual std::optional<PlistValue::Dictionary> ResolvedInfo() const = 0;
  virtual std::optional<PlistValue::Dictionary> LastError() const = 0;
};

// Resolver classes by connection type.  A class without one of its own
// type is reached through the default, the class "ADMQVAServiceResolver".
class ADMServiceResolver::Factory {
 public:
  Factory(const Factory&) = delete;
  Factory& operator=(const Factory&) = delete;

  // A later class for the same type replaces the earlier.
  void AddResolverClass(Class resolverClass, const std::string& connectionType);
  // A new resolver of the type's class (else the default's), owned by the
  // caller; null when neither is registered.
  std::shared_ptr<ADMServiceResolver> NewServiceResolverWithConnectionType(
      const std::optional<std::string>& connectionType) const;

 private:
  friend class ADMServiceResolver;
  Factory() = default;

  mutable std::mutex fLock;
  std::map<std::string, Class> fResolvers;
};
