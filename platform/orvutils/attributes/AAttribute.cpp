#include "platform/orvutils/attributes/AAttribute.h"

#include "platform/cf/CFHolder.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/AAttributeMgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

const char kMatrixAnyValue[] = "_ANY_";

std::vector<AOrvString> SplitText(const std::string& text, char separator, bool skipEmpty) {
  std::vector<AOrvString> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type at = text.find(separator, start);
    const std::string piece =
        text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!(skipEmpty && piece.empty())) parts.emplace_back(piece.c_str());
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// The text of a typed value as GetValueText(true) gives it.
std::string TypedText(const AAttribVal& value, const std::string& raw) {
  switch (value.GetType()) {
    case kAttribValInteger:
      return std::to_string(value.GetInteger());
    case kAttribValBoolean:
      return value.GetBoolean() ? "true" : "false";
    case kAttribValString:
      return value.GetString().GetCString();
    case kAttribValFloat: {
      const std::string::size_type first = raw.find_first_not_of(" \t\r\n");
      const std::string::size_type last = raw.find_last_not_of(" \t\r\n");
      return first == std::string::npos ? std::string() : raw.substr(first, last - first + 1);
    }
    case kAttribValPick:
      if (value.HoldsBytes()) return raw;
      return TypedText(value.GetPick().value, std::string());
    default:
      return std::string();
  }
}

