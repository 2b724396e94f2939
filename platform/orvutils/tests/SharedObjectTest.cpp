/*
 * Checks that ASharedObject adds a reference count to a plain class and that ASharedObjectPtr
 * keeps that count balanced. AThing tracks its live instances in gAlive, which each test sets to
 * zero first, so a leak or an early delete shows as a wrong number. The counts returned by AddRef
 * and Release are checked along the way, last of all with many threads at work.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/orvutils/ASharedObject.h"

using com_orv_cups_tessel1_util_1_0::ASharedObject;
using com_orv_cups_tessel1_util_1_0::ASharedObjectPtr;

namespace {

// A plain int is enough: the threaded test creates and destroys its object on the main thread.
int gAlive = 0;

class IThing {
 public:
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual IThing* Clone() const = 0;
  virtual int Value() const = 0;

 protected:
  // Protected, so holders of an IThing cannot delete it directly and have to go through Release.
  virtual ~IThing() = default;
};

// Leaves AddRef, Release and Clone pure virtual, so it cannot be created by itself; ASharedObject
// supplies them.
class AThing : public IThing {
 public:
  explicit AThing(int value, bool fail = false) : fValue(value) {
    // Throws before the increment. No destructor runs for an object whose constructor threw, so
    // gAlive stays balanced.
    if (fail) throw std::runtime_error("no");
    ++gAlive;
  }
  // A copy has to be counted as well, since its destructor will take one off.
  AThing(const AThing& other) : IThing(other), fValue(other.fValue) { ++gAlive; }
  ~AThing() override { --gAlive; }
  int Value() const override { return fValue; }

 private:
  int fValue;
};

TEST(SharedObject, CountsFromOneAndTheLastReleaseDestroys) {
  gAlive = 0;
  IThing* thing = ASharedObject<AThing>::Create(7);
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(thing->AddRef(), 2);
  EXPECT_EQ(thing->Release(), 1);
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(thing->Release(), 0);
  EXPECT_EQ(gAlive, 0);
}

TEST(SharedObject, CloneIsAFreshObjectWithItsOwnCount) {
  gAlive = 0;
  IThing* thing = ASharedObject<AThing>::Create(3);
  // Raises the original to two, so a clone that copied the count would not reach zero on its first
  // Release.
  thing->AddRef();
  IThing* copy = thing->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, thing);
  EXPECT_EQ(copy->Value(), 3);
  EXPECT_EQ(copy->Release(), 0);
  EXPECT_EQ(thing->Release(), 1);
  EXPECT_EQ(thing->Release(), 0);
  EXPECT_EQ(gAlive, 0);
}

TEST(SharedObject, AThrowingConstructorGivesNull) {
  gAlive = 0;
  EXPECT_EQ(ASharedObject<AThing>::Create(1, true), nullptr);
  EXPECT_EQ(gAlive, 0);
}

TEST(SharedObjectPtr, ReleasesOnEveryWayOutAndCopiesAddAReference) {
  gAlive = 0;
  {
    ASharedObjectPtr<IThing> held(ASharedObject<AThing>::Create(5));
    ASharedObjectPtr<IThing> second = held;
    // The two handles hold one reference each, so this makes three. The next line drops it again
    // by hand.
    EXPECT_EQ(held->AddRef(), 3);
    held->Release();
    ASharedObjectPtr<IThing> moved(std::move(second));
    EXPECT_FALSE(second);
    EXPECT_EQ(moved->Value(), 5);
  }
  EXPECT_EQ(gAlive, 0);
  ASharedObjectPtr<IThing> held(ASharedObject<AThing>::Create(5));
  // Gives the reference up without dropping it. The later reset(raw) takes it back without adding
  // one, so the empty reset after it destroys the object.
  IThing* raw = held.release();
  EXPECT_FALSE(held);
  EXPECT_EQ(gAlive, 1);
  held.reset(raw);
  held.reset();
  EXPECT_EQ(gAlive, 0);
}

// References taken and dropped on many threads at once leave the count
// exact: the object goes exactly when the last one is dropped.
TEST(SharedObjectThreads, ConcurrentAddRefAndRelease) {
  gAlive = 0;
  IThing* thing = ASharedObject<AThing>::Create(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Taken here and not inside the thread, so that the new thread already owns a reference when
    // it starts. It drops that reference as its last step.
    thing->AddRef();
    threads.emplace_back([thing] {
      for (int i = 0; i < 10000; ++i) {
        thing->AddRef();
        thing->Release();
      }
      thing->Release();
    });
  }
  for (auto& thread : threads) thread.join();
  // The eight thread references are gone and the creator's remains. The cast is needed because
  // IThing does not offer GetRefCount.
  EXPECT_EQ(static_cast<ASharedObject<AThing>*>(thing)->GetRefCount(), 1);
  EXPECT_EQ(thing->Release(), 0);
  EXPECT_EQ(gAlive, 0);
}

}  // namespace
