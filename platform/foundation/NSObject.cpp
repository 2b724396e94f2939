/*
 * Gives objects their default name, description and identity hash, and keeps the process-wide
 * table of classes. Lookup and registration share one lock; the records live apart from the name
 * index, so the index can be cleared while Class pointers stay good.
 */
#include "platform/foundation/NSObject.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

std::string NSObject::ClassName() const { return "NSObject"; }

std::string NSObject::Description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = "<";
  text += ClassName();
  text += ": ";
  text += address;
  text += '>';
  return text;
}

std::size_t NSObject::Hash() const { return std::hash<const void*>{}(this); }

namespace {

struct Registry {
  std::mutex lock;
  std::deque<NSClass> records;  // never shrinks: Class pointers stay valid
  std::map<std::string, Class, std::less<>> byName;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // used from static initialisers and exit handlers
  return *registry;
}

}  // namespace

Class NSClassFromString(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

Class NSRegisterClass(std::string name, NSClass::Factory factory, std::string bundlePath) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byName.find(name);
  if (it != r.byName.end()) return it->second;
  // The name is copied here because the index entry below still needs it. Growing a deque at its
  // end does not move its elements, so the address taken next lasts.
  r.records.emplace_back(name, std::move(factory), std::move(bundlePath));
  Class cls = &r.records.back();
  r.byName.emplace(std::move(name), cls);
  return cls;
}

void NSResetClassesForTesting() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Only the index is cleared, so registering an old name again makes a second record.
  r.byName.clear();
}
