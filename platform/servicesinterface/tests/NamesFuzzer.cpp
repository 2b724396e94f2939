// What a device says about itself, into its names: a TXT record as it
// comes off the network (its wire form) for a DNS-SD device, and the same
// bytes as an IEEE 1284 device ID.
#include <avahi-common/strlst.h>

#include <cstdint>
#include <string>

#include "platform/servicesinterface/DeviceRecord.h"

namespace dev = com_orv_cups_tessel1_util_1_0::devaccess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AvahiStringList* list = nullptr;
  if (avahi_string_list_parse(data, size, &list) == 0) {
    dev::ServiceInstance service{"Office", "_pdl-datastream._tcp", "local"};
    SIDeviceRecord device =
        orv::si::MdnsDeviceRecord(service, "127.0.0.1", 9100, dev::TxtRecordStrings(list));
    if (device.address.network != "Office.local.") __builtin_trap();
    avahi_string_list_free(list);
  }
  SIDeviceRecord device;
  orv::si::NamesFromDeviceID(std::string(reinterpret_cast<const char*>(data), size), device);
  // A name is a field's value: never longer than the ID it came from.
  if (device.vendor.size() + device.model.size() > size) __builtin_trap();
  return 0;
}
