#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "driver/io/ABasicIO.h"
#include "driver/io/AIOBufferedInterface.h"
#include "driver/io/tests/IOTestLinks.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

ANullConnection gConnection;

// A buffered link in front of a recording link.
class BufferedTest : public testing::Test {
 protected:
  void Open(unsigned long capacity = 4096, unsigned long reserve = 16,
            unsigned long idleTimeout = 180000000, unsigned long perIdle = 1) {
    fLink =
        ACRIOInterface::Create(AOrvString("AIOBufferedInterface"), gConnection, fBasicIO, nullptr);
    fNext = ARecordingLink::Make();
    fNext->capacity = capacity;
    fNext->reserve = reserve;
    fNext->idleTimeout = idleTimeout;
    fNext->perIdle = perIdle;
    fLink->SetNextInterface(fNext);
    ABucket bucket;
    fLink->OpenIO(bucket);
  }
  void TearDown() override {
    if (fLink != nullptr) fLink->Release();
    if (fNext != nullptr) fNext->Release();
  }
  void Write(const std::string& bytes, CmdState state = kCmdStateWhole) {
    fLink->ToDevice(bytes.data(), bytes.size(), state);
    fStream += bytes;
  }
  std::vector<size_t> RunSizes() const {
    std::vector<size_t> sizes;
    for (const auto& run : fNext->Runs()) sizes.push_back(run.bytes.size());
    return sizes;
  }
  // Waits until the next link has `size` bytes (the keeper sends them).
  bool WaitForStream(size_t size) {
    for (int i = 0; i < 20000 && fNext->Stream().size() < size; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fNext->Stream().size() >= size;
  }

  ABasicIO fBasicIO{new ABasicIOImpl(ABucket())};
  IIOInterface* fLink = nullptr;
  ARecordingLink* fNext = nullptr;
  std::string fStream;
};

std::string Bytes(size_t n, char first = 'a') {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(first + i % 23);
  return bytes;
}

TEST_F(BufferedTest, ASmallRunIsStoredAndTheFitTestIsStrict) {
  Open();
  EXPECT_TRUE(fLink->HasInternalBuffering());
  Write(Bytes(10));
  EXPECT_TRUE(fNext->Runs().empty());
  Write(Bytes(4085));  // fill 4095: still stored
  EXPECT_TRUE(fNext->Runs().empty());
  Write(Bytes(1));  // fill would be exactly 4096: the sending way
  EXPECT_EQ(RunSizes(), std::vector<size_t>{4096 - 16});
  fLink->FlushIO(true);
  EXPECT_EQ(fNext->Stream(), fStream);
}

TEST_F(BufferedTest, ALargeRunPassesOnAllButTheReserveInOneCall) {
  Open();
  Write(Bytes(10000));
  EXPECT_EQ(RunSizes(), std::vector<size_t>{9984});
  EXPECT_EQ(fNext->Stream(), fStream.substr(0, 9984));
  fLink->FlushIO(true);
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{9984, 16}));
  EXPECT_EQ(fNext->Stream(), fStream);
}

TEST_F(BufferedTest, ASmallRunThatDoesNotFitKeepsTheLastStoredBytesWithIt) {
  Open();
  Write(Bytes(4090));
  Write(Bytes(8, 'A'));
  // Held 4090: all but the last 8 stored bytes go on; the reserve is those
  // 8 and the 8 new ones.
  EXPECT_EQ(RunSizes(), std::vector<size_t>{4082});
  fLink->FlushIO(true);
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{4082, 16}));
  EXPECT_EQ(fNext->Runs()[1].bytes, fStream.substr(4082));
}

TEST_F(BufferedTest, FlushesKeepOrSendTheReserveAndAreForwarded) {
  Open();
  Write(Bytes(16));
  fLink->FlushIO(false);
  EXPECT_TRUE(fNext->Runs().empty());
  Write(Bytes(5));
  fLink->FlushIO(false);  // 21 held: 5 go on, 16 stay
  EXPECT_EQ(RunSizes(), std::vector<size_t>{5});
  fLink->FlushIO(true);
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{5, 16}));
  fLink->FlushIO(true);  // nothing left
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{5, 16}));
  EXPECT_EQ(fNext->Flushes(), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(fNext->Stream(), fStream);
  for (const auto& run : fNext->Runs()) EXPECT_EQ(run.state, kCmdStateNone);
}