// "0x1040" (hexadecimal) or "4160" (decimal; a leading 0 is not octal).
bool ParseVersion(const std::string& text, std::uint32_t& out) {
  const char* begin = text.c_str();
  const bool hex = begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X');
  char* end = nullptr;
  const unsigned long value = std::strtoul(begin, &end, hex ? 16 : 10);
  if (end == begin) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- AXMLItem

AOrvString AXMLItem::GetXMLAttributeValue(const AOrvString& name) const {
  const std::string key = name.GetCString();
  for (const auto& attribute : fXMLAttributes)
    if (attribute.first == key) return AOrvString(attribute.second.c_str());
  return AOrvString();
}

bool AXMLItem::XMLAttributeExists(const AOrvString& name) const {
  const std::string key = name.GetCString();
  for (const auto& attribute : fXMLAttributes)
    if (attribute.first == key) return true;
  return false;
}

// -------------------------------------------------------------- AAttribute

const AAttribute* AAttribute::FindChild(const std::string& name, bool) const noexcept {
  // Only elements have names, so the flag changes nothing here.
  for (const auto& child : fChildren)
    if (child->fIsElement && child->fNameUTF8 == name) return child.get();
  return nullptr;
}

const AAttribute* AAttribute::Walk(const AAttributePath& path, bool elementsOnly) const noexcept {
  const AAttribute* node = this;
  try {
    for (const AOrvString& component : path.GetComponents()) {
      node = node->FindChild(component.GetCString(), elementsOnly);
      if (!node) return nullptr;
    }
  } catch (...) {
    return nullptr;  // a component that has no UTF-8 form names no node
  }
  return node;
}

void AAttribute::ThrowNotFound(const AAttributePath& path) const {
  std::string message = "Attribute \"";
  message += path.GetPathString().GetCString();
  message += "\" not found below \"";
  message += GetPathText().GetCString();
  message += "\"";
  throw AOrvNotFoundException(message, 0, nullptr);
}

const AAttribute* AAttribute::GetRelativeChild(const AAttributePath& path,
                                               bool elementsOnly) const {
  const AAttribute* node = Walk(path, elementsOnly);
  if (!node) ThrowNotFound(path);
  return node;
}

const AAttribute* AAttribute::GetRelativeChildNoThrow(const AAttributePath& path,
                                                      bool elementsOnly) const noexcept {
  return Walk(path, elementsOnly);
}

bool AAttribute::RelativeChildExists(const AAttributePath& path, bool elementsOnly) const noexcept {
  return Walk(path, elementsOnly) != nullptr;
}

const AAttribute* AAttribute::GetNamedChild(const AOrvString& name, bool elementsOnly) const {
  const AAttribute* node = GetNamedChildNoThrow(name, elementsOnly);
  if (!node) {
    AAttributePath path;
    path.AppendPathComponent(name);
    ThrowNotFound(path);
  }
  return node;
}

const AAttribute* AAttribute::GetNamedChildNoThrow(const AOrvString& name,
                                                   bool elementsOnly) const noexcept {
  try {
    return FindChild(name.GetCString(), elementsOnly);
  } catch (...) {
    return nullptr;
  }
}

bool AAttribute::NamedChildExists(const AOrvString& name, bool elementsOnly) const noexcept {
  return GetNamedChildNoThrow(name, elementsOnly) != nullptr;
}

std::uint32_t AAttribute::GetNumChildren(bool elementsOnly) const noexcept {
  std::uint32_t count = 0;
  for (const auto& child : fChildren)
    if (child->fIsElement || !elementsOnly) ++count;
  return count;
}

const AAttribute* AAttribute::GetIndexedChild(std::uint32_t index, bool elementsOnly) const {
  std::uint32_t at = 0;
  for (const auto& child : fChildren) {
    if (!child->fIsElement && elementsOnly) continue;
    if (at++ == index) return child.get();
  }
  throw AOrvNotFoundException("Child index " + std::to_string(index) + " out of range below \"" +
                                  GetPathText().GetCString() + "\"",
                              0, nullptr);
}

void AAttribute::GetChildrenByOrder(std::vector<const AAttribute*>& out, bool elementsOnly) const {
  out.clear();
  for (const auto& child : fChildren)
    if (child->fIsElement || !elementsOnly) out.push_back(child.get());
}

std::vector<const AAttribute*> AAttribute::GetChildrenByOrder(bool elementsOnly) const {
  std::vector<const AAttribute*> out;
  GetChildrenByOrder(out, elementsOnly);
  return out;
}

void AAttribute::GetChildNames(std::vector<AOrvString>& out, bool elementsOnly) const {
  out.clear();
  for (const auto& child : fChildren)
    if (child->fIsElement || !elementsOnly) out.push_back(child->fName);
}

std::vector<AOrvString> AAttribute::GetChildNames(bool elementsOnly) const {
  std::vector<AOrvString> out;
  GetChildNames(out, elementsOnly);
  return out;
}

AAttribVal AAttribute::GetValue(bool typed) const {
  if (typed) return fValue;
  return AAttribVal(fRawText.c_str());
}

AOrvString AAttribute::GetValueText(bool typed) const {
  if (!typed) return AOrvString(fRawText.c_str());
  return AOrvString(TypedText(fValue, fRawText).c_str());
}

AAttribVal AAttribute::GetValForChild(const AAttributePath& path) const {
  return GetRelativeChild(path, true)->GetValue(true);
}

std::int32_t AAttribute::GetIntegerValForChild(const AAttributePath& path) const {
  return GetValForChild(path).GetInteger();
}

AOrvString AAttribute::GetStringValForChild(const AAttributePath& path) const {
  return GetValForChild(path).GetString();
}

bool AAttribute::GetChildBooleanVal(const AAttributePath& path) const {
  return GetValForChild(path).GetBoolean();
}

bool AAttribute::GetChildBooleanVal(const AAttributePath& path, bool defaultValue) const {
  const AAttribute* node = Walk(path, true);
  return node ? node->fValue.GetBoolean() : defaultValue;
}

double AAttribute::GetChildFloatVal(const AAttributePath& path, double defaultValue) const {
  const AAttribute* node = Walk(path, true);
  return node ? node->fValue.GetFloat() : defaultValue;
}

std::int32_t AAttribute::GetChildIntegerVal(const AAttributePath& path,
                                            std::int32_t defaultValue) const {
  const AAttribute* node = Walk(path, true);
  return node ? node->fValue.GetInteger() : defaultValue;
}

CFMutableDictionaryRef AAttribute::CreateChildValuesDictionary() const {
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (const auto& child : fChildren) {
    if (!child->fIsElement || CFDictionaryContainsKey(dictionary, child->fName.GetCFString()))
      continue;
    if (child->GetNumChildren(true) > 0) {
      const orv::cf::CFHolder<CFMutableDictionaryRef> nested(child->CreateChildValuesDictionary());
      CFDictionarySetValue(dictionary, child->fName.GetCFString(), nested.get());
    } else {
      CFDictionarySetValue(dictionary, child->fName.GetCFString(), child->fValue.GetCFType());
    }
  }
  return dictionary;
}

const AAttribute* AAttribute::FindAttribByValue(const AAttributePath& path,
                                                const AAttribVal& value) const {
  for (const auto& child : fChildren) {
    if (!child->fIsElement) continue;
    const AAttribute* node = child->Walk(path, true);
    if (node && node->fValue == value) return child.get();
  }
  throw AOrvNotFoundException("No child of \"" + std::string(GetPathText().GetCString()) +
                                  "\" has the value asked for at \"" +
                                  path.GetPathString().GetCString() + "\"",
                              0, nullptr);
}

bool AAttribute::IsMatrix() const noexcept {
  for (const auto& attribute : fXMLAttributes)
    if (attribute.first == kMatrixAxesAttribute) return true;
  return false;
}

void AAttribute::GetMatrixAxes(std::vector<AOrvString>& out) const {
  for (const auto& attribute : fXMLAttributes) {
    if (attribute.first == kMatrixAxesAttribute) {
      out = SplitText(attribute.second, ' ', true);
      return;
    }
  }
  throw AOrvNotFoundException("\"" + std::string(GetPathText().GetCString()) + "\" is not a matrix",
                              0, nullptr);
}

void AAttribute::GetMatrixElements(std::vector<AMatrixElement>& out) const {
  std::vector<AOrvString> axes;
  GetMatrixAxes(axes);
  out.clear();
  for (const auto& child : fChildren)
    if (child->fIsElement) out.emplace_back(SplitText(child->fNameUTF8, '.', false), child.get());
}

const AAttribute* AAttribute::GetMatrixCell(const std::vector<AOrvString>& keys) const {
  std::vector<AOrvString> axes;
  GetMatrixAxes(axes);
  if (keys.size() != axes.size())
    throw AOrvNotFoundException("Matrix \"" + std::string(GetPathText().GetCString()) + "\" has " +
                                    std::to_string(axes.size()) + " axes, asked with " +
                                    std::to_string(keys.size()) + " keys",
                                0, nullptr);
  for (const auto& child : fChildren) {
    if (!child->fIsElement) continue;
    const std::vector<AOrvString> parts = SplitText(child->fNameUTF8, '.', false);
    if (parts.size() != keys.size()) continue;
    bool match = true;
    for (std::size_t i = 0; match && i < parts.size(); ++i)
      match = parts[i] == keys[i] || parts[i] == kMatrixAnyValue;
    if (match) return child.get();
  }
  std::string wanted;
  for (const AOrvString& key : keys) {
    if (!wanted.empty()) wanted += ".";
    wanted += key.GetCString();
  }
  throw AOrvNotFoundException(
      "No cell \"" + wanted + "\" in matrix \"" + std::string(GetPathText().GetCString()) + "\"", 0,
      nullptr);
}

AAttributePath AAttribute::GetAttributePath() const {
  std::vector<const AAttribute*> chain;
  for (const AAttribute* node = this; node && node->fParent; node = node->fParent)
    chain.push_back(node);
  AAttributePath path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.AppendPathComponent((*it)->fName);
  return path;
}

AOrvString AAttribute::GetPathText() const { return GetAttributePath().GetPathString(); }

AOrvString AAttribute::GetFirstFileForThisAttribute() const {
  return fManager ? fManager->FileName(fFile) : AOrvString();
}

bool AAttribute::IsOSVersionSupported(std::uint32_t version, std::int32_t codeBase) const {
  for (const auto& attribute : fXMLAttributes) {
    std::uint32_t bound = 0;
    if (attribute.first == "min-os-version" && ParseVersion(attribute.second, bound) &&
        version < bound)
      return false;
    if (attribute.first == "max-os-version" && ParseVersion(attribute.second, bound) &&
        version > bound)
      return false;
    if (attribute.first == "code-bases" &&
        !ASundraAttribLoadPolicy::ListsCodeBase(attribute.second.c_str(), codeBase))
      return false;
  }
  return true;
}

}  // namespace com_orv_cups_tessel1_util_1_0
