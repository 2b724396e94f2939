#pragma once
// The records behind the services interface's device handles.  Internal
// to platform/servicesinterface.

#include <string>
#include <vector>

#include "platform/devaccess/AvahiResolver.h"
#include "platform/devaccess/UsbTransport.h"

struct SIAddressRecord {
  std::string serial;
  std::string network;
};

struct SIDeviceRecord {
  SIAddressRecord address;
  std::string name;  // the user-friendly name when it is not the model's
  std::string vendor;
  std::string model;
  bool usb = false;
  com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter printer;  // USB devices
  std::string host;  // network devices: the host and port reached
  int port = 0;
  std::vector<std::string> resolved;  // numeric addresses
};

namespace orv::si {

// Vendor, model and serial number from an IEEE 1284 device ID.
void NamesFromDeviceID(const std::string& id, SIDeviceRecord& device);

// A USB printer's device, named from its device ID.
SIDeviceRecord UsbDeviceRecord(com_orv_cups_tessel1_util_1_0::devaccess::IUsbBackend& backend,
                               const com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter& printer);

// A DNS-SD service's device, resolved to `address` and `port`: named by
// its instance and its TXT record's usb_MFG and usb_MDL, its network
// address "NAME.DOMAIN.".
SIDeviceRecord MdnsDeviceRecord(
    const com_orv_cups_tessel1_util_1_0::devaccess::ServiceInstance& service,
    const std::string& address, int port, const std::vector<std::string>& txt);

// The IEEE 1284 device ID a network device gives over PML; empty when it
// gives none.
std::string DeviceIDOverPml(const SIDeviceRecord& device);

}  // namespace orv::si
