#pragma once
// The records behind the services interface's device handles.  Internal
// to platform/servicesinterface.

#include <string>
#include <vector>

struct SIAddressRecord {
  std::string serial;
  std::string network;
};

struct SIDeviceRecord {
  SIAddressRecord address;
  std::string vendor;
  std::string model;
  bool usb = false;
  std::string host;  // network devices: the URI's host and port
  int port = 0;
  std::vector<std::string> resolved;  // numeric addresses
};

namespace orv::si {

// The IEEE 1284 device ID a network device gives over PML; empty when it
// gives none.
std::string DeviceIDOverPml(const SIDeviceRecord& device);

}  // namespace orv::si
