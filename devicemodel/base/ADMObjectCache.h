#pragma once
// A thread-safe key -> object cache whose entries carry the time they were
// stored: a reader takes an entry only while it is younger than an interval
// of the reader's choosing.  Time is the wall time of the suite's one clock
// (platform/carbon/Clock.h); an entry stamped ahead of the clock (the clock
// was set back) is judged by the absolute difference.
//
// Keys and objects are property-list values (PlistValue); the null value is
// nil.  A nil key is refused with an NSException
// (NSInternalInconsistencyException, "ADMObjectCache: key should be not
// nil"); caching a nil object does nothing.  Any thread may use a cache.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlistValue.h"

class ADMObjectCache : public NSObject {
 public:
  // +objectCache.
  static std::shared_ptr<ADMObjectCache> ObjectCache();
  ADMObjectCache() = default;
  ~ADMObjectCache() override;

  std::string ClassName() const override { return "ADMObjectCache"; }

  // Stores the object with the time now, in place of any entry of the key.
  void CacheObjectForKey(const PlistValue& object, const PlistValue& key);
  // The object when its entry is at most `seconds` old (an age equal to
  // the interval is fresh); nil when there is none or it is older (a stale
  // entry stays).
  PlistValue CachedObjectForKeyWithinInterval(const PlistValue& key, double seconds);
  void RemoveObjectForKey(const PlistValue& key);
  void RemoveAllObjects();

  // Kept weakly; no operation calls it.
  std::shared_ptr<NSObject> Delegate() const;
  void SetDelegate(const std::shared_ptr<NSObject>& delegate);
  // The cache does nothing in run loops.
  void ScheduleInRunLoop(NSRunLoop&, const std::string&) {}
  void RemoveFromRunLoop(NSRunLoop&, const std::string&) {}

 private:
  struct Entry {
    PlistValue object;
    std::int64_t stored;  // wall microseconds
  };
  struct KeyHash {
    std::size_t operator()(const PlistValue& v) const { return v.Hash(); }
  };

  mutable std::mutex fLock;
  std::unordered_map<PlistValue, Entry, KeyHash> fContainer;
  std::weak_ptr<NSObject> fDelegate;
};
