/*
 * Keeps a process-wide table from a root element's name and namespace to a class, and turns
 * objects into XML text and back. Decoding parses the text, looks its root up in the table,
 * creates an instance and hands it the root element. Encoding runs the other way: the object calls
 * back into the coder, whose methods append to one string, so the order of the calls is the order
 * of the output. A mutex guards the table but not a coder's string, so threads must not share a
 * coder without their own locking.
 */
#include "devicemodel/xml/ADMXMLCoder.h"

#include <map>
#include <optional>

#include "devicemodel/xml/ADMXMLParserFactory.h"
#include "platform/foundation/NSString.h"

namespace {

struct RootTable {
  std::mutex lock;
  std::map<std::string, Class, std::less<>> classes;
};

RootTable& Roots() {
  // Allocated once and never deleted, so it can be used during static initialisation and still
  // exists while other statics are destroyed.
  static RootTable* table = new RootTable;
  return *table;
}

// The lock is released on return, so DecodeObject creates and fills the object without holding it.
Class RootClass(const std::string& key) {
  RootTable& t = Roots();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.classes.find(key);
  return it == t.classes.end() ? nullptr : it->second;
}

// The text a value gives: a string's own, a number's; nothing else.
std::optional<std::string> TextOf(const PlistValue& value) {
  if (const std::string* s = value.AsString()) return *s;
  if (const bool* b = value.AsBool()) return std::string(*b ? "1" : "0");
  if (value.AsNumber()) return StringWithFormat("%@", value);
  return std::nullopt;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

void ADMXMLCoder::RegisterXMLRootObjectClass(Class cls, const PlistValue::Dictionary& properties) {
  const PlistValue* name = properties.Find("name");
  const PlistValue* nameSpace = properties.Find("nameSpace");
  if (!cls || !name || !name->AsString() || !nameSpace || !nameSpace->AsString()) return;
  RootTable& t = Roots();
  std::lock_guard<std::mutex> guard(t.lock);
  // One space joins the two parts: name "cfg" with namespace "urn:x" is stored as "cfg urn:x", and
  // with an empty namespace as "cfg " with the space kept. DecodeObject has to build its keys in
  // exactly this form.
  t.classes[*name->AsString() + " " + *nameSpace->AsString()] = cls;
}

void ADMXMLCoder::ResetForTesting() {
  RootTable& t = Roots();
  std::lock_guard<std::mutex> guard(t.lock);
  t.classes.clear();
}

std::shared_ptr<NSObject> ADMXMLCoder::DecodeObject(std::string_view text) {
  auto parser = ADMXMLParserFactory::DefaultFactory()->DefaultParser();
  if (!parser) return nullptr;
  std::optional<std::string> error;
  std::shared_ptr<ADMXMLRootElement> root = parser->ParseString(text, &error);
  if (!root) return nullptr;
  Class cls = nullptr;
  if (auto namespaces = root->Namespaces()) {
    for (const auto& node : *namespaces) {
      const std::string* uri = node->Content().AsString();
      if (!uri) continue;
      if ((cls = RootClass(root->Name() + " " + *uri))) break;
    }
  }
  // The name alone: the registration of the name with an empty namespace.
  if (!cls) cls = RootClass(root->Name() + " ");
  if (!cls) return nullptr;
  std::shared_ptr<NSObject> object = cls->New();
  // The cast gives null both for a null object and for a class that does not adopt ADMXMLCoding,
  // so one test covers both.
  auto* coding = dynamic_cast<ADMXMLCoding*>(object.get());
  if (!coding || !coding->InitWithXMLElement(root)) return nullptr;
  return object;
}

std::string ADMXMLCoder::ArchivedXMLStringWithRootObject(const ADMXMLCoding& object) {
  std::string fresh;
  fresh.reserve(10);
  // The swap discards earlier output, so each archive starts empty. An encoder must not call this
  // method on the coder it was given, or the text written so far is lost.
  fXMLString.swap(fresh);
  object.EncodeWithXMLCoder(*this);
  return fXMLString;
}

void ADMXMLCoder::EncodeElement(std::string_view name, const PlistValue::Array* values,
                                const PlistValue::Dictionary* attributes) {
  if (name.empty()) return;
  if (!values || values->empty()) {
    EncodeElement(name, attributes);
    return;
  }
  fXMLString.append("<").append(name);
  AppendXMLAttributes(attributes);
  fXMLString += ">";
  AppendXMLValues(*values);
  fXMLString.append("</").append(name).append(">");
}

void ADMXMLCoder::EncodeElement(std::string_view name, const PlistValue::Dictionary* attributes) {
  if (name.empty()) return;
  fXMLString.append("<").append(name);
  AppendXMLAttributes(attributes);
  fXMLString.append("></").append(name).append(">");
}

void ADMXMLCoder::AppendXMLAttributes(const PlistValue::Dictionary* attributes) {
  if (!attributes) return;
  for (const auto& [key, value] : *attributes) AppendXMLAttribute(key, value);
}

void ADMXMLCoder::AppendXMLAttribute(std::string_view name, const PlistValue& value) {
  const std::optional<std::string> text = TextOf(value);
  if (!text) return;
  fXMLString.append(" ").append(name).append("=\"");
  AppendEscaped(fXMLString, *text);
  fXMLString += "\"";
}

void ADMXMLCoder::AppendXMLValues(const PlistValue::Array& values) {
  for (const PlistValue& value : values) {
    if (const auto text = TextOf(value)) {
      AppendEscaped(fXMLString, *text);
    } else if (auto object = value.AsObject()) {
      if (const auto* coding = dynamic_cast<const ADMXMLCoding*>(object.get())) {
        // The object appends to the same string, so its elements land between the tags of the
        // element being written.
        coding->EncodeWithXMLCoder(*this);
      }
    }
  }
}
