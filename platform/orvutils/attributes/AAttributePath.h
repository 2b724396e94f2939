#pragma once
// A relative path in the model attribute tree: an ordered list of node names.
//
// A path made from one text splits it at every single blank: "a b c" has the
// three components a, b and c; two blanks in a row give an empty component
// (which names no node), and the empty text gives the empty path, which names
// the node the path is applied to. Appending a component never splits it:
// text holding blanks stays one component.
//
// The path text (the components joined by single blanks) is cached; every
// change of the components empties the cache and the next GetPathString
// fills it again (under the path's own critical region, so several threads
// may read one path). A path being changed must not be used by another
// thread at the same time.

#include "platform/orvutils/AOrvString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class AAttributePath {
 public:
  AAttributePath();
  AAttributePath(CFStringRef text);
  AAttributePath(const char* text);
  AAttributePath(const AOrvString& text);
  AAttributePath(const AAttributePath& other);
  AAttributePath(AAttributePath&& other) noexcept;
  ~AAttributePath();

  // Assigns the components, then the cached text.
  AAttributePath& operator=(const AAttributePath& other);
  AAttributePath& operator=(AAttributePath&& other) noexcept;

  // Appends one component (never split); returns the path.
  AAttributePath& AppendPathComponent(const AOrvString& component);
  AAttributePath& operator+=(CFStringRef component);
  AAttributePath& operator+=(const AOrvString& component);
  // Drops the component at `index`; an index past the end throws
  // AOrvBadParameterException "Bad index passed to AAttributePath::RemovePathComponent".
  AAttributePath& RemovePathComponent(std::size_t index);

  std::size_t GetNumComponents() const noexcept { return fComponents.size(); }
  bool IsEmpty() const noexcept { return fComponents.empty(); }
  const AOrvString& GetComponent(std::size_t index) const;
  const std::vector<AOrvString>& GetComponents() const noexcept { return fComponents; }

  // The components joined by single blanks.
  const AOrvString& GetPathString() const;
  // True while the text cache is empty (nothing asked since the last change).
  bool IsPathCacheEmpty() const noexcept { return !fPathValid; }

  bool operator==(const AAttributePath& other) const { return fComponents == other.fComponents; }

 private:
  void Split(const AOrvString& text);

  std::vector<AOrvString> fComponents;
  mutable AOrvString fPath;
  mutable bool fPathValid = false;
  mutable std::int32_t fLock = 0;
};

// A copy of the path with `component` appended as one component.
AAttributePath operator+(const AAttributePath& path, const AOrvString& component);
AAttributePath operator+(const AAttributePath& path, CFStringRef component);
AAttributePath operator+(const AAttributePath& path, const char* component);
// The components of `left` followed by those of `right`.
AAttributePath operator+(const AAttributePath& left, const AAttributePath& right);

}  // namespace com_orv_cups_tessel1_util_1_0
