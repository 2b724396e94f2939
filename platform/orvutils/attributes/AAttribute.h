#pragma once
// A node of the model attribute tree.
//
// Nodes are made by the attribute manager when it loads the model files and
// belong to it: every node pointer stays valid while the manager lives, and
// nodes never change after loading, so any thread may read them.
//
// Children come in document order. Element children are the XML elements
// below the node's element; non-element children are the text runs between
// them when an element holds both text and elements (they have an empty
// name and a string value). The boolean argument of the lookups, counts and
// child lists is `elementsOnly`: true (what every caller passes) lets only
// element children take part; false lets every child take part.
//
// Lookups by path follow the components one by one, each naming the first
// child of that name (exact, case-sensitive). The throwing forms throw
// AOrvNotFoundException
//   Attribute "<relative path>" not found below "<path of this node>"
// the NoThrow forms return null instead.
//
// Values: GetValue(true) gives the typed value written in the file;
// GetValue(false) the raw text as a string value. GetValueText(true) gives
// the text of the typed value (integers in decimal, booleans as "true" or
// "false", strings and floats as written, bytes in their escaped form as
// written); GetValueText(false) the raw text exactly as written.

#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/AAttribVal.h"
#include "platform/orvutils/attributes/AAttributePath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

// The XML attribute of a matrix node that names its axes ("A B ...").
inline constexpr char kMatrixAxesAttribute[] = "matrix-axes";

class AAttributeMgr;
class AAttribute;

// One key of a matrix cell (one value per axis) with the cell node.
using AMatrixElement = std::pair<std::vector<AOrvString>, const AAttribute*>;

// The name and XML attributes of a node's element.
class AXMLItem {
 public:
  // The element name (empty for a non-element child).
  const AOrvString& GetName() const noexcept { return fName; }
  bool IsElement() const noexcept { return fIsElement; }

  // The value of the XML attribute `name` of the element; the empty string
  // when the element has no such attribute (XMLAttributeExists tells the
  // two apart).
  AOrvString GetXMLAttributeValue(const AOrvString& name) const;
  bool XMLAttributeExists(const AOrvString& name) const;

 protected:
  AXMLItem() = default;

  AOrvString fName;
  std::string fNameUTF8;
  bool fIsElement = true;
  std::vector<std::pair<std::string, std::string>> fXMLAttributes;
};

class AAttribute : public AXMLItem {
 public:
  AAttribute(const AAttribute&) = delete;
  AAttribute& operator=(const AAttribute&) = delete;

  // --- children by path and by name
  const AAttribute* GetRelativeChild(const AAttributePath& path, bool elementsOnly = true) const;
  const AAttribute* GetRelativeChildNoThrow(const AAttributePath& path,
                                            bool elementsOnly = true) const noexcept;
  bool RelativeChildExists(const AAttributePath& path, bool elementsOnly = true) const noexcept;
  // One name, never split at blanks.
  const AAttribute* GetNamedChild(const AOrvString& name, bool elementsOnly = true) const;
  const AAttribute* GetNamedChildNoThrow(const AOrvString& name,
                                         bool elementsOnly = true) const noexcept;
  bool NamedChildExists(const AOrvString& name, bool elementsOnly = true) const noexcept;

  // --- children in document order
  std::uint32_t GetNumChildren(bool elementsOnly = true) const noexcept;
  // Index from 0; an index past the end throws AOrvNotFoundException
  // "Child index <i> out of range below "<path>"".
  const AAttribute* GetIndexedChild(std::uint32_t index, bool elementsOnly = true) const;
  void GetChildrenByOrder(std::vector<const AAttribute*>& out, bool elementsOnly = true) const;
  std::vector<const AAttribute*> GetChildrenByOrder(bool elementsOnly = true) const;
  // The same as GetChildrenByOrder: the element children in document order.
  void GetChildren(std::vector<const AAttribute*>& out) const { GetChildrenByOrder(out, true); }
  void GetChildNames(std::vector<AOrvString>& out, bool elementsOnly = true) const;
  std::vector<AOrvString> GetChildNames(bool elementsOnly = true) const;
  const AAttribute* GetParent() const noexcept { return fParent; }

