// The one Core Foundation holder: each way of making, copying, moving and
// emptying it leaves the object with the count it should have.
#include "platform/cf/CFHolder.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/cf/CFNumber.h"

namespace {

using orv::cf::CFHolder;

// A fresh number (count 1) that the test keeps one reference to, so that
// the count can be read after every holder is gone.
class CFHolderTest : public ::testing::Test {
 protected:
  CFHolderTest() {
    const long value = 7;
    fKept.reset(CFNumberCreate(nullptr, kCFNumberLongType, &value));
    fNumber = fKept.get();
  }
  CFIndex Count() const { return CFGetRetainCount(fNumber); }
  // One more reference, for a holder to take over.
  CFNumberRef Extra() const { return static_cast<CFNumberRef>(CFRetain(fNumber)); }

  CFHolder<CFNumberRef> fKept;
  CFNumberRef fNumber = nullptr;
};

TEST_F(CFHolderTest, TakesOverOrRetainsAndReleasesOnceWhenItGoes) {
  {
    CFHolder<CFNumberRef> taken(Extra());
    EXPECT_EQ(Count(), 2);
    CFHolder<CFNumberRef> retained = CFHolder<CFNumberRef>::Retained(fNumber);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(taken.get(), fNumber);
    EXPECT_EQ(retained.get(), fNumber);
  }
  EXPECT_EQ(Count(), 1);
}

TEST_F(CFHolderTest, CopiesHoldOneReferenceEachMovesHandItOver) {
  CFHolder<CFNumberRef> first(Extra());
  {
    CFHolder<CFNumberRef> copy(first);
    EXPECT_EQ(Count(), 3);
    CFHolder<CFNumberRef> assigned;
    assigned = copy;
    EXPECT_EQ(Count(), 4);
  }
  EXPECT_EQ(Count(), 2);
  CFHolder<CFNumberRef> moved(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(Count(), 2);
  CFHolder<CFNumberRef> target(Extra());
  target = std::move(moved);  // the reference target held goes
  EXPECT_FALSE(moved);
  EXPECT_EQ(Count(), 2);
}

TEST_F(CFHolderTest, ResetReleasesTheOldReferenceAndReleaseGivesItAway) {
  CFHolder<CFNumberRef> held(Extra());
  held.reset(Extra());
  EXPECT_EQ(Count(), 2);
  held.reset();
  EXPECT_FALSE(held);
  EXPECT_EQ(Count(), 1);
  held.reset(Extra());
  CFNumberRef given = held.release();
  EXPECT_FALSE(held);
  EXPECT_EQ(given, fNumber);
  EXPECT_EQ(Count(), 2);
  CFRelease(given);
}

TEST(CFHolderNullTest, NullIsHeldAndDroppedSafely) {
  CFHolder<CFNumberRef> empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(CFHolder<CFNumberRef>::Retained(nullptr));
  CFHolder<CFNumberRef> copy(empty);
  EXPECT_EQ(copy.get(), nullptr);
  empty.reset();
  EXPECT_EQ(empty.release(), nullptr);
}

}  // namespace
