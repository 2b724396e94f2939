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
    link_ =
        ACRIOInterface::Create(AOrvString("AIOBufferedInterface"), gConnection, basicIO_, nullptr);
    next_ = ARecordingLink::Make();
    next_->capacity = capacity;
    next_->reserve = reserve;
    next_->idleTimeout = idleTimeout;
    next_->perIdle = perIdle;
    link_->SetNextInterface(next_);
    ABucket bucket;
    link_->OpenIO(bucket);
  }
  void TearDown() override {
    if (link_ != nullptr) link_->Release();
    if (next_ != nullptr) next_->Release();
  }
  void Write(std::string const& bytes, CmdState state = kCmdStateWhole) {
    link_->ToDevice(bytes.data(), bytes.size(), state);
    stream_ += bytes;
  }
  std::vector<size_t> RunSizes() const {
    std::vector<size_t> sizes;
    for (auto const& run : next_->Runs()) sizes.push_back(run.bytes.size());
    return sizes;
  }
  // Waits until the next link has `size` bytes (the keeper sends them).
  bool WaitForStream(size_t size) {
    for (int i = 0; i < 20000 && next_->Stream().size() < size; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return next_->Stream().size() >= size;
  }

  ABasicIO basicIO_{new ABasicIOImpl(ABucket())};
  IIOInterface* link_ = nullptr;
  ARecordingLink* next_ = nullptr;
  std::string stream_;
};

std::string Bytes(size_t n, char first = 'a') {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(first + i % 23);
  return bytes;
}

TEST_F(BufferedTest, ASmallRunIsStoredAndTheFitTestIsStrict) {
  Open();
  EXPECT_TRUE(link_->HasInternalBuffering());
  Write(Bytes(10));
  EXPECT_TRUE(next_->Runs().empty());
  Write(Bytes(4085));  // fill 4095: still stored
  EXPECT_TRUE(next_->Runs().empty());
  Write(Bytes(1));  // fill would be exactly 4096: the sending way
  EXPECT_EQ(RunSizes(), std::vector<size_t>{4096 - 16});
  link_->FlushIO(true);
  EXPECT_EQ(next_->Stream(), stream_);
}

TEST_F(BufferedTest, ALargeRunPassesOnAllButTheReserveInOneCall) {
  Open();
  Write(Bytes(10000));
  EXPECT_EQ(RunSizes(), std::vector<size_t>{9984});
  EXPECT_EQ(next_->Stream(), stream_.substr(0, 9984));
  link_->FlushIO(true);
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{9984, 16}));
  EXPECT_EQ(next_->Stream(), stream_);
}

TEST_F(BufferedTest, ASmallRunThatDoesNotFitKeepsTheLastStoredBytesWithIt) {
  Open();
  Write(Bytes(4090));
  Write(Bytes(8, 'A'));
  // Held 4090: all but the last 8 stored bytes go on; the reserve is those
  // 8 and the 8 new ones.
  EXPECT_EQ(RunSizes(), std::vector<size_t>{4082});
  link_->FlushIO(true);
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{4082, 16}));
  EXPECT_EQ(next_->Runs()[1].bytes, stream_.substr(4082));
}

TEST_F(BufferedTest, FlushesKeepOrSendTheReserveAndAreForwarded) {
  Open();
  Write(Bytes(16));
  link_->FlushIO(false);
  EXPECT_TRUE(next_->Runs().empty());
  Write(Bytes(5));
  link_->FlushIO(false);  // 21 held: 5 go on, 16 stay
  EXPECT_EQ(RunSizes(), std::vector<size_t>{5});
  link_->FlushIO(true);
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{5, 16}));
  link_->FlushIO(true);  // nothing left
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{5, 16}));
  EXPECT_EQ(next_->Flushes(), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(next_->Stream(), stream_);
  for (auto const& run : next_->Runs()) EXPECT_EQ(run.state, kCmdStateNone);
}

TEST_F(BufferedTest, CancelFlushesOnlyWhenIOIsNotBlocked) {
  Open();
  Write(Bytes(30));
  link_->OnCancelPrinting(true);
  EXPECT_TRUE(next_->Runs().empty());
  link_->OnCancelPrinting(false);
  EXPECT_EQ(next_->Stream(), stream_);
  EXPECT_EQ(next_->Cancels(), (std::vector<bool>{true, false}));
}

TEST_F(BufferedTest, CloseSendsEverythingOnceAndASecondCloseSendsNothing) {
  Open();
  Write(Bytes(100));
  link_->CloseIO();
  EXPECT_FALSE(link_->IOIsOpen());
  EXPECT_EQ(next_->Stream(), stream_);
  EXPECT_EQ(next_->Closes(), 1);
  link_->CloseIO();
  EXPECT_EQ(next_->Stream(), stream_);
}

TEST_F(BufferedTest, AFailedPassLeavesTheHeldBytesAsTheyWere) {
  Open();
  Write(Bytes(10));
  next_->failWrites = true;
  std::string big = Bytes(5000, 'B');
  EXPECT_THROW(link_->ToDevice(big.data(), big.size(), kCmdStateNone), AOrvException);
  next_->failWrites = false;
  link_->FlushIO(true);
  EXPECT_EQ(next_->Stream(), stream_);
}

TEST_F(BufferedTest, TheKeeperSendsHeldBytesAFewAtATimeWhenIdle) {
  Open(4096, 16, 2000, 3);
  Write(Bytes(5000));
  ASSERT_TRUE(WaitForStream(5000));
  // 4984 at once, then the 16 held bytes in idle sends of 3 (the last of 1).
  EXPECT_EQ(RunSizes(), (std::vector<size_t>{4984, 3, 3, 3, 3, 3, 1}));
  EXPECT_EQ(next_->Stream(), stream_);
}

TEST_F(BufferedTest, BytesTheKeeperSentAreNeverPartOfTheNextReserve) {
  Open(32, 16, 1000, 1);
  Write(Bytes(20));
  ASSERT_TRUE(WaitForStream(20));
  Write(Bytes(12, 'K'));  // does not fit; nothing held is left to complete the reserve
  link_->FlushIO(true);
  EXPECT_EQ(next_->Stream(), stream_);
}

TEST_F(BufferedTest, RandomRunsAndFlushesReachTheNextLinkOnceInOrder) {
  std::mt19937 random(17);
  for (unsigned long capacity : {1ul, 2ul, 17ul, 64ul, 4096ul}) {
    SCOPED_TRACE(capacity);
    TearDown();
    next_ = nullptr;
    stream_.clear();
    Open(capacity, 16);
    for (int i = 0; i < 400; ++i) {
      Write(Bytes(random() % 150, static_cast<char>('a' + i % 20)));
      if (random() % 7 == 0) link_->FlushIO(random() % 2 == 0);
    }
    link_->FlushIO(true);
    EXPECT_EQ(next_->Stream(), stream_);
    link_->Release();
    link_ = nullptr;
  }
}

TEST_F(BufferedTest, WritesRaceTheKeeperCancelAndClose) {
  Open(256, 16, 200, 1);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
      std::string run = Bytes(random() % 40, static_cast<char>('a' + i % 20));
      link_->ToDevice(run.data(), run.size(), kCmdStateNone);
      stream_ += run;
    }
    done = true;
  });
  while (!done) link_->OnCancelPrinting(false);
  writer.join();
  link_->CloseIO();
  EXPECT_EQ(next_->Stream(), stream_);
}

}  // namespace
