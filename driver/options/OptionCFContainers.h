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
// start with a number reads as 0).  An index that holds no entry holds
// kCFNull.  Inserting beyond the end pads with kCFNull up to the index, but
// an array never grows beyond kOptionArrayMaxElements, and while a slot
// budget is open (AOptionSlotBudget, one per decode of an options text) all
// arrays together grow by no more slots than it holds.  The index comes from
// outside input: an entry beyond either limit is refused with
// AOrvBadParameterException "Array index beyond the option array limit", and
// an entry with an index below 0 is ignored; each with a "WARNING: " line on
// stderr that quotes the index as written.

#include "driver/options/OptionEntity.h"

// The largest number of elements of an option array.
inline constexpr long kOptionArrayMaxElements = 4096;
// The largest number of array slots of one decode of an options text, over
// all its arrays.
inline constexpr long kOptionTextMaxArraySlots = 65536;

// The slot budget of one decode, open on this thread while the object
// lives; an inner budget stands in for the outer one until it goes.
class AOptionSlotBudget {
 public:
  explicit AOptionSlotBudget(long slots = kOptionTextMaxArraySlots);
  ~AOptionSlotBudget();
  AOptionSlotBudget(const AOptionSlotBudget&) = delete;
  AOptionSlotBudget& operator=(const AOptionSlotBudget&) = delete;

  // Takes the slots from the open budget; false, taking nothing, when it
  // holds fewer.  True when no budget is open.
  static bool Take(long slots);
  // The size of the open budget, or 0 when none is open.
  static long Size();

 private:
  long fSize;
  long fLeft;
  AOptionSlotBudget* fOuter;
};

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
