// The scripted layer's first resolved address: a weakly bound call, in a
// library of its own so that a test can leave it out.
#include "tests/support/FakeServicesRecords.h"

char* SIDeviceCopyResolvedNetworkAddress(SIDevice device) {
  orv_test::fake_si::Note("SIDeviceCopyResolvedNetworkAddress");
  if (device == nullptr || device->device.addresses.empty()) return nullptr;
  return orv_test::fake_si::CopyText(device->device.addresses.front());
}