  // --- values
  AAttribVal GetValue(bool typed = true) const;
  const AAttribVal& GetTypedValue() const noexcept { return fValue; }
  AOrvString GetValueText(bool typed = true) const;

  // The value of the child at `path` (GetRelativeChild, then GetValue, both
  // with true); a missing child throws the lookup's exception, a value of
  // another kind the getter's.
  AAttribVal GetValForChild(const AAttributePath& path) const;
  std::int32_t GetIntegerValForChild(const AAttributePath& path) const;
  AOrvString GetStringValForChild(const AAttributePath& path) const;
  bool GetChildBooleanVal(const AAttributePath& path) const;
  // With a default: a missing child gives `defaultValue`; a present child of
  // another kind throws the getter's AOrvNotReadyException.
  bool GetChildBooleanVal(const AAttributePath& path, bool defaultValue) const;
  double GetChildFloatVal(const AAttributePath& path, double defaultValue) const;
  std::int32_t GetChildIntegerVal(const AAttributePath& path, std::int32_t defaultValue) const;

  // A new dictionary (caller releases) of the element children's values by
  // name: each child's value as its Core Foundation form, a child that has
  // children of its own as a dictionary of theirs. When two children share a
  // name the first one counts.
  CFMutableDictionaryRef CreateChildValuesDictionary() const;
  // The same dictionary as an ADictionary owned by the caller.
  std::unique_ptr<ADictionary> GetChildValues() const;

  // The first element child whose value at `path` equals `value`; none
  // throws AOrvNotFoundException.
  const AAttribute* FindAttribByValue(const AAttributePath& path, const AAttribVal& value) const;

  // --- matrices: a node with the XML attribute matrix-axes="A B ..." whose
  // element children are the cells, each named by one value per axis joined
  // by "." ("_ANY_" matches every value of its axis).
  bool IsMatrix() const noexcept;
  // The axis names; a node that is no matrix throws AOrvNotFoundException.
  void GetMatrixAxes(std::vector<AOrvString>& out) const;
  // Every cell with its key, in document order.
  void GetMatrixElements(std::vector<AMatrixElement>& out) const;
  // The first cell (document order) whose key parts each equal the given
  // value or "_ANY_"; a wrong number of keys or no such cell throws
  // AOrvNotFoundException.
  const AAttribute* GetMatrixCell(const std::vector<AOrvString>& keys) const;

  // --- where the node is
  // The path from the tree's root to this node.
  AAttributePath GetAttributePath() const;
  // The same as text: the names joined by single blanks.
  AOrvString GetPathText() const;
  // The first model file this node was loaded from.
  AOrvString GetFirstFileForThisAttribute() const;
  // The 1-based line of the node's element in that file (0 when unknown).
  std::uint32_t GetSourceLine() const noexcept { return fLine; }

  // Whether the node applies to the system of packed version `version`
  // (0x1050 for 10.5) and to the code base `codeBase`: the XML attributes
  // min-os-version and max-os-version (inclusive, hexadecimal "0x1040" or
  // decimal) bound the version, code-bases="1 2" lists the code bases; an
  // absent attribute does not restrict.
  bool IsOSVersionSupported(std::uint32_t version, std::int32_t codeBase) const;
  static bool IsOSVersionSupported(const AAttribute& node, std::uint32_t version,
                                   std::int32_t codeBase) {
    return node.IsOSVersionSupported(version, codeBase);
  }

 private:
  friend class AAttributeMgr;
  friend class AAttributeLoader;
  friend struct AAttributeLoaderImpl;
  AAttribute() = default;

  const AAttribute* FindChild(const std::string& name, bool elementsOnly) const noexcept;
  const AAttribute* Walk(const AAttributePath& path, bool elementsOnly) const noexcept;
  [[noreturn]] void ThrowNotFound(const AAttributePath& path) const;

  AAttribute* fParent = nullptr;
  const AAttributeMgr* fManager = nullptr;
  std::vector<std::unique_ptr<AAttribute>> fChildren;
  AAttribVal fValue;
  std::string fRawText;
  std::uint32_t fFile = 0;  // index into the manager's file list
  std::uint32_t fLine = 0;
};

}  // namespace com_orv_cups_tessel1_util_1_0
