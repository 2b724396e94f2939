#pragma once
// Sources of status values: Core Foundation values (strings, numbers,
// booleans, arrays, dictionaries) under string keys.
//
// A source takes no lock; its owner (the printer status) serialises every
// use under its own mutex.  GetValueForKey returns a value the source keeps
// (not retained for the caller), valid while the source is unchanged.

#include "platform/cf/CFBase.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"

class IKeyValueInfo {
 public:
  virtual bool ContainsKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const = 0;
  // The value, or null when the key has none.
  virtual CFTypeRef GetValueForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) const = 0;
  virtual ~IKeyValueInfo() {}
};

class IMutableKeyValueInfo : public IKeyValueInfo {
 public:
  // Takes every entry of `data` whose value is not kCFNull, replacing the
  // value of an equal key; other entries stay.
  virtual void StoreData(const com_orv_cups_tessel1_util_1_0::ADictionary& data) = 0;
  virtual void Reset() = 0;
};
