#include <gtest/gtest.h>

#include <string>

#include "driver/io/ABasicIO.h"
#include "driver/io/AIOBufferedInterface.h"
#include "driver/io/AIODeviceInterfaces.h"
#include "driver/io/AIOInterface.h"
#include "driver/io/tests/IOTestLinks.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

ANullConnection gConnection;
const ABasicIO& NoBasicIO() {
  static ABasicIO sBasicIO(new ABasicIOImpl(ABucket()));
  return sBasicIO;
}

IIOInterface* Create(const char* key) {
  return ACRIOInterface::Create(AOrvString(key), gConnection, NoBasicIO(), nullptr);
}

TEST(ChainTest, ALoneForwardingLinkReportsTheChainEndDefaultsAndDropsWrites) {
  IIOInterface* link = Create("AIOInterface");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetNextInterface(), nullptr);
  EXPECT_EQ(link->GetWriteTimeout(), 0xFFFFFFFFul);
  EXPECT_EQ(link->GetWriteTryCount(), 1ul);
  EXPECT_EQ(link->GetMinIOBufferSize(), 1ul);
  EXPECT_EQ(link->GetMaxIOBufferSize(), 4096ul);
  EXPECT_EQ(link->GetCommunicationTimeout(), 180000000ul);
  EXPECT_EQ(link->GetReservedBufferSize(), 16ul);
  EXPECT_EQ(link->GetReservedBytesNumberToSendAfterTimeout(), 1ul);
  EXPECT_FALSE(link->HasInternalBuffering());
  ABucket bucket;
  link->OpenIO(bucket);
  EXPECT_TRUE(link->IOIsOpen());
  link->ToDevice("abc", 3, kCmdStateNone);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  unsigned long length = sizeof buffer;
  EXPECT_EQ(link->FromDevice(buffer, &length), 0);
  EXPECT_EQ(length, sizeof buffer);
  EXPECT_EQ(buffer[0], 'x');
  AOrvString status("kept");
  link->ReadDeviceStatus(status);
  EXPECT_EQ(status, AOrvString("kept"));
  link->CloseIO();
  EXPECT_FALSE(link->IOIsOpen());
  link->Release();
}

TEST(ChainTest, EveryOperationGoesToTheNextLink) {
  IIOInterface* head = Create("AIOInterface");
  ARecordingLink* next = ARecordingLink::Make();
  next->capacity = 100;
  next->reserve = 7;
  head->SetNextInterface(next);
  EXPECT_EQ(next->GetRetainCount(), 2);
  EXPECT_EQ(head->GetNextInterface(), next);
  EXPECT_EQ(head->GetMaxIOBufferSize(), 100ul);
  EXPECT_EQ(head->GetReservedBufferSize(), 7ul);
  ABucket bucket;
  head->OpenIO(bucket);
  EXPECT_TRUE(next->IOIsOpen());
  head->ToDevice("abc", 3, kCmdStateEnd);
  head->FlushIO(true);
  head->OnCancelPrinting(true);
  ASSERT_EQ(next->Runs().size(), 1u);
  EXPECT_EQ(next->Runs()[0].bytes, "abc");
  EXPECT_EQ(next->Runs()[0].state, kCmdStateEnd);
  EXPECT_EQ(next->Flushes(), std::vector<bool>{true});
  EXPECT_EQ(next->Cancels(), std::vector<bool>{true});

  // Releasing the open head closes the chain before freeing it.
  head->Release();
  EXPECT_EQ(next->Closes(), 1);
  EXPECT_EQ(next->GetRetainCount(), 1);
  next->Release();
}

TEST(ChainTest, ReleasingAClosedChainDoesNotCloseItAgain) {
  IIOInterface* head = Create("AIOInterface");
  ARecordingLink* next = ARecordingLink::Make();
  head->SetNextInterface(next);
  ABucket bucket;
  head->OpenIO(bucket);
  head->CloseIO();
  head->Release();
  EXPECT_EQ(next->Closes(), 1);
  next->Release();
}

