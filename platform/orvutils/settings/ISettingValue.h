#pragma once
// Job-setting values: the interface of one typed value (ISettingValue), the
// reference-counted handle every caller passes around (ASettingValueResource)
// and the checked casts from a handle to a value class (value_cast).
//
// A value has a type name (the kTypeName of its class, which is also the type
// tag of the settings that hold such values), a code string (the name the
// model files, the PPD and the job options use for the choice), a user string
// (the text shown to people) and a position (the place of the value's node
// among its siblings in the model file, -1 for a value made in code).
//
// Equality compares the type and the content (code string and typed data);
// the user string and the position do not count. The order of values (the
// order of a setting's choices) is: type name, then position, then the
// type's own order, then the code string. It is a strict weak order that
// never changes for a value.
//
// Values are immutable once made: any thread may read a shared value. A
// changed value is a new value (Clone, then the class's setters, before the
// clone is shared).

#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CreatableProtocol.h"

#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

class ISettingValue : public CreatableProtocol {
 public:
  // The kTypeName of the value's class.
  virtual AOrvString GetTypeName() const = 0;
  virtual AOrvString ToCodeString() const = 0;
  virtual AOrvString ToUserString() const = 0;
  // The value's own text: the choice keyword of a PPD option. It is the
  // code string, so that every writer names a choice the same way.
  virtual AOrvString ToValueString() const { return ToCodeString(); }
  // A tagged text of the value (kPaperSizePPDNameTag of a paper size); an
  // unknown tag gives the empty string.
  virtual AOrvString GetTaggedString(const AOrvString& tag) const;
  virtual std::int32_t GetPosition() const = 0;

  // A new copy with a count of 1.
  virtual ISettingValue* Clone() const = 0;
  virtual bool IsEqual(const ISettingValue& other) const = 0;
  // The type's own order between two values of this type (called only
  // with a value of the same type name).
  virtual bool IsLessOfSameType(const ISettingValue& other) const = 0;

  // Writes the value's content into `dict` (string keys, CF values); the
  // type registry reads it back with the class's decoder.
  virtual void Encode(CFMutableDictionaryRef dict) const = 0;
};

class AAttributeValueDecoder;

// A handle of one value, or of none (empty). Copies share the value.
class ASettingValueResource {
 public:
  ASettingValueResource() = default;
  // Takes over the caller's reference (retains first when `acquire`).
  explicit ASettingValueResource(ISettingValue* value, bool acquire = false)
      : fValue(value, acquire) {}
  // A value of type `typeName` decoded from a model node; an unknown type
  // name throws AOrvNotFoundException (ATypeRegistry).
  ASettingValueResource(const AOrvString& typeName, const AAttributeValueDecoder& decoder);

  ISettingValue* get() const noexcept { return fValue.get(); }
  bool empty() const noexcept { return fValue.get() == nullptr; }
  void reset(ISettingValue* value = nullptr, bool acquire = false) { fValue.reset(value, acquire); }

  // The type name of the held value; "" when empty.
  AOrvString type() const;
  // Texts of the held value; "" when empty.
  AOrvString ToCodeString() const;
  AOrvString ToUserString() const;
  AOrvString ToValueString() const;

  // Replaces the held value with one of `typeName` decoded by `decoder`.
  void InitializeFromDecoder(const AOrvString& typeName, const AAttributeValueDecoder& decoder);

 private:
  AutoResource<ISettingValue> fValue;
};

// Empty handles are equal to each other and to nothing else.
bool operator==(const ASettingValueResource& left, const ASettingValueResource& right);
bool operator!=(const ASettingValueResource& left, const ASettingValueResource& right);
// The order of choices (see above); an empty handle comes first.
bool operator<(const ASettingValueResource& left, const ASettingValueResource& right);

// The value of `resource` as a T, borrowed from the handle. An empty handle
// throws AOrvBadParameterException "Can not perform casting: variant is not
// initialized"; a value of another class throws the bad-cast exception of
// ThrowBadCastException with T::kTypeName and the handle's type().
template <class T>
T* value_cast(const ASettingValueResource& resource) {
  ISettingValue* value = resource.get();
  if (!value)
    throw AOrvBadParameterException("Can not perform casting: variant is not initialized", 0,
                                    nullptr);
  if (T* typed = dynamic_cast<T*>(value)) return typed;
  ThrowBadCastException(
      AOrvString(T::kTypeName, kOrvStringCategoryImmutable, AOrvString::GetDefaultEncoding()),
      resource.type());
}

// value_cast without exceptions: false (and `out` untouched) on any failure.
template <class T>
bool value_cast_no_throw(const ASettingValueResource& resource, T*& out) {
  try {
    T* typed = value_cast<T>(resource);
    out = typed;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace com_orv_cups_tessel1_util_1_0
