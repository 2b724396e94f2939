#pragma once
// A locked, read-only view of a printer status's key/value source: the
// printer status's mutex is held for exactly the life of the snapshot (a
// copy locks it once more), so no new status session starts under a reader.
// Snapshots nest on one thread (the mutex is recursive).
//
// The typed getters convert with FromCFType: a missing key, a value of the
// wrong type, an index outside an array or a missing sub-key throws the
// utility library's exception.  AttributeExists, ArrayAttributeExists and
// TryGetValueForKey are safe for values that may be absent.

#include <ostream>

#include "driver/status/IKeyValueInfo.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/FromCFType.h"

class APrinterStatusSnapshot {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using AArray = com_orv_cups_tessel1_util_1_0::AArray;
  using ADictionary = com_orv_cups_tessel1_util_1_0::ADictionary;

  APrinterStatusSnapshot(const IKeyValueInfo& source,
                         com_orv_cups_tessel1_util_1_0::ILockable& lock)
      : fSource(&source), fLock(&lock) {
    fLock->Lock(com_orv_cups_tessel1_util_1_0::kOrvWaitForever);
  }
  APrinterStatusSnapshot(const APrinterStatusSnapshot& other)
      : fSource(other.fSource), fLock(other.fLock) {
    fLock->Lock(com_orv_cups_tessel1_util_1_0::kOrvWaitForever);
  }
  APrinterStatusSnapshot& operator=(const APrinterStatusSnapshot&) = delete;
  virtual ~APrinterStatusSnapshot() { fLock->Unlock(); }

  const IKeyValueInfo& GetSource() const { return *fSource; }

  bool AttributeExists(CFStringRef key) const { return fSource->ContainsKey(AOrvString(key)); }

  // T is long, unsigned long, bool, AOrvString or AArray.
  template <class T>
  T GetValueForKey(CFStringRef key) const {
    T value{};
    com_orv_cups_tessel1_util_1_0::FromCFType(fSource->GetValueForKey(AOrvString(key)), value);
    return value;
  }

  template <class T>
  T TryGetValueForKey(CFStringRef key, T const& fallback) const {
    if (!AttributeExists(key)) {
      return fallback;
    }
    return GetValueForKey<T>(key);
  }

  CFIndex GetArraySize(CFStringRef key) const { return GetValueForKey<AArray>(key).GetCount(); }

  // The sub-key of the dictionary at `index` of the array under `key`.
  template <class T>
  T GetArrayValueForKey(CFStringRef key, CFIndex index, CFStringRef subKey) const {
    T value{};
    Element(key, index).GetData(AOrvString(subKey), value);
    return value;
  }

  bool ArrayAttributeExists(CFStringRef key, CFIndex index, CFStringRef subKey) const {
    return Element(key, index).ContainsKey(AOrvString(subKey));
  }

  friend std::ostream& operator<<(std::ostream& stream, const APrinterStatusSnapshot&) {
    return stream;
  }

 private:
  ADictionary Element(CFStringRef key, CFIndex index) const {
    AArray array = GetValueForKey<AArray>(key);
    ADictionary element;
    com_orv_cups_tessel1_util_1_0::FromCFType(array.GetValue(index), element);
    return element;
  }

  const IKeyValueInfo* fSource;
  com_orv_cups_tessel1_util_1_0::ILockable* fLock;
};