TEST(ChainTest, EveryRegisteredKeyGivesItsLinkAlone) {
  struct Case {
    const char* key;
    bool (*isExpected)(IIOInterface*);
    bool buffers;
  };
  const Case cases[] = {
      {"AIOInterface",
       [](IIOInterface* l) {
         return dynamic_cast<AIOBufferedInterface*>(l) == nullptr &&
                dynamic_cast<AIODirectInterface*>(l) == nullptr;
       },
       false},
      {"AIOBufferedInterface",
       [](IIOInterface* l) { return dynamic_cast<AIOBufferedInterface*>(l) != nullptr; }, true},
      {"AIOUSBInterface",
       [](IIOInterface* l) {
         return dynamic_cast<AIOUSBInterface*>(l) != nullptr &&
                dynamic_cast<AIOBluetoothInterface*>(l) == nullptr &&
                dynamic_cast<AIOVessikInterface*>(l) == nullptr;
       },
       false},
      {"AIOThreadedUSBInterfaceFactory",
       [](IIOInterface* l) {
         return dynamic_cast<AIOUSBInterface*>(l) != nullptr &&
                dynamic_cast<AIOBluetoothInterface*>(l) == nullptr &&
                dynamic_cast<AIOVessikInterface*>(l) == nullptr;
       },
       false},
      {"AIOBluetoothInterface",
       [](IIOInterface* l) { return dynamic_cast<AIOBluetoothInterface*>(l) != nullptr; }, false},
      {"AIOThreadedBluetoothInterfaceFactory",
       [](IIOInterface* l) { return dynamic_cast<AIOBluetoothInterface*>(l) != nullptr; }, false},
      {"AIOVessikInterface",
       [](IIOInterface* l) { return dynamic_cast<AIOVessikInterface*>(l) != nullptr; }, false},
      {"AIOThreadedVessikInterfaceFactory",
       [](IIOInterface* l) { return dynamic_cast<AIOVessikInterface*>(l) != nullptr; }, false},
      {"AIORendezvousInterface",
       [](IIOInterface* l) { return dynamic_cast<AIORendezvousInterface*>(l) != nullptr; }, false},
      {"AIOThreadedRendezvousInterfaceFactory",
       [](IIOInterface* l) { return dynamic_cast<AIORendezvousInterface*>(l) != nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    IIOInterface* link = Create(c.key);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(c.isExpected(link));
    EXPECT_EQ(link->GetNextInterface(), nullptr);
    EXPECT_EQ(link->GetRetainCount(), 1);
    EXPECT_EQ(link->HasInternalBuffering(), c.buffers);
    EXPECT_FALSE(link->IOIsOpen());
    EXPECT_EQ(link->GetMinIOBufferSize(), 1ul);
    // A device link takes runs of 64 KiB; the others keep the chain end's 4096.
    EXPECT_EQ(link->GetMaxIOBufferSize(),
              dynamic_cast<AIODirectInterface*>(link) != nullptr ? 65536ul : 4096ul);
    EXPECT_EQ(link->GetCommunicationTimeout(), 180000000ul);
    EXPECT_EQ(link->GetReservedBufferSize(), 16ul);
    EXPECT_EQ(link->GetReservedBytesNumberToSendAfterTimeout(), 1ul);
    EXPECT_EQ(link->GetWriteTimeout(), 0xFFFFFFFFul);
    link->Release();
  }
  // The end of a chain has no abstract factory of its own.
  EXPECT_THROW(Create("AIODirectInterface"), AOrvNotFoundException);
}

TEST(ChainTest, BadKeysAreReportedAsNotRegistered) {
  for (const char* key : {"", "ANoSuchInterface", "aiointerface", "AIOInterface "}) {
    SCOPED_TRACE(key);
    try {
      Create(key);
      ADD_FAILURE() << "created";
    } catch (const AOrvNotFoundException& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("ACRIOInterface::Create - not registered: ") + key);
    }
  }
}

TEST(ChainTest, ALaterRegistrationWins) {
  {
    ACRIOInterface::AClassFactory<AIOBufferedInterface> later("AIOInterface");
    IIOInterface* link = Create("AIOInterface");
    EXPECT_TRUE(link->HasInternalBuffering());
    link->Release();
  }
  AIOInterface::sFactory.Unregister(0);
  AIOInterface::sFactory.Register();
  IIOInterface* link = Create("AIOInterface");
  EXPECT_FALSE(link->HasInternalBuffering());
  link->Release();
}

}  // namespace
