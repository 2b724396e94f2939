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
};
