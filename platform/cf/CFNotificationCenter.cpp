/*
 * Keeps one list of observers for the process and calls the matching ones on the posting thread. A
 * mutex guards the list and the removal flags. A post copies the matching entries under the lock
 * and calls them after letting it go, so a callout may itself add, remove or post. Removal both
 * erases an entry and marks it, which is how a post already under way learns to skip it.
 */
#include "platform/cf/CFNotificationCenter.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/cf/CFInternal.h"

struct __CFNotificationCenter {
  struct Entry {
    const void* observer;
    CFNotificationCallback callback;
    CFStringRef name;    // retained, or null
    CFStringRef object;  // retained, or null
    // Guarded by the center's lock. A running post holds its own reference to the entry, so
    // erasing it from `entries` alone would not stop the call.
    bool removed = false;
  };
  std::mutex lock;
  std::vector<std::shared_ptr<Entry>> entries;
};

namespace {

// An observer that asks for a certain object is not matched by a post whose object is null.
bool Matches(CFStringRef wanted, CFStringRef given) {
  return wanted == nullptr || (given != nullptr && CFEqual(wanted, given));
}

void Remove(CFNotificationCenterRef center, const void* observer, CFStringRef name,
            CFStringRef object, bool every) {
  std::vector<std::shared_ptr<__CFNotificationCenter::Entry>> gone;
  {
    std::lock_guard<std::mutex> held(center->lock);
    auto& entries = center->entries;
    for (auto it = entries.begin(); it != entries.end();) {
      const auto& entry = **it;
      // With `every` the name and object are ignored. Otherwise an entry added with a null name
      // stays when a name is given here; only a null name reaches it.
      const bool match =
          entry.observer == observer &&
          (every || ((name == nullptr || (entry.name && CFEqual(entry.name, name))) &&
                     (object == nullptr || (entry.object && CFEqual(entry.object, object)))));
      if (match) {
        (*it)->removed = true;
        gone.push_back(*it);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Released after the lock is dropped: the mutex is not recursive, so a release that led back
  // into the center would deadlock. Posts read these strings only under the lock, while the entry
  // is still listed.
  for (auto& entry : gone) {
    if (entry->name) CFRelease(entry->name);
    if (entry->object) CFRelease(entry->object);
    entry->name = entry->object = nullptr;
  }
}

}  // namespace

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter(void) {
  // Never deleted, so the center stays usable while static objects are destroyed at exit.
  static __CFNotificationCenter* center = new __CFNotificationCenter;
  return center;
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object, CFNotificationSuspensionBehavior) {
  if (!center || !callback) return;
  auto entry = std::make_shared<__CFNotificationCenter::Entry>();
  entry->observer = observer;
  entry->callback = callback;
  entry->name = name ? static_cast<CFStringRef>(CFRetain(name)) : nullptr;
  entry->object = object ? static_cast<CFStringRef>(CFRetain(object)) : nullptr;
  std::lock_guard<std::mutex> held(center->lock);
  // Duplicates are kept: an observer added twice is called twice, and one matching removal takes
  // out both entries.
  center->entries.push_back(std::move(entry));
}

void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        CFNotificationName name, const void* object) {
  if (center) Remove(center, observer, name, static_cast<CFStringRef>(object), false);
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer) {
  if (center) Remove(center, observer, nullptr, nullptr, true);
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFNotificationName name,
                                          const void* object, CFDictionaryRef user_info, Boolean) {
  if (!center || !name) return;
  std::vector<std::shared_ptr<__CFNotificationCenter::Entry>> called;
  {
    std::lock_guard<std::mutex> held(center->lock);
    for (const auto& entry : center->entries)
      if (Matches(entry->name, name) && Matches(entry->object, static_cast<CFStringRef>(object)))
        called.push_back(entry);
  }
  for (const auto& entry : called) {
    bool removed;
    {
      std::lock_guard<std::mutex> held(center->lock);
      removed = entry->removed;
    }
    if (!removed)
      entry->callback(center, const_cast<void*>(entry->observer), name, object, user_info);
  }
}
