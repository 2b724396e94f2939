#pragma once
// Property-list values: what the framework keeps in its dictionaries and
// arrays, reads from and writes to property lists.
//
// A value is one of: null (both nil and NSNull; kCFNull in the Core
// Foundation form), a boolean, an integer (64-bit), a real (double), a
// string (UTF-8 text), data (bytes), a date, an array, a dictionary, or an
// object (a std::shared_ptr<NSObject>, never null: a null pointer gives the
// null value).  Values are copied deeply, except objects, which are shared.
//
// Dictionaries map strings to values and keep their keys in the order they
// were first set (removing a key keeps the order of the others).
//
// Equality (==) follows the Core Foundation layer: numbers by value across
// integer and real (3 equals 3.0; no number equals a boolean), strings by
// their text, data by bytes, dates by time, arrays element by element,
// dictionaries key by key whatever their order, objects by IsEqual.  Equal
// values have equal hashes.
//
// Core Foundation form: CreateCFPropertyList gives the tree as CF objects
// (null for a tree that holds an object, or a string that is not UTF-8);
// FromCFPropertyList reads any tree of CF property-list objects and kCFNull
// (nothing for other types or for non-string keys).  PropertyListData
// writes the XML or binary form (nothing for a tree holding null, which a
// property list cannot hold, or an object), FromPropertyListData reads any
// form.
//
// Description: CFCopyDescription of the CF form (CFBase.h says how each
// kind reads), an object standing there as its own Description, a string
// that is not UTF-8 read as ISO Latin 1.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cf/CFPropertyList.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"

using NSData = std::vector<std::uint8_t>;

class PlistValue {
 public:
  enum class Kind {
    kNull,
    kBool,
    kInteger,
    kReal,
    kString,
    kData,
    kDate,
    kArray,
    kDictionary,
    kObject
  };
  using Array = std::vector<PlistValue>;
  class Dictionary;

  PlistValue() = default;
  PlistValue(std::nullptr_t) {}
  PlistValue(bool b) : fValue(b) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  PlistValue(T i) : fValue(std::int64_t(i)) {}
  PlistValue(double d) : fValue(d) {}
  PlistValue(const char* s) : fValue(std::string(s)) {}
  PlistValue(std::string s) : fValue(std::move(s)) {}
  PlistValue(std::string_view s) : fValue(std::string(s)) {}
  PlistValue(NSData d) : fValue(std::move(d)) {}
  PlistValue(NSDate d) : fValue(d) {}
  PlistValue(Array a);
  PlistValue(Dictionary d);
  template <class T, std::enable_if_t<std::is_base_of_v<NSObject, T>, int> = 0>
  PlistValue(std::shared_ptr<T> object)
      : fValue(object ? Storage(std::in_place_type<std::shared_ptr<NSObject>>, std::move(object))
                      : Storage()) {}

  PlistValue(const PlistValue& other);
  PlistValue(PlistValue&& other) noexcept = default;
  PlistValue& operator=(const PlistValue& other);
  PlistValue& operator=(PlistValue&& other) noexcept = default;
  ~PlistValue();

  Kind GetKind() const { return Kind(fValue.index()); }
  bool IsNull() const { return GetKind() == Kind::kNull; }

  // The value of its kind, or null (nothing) for another kind.
  const bool* AsBool() const { return std::get_if<bool>(&fValue); }
  const std::int64_t* AsInteger() const { return std::get_if<std::int64_t>(&fValue); }
  const double* AsReal() const { return std::get_if<double>(&fValue); }
  // An integer or a real, as a double.
  std::optional<double> AsNumber() const;
  const std::string* AsString() const { return std::get_if<std::string>(&fValue); }
  const NSData* AsData() const { return std::get_if<NSData>(&fValue); }
  const NSDate* AsDate() const { return std::get_if<NSDate>(&fValue); }
  const Array* AsArray() const;
  Array* AsArray();
  const Dictionary* AsDictionary() const;
  Dictionary* AsDictionary();
  std::shared_ptr<NSObject> AsObject() const;

  bool operator==(const PlistValue& other) const;
  std::size_t Hash() const;
  std::string Description() const;

  // Caller owns the result (CFRelease); see above.
  CFPropertyListRef CreateCFPropertyList() const;
  static std::optional<PlistValue> FromCFPropertyList(CFTypeRef value);
  std::optional<NSData> PropertyListData(
      CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0) const;
  static std::optional<PlistValue> FromPropertyListData(const NSData& bytes);

 private:
  using Storage =
      std::variant<std::monostate, bool, std::int64_t, double, std::string, NSData, NSDate,
                   std::unique_ptr<Array>, std::unique_ptr<Dictionary>, std::shared_ptr<NSObject>>;
  Storage fValue;
};

class PlistValue::Dictionary {
 public:
  using Entry = std::pair<std::string, PlistValue>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);

  std::size_t size() const { return fEntries.size(); }
  bool empty() const { return fEntries.empty(); }
  std::vector<Entry>::const_iterator begin() const { return fEntries.begin(); }
  std::vector<Entry>::const_iterator end() const { return fEntries.end(); }

  // The value of `key`; null when there is none.
  const PlistValue* Find(std::string_view key) const;
  PlistValue* Find(std::string_view key);
  // Replaces the value of `key` in its place, or adds it at the end.
  void Set(std::string key, PlistValue value);
  // False when there was no such key.
  bool Remove(std::string_view key);
  std::vector<std::string> Keys() const;

  bool operator==(const Dictionary& other) const;

 private:
  struct Hasher {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<Entry> fEntries;
  std::unordered_map<std::string, std::size_t, Hasher, std::equal_to<>> fIndex;
};
