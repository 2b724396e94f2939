#pragma once
// What the framework's users read of a device record (the ADMDeviceInfo
// protocol).  The accessors answer what the record reports, with its own
// fallbacks: a record without a device name reports its model name.

#include <optional>
#include <string>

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
};
