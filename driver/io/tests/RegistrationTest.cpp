// Linked like the driver executable: only the I/O layer's interface is
// seen here, so everything these tests find was registered by the linked
// implementation at static initialisation.
#include <gtest/gtest.h>

#include <vector>

#include "driver/io/ACRIOInterface.h"
#include "driver/io/IIOConnection.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AOrvString;

TEST(IORegistrationTest, TheConnectionHookAndTheLinkFactoriesAreRegistered) {
  IIOConnection* connection = ACRIOConnection::CreateForCUPSPrinter(
      AOrvString("Tessel H840"), AOrvString("usb://Orv/Tessel"), {}, ABundle());
  ASSERT_NE(connection, nullptr);
  connection->Release();
  for (const char* key :
       {"AIOInterface", "AIOBufferedInterface", "AIOUSBInterface", "AIOBluetoothInterface",
        "AIOVessikInterface", "AIORendezvousInterface", "AIOThreadedUSBInterfaceFactory",
        "AIOThreadedBluetoothInterfaceFactory", "AIOThreadedVessikInterfaceFactory",
        "AIOThreadedRendezvousInterfaceFactory"}) {
    EXPECT_NO_THROW(ACRIOInterface::CRFindFactory(key)) << key;
  }
}

}  // namespace
