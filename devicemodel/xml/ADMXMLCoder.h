#pragma once
// Objects written as XML and read back: an object that adopts ADMXMLCoding
// appends its elements through the coder, and is made again from the root
// element of the text by the class registered for that root's name and
// namespace.  Attribute values and text are written XML-escaped (& < > " '),
// so what the parser reads back equals what was written.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "devicemodel/xml/ADMXMLNode.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class ADMXMLCoder;

class ADMXMLCoding {
 public:
  virtual ~ADMXMLCoding() = default;
  virtual void EncodeWithXMLCoder(ADMXMLCoder& coder) const = 0;
  // False when the element does not describe an object of the class.
  virtual bool InitWithXMLElement(const std::shared_ptr<ADMXMLElement>& element) = 0;
};

class ADMXMLCoder : public NSObject {
 public:
  std::string ClassName() const override { return "ADMXMLCoder"; }

  // The class that decodes root elements of the "name" and "nameSpace" of
  // `properties`; nothing is registered when one of the three is missing.
  // A later registration of the same name and namespace replaces one.
  static void RegisterXMLRootObjectClass(Class cls, const PlistValue::Dictionary& properties);
  // The object of the text's root element: the class of its name and its
  // first namespace that has one, else of its name alone (registered with
  // an empty "nameSpace"); null when the
  // text does not parse or no class (or none that adopts ADMXMLCoding and
  // accepts the element) is found.
  static std::shared_ptr<NSObject> DecodeObject(std::string_view text);
  // Tests: forgets every registration.
  static void ResetForTesting();

  // A new text holding what `object` encodes.
  std::string ArchivedXMLStringWithRootObject(const ADMXMLCoding& object);

  // "<name attributes>values</name>"; nothing for an empty name.  Values:
  // a string (escaped), a number's text, an ADMXMLCoding object's own
  // elements; other values are skipped.
  void EncodeElement(std::string_view name, const PlistValue::Array* values,
                     const PlistValue::Dictionary* attributes);
  void EncodeElement(std::string_view name, const PlistValue::Dictionary* attributes);
  void AppendXMLAttributes(const PlistValue::Dictionary* attributes);
  // ` name="text"` for a string or a number; nothing for another value.
  void AppendXMLAttribute(std::string_view name, const PlistValue& value);
  void AppendXMLValues(const PlistValue::Array& values);

  const std::string& XMLString() const { return fXMLString; }

 private:
  std::string fXMLString;
};
