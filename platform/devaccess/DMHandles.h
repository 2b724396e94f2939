#pragma once
// The handles behind the accessor's opaque references, and the transports
// that serve them.  Internal to platform/devaccess.

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/cf/CFString.h"
#include "platform/devaccess/AZMFAccessorBundle.h"

namespace com_orv_cups_tessel1_util_1_0::devaccess {

class DMHandle {
 public:
  virtual ~DMHandle() = default;
};

// A device URI taken apart.
struct DeviceAddress {
  std::string uri;
  std::string scheme;  // text before ':'
  std::string host;    // socket: the host (IPv6 without brackets); dnssd/mdns: the service name
  int port = 0;        // socket: the port (9100 when none)
  std::string rest;    // usb: what follows "usb://"
};

// Parses a URI; false when no transport serves it.
bool ParseDeviceURI(std::string const& uri, DeviceAddress& address);

class ServiceInfo : public DMHandle {
 public:
  ServiceInfo(DeviceAddress address, DMRunMode mode) : fAddress(std::move(address)), fMode(mode) {}
  DeviceAddress const& Address() const { return fAddress; }
  DMRunMode Mode() const { return fMode; }
  void SetIDTemplate(CFStringRef idTemplate);
  std::string IDTemplate() const;

 private:
  DeviceAddress const fAddress;
  DMRunMode const fMode;
  mutable std::mutex fMutex;
  std::string fIDTemplate;
};

class DataChannel : public DMHandle {
 public:
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // Bytes written (fewer when the connection failed).
  virtual CFIndex Write(UInt8 const* bytes, CFIndex length) = 0;
  // More than 0 bytes read, 0 when none came within `timeout` s, -1 on error.
  virtual CFIndex Read(UInt8* buffer, CFIndex length, double timeout) = 0;
};

class DeviceIDEngine : public DMHandle {
 public:
  // A new string, or null when the device gives no ID.
  virtual CFStringRef CreateDeviceID() = 0;
};

ServiceInfo* AsServiceInfo(DMEngineRef handle);
DataChannel* AsDataChannel(DMEngineRef handle);
DeviceIDEngine* AsDeviceIDEngine(DMEngineRef handle);

DMEngineRef CreateServiceInfo(CFStringRef uri, DMRunMode mode);
DMEngineRef CreateDataChannel(ServiceInfo& info);
DMEngineRef CreateDeviceIDEngine(ServiceInfo& info);

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
