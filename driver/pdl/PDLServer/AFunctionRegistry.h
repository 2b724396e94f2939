#pragma once
// A registry of callables by key: keys ordered by exact, case-sensitive
// comparison of their text.  Registering a key again replaces its callable.

#include <map>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

template <class Function>
class AFunctionRegistry {
 public:
  virtual ~AFunctionRegistry() = default;

  void Register(const com_orv_cups_tessel1_util_1_0::AOrvString& key, const Function& function) {
    auto entry = fFunctions.find(key);
    if (entry == fFunctions.end()) {
      entry = fFunctions.emplace(key, Function()).first;
    }
    entry->second = function;
  }

  bool Contains(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const {
    return fFunctions.find(key) != fFunctions.end();
  }

  // The callable of `key`, null without one; it stays where it is until
  // the registry goes (registering the key again replaces it in place).
  const Function* Find(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const {
    auto entry = fFunctions.find(key);
    return entry == fFunctions.end() ? nullptr : &entry->second;
  }

  // A copy of the callable of `key`; a key without one throws
  // AOrvNotFoundException "Key not found in AFunctionRegistry::Create".
  Function Create(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const {
    auto entry = fFunctions.find(key);
    if (entry == fFunctions.end()) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotFoundException(
          "Key not found in AFunctionRegistry::Create");
    }
    return entry->second;
  }

 private:
  std::map<com_orv_cups_tessel1_util_1_0::AOrvString, Function> fFunctions;
};
