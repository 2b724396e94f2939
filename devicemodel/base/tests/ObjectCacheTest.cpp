// The object cache on a fake clock.
#include <gtest/gtest.h>

#include "devicemodel/base/ADMObjectCache.h"
#include "tests/support/PrintPlistValue.h"
#include "tests/support/scan/FakeClock.h"

namespace {

TEST(ObjectCacheTest, FreshnessTable) {
  struct Row {
    const char* name;
    std::int64_t wallMove;  // microseconds after storing (negative: the clock set back)
    // In seconds, unlike wallMove: 5.0 stands against 5000000.
    double interval;
    bool fresh;
  };
  // The distance between stamp and clock decides, in either direction, and the limit itself still
  // counts as fresh. A stamp four seconds ahead passes an interval of five, one six seconds ahead
  // does not.
  const Row rows[] = {
      {"age equal to the interval", 5000000, 5.0, true},
      {"one microsecond older", 5000001, 5.0, false},
      {"interval 0, same instant", 0, 0.0, true},
      {"interval 0, a microsecond later", 1, 0.0, false},
      {"stamp ahead within the interval", -4000000, 5.0, true},
      {"stamp ahead by more than the interval", -6000000, 5.0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    orv_test::FakeClock clock;
    auto cache = ADMObjectCache::ObjectCache();
    cache->CacheObjectForKey("value", "key");
    // The wall time is set rather than advanced, so that a row can place it before the moment of
    // storing.
    clock.SetWall(orv_test::FakeClock::kDefaultWall + r.wallMove);
    // A null value is the answer for an entry that is too old.
    EXPECT_EQ(cache->CachedObjectForKeyWithinInterval("key", r.interval),
              r.fresh ? PlistValue("value") : PlistValue());
  }
}

TEST(ObjectCacheTest, StoringRenewsAndStaleEntriesStay) {
  orv_test::FakeClock clock;
  auto cache = ADMObjectCache::ObjectCache();
  cache->CacheObjectForKey(1, "k");
  clock.Advance(4000000);
  // Storing again renews the stamp as well as the value: four seconds later the age is 4, not 8,
  // and the entry is fresh.
  cache->CacheObjectForKey(2, "k");
  clock.Advance(4000000);
  EXPECT_EQ(cache->CachedObjectForKeyWithinInterval("k", 5.0), PlistValue(2));
  // Now the age is 6 seconds, too old for an interval of 5 but not for 60. The lookup that fails
  // does not delete the entry.
  clock.Advance(2000000);
  EXPECT_TRUE(cache->CachedObjectForKeyWithinInterval("k", 5.0).IsNull());
  EXPECT_EQ(cache->CachedObjectForKeyWithinInterval("k", 60.0), PlistValue(2));  // still there
  cache->CacheObjectForKey(PlistValue(), "k");  // nil: the older entry stays
  EXPECT_EQ(cache->CachedObjectForKeyWithinInterval("k", 60.0), PlistValue(2));
  cache->RemoveObjectForKey("k");
  EXPECT_TRUE(cache->CachedObjectForKeyWithinInterval("k", 60.0).IsNull());
  cache->CacheObjectForKey(3, PlistValue::Array{1, 2});  // any value is a key
  cache->RemoveAllObjects();
  EXPECT_TRUE(cache->CachedObjectForKeyWithinInterval(PlistValue::Array{1, 2}, 60.0).IsNull());
}

TEST(ObjectCacheTest, NilKeyIsRefused) {
  auto cache = ADMObjectCache::ObjectCache();
  // The first pass tries storing and the second looking up, as both must refuse a null key.
  for (int call = 0; call < 2; ++call) {
    try {
      if (call == 0) {
        cache->CacheObjectForKey("value", PlistValue());
      } else {
        cache->CachedObjectForKeyWithinInterval(PlistValue(), 1.0);
      }
      // Reached only when the call above did not throw.
      ADD_FAILURE() << "no exception for call " << call;
    } catch (const NSException& e) {
      EXPECT_EQ(e.Name(), NSInternalInconsistencyException);
      EXPECT_EQ(e.Reason(), "ADMObjectCache: key should be not nil");
    }
  }
}

TEST(ObjectCacheTest, DelegateIsKeptWeakly) {
  auto cache = ADMObjectCache::ObjectCache();
  auto delegate = std::make_shared<NSObject>();
  cache->SetDelegate(delegate);
  EXPECT_EQ(cache->Delegate(), delegate);
  // The test held the last strong pointer, so the delegate dies here and the cache must answer
  // null instead of keeping it alive.
  delegate.reset();
  EXPECT_EQ(cache->Delegate(), nullptr);
}

}  // namespace
