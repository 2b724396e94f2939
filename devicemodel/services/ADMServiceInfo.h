#pragma once
// What the framework's users read of a device record (ADMDeviceInfo) and of
// a service record (ADMServiceInfo: a device record reached by a URI).  The
// accessors answer what the record reports, with its own fallbacks: a record
// without a device name reports its model name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "devicemodel/modelinfo/ADMModelInfo.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlistValue.h"

class ADMDeviceInfo {
 public:
  virtual ~ADMDeviceInfo() = default;

  virtual std::optional<std::string> DeviceName() const = 0;
  virtual std::optional<std::string> DeviceClass() const = 0;
  virtual std::optional<std::string> ModelName() const = 0;
  virtual std::optional<std::string> VendorName() const = 0;
  virtual std::optional<std::string> ConnectionType() const = 0;
  // The connection parameters ("params"): names of DMServiceKeys.h.
  virtual std::optional<PlistValue::Dictionary> ConnectionParams() const = 0;
  // Whether the services interface finds the device now.
  virtual bool IsReachable() const = 0;
};

// The states of a service record.
enum : std::uint16_t {
  kDMServiceNotResolved = 0,
  kDMServiceResolved = 1,
  kDMServiceResolvingFailed = 2
};

class ADMServiceInfo;

// What a record tells its delegate about a resolve, on the record's run
// loop.  As every delegate of Core: methods with empty bodies,
// ImplementedMethods() naming (by bits) those the delegate answers, read
// once when it is set; held weakly, never called once it has gone.
class ADMServiceInfoDelegate {
 public:
  enum : std::uint32_t {
    kServiceInfoWillResolve = 1u << 0,
    kServiceInfoDidResolve = 1u << 1,
    kServiceInfoDidNotResolve = 1u << 2
  };
  virtual ~ADMServiceInfoDelegate() = default;
  virtual std::uint32_t ImplementedMethods() const { return 0; }
  virtual void ServiceInfoWillResolve(ADMServiceInfo&) {}
  virtual void ServiceInfoDidResolve(ADMServiceInfo&) {}
  // The resolver's error (DMErrorCode, DMErrorDescription), or nothing when
  // the device was found but is not one of ours.
  virtual void ServiceInfoDidNotResolve(ADMServiceInfo&,
                                        const std::optional<PlistValue::Dictionary>&) {}
};

class ADMServiceInfo : public ADMDeviceInfo {
 public:
  virtual std::shared_ptr<ADMModelInfo> ModelInfo() const = 0;
  // Nothing differs that both records have: the model names and connection
  // types, then (each only when both have it) the serial numbers, the
  // address lists (equal when they share an address) and MAC addresses.
  virtual bool IsEqualToDeviceInfo(const ADMDeviceInfo& other) const = 0;

  // The URI, generated (and kept) for a record made without one.
  virtual std::optional<std::string> Uri() const = 0;
  virtual std::optional<std::string> ServiceName() const = 0;
  // The URIs in lower case and the service names alike.
  virtual bool IsEqualToServiceInfo(const ADMServiceInfo& other) const = 0;
  // The properties as a binary property list; nothing for none.
  virtual std::optional<NSData> DataRepresentation() const = 0;
  virtual std::uint16_t ServiceState() const = 0;

  virtual std::shared_ptr<ADMServiceInfoDelegate> Delegate() const = 0;
  virtual void SetDelegate(const std::shared_ptr<ADMServiceInfoDelegate>& delegate) = 0;
  // No loop: the calling thread's; no mode: the default mode.
  virtual void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                 const std::optional<std::string>& mode) = 0;
  virtual void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                 const std::optional<std::string>& mode) = 0;
  // Finds the device within `seconds` and tells the delegate on the
  // record's run loop; nothing while a resolve runs.
  virtual void ResolveWithTimeout(double seconds) = 0;
  // Ends a resolve without telling the delegate.
  virtual void Stop() = 0;
};
