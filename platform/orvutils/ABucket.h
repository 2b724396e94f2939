#pragma once
// A parameter bucket: an ordered map from text keys to values of any type.

#include "platform/orvutils/AOrvException.h"

#include <any>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>

namespace com_orv_cups_tessel1_util_1_0 {

class ABucket {
 public:
  typedef std::map<std::string, std::any> Map;

  // Stores `value` under `key`, replacing a value already there.
  template <class T>
  void Set(const std::string& key, const T& value) {
    if (fValues.find(key) != fValues.end()) Remove(key);
    fValues.insert(Map::value_type(key, std::any(value)));
  }

  // Stores `value` under `key` unless the key is already there; true when
  // stored.
  template <class T>
  bool Add(const std::string& key, const T& value) {
    return fValues.insert(Map::value_type(key, std::any(value))).second;
  }

  // The value under `key` as a T (valid while the entry lives). A missing
  // key throws AOrvNotFoundException
  // "ABucket::Find<T>: specified key \"<key>\" not found"; a value of
  // another type throws AOrvBadCastException (ThrowBadCastException).
  template <class T>
  const T& Find(const std::string& key) const {
    const std::any& value = FindEntry(key);
    const T* typed = std::any_cast<T>(&value);
    if (!typed) ThrowBadCastException(typeid(T).name(), value.type().name());
    return *typed;
  }
  template <class T>
  T& Find(const std::string& key) {
    return const_cast<T&>(static_cast<const ABucket&>(*this).Find<T>(key));
  }

  bool Contains(const std::string& key) const { return fValues.find(key) != fValues.end(); }
  // Removes the entry of `key`; true when there was one.
  bool Remove(const std::string& key) { return fValues.erase(key) != 0; }
  std::size_t size() const noexcept { return fValues.size(); }
  const Map& GetMap() const noexcept { return fValues; }

 private:
  const std::any& FindEntry(const std::string& key) const;

  Map fValues;
};

}  // namespace com_orv_cups_tessel1_util_1_0
