/*
 * Checks who owns what in the holder classes by watching counts: the retain count of an object,
 * the number of objects destroyed and the number of blocks freed. Each test starts from a known
 * reference, passes it through construction, copy, move, reset or release, and checks the count
 * after each step. The counters live outside the holders, so they can still be read once the held
 * object is gone.
 */
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/array_auto_ptr.h"
#include "platform/orvutils/refcounted_array.h"
#include "platform/orvutils/tests/CountedComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

typedef orvutils_test::CountedComponent Counted;

// Records the blocks the allocator gives back.
template <class T>
struct CountingAllocator : std::allocator<T> {
  // One counter per element type. The array test reads the unsigned char one, because that is the
  // type through which the block is given back.
  static inline int freed = 0;
  CountingAllocator() = default;
  template <class U>
  CountingAllocator(const CountingAllocator<U>&) {}
  // Hides the base function, which is not virtual, so only calls made through this type are
  // counted.
  void deallocate(T* p, std::size_t n) {
    ++freed;
    std::allocator<T>::deallocate(p, n);
  }
};

}  // namespace

TEST(CreatableProtocol, CountsStartAtOneAndTheLastReleaseDestroysOnce) {
  // Declared before the object, which is given its address, so it can be read after the last
  // Release, when the object may no longer be touched.
  std::atomic<int> destroyed{0};
  Counted* object = new Counted(&destroyed);
  EXPECT_EQ(object->GetRetainCount(), 1);
  EXPECT_EQ(object->Retain(), 2);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(AutoResource, ResetWithAcquireRetainsNewAndReleasesOld) {
  std::atomic<int> destroyed{0};
  Counted* first = new Counted(&destroyed);
  Counted* second = new Counted(&destroyed);
  // Makes the count 2, so the object survives when the holder drops its own reference.
  first->Retain();  // kept alive by the test as well
  {
    AutoResource<Counted, AcquireableTraits<Counted> > holder(first);
    EXPECT_EQ(first->GetRetainCount(), 2);
    // Passing true makes the holder take a new reference instead of adopting the caller's: second
    // goes from 1 to 2, and first falls from 2 to 1.
    holder.reset(second, true);
    EXPECT_EQ(second->GetRetainCount(), 2);
    EXPECT_EQ(first->GetRetainCount(), 1);
    // Resetting to the object already held keeps it alive.
    holder.reset(second, true);
    EXPECT_EQ(second->GetRetainCount(), 2);

    // Copying adds a reference, 2 to 3. Moving hands that one on and leaves copy null, so at the
    // end of the scope just holder and moved release, and the count falls from 3 to 1.
    AutoResource<Counted> copy(holder);
    EXPECT_EQ(second->GetRetainCount(), 3);
    AutoResource<Counted> moved(std::move(copy));
    EXPECT_EQ(second->GetRetainCount(), 3);
    EXPECT_EQ(copy.get(), nullptr);
  }
  EXPECT_EQ(second->GetRetainCount(), 1);
  EXPECT_EQ(second->Release(), 0);
  EXPECT_EQ(first->Release(), 0);
  EXPECT_EQ(destroyed.load(), 2);

  // Null is accepted on both sides, so an empty holder needs no check of its own.
  AcquireableTraits<Counted>::_Acquire(nullptr);
  AcquireableTraits<Counted>::_Release(nullptr);
  AutoResource<Counted> empty;
  empty.reset(nullptr, true);
  EXPECT_FALSE(empty);
}

TEST(AutoResource, GrabGivesTheCallerAReferenceAndReleaseForgetsWithoutReleasing) {
  std::atomic<int> destroyed{0};
  Counted* object = new Counted(&destroyed);
  Counted* grabbed = nullptr;
  {
    AutoResource<Counted> holder(object);
    // _Grab adds a reference for the caller, so the count is 2 while the holder keeps its own.
    grabbed = AcquireableTraits<Counted>::_Grab(holder);
    EXPECT_EQ(grabbed, object);
    EXPECT_EQ(object->GetRetainCount(), 2);
    EXPECT_EQ(holder.get(), object);
    EXPECT_EQ(AcquireableTraits<Counted>::_Grab(AutoResource<Counted>()), nullptr);
  }
  // The grabbed reference outlives the holder.
  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_EQ(grabbed->GetRetainCount(), 1);

  // Adopts the grabbed reference without retaining; the count stays 1.
  AutoResource<Counted> holder(grabbed);
  EXPECT_EQ(holder.release(), object);
  EXPECT_FALSE(holder);
  EXPECT_EQ(object->GetRetainCount(), 1);  // released to the caller, not released
  Counted* pointer = object;
  // Clears the caller's pointer without touching the count, so object is needed for the final
  // Release.
  AcquireableTraits<Counted>::_Invalidate(pointer);
  EXPECT_EQ(pointer, nullptr);
  EXPECT_EQ(object->GetRetainCount(), 1);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(RefcountedArray, SharedBlockLivesUntilTheLastHandleAndKeepsItsLayout) {
  typedef refcounted_array<unsigned short, CountingAllocator> Chars;
  // The counter is static, so it is set to zero before this test relies on it.
  CountingAllocator<unsigned char>::freed = 0;
  const unsigned short text[] = {'a', 'b', 'c'};
  {
    auto first = std::make_unique<Chars>(text, 3);
    Chars second(*first);
    EXPECT_EQ(second.get(), first->get());
    EXPECT_EQ(second.use_count(), 2);
    // The count sits behind the terminating element, on a 4-byte boundary.
    auto* base = reinterpret_cast<unsigned char*>(first->get());
    // Three elements of two bytes are 6 bytes, and 6 / 4 * 4 + 4 is 8. The terminating element
    // fills bytes 6 and 7, and the count follows at 8.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(first->count_ref__()), base + (3 * 2) / 4 * 4 + 4);
    EXPECT_EQ(first->get()[3], 0);
    first.reset();
    EXPECT_EQ(CountingAllocator<unsigned char>::freed, 0);
    EXPECT_EQ(second[2], 'c');
    EXPECT_EQ(second.use_count(), 1);
  }
  EXPECT_EQ(CountingAllocator<unsigned char>::freed, 1);

  // Layout for byte elements of every length modulo four.
  for (std::uint32_t n = 0; n < 9; ++n) {
    // With no source, the terminator must still be zero. For n = 3 it is byte 3 and the count
    // starts at 4; for n = 4 it is byte 4, so the count moves to 8.
    refcounted_array<char, std::allocator> bytes(nullptr, n);
    auto* base = reinterpret_cast<unsigned char*>(bytes.get());
    EXPECT_EQ(reinterpret_cast<unsigned char*>(bytes.count_ref__()), base + n / 4 * 4 + 4) << n;
    EXPECT_EQ(*bytes.count_ref__(), 1) << n;
    EXPECT_EQ(bytes.get()[n], 0) << n;
  }

  refcounted_array<char, std::allocator> none;
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(none.count_ref__(), nullptr);
  refcounted_array<char, std::allocator> alsoNone(none);
  // Copying an empty handle creates no block and no count.
  EXPECT_EQ(alsoNone.use_count(), 0);
}

TEST(ArrayAutoPtr, FreesOnlyWhileOwning) {
  char* handedOver = nullptr;
  {
    array_auto_ptr<char> holder(new char[8]);
    EXPECT_TRUE(holder.owns());
    // release gives up ownership but keeps the pointer readable, unlike AutoResource, which is
    // empty afterwards.
    handedOver = holder.release();
    EXPECT_FALSE(holder.owns());
    EXPECT_EQ(holder.get(), handedOver);
  }
  std::strcpy(handedOver, "still");  // not freed by the holder
  delete[] handedOver;

  array_auto_ptr<char> empty;
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_FALSE(empty.owns());
}

TEST(CF_auto_ptr, HoldsOneReferenceAndRetainedTakesItsOwn) {
  const long value = 7;
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberLongType, &value);
  {
    // Retained takes a second reference beside the one from CFNumberCreate, so the count is 2, and
    // 3 while the copy lives.
    CF_auto_ptr<CFNumberRef> held = CF_auto_ptr<CFNumberRef>::Retained(number);
    EXPECT_EQ(CFGetRetainCount(number), 2);
    {
      CF_auto_ptr<CFNumberRef> copy(held);
      EXPECT_EQ(CFGetRetainCount(number), 3);
    }
    EXPECT_EQ(CFGetRetainCount(number), 2);
    EXPECT_FALSE(CF_auto_ptr<CFNumberRef>::Retained(nullptr));
  }
  EXPECT_EQ(CFGetRetainCount(number), 1);
  // The plain constructor adopts the remaining reference, so reset drops the last one and number
  // must not be used afterwards.
  CF_auto_ptr<CFNumberRef> owner(number);
  owner.reset();
  EXPECT_FALSE(owner);
}
