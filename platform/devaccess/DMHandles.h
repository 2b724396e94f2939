#pragma once
// The handles behind the accessor's opaque references, and the transports
// that serve them.  Internal to platform/devaccess.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// The model line of an "@PJL INFO ID" reply (the first line after the
// echo, without its quotes); empty when there is none.
std::string ParsePJLInfoID(const std::string& reply);
// The device-ID template with its first "%@" replaced by the model (the
// bare model without a template).
std::string Decorate(const std::string& idTemplate, const std::string& model);

// Parses a URI; false when no transport serves it.
bool ParseDeviceURI(const std::string& uri, DeviceAddress& address);

class ServiceInfo : public DMHandle {
 public:
  ServiceInfo(DeviceAddress address, DMRunMode mode) : fAddress(std::move(address)), fMode(mode) {}
  const DeviceAddress& Address() const { return fAddress; }
  DMRunMode Mode() const { return fMode; }
  void SetIDTemplate(CFStringRef idTemplate);
  std::string IDTemplate() const;

 private:
  const DeviceAddress fAddress;
  const DMRunMode fMode;
  mutable std::mutex fMutex;
  std::string fIDTemplate;
};

class DataChannel : public DMHandle {
 public:
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // Bytes written (fewer when the connection failed).
  virtual CFIndex Write(const UInt8* bytes, CFIndex length) = 0;
  // More than 0 bytes read, 0 when none came within `timeout` s, -1 on error.
  virtual CFIndex Read(UInt8* buffer, CFIndex length, double timeout) = 0;
};

class DeviceIDEngine : public DMHandle {
 public:
  // A new string, or null when the device gives no ID.
  virtual CFStringRef CreateDeviceID() = 0;
};

// The status of a device in the "pjl-ustatus" protocol.
class StatusProcessor : public DMHandle {
 public:
  explicit StatusProcessor(DeviceAddress address, DMRunMode mode)
      : fAddress(std::move(address)), fMode(mode) {}
  // False when the last answer the device gave does not parse (its keys
  // are then unanswered); in filter mode that lasts until a block that
  // parses arrives.
  bool StartNewSession();
  // The value of `key` in the current session; false when unanswered.
  bool Value(const std::string& key, std::string& value) const;

 private:
  const DeviceAddress fAddress;
  const DMRunMode fMode;
  mutable std::mutex fMutex;
  std::string fPending;  // filter mode: back-channel bytes not yet parsed
  std::vector<std::pair<std::string, std::string>> fValues;
  bool fGarbled = false;  // the last answer did not parse
};

// The KEY=VALUE lines of one status block that starts with `echo` and ends
// with a form feed; false (and no values) when it does not parse.
bool ParseStatusBlock(const std::string& block, const std::string& echo,
                      std::vector<std::pair<std::string, std::string>>& values);

ServiceInfo* AsServiceInfo(DMEngineRef handle);
StatusProcessor* AsStatusProcessor(DMEngineRef handle);
DataChannel* AsDataChannel(DMEngineRef handle);
DeviceIDEngine* AsDeviceIDEngine(DMEngineRef handle);

DMEngineRef CreateServiceInfo(CFStringRef uri, DMRunMode mode);
DMEngineRef CreateDataChannel(ServiceInfo& info);
DMEngineRef CreateDeviceIDEngine(ServiceInfo& info);

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
