// Built twice: on a layer without SIDeviceCopyResolvedNetworkAddresses (the
// provider falls back to the first address alone), and with
// ORV_TEST_NO_ADDRESS_CALL on one without either address call (a network
// device then has no address, hence no record).
#include <gtest/gtest.h>

#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/FakeServicesInterface.h"

namespace {

using orv_test::FakeServices;

TEST(ProviderAddressTest, AWeakAddressCallMayBeMissing) {
  FakeServices::Reset();
  FakeServices::Device device;
  device.networkAddress = "printer.example";
  device.addresses = {"10.0.0.5", "10.0.0.6"};
  FakeServices::AddDevice("socket://printer.example", device);
  SIDevice handle = nullptr;
  ASSERT_EQ(SIDeviceCreateWithAddress("socket://printer.example", &handle), kSINoError);
  const auto record = ADMQVAProvider::SharedQVAProvider()->ServiceInfoFromQVADevice(
      handle, std::string(kSocketConnectionType), std::nullopt);
  SIDeviceRelease(handle);
  EXPECT_EQ(FakeServices::Count("SIDeviceCopyResolvedNetworkAddresses"), 0);
#ifdef ORV_TEST_NO_ADDRESS_CALL
  EXPECT_EQ(record, nullptr);
#else
  EXPECT_EQ(FakeServices::Count("SIDeviceCopyResolvedNetworkAddress"), 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->ConnectionParams(), PlistValue::Dictionary({{kIPAddressParam, "10.0.0.5"}}));
#endif
}

}  // namespace
