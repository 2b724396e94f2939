#pragma once
// Containers of the option tree whose storage is an ordinary Core
// Foundation collection: AOptionCFArray (a mutable CFArray) and
// AOptionCFDictionary (a mutable CFDictionary with copied string keys).
//
// A container keeps only its entries' values; an entry asked for is a fresh
// entity that shares the stored value.  The whole tree is therefore one
// plain property list.  The collection is created empty on first need.
//
// Arrays: the key of an entry is its index in decimal (text that does not
// start with a number reads as 0; an index below 0 is ignored).  An index
// that holds no entry holds kCFNull.  Inserting beyond the end pads with
// kCFNull up to the index, but an array never grows beyond
// kOptionArrayMaxElements: an entry with a larger index is refused with
// AOrvBadParameterException "Array index beyond the option array limit" and
// a "WARNING: " line on stderr (the index comes from outside input).

#include "driver/options/OptionEntity.h"

// The largest number of elements of an option array.
inline constexpr long kOptionArrayMaxElements = 4096;

class AOptionCFContainer : public AOptionContainer {
 public:
  // Type 3 gives an AOptionCFArray, type 4 an AOptionCFDictionary, any other
  // AOption::CreateInstance.
  static OptionHolder CreateInstance(CFStringRef key, EntityType type);

  OptionHolder CreateSubEntry(CFStringRef key, EntityType type) const override;
  void ArrayValueNeeded() override;
  void DictionaryValueNeeded() override;
};

class AOptionCFArray : public AOptionCFContainer {
 public:
  void RemoveEntry(INamedEntity* entry) override;
  void InsertEntry(INamedEntity* entry) override;
  Holder EntryForKey(CFStringRef key) const override;
};

class AOptionCFDictionary : public AOptionCFContainer {
 public:
  void RemoveEntry(INamedEntity* entry) override;
  void InsertEntry(INamedEntity* entry) override;
  Holder EntryForKey(CFStringRef key) const override;
};
