// Many threads on one lock word, one reference count and shared buffers: run
// under ThreadSanitizer, a missing barrier shows as a reported race, and a
// lost update as a wrong total.

#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/OrvCore.h"
#include "platform/orvutils/refcounted_array.h"
#include "platform/orvutils/tests/CountedComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;

template <class Body>
void RunOnThreads(Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&body, t] { body(t); });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

TEST(Stress, CriticalRegionGuardsPlainData) {
  std::int32_t word = 0;
  long long total = 0;  // plain: only touched inside the region
  std::uint32_t otherWord = 0;
  long long otherTotal = 0;
  RunOnThreads([&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      if (t % 2) {
        __begin_critical_region(&word);
        total += 1;
        __end_critical_region(&word);
      } else {
        __begin_critical_region(&otherWord);
        otherTotal += 2;
        __end_critical_region(&otherWord);
      }
    }
  });
  EXPECT_EQ(total, static_cast<long long>(kThreads / 2) * kRounds);
  EXPECT_EQ(otherTotal, static_cast<long long>(kThreads / 2) * kRounds * 2);
  EXPECT_EQ(word, 0);
}

TEST(Stress, ReferenceCountsAndLastReleaseDestroyOnce) {
  typedef orvutils_test::CountedComponent Component;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> destroyed{0};
    Component* object = new Component(&destroyed);
    for (int t = 1; t < kThreads; ++t) object->Retain();
    RunOnThreads([&](int) {
      for (int i = 0; i < 200; ++i) {
        object->Retain();
        EXPECT_EQ(object->payload, 7);
        object->GetRetainCount();
        object->Release();
      }
      object->Release();  // each thread gives up its own reference
    });
    EXPECT_EQ(destroyed.load(), 1);
  }
}

TEST(Stress, SharedBuffersAndStringCachesAcrossThreads) {
  const char text[] = "shared buffer";
  refcounted_array<char, std::allocator> original(text, sizeof text - 1);
  const AOrvString constant("kPrinterInfoAttr");
  std::atomic<int> mismatches{0};
  RunOnThreads([&](int) {
    for (int i = 0; i < 2000; ++i) {
      refcounted_array<char, std::allocator> copy(original);
      refcounted_array<char, std::allocator> second(copy);
      if (std::strcmp(second.get(), text) != 0) ++mismatches;
      // Concurrent first use of the caches of one string.
      AOrvString local(constant);
      if (std::strcmp(constant.GetCString(), "kPrinterInfoAttr") != 0 || local[1] != 'P')
        ++mismatches;
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(original.use_count(), 1);
}

TEST(Stress, FirstUseOfTheCachesOfOneStringFromManyThreads) {
  // Each round starts with a fresh string whose caches every thread fills,
  // reads and shares by copying at once, in the default and other encodings.
  std::unique_ptr<AOrvString> shared = std::make_unique<AOrvString>("caf\xC3\xA9 Tessel1");
  auto nextRound = [&]() noexcept { shared = std::make_unique<AOrvString>("caf\xC3\xA9 Tessel1"); };
  std::barrier<> roundStart(kThreads);
  std::barrier roundEnd(kThreads, nextRound);
  std::atomic<int> mismatches{0};
  RunOnThreads([&](int t) {
    for (int round = 0; round < 300; ++round) {
      roundStart.arrive_and_wait();
      const AOrvString& text = *shared;
      const CFStringEncoding other = t % 2 ? kCFStringEncodingISOLatin1 : kCFStringEncodingMacRoman;
      const char* bytes = text.GetCString(other);
      AOrvString copy(text);
      if (std::strcmp(text.GetCString(), "caf\xC3\xA9 Tessel1") != 0 || copy[3] != 0xE9 ||
          text.GetCString(other) != bytes || std::strlen(copy.GetCString(other)) != 12)
        ++mismatches;
      roundEnd.arrive_and_wait();
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
}
