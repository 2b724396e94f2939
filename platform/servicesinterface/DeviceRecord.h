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

namespace com_orv_cups_tessel1_util_1_0::devaccess {
class IUsbBackend;
struct UsbPrinter;
}  // namespace com_orv_cups_tessel1_util_1_0::devaccess

namespace orv::si {

// A USB printer's device, named from its device ID.
SIDeviceRecord UsbDeviceRecord(com_orv_cups_tessel1_util_1_0::devaccess::IUsbBackend& backend,
                               const com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter& printer);

// The IEEE 1284 device ID a network device gives over PML; empty when it
// gives none.
std::string DeviceIDOverPml(const SIDeviceRecord& device);

}  // namespace orv::si
