#pragma once
// The option entity tree: print settings as a tree of named, typed values.
// Each entity has a key (CFString), a type (EntityType) and a value (a
// Core Foundation string, number, boolean, array or dictionary).  Container
// entities hold further entities, one per key.  The tree reads itself from
// an IEntityDecoder (the option text codec), creating and inserting
// entities as it reads.
//
// Entities are reference-counted components made by their classes'
// factories (count 1, owned by the caller) and passed in holders that own
// one reference each.  There are no conversions inside the tree: asking an
// entity for a value of another type fails.
//
// Reading one entry into a container (ReadSubEntry): an existing entry is
// read in place (a container entry shares the stored collection, so new
// inner entries land in the stored tree; a leaf entry keeps the value stored
// first); a new entry is inserted only after it has been read completely.
//
// Errors (utility library exceptions):
//   AOrvBadParameterException "Inapropriate entity type"     typed access of another type
//   AOrvBadParameterException "Invalid object type"           no entity class for the type
//   AOrvNotReadyException "Unsupported method for the class AOption"
//   AOrvNotReadyException "The method not implemented for the class AOption"
//   AOrvInternalException "CRAlloc failed"                    no memory for an entity
// Threads: no lock beyond the retain count; one thread builds and reads a tree.

#include "driver/options/EntityType.h"
#include "driver/options/OptionCodec.h"
#include "driver/registry/AClassFactory.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CF_auto_ptr.h"

class INamedEntity : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  using Holder = com_orv_cups_tessel1_util_1_0::AutoResource<INamedEntity>;

  // Not retained.
  virtual CFStringRef GetKey() const = 0;
  virtual EntityType GetType() const = 0;
  // The value, not retained, or null.
  virtual CFTypeRef GetValue() const = 0;
  virtual CFStringRef GetStringValue() const = 0;
  virtual CFNumberRef GetNumberValue() const = 0;
  virtual CFBooleanRef GetBooleanValue() const = 0;
  virtual CFMutableArrayRef GetArrayValue() = 0;
  virtual CFMutableDictionaryRef GetDictionaryValue() = 0;
  virtual void RemoveEntry(INamedEntity* entry) = 0;
  virtual void InsertEntry(INamedEntity* entry) = 0;
  // The entry under the key, or an empty holder.
  virtual Holder EntryForKey(CFStringRef key) const = 0;
  // Reads this entity from the reader; `container` is its container, or
  // null at the root.
  virtual void ReadSelf(IEntityDecoder* reader, INamedEntity* container) = 0;

 protected:
  ~INamedEntity() override {}
};

struct AOptionConstructParam {
  CFStringRef key;  // retained by the entity
  EntityType type;
};

class AOption : public ACreatable<INamedEntity, AOptionConstructParam*> {
 public:
  using OptionHolder = com_orv_cups_tessel1_util_1_0::AutoResource<AOption>;

  CFStringRef GetKey() const override { return fKey.get(); }
  EntityType GetType() const override { return fType; }
  CFTypeRef GetValue() const override { return fValue.get(); }
  CFStringRef GetStringValue() const override;
  CFNumberRef GetNumberValue() const override;
  CFBooleanRef GetBooleanValue() const override;
  CFMutableArrayRef GetArrayValue() override;
  CFMutableDictionaryRef GetDictionaryValue() override;
  void RemoveEntry(INamedEntity* entry) override;
  void InsertEntry(INamedEntity* entry) override;
  Holder EntryForKey(CFStringRef key) const override;
  void ReadSelf(IEntityDecoder* reader, INamedEntity* container) override;

  // Reads, into this container, the entry with the given key and type.
  virtual void ReadSubEntry(IEntityDecoder* reader, CFStringRef key, EntityType type);
  // A new entity for an entry of this container.
  virtual OptionHolder CreateSubEntry(CFStringRef key, EntityType type) const;
  // Type checks of GetArrayValue and GetDictionaryValue; storage classes
  // also create their empty collection here.
  virtual void ArrayValueNeeded();
  virtual void DictionaryValueNeeded();
  // Stores the value (retained); the caller keeps its own reference.  The
  // previous value is released.
  virtual void SetValue(CFTypeRef value);
  // Stores the value, retaining it only when `retain` is true (otherwise the
  // caller's reference passes to the entity).  The previous value is released.
  virtual void SetRawValue(CFTypeRef value, bool retain);

  void FinalConstruct(AOptionConstructParam* param);
  void Finalize() {}

  // A new entity of the class for the type (0 to 4), with the key and no value.
  static OptionHolder CreateInstance(CFStringRef key, EntityType type);
  // A new entry of this container that shares the value.
  OptionHolder CreateSubEntryWithValue(CFStringRef key, EntityType type, CFTypeRef value) const;
  // The entity type of a Core Foundation type; -1 for any other.
  static EntityType MapCFTypeID(unsigned long typeID);
  // The entity type of a value; -1 for null.
  static EntityType MapCFType(CFTypeRef value);

 private:
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFStringRef> fKey;
  EntityType fType = kEntityTypeNone;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFTypeRef> fValue;
};

class AOptionString : public AOption {
 public:
  void ReadSelf(IEntityDecoder* reader, INamedEntity* container) override;
};

class AOptionNumber : public AOption {
 public:
  void ReadSelf(IEntityDecoder* reader, INamedEntity* container) override;
};

class AOptionBoolean : public AOption {
 public:
  void ReadSelf(IEntityDecoder* reader, INamedEntity* container) override;
};

// A container without storage: its entry operations fail as a leaf's do.
class AOptionContainer : public AOption {
 public:
  // Reads one key and one type, then the entry (ReadSubEntry).
  void ReadSelf(IEntityDecoder* reader, INamedEntity* container) override;
  OptionHolder CreateSubEntry(CFStringRef key, EntityType type) const override;
};

// Makes an entity of class T through its factory.
template <class T>
AOption::OptionHolder CreateOptionEntity(CFStringRef key, EntityType type) {
  AOptionConstructParam param{key, type};
  return AOption::OptionHolder(ABasicClassFactory<T, ClassFactoryProtocol>::CreateObject(&param));
}
