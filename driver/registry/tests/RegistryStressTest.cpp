// Registration, lookup, creation and reference counting from several
// threads at once: run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/registry/AClassFactory.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::CreatableProtocol;

// Atomic because components are built and destroyed on several threads at once.
std::atomic<int> gLive{0};

class IStressComponent : public CreatableProtocol {};

class AStressRoot : public ACreatable<IStressComponent, void*>,
                    public AClassRegistry2Base<AStressRoot> {};

class AStressComponent : public AStressRoot {
 public:
  AStressComponent() { ++gLive; }
  ~AStressComponent() override { --gLive; }
  void FinalConstruct(void*) {}
};

using StressFactory = AStressRoot::AClassFactory<AStressComponent>;

TEST(RegistryStress, ConcurrentRegistrationLookupAndCounting) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  StressFactory shared("AShared");
  // Held by this reference throughout, so the Retain and Release pairs of the threads cannot bring
  // the count to 0.
  IStressComponent* sharedObject =
      static_cast<AStressRoot*>(AStressRoot::CRFindFactory("AShared")->Create(nullptr));

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop goes on changing it while the thread runs.
    threads.emplace_back([t, sharedObject] {
      for (int round = 0; round < kRounds; ++round) {
        // Thread 2 in round 17 uses "AStress2_17". No other thread registers that name, so the
        // lookup after the block must fail.
        std::string name = "AStress" + std::to_string(t) + "_" + std::to_string(round);
        {
          StressFactory own(name.c_str());
          CreatableProtocol* object = AStressRoot::CRFindFactory(name.c_str())->Create(nullptr);
          // The count goes 1, 2, 1, 0, so the object is gone before its factory.
          object->Retain();
          object->Release();
          object->Release();
        }
        try {
          AStressRoot::CRFindFactory(name.c_str());
          ADD_FAILURE() << name;
        } catch (AOrvNotFoundException const&) {
        }
        sharedObject->Retain();
        sharedObject->Release();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // After 4 * 200 balanced pairs a lost update would leave a count other than 1.
  EXPECT_EQ(sharedObject->GetRetainCount(), 1);
  sharedObject->Release();
  EXPECT_EQ(gLive.load(), 0);
}

}  // namespace
