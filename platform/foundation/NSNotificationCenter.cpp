/*
 * Keeps a list of registrations under one lock and delivers posts from a snapshot of it.
 * PostNotification copies the matching entries while locked, then calls them unlocked. Each copy
 * shares its entry's active flag, so a removal made during the post still reaches the snapshot.
 */
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Compares ownership, not addresses, so it works after the object has gone, and a new object at a
// reused address does not match.
bool SameObject(const std::weak_ptr<NSObject>& a, const std::shared_ptr<NSObject>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

NSNotificationCenter& NSNotificationCenter::DefaultCenter() {
  static NSNotificationCenter* center = new NSNotificationCenter;
  return *center;
}

void NSNotificationCenter::ResetForTesting() {
  NSNotificationCenter& c = DefaultCenter();
  // Declared before the guard's scope, so the entries are destroyed unlocked.
  std::vector<Entry> gone;
  {
    std::lock_guard<std::mutex> guard(c.fLock);
    for (Entry& e : c.fEntries) *e.active = false;
    gone.swap(c.fEntries);
  }
}

void NSNotificationCenter::Add(std::weak_ptr<void> observer, const void* identity, Call call,
                               std::optional<std::string> name,
                               const std::shared_ptr<NSObject>& object) {
  // Whether any object matches is recorded here, because a weak pointer whose object has died
  // could not be told from one that was never given.
  Entry e{std::move(observer),
          identity,
          std::move(call),
          std::move(name),
          object == nullptr,
          object,
          std::make_shared<bool>(true)};
  std::lock_guard<std::mutex> guard(fLock);
  fEntries.push_back(std::move(e));
}

void NSNotificationCenter::RemoveObserver(const void* observer) {
  RemoveObserver(observer, std::nullopt, nullptr);
}

void NSNotificationCenter::RemoveObserver(const void* observer,
                                          const std::optional<std::string>& name,
                                          const std::shared_ptr<NSObject>& object) {
  std::vector<Entry> gone;  // destroyed after the lock is released
  std::lock_guard<std::mutex> guard(fLock);
  for (auto it = fEntries.begin(); it != fEntries.end();) {
    // Without a name every registration of the observer matches. With a name, one registered for
    // any name stays, since its empty name differs.
    const bool match = it->identity == observer && (!name || it->name == name) &&
                       (object == nullptr || (!it->anyObject && SameObject(it->object, object)));
    if (match) {
      *it->active = false;
      // The flag is cleared before this move, which leaves the entry's own pointer to it null.
      gone.push_back(std::move(*it));
      it = fEntries.erase(it);
    } else {
      ++it;
    }
  }
}

void NSNotificationCenter::PostNotificationName(const std::string& name,
                                                const std::shared_ptr<NSObject>& object,
                                                PlistValue userInfo) {
  PostNotification(NSNotification{name, object, std::move(userInfo)});
}

void NSNotificationCenter::PostNotification(const NSNotification& notification) {
  struct Pending {
    std::weak_ptr<void> observer;
    Call call;
    std::shared_ptr<bool> active;
  };
  std::vector<Pending> pending;
  {
    std::lock_guard<std::mutex> guard(fLock);
    for (auto it = fEntries.begin(); it != fEntries.end();) {
      if (it->observer.expired()) {  // an observer that went without removing itself
        *it->active = false;
        it = fEntries.erase(it);
        continue;
      }
      if ((!it->name || *it->name == notification.name) &&
          (it->anyObject || (notification.object && SameObject(it->object, notification.object)))) {
        pending.push_back({it->observer, it->call, it->active});
      }
      ++it;
    }
  }
  for (Pending& p : pending) {
    // The strong reference lasts through the call. If it turns out to be the last one, the
    // observer is destroyed here with fLock free, so its destructor can call RemoveObserver.
    std::shared_ptr<void> observer = p.observer.lock();
    if (!observer) continue;
    {
      std::lock_guard<std::mutex> guard(fLock);
      // Checked just before each call rather than once per post, because an earlier observer may
      // have removed this one.
      if (!*p.active) continue;
    }
    p.call(observer.get(), notification);
  }
}
