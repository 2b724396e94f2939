#include "devicemodel/base/ADMObjectCache.h"

#include <cmath>
#include <cstdlib>

#include "platform/carbon/Clock.h"

namespace {

void RefuseNilKey(const PlistValue& key) {
  NSAssert(!key.IsNull(), "ADMObjectCache: key should be not nil");
}

}  // namespace

std::shared_ptr<ADMObjectCache> ADMObjectCache::ObjectCache() {
  return std::make_shared<ADMObjectCache>();
}

ADMObjectCache::~ADMObjectCache() {
  std::unordered_map<PlistValue, Entry, KeyHash> gone;
  std::lock_guard<std::mutex> guard(fLock);
  gone.swap(fContainer);
}

void ADMObjectCache::CacheObjectForKey(const PlistValue& object, const PlistValue& key) {
  RefuseNilKey(key);
  if (object.IsNull()) return;
  const std::int64_t now = orv::carbon::CurrentClock().WallMicroseconds();
  std::lock_guard<std::mutex> guard(fLock);
  fContainer.insert_or_assign(key, Entry{object, now});
}

PlistValue ADMObjectCache::CachedObjectForKeyWithinInterval(const PlistValue& key, double seconds) {
  RefuseNilKey(key);
  const std::int64_t now = orv::carbon::CurrentClock().WallMicroseconds();
  std::lock_guard<std::mutex> guard(fLock);
  auto it = fContainer.find(key);
  if (it == fContainer.end()) return PlistValue();
  const double age = std::fabs(double(now - it->second.stored)) / 1e6;
  if (age > seconds) return PlistValue();
  return it->second.object;
}

void ADMObjectCache::RemoveObjectForKey(const PlistValue& key) {
  RefuseNilKey(key);
  std::lock_guard<std::mutex> guard(fLock);
  fContainer.erase(key);
}

void ADMObjectCache::RemoveAllObjects() {
  std::unordered_map<PlistValue, Entry, KeyHash> gone;
  std::lock_guard<std::mutex> guard(fLock);
  gone.swap(fContainer);
}

std::shared_ptr<NSObject> ADMObjectCache::Delegate() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fDelegate.lock();
}

void ADMObjectCache::SetDelegate(const std::shared_ptr<NSObject>& delegate) {
  std::lock_guard<std::mutex> guard(fLock);
  fDelegate = delegate;
}
