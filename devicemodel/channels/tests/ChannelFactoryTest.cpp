// The channel factory: the cluster, the registry of channel classes and
// the channel names.

#include <gtest/gtest.h>

#include "devicemodel/channels/ADMDataChannelFactory.h"
#include "devicemodel/channels/DMChannelNames.h"
#include "devicemodel/channels/tests/ChannelTestSupport.h"
#include "devicemodel/services/ADMServiceInfoImp.h"

namespace dmchannels_test {
namespace {

class FactoryTest : public ChannelTest {
 protected:
  void TearDown() override {
    ADMChannelFactoryImp::ResetForTesting();
    ChannelTest::TearDown();
  }
};

class BareFactory : public ADMDataChannelFactory {};

TEST_F(FactoryTest, ClusterGivesTheImplementation) {
  auto factory = ADMDataChannelFactory::Create();
  EXPECT_EQ(factory->ClassName(), "ADMChannelFactoryImp");
  EXPECT_EQ(ADMDataChannelFactory::InterfaceID(), "DATA_CHANNEL");
  EXPECT_EQ(
      factory->SupportedChannelNames(),
      (std::vector<std::string>{"Print", "ORV-CONFIGURATION-UPLOAD", "ORV-CONFIGURATION-DOWNLOAD",
                                "Scan", "Echo", "Embedded Web Server"}));
  auto imp = std::static_pointer_cast<ADMChannelFactoryImp>(factory);
  EXPECT_EQ(imp->ChannelNames().size(), 6u);
  imp->SetChannelNames({kDMScanChannelName});
  EXPECT_EQ(imp->ChannelNames(), std::set<std::string>{"Scan"});

  BareFactory bare;
  try {
    bare.DataChannelWithServiceInfo(nullptr, std::nullopt);
    FAIL() << "no exception";
  } catch (const NSException& error) {
    EXPECT_EQ(error.Name(), "NSInvalidArgumentException");
    EXPECT_NE(std::string(error.what()).find("dataChannelWithServiceInfo:name:"),
              std::string::npos);
  }
}

TEST_F(FactoryTest, ChannelsComeFromTheLastRegisteredClass) {
  FakeServices::Device device;
  device.channels["Print"] = {};
  FakeServices::AddDevice("usb://Orv/Model%201?serial=7", device);
  auto record = ADMServiceInfoImp::ServiceInfoWithURI(std::string("usb://Orv/Model%201?serial=7"),
                                                      std::string(kPrinterDeviceClass));
  ASSERT_TRUE(record);
  auto factory = ADMDataChannelFactory::Create();

  auto channel = factory->DataChannelWithServiceInfo(record, std::nullopt);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->Name(), "Print");
  EXPECT_EQ(channel->ServiceInfo(), record);
  EXPECT_EQ(channel->WriteData(Bytes("ok")), 2);
  EXPECT_FALSE(factory->DataChannelWithServiceInfo(
      ADMServiceInfoImp::ServiceInfoWithURI(std::string("usb://Orv/Other?serial=8"),
                                            std::string(kPrinterDeviceClass)),
      std::nullopt));

  std::shared_ptr<ADMDataChannel> made;
  ADMDataChannelFactory::RegisterChannelClass(
      {"Second", [&](std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name) {
         made = ADMQVADataChannel::ChannelWithServiceInfo(std::move(info), name);
         return made;
       }});
  EXPECT_EQ(ADMChannelFactoryImp::ChannelsClasses().front().name, "ADMQVADataChannel");
  channel = factory->DataChannelWithServiceInfo(record, std::string("Print"));
  ASSERT_TRUE(made);
  EXPECT_EQ(channel, made);
}

}  // namespace
}  // namespace dmchannels_test