TEST_F(BufferedTest, CancelFlushesOnlyWhenIOIsNotBlocked) {
  Open();
  Write(Bytes(30));
  fLink->OnCancelPrinting(true);
  EXPECT_TRUE(fNext->Runs().empty());
  fLink->OnCancelPrinting(false);
  EXPECT_EQ(fNext->Stream(), fStream);
  EXPECT_EQ(fNext->Cancels(), (std::vector<bool>{true, false}));
}

TEST_F(BufferedTest, CloseSendsEverythingOnceAndASecondCloseSendsNothing) {
  Open();
  Write(Bytes(100));
  fLink->CloseIO();
  EXPECT_FALSE(fLink->IOIsOpen());
  EXPECT_EQ(fNext->Stream(), fStream);
  EXPECT_EQ(fNext->Closes(), 1);
  fLink->CloseIO();
  EXPECT_EQ(fNext->Stream(), fStream);
}

TEST_F(BufferedTest, AFailedPassLeavesTheHeldBytesAsTheyWere) {
  Open();
  Write(Bytes(10));
  fNext->failWrites = true;
  std::string big = Bytes(5000, 'B');
  EXPECT_THROW(fLink->ToDevice(big.data(), big.size(), kCmdStateNone), AOrvException);
  fNext->failWrites = false;
  fLink->FlushIO(true);
  EXPECT_EQ(fNext->Stream(), fStream);
}

TEST_F(BufferedTest, TheKeeperSendsHeldBytesAFewAtATimeWhenIdle) {
  Open(4096, 16, 2000, 3);
  Write(Bytes(5000));
  ASSERT_TRUE(WaitForStream(5000));
  // 4984 at once, then the 16 held bytes in idle sends of 3 (the last of 1).
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{4984, 3, 3, 3, 3, 3, 1}));
  EXPECT_EQ(fNext->Stream(), fStream);
}

TEST_F(BufferedTest, BytesTheKeeperSentAreNeverPartOfTheNextReserve) {
  Open(32, 16, 1000, 1);
  Write(Bytes(20));
  ASSERT_TRUE(WaitForStream(20));
  Write(Bytes(12, 'K'));  // does not fit; nothing held is left to complete the reserve
  fLink->FlushIO(true);
  EXPECT_EQ(fNext->Stream(), fStream);
}

TEST_F(BufferedTest, RandomRunsAndFlushesReachTheNextLinkOnceInOrder) {
  std::mt19937 random(17);
  for (unsigned long capacity : {1ul, 2ul, 17ul, 64ul, 4096ul}) {
    SCOPED_TRACE(capacity);
    TearDown();
    fNext = nullptr;
    fStream.clear();
    Open(capacity, 16);
    for (int i = 0; i < 400; ++i) {
      Write(Bytes(random() % 150, static_cast<char>('a' + i % 20)));
      if (random() % 7 == 0) fLink->FlushIO(random() % 2 == 0);
    }
    fLink->FlushIO(true);
    EXPECT_EQ(fNext->Stream(), fStream);
    fLink->Release();
    fLink = nullptr;
  }
}

TEST_F(BufferedTest, WritesRaceTheKeeperCancelAndClose) {
  Open(256, 16, 200, 1);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
      std::string run = Bytes(random() % 40, static_cast<char>('a' + i % 20));
      fLink->ToDevice(run.data(), run.size(), kCmdStateNone);
      fStream += run;
    }
    done = true;
  });
  while (!done) fLink->OnCancelPrinting(false);
  writer.join();
  fLink->CloseIO();
  EXPECT_EQ(fNext->Stream(), fStream);
}

}  // namespace
