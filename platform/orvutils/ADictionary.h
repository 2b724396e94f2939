#pragma once
// A wrapper of one mutable CFDictionary with CF keys and values (retained by
// the dictionary). Keys are strings.
//
// Reading a value (GetData) that is missing throws AOrvNotFoundException
// "ADictionary::GetData - no value for key: <key>"; a value of another type
// throws AOrvBadCastException (see FromCFType.h for the conversions).

#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvString.h"

namespace com_orv_cups_tessel1_util_1_0 {

class AArray;

class ADictionary {
 public:
  // A new empty mutable dictionary.
  ADictionary();
  // A mutable copy of `dictionary` (empty when null).
  explicit ADictionary(CFDictionaryRef dictionary);
  ADictionary(const ADictionary& other);
  ADictionary& operator=(const ADictionary& other);
  ~ADictionary();

  bool ContainsKey(const AOrvString& key) const;
  CFIndex GetCount() const;

  // The stored value, not retained; `value` is left untouched and false
  // returned when the key is absent.
  bool GetDataAsCFType(const AOrvString& key, CFTypeRef& value) const;
  // Stores `value` (the dictionary keeps its own reference; kCFNull is a
  // value like any other). A null value throws AOrvBadParameterException
  // "Null value passed to ADictionary::SetDataAsCFType".
  void SetDataAsCFType(const AOrvString& key, CFTypeRef value);

  void SetData(const AOrvString& key, const AOrvString& value);
  void SetData(const AOrvString& key, const char* value);
  void SetData(const AOrvString& key, bool value);
  void SetData(const AOrvString& key, double value);
  void SetData(const AOrvString& key, int value);
  void SetData(const AOrvString& key, long value);
  void SetData(const AOrvString& key, unsigned char value);
  void SetData(const AOrvString& key, const ADictionary& value);
  void SetData(const AOrvString& key, const AArray& value);

  void GetData(const AOrvString& key, AOrvString& value) const;
  void GetData(const AOrvString& key, long& value) const;
  void GetData(const AOrvString& key, unsigned long& value) const;
  void GetData(const AOrvString& key, bool& value) const;
  void GetData(const AOrvString& key, double& value) const;
  void GetData(const AOrvString& key, AArray& value) const;
  void GetData(const AOrvString& key, ADictionary& value) const;

  // Removes the key's entry (nothing when absent).
  void RemoveData(const AOrvString& key);
  // Copies every entry of `other` into this dictionary; with `overwrite`
  // an entry of `other` replaces one of the same key, otherwise the
  // existing entry stays.
  void Merge(const ADictionary& other, bool overwrite = true);

  // The dictionary as an XML property list (caller owns); null when it
  // holds something a property list cannot.
  CFDataRef GetXML() const;
  // Replaces the content with the dictionary read from an XML (or binary)
  // property list; false, and the content left unchanged, when the data is
  // not a property list whose root is a dictionary.
  bool FromXML(CFDataRef data);

  // The wrapped dictionary, not retained.
  CFMutableDictionaryRef GetCFDictionary() const noexcept { return fDictionary; }
  // Exchanges the wrapped dictionaries.
  void Swap(ADictionary& other) noexcept;

 private:
  CFTypeRef Require(const AOrvString& key) const;

  CFMutableDictionaryRef fDictionary;
};

}  // namespace com_orv_cups_tessel1_util_1_0
