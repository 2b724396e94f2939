#pragma once
// Notifications within the process.
//
// Observers are held weakly (std::weak_ptr) and strongly only while one of
// their calls runs, so an observer released by another thread in the
// middle of a post outlives the call it is in and gets no later one; no
// call ever runs on a freed observer.  An observer registers a member
// function for a name (any name when none is given) and an object (any
// object when none is given; objects are matched by identity and held
// weakly too).
//
// A post calls the matching observers synchronously on the posting thread,
// in the order they registered, with no lock of the centre held: an
// observer may post, add and remove observers (itself included) from its
// call.  An observer removed during a post (by itself or another thread)
// gets no call that has not begun.  Any thread may use the centre.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

struct NSNotification {
  std::string name;
  std::shared_ptr<NSObject> object;
  PlistValue userInfo;
};

class NSNotificationCenter {
 public:
  static NSNotificationCenter& DefaultCenter();

  NSNotificationCenter() = default;
  NSNotificationCenter(const NSNotificationCenter&) = delete;
  NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

  template <class T>
  void AddObserver(const std::shared_ptr<T>& observer, void (T::*selector)(const NSNotification&),
                   std::optional<std::string> name,
                   const std::shared_ptr<NSObject>& object = nullptr) {
    Add(
        std::weak_ptr<void>(observer), observer.get(),
        [selector](void* o, const NSNotification& n) { (static_cast<T*>(o)->*selector)(n); },
        std::move(name), object);
  }

  // Every registration of the observer (by its address, so an observer may
  // remove itself in its destructor).
  void RemoveObserver(const void* observer);
  // Its registrations for that name and object (none given: any).
  void RemoveObserver(const void* observer, const std::optional<std::string>& name,
                      const std::shared_ptr<NSObject>& object = nullptr);

  void PostNotification(const NSNotification& notification);
  void PostNotificationName(const std::string& name, const std::shared_ptr<NSObject>& object,
                            PlistValue userInfo = PlistValue());

  // Tests: forgets every observer of the default centre.
  static void ResetForTesting();

 private:
  using Call = std::function<void(void* observer, const NSNotification&)>;
  struct Entry {
    std::weak_ptr<void> observer;
    const void* identity;
    Call call;
    std::optional<std::string> name;
    bool anyObject;
    std::weak_ptr<NSObject> object;
    std::shared_ptr<bool> active;  // guarded by fLock
  };

  void Add(std::weak_ptr<void> observer, const void* identity, Call call,
           std::optional<std::string> name, const std::shared_ptr<NSObject>& object);

  std::mutex fLock;
  std::vector<Entry> fEntries;
};
