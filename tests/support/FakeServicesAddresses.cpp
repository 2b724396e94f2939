// The scripted layer's list of resolved addresses: a weakly bound call, in
// a library of its own so that a test can leave it out.
#include "tests/support/FakeServicesRecords.h"

char** SIDeviceCopyResolvedNetworkAddresses(SIDevice device) {
  orv_test::fake_si::Note("SIDeviceCopyResolvedNetworkAddresses");
  if (device == nullptr || device->device.addresses.empty()) return nullptr;
  const auto& addresses = device->device.addresses;
  char** texts = new char*[addresses.size() + 1];
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    texts[i] = orv_test::fake_si::CopyText(addresses[i]);
  }
  texts[addresses.size()] = nullptr;
  return texts;
}
