/*
 * Implements the option tree's entities up to the point where a storage class takes over. Control
 * runs in a loop: a container's ReadSelf takes a key and a type from the reader, ReadSubEntry
 * finds or creates the entry, and the entry's own ReadSelf goes on from there until a leaf stores
 * its value. The entry operations throw in the base class, so a container that is to hold entries
 * must override them.
 */
#include "driver/options/OptionEntity.h"

#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::CF_auto_ptr;

namespace {

[[noreturn]] void ThrowWrongType() { throw AOrvBadParameterException("Inapropriate entity type"); }
[[noreturn]] void ThrowUnsupported() {
  throw AOrvNotReadyException("Unsupported method for the class AOption");
}
[[noreturn]] void ThrowNotImplemented() {
  throw AOrvNotReadyException("The method not implemented for the class AOption");
}

// Stores a value the reader handed over: the entity keeps one reference.
void StoreReadValue(AOption* entity, CFTypeRef value) {
  // The reader's reference is released on return, and SetValue has added the entity's own by then.
  // A null value passes through and leaves the entity without one.
  CF_auto_ptr<CFTypeRef> held(value);
  entity->SetValue(held.get());
}

}  // namespace

void AOption::FinalConstruct(AOptionConstructParam* param) {
  if (param->key != nullptr) {
    CFRetain(param->key);
  }
  // reset takes over a reference without adding one, hence the CFRetain before it.
  fKey.reset(param->key);
  fType = param->type;
}

CFStringRef AOption::GetStringValue() const {
  if (fType != kEntityTypeString) {
    ThrowWrongType();
  }
  return static_cast<CFStringRef>(fValue.get());
}

CFNumberRef AOption::GetNumberValue() const {
  if (fType != kEntityTypeNumber) {
    ThrowWrongType();
  }
  return static_cast<CFNumberRef>(fValue.get());
}

CFBooleanRef AOption::GetBooleanValue() const {
  if (fType != kEntityTypeBoolean) {
    ThrowWrongType();
  }
  return static_cast<CFBooleanRef>(fValue.get());
}

CFMutableArrayRef AOption::GetArrayValue() {
  // The virtual check must run before fValue is read, since an override may create the collection
  // in it.
  ArrayValueNeeded();
  return static_cast<CFMutableArrayRef>(const_cast<void*>(fValue.get()));
}

CFMutableDictionaryRef AOption::GetDictionaryValue() {
  DictionaryValueNeeded();
  return static_cast<CFMutableDictionaryRef>(const_cast<void*>(fValue.get()));
}

void AOption::ArrayValueNeeded() {
  if (fType != kEntityTypeArray) {
    ThrowWrongType();
  }
}

void AOption::DictionaryValueNeeded() {
  if (fType != kEntityTypeDictionary) {
    ThrowWrongType();
  }
}

void AOption::RemoveEntry(INamedEntity*) { ThrowUnsupported(); }
void AOption::InsertEntry(INamedEntity*) { ThrowUnsupported(); }
INamedEntity::Holder AOption::EntryForKey(CFStringRef) const { ThrowUnsupported(); }
void AOption::ReadSelf(IEntityDecoder*, INamedEntity*) { ThrowNotImplemented(); }
AOption::OptionHolder AOption::CreateSubEntry(CFStringRef, EntityType) const {
  ThrowNotImplemented();
}

void AOption::SetValue(CFTypeRef value) { SetRawValue(value, true); }

void AOption::SetRawValue(CFTypeRef value, bool retain) {
  // Retaining comes before reset, which releases the old value: storing the object already held
  // must not free it.
  if (retain && value != nullptr) {
    CFRetain(value);
  }
  fValue.reset(value);
}

void AOption::ReadSubEntry(IEntityDecoder* reader, CFStringRef key, EntityType type) {
  Holder entry = EntryForKey(key);
  bool isNew = false;
  if (!entry) {
    // release moves the one reference from the AOption holder into the INamedEntity holder; the
    // count does not change.
    entry = Holder(CreateSubEntry(key, type).release());
    isNew = true;
  }
  entry->ReadSelf(reader, this);
  // Inserting comes last because storage may take the entry's value at that moment, as
  // AOptionTicket::InsertEntry does, and skip an entry that has none.
  if (isNew) {
    InsertEntry(entry.get());
  }
}

AOption::OptionHolder AOption::CreateInstance(CFStringRef key, EntityType type) {
  switch (type) {
    case kEntityTypeString:
      return CreateOptionEntity<AOptionString>(key, type);
    case kEntityTypeNumber:
      return CreateOptionEntity<AOptionNumber>(key, type);
    case kEntityTypeBoolean:
      return CreateOptionEntity<AOptionBoolean>(key, type);
    case kEntityTypeArray:
    case kEntityTypeDictionary:
      return CreateOptionEntity<AOptionContainer>(key, type);
    default:
      throw AOrvBadParameterException("Invalid object type");
  }
}

AOption::OptionHolder AOption::CreateSubEntryWithValue(CFStringRef key, EntityType type,
                                                       CFTypeRef value) const {
  OptionHolder entry = CreateSubEntry(key, type);
  entry->SetRawValue(value, true);
  return entry;
}

// The IDs come from calls, not constants, so this is a chain of comparisons and not a switch.
// Mutable arrays and dictionaries have the same IDs as immutable ones.
EntityType AOption::MapCFTypeID(unsigned long typeID) {
  if (typeID == CFStringGetTypeID()) {
    return kEntityTypeString;
  }
  if (typeID == CFNumberGetTypeID()) {
    return kEntityTypeNumber;
  }
  if (typeID == CFBooleanGetTypeID()) {
    return kEntityTypeBoolean;
  }
  if (typeID == CFArrayGetTypeID()) {
    return kEntityTypeArray;
  }
  if (typeID == CFDictionaryGetTypeID()) {
    return kEntityTypeDictionary;
  }
  return kEntityTypeNone;
}

EntityType AOption::MapCFType(CFTypeRef value) {
  return value == nullptr ? kEntityTypeNone : MapCFTypeID(CFGetTypeID(value));
}

void AOptionString::ReadSelf(IEntityDecoder* reader, INamedEntity*) {
  StoreReadValue(this, reader->ReadStringValue());
}

void AOptionNumber::ReadSelf(IEntityDecoder* reader, INamedEntity*) {
  StoreReadValue(this, reader->ReadNumberValue());
}

void AOptionBoolean::ReadSelf(IEntityDecoder* reader, INamedEntity*) {
  StoreReadValue(this, reader->ReadBooleanValue());
}

void AOptionContainer::ReadSelf(IEntityDecoder* reader, INamedEntity*) {
  // Key before type, in the order of the name. For a..d.b..n. this level reads a and dictionary,
  // and the entry's ReadSelf then starts at b.
  CF_auto_ptr<CFStringRef> key(reader->ReadKey());
  EntityType type = reader->ReadEntityType();
  ReadSubEntry(reader, key.get(), type);
}

AOption::OptionHolder AOptionContainer::CreateSubEntry(CFStringRef key, EntityType type) const {
  return CreateInstance(key, type);
}
