/*
 * Holds a path as a list of components and joins them into one text only on demand. Construction
 * from text goes through Split, while appending and removing edit the list and drop the cached
 * text, which GetPathString then rebuilds. The lock guards just the cached text and its flag, not
 * the components.
 */
#include "platform/orvutils/attributes/AAttributePath.h"

#include "platform/orvutils/AOrvException.h"

#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

AAttributePath::AAttributePath() = default;

AAttributePath::AAttributePath(CFStringRef text) { Split(AOrvString(text)); }

AAttributePath::AAttributePath(const char* text) { Split(AOrvString(text)); }

AAttributePath::AAttributePath(const AOrvString& text) { Split(text); }

// The other path's text cache may be filled by a reader at the same time, so
// it is copied under that path's critical region.
AAttributePath::AAttributePath(const AAttributePath& other) : fComponents(other.fComponents) {
  ACriticalRegion region(&other.fLock);
  fPath = other.fPath;
  fPathValid = other.fPathValid;
}

AAttributePath::AAttributePath(AAttributePath&& other) noexcept
    : fComponents(std::move(other.fComponents)),
      fPath(std::move(other.fPath)),
      fPathValid(other.fPathValid) {
  // The text has moved away, so the source must not go on claiming a valid cache.
  other.fPathValid = false;
}

AAttributePath::~AAttributePath() = default;

AAttributePath& AAttributePath::operator=(const AAttributePath& other) {
  if (this != &other) {
    fComponents = other.fComponents;
    // The text is copied into locals so that the other path's region is held only for the copy,
    // and this path's old text is freed outside it.
    AOrvString text;
    bool valid = false;
    {
      ACriticalRegion region(&other.fLock);
      text = other.fPath;
      valid = other.fPathValid;
    }
    fPath.Swap(text);
    fPathValid = valid;
  }
  return *this;
}

AAttributePath& AAttributePath::operator=(AAttributePath&& other) noexcept {
  if (this != &other) {
    fComponents = std::move(other.fComponents);
    fPath = std::move(other.fPath);
    fPathValid = other.fPathValid;
    other.fPathValid = false;
  }
  return *this;
}

void AAttributePath::Split(const AOrvString& text) {
  // Without this return the loop would add one empty component, and the path would no longer be
  // empty.
  if (text.IsEmpty()) return;
  // Split on the UTF-8 form: a blank is one byte there and never part of a
  // multi-byte sequence.
  const std::string whole = text.GetCString();
  std::string::size_type start = 0;
  // For "a  b" the blanks are at 1 and 2, which gives "a", "" and "b". A trailing blank leaves
  // start at the end of the text, where substr is still valid and yields an empty last component.
  for (;;) {
    const std::string::size_type blank = whole.find(' ', start);
    const std::string piece =
        whole.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    fComponents.emplace_back(piece.c_str());
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
}

AAttributePath& AAttributePath::AppendPathComponent(const AOrvString& component) {
  fComponents.push_back(component);
  // The cache is dropped after the list has changed; if push_back throws, the old text still fits
  // the old list.
  fPath.Clear();
  fPathValid = false;
  return *this;
}

AAttributePath& AAttributePath::operator+=(CFStringRef component) {
  return AppendPathComponent(AOrvString(component, kOrvStringCategoryImmutable));
}

AAttributePath& AAttributePath::operator+=(const AOrvString& component) {
  return AppendPathComponent(component);
}

AAttributePath& AAttributePath::RemovePathComponent(std::size_t index) {
  // The size itself is already out of range, so an empty path refuses every index.
  if (index >= fComponents.size())
    throw AOrvBadParameterException("Bad index passed to AAttributePath::RemovePathComponent", 0,
                                    nullptr);
  fComponents.erase(fComponents.begin() + static_cast<std::ptrdiff_t>(index));
  fPath.Clear();
  fPathValid = false;
  return *this;
}

const AOrvString& AAttributePath::GetComponent(std::size_t index) const {
  if (index >= fComponents.size())
    throw AOrvBadParameterException("Bad index passed to AAttributePath::GetComponent", 0, nullptr);
  return fComponents[index];
}

// The reference points into the path and holds its text only until the path is changed. The text
// may not split back into the same components: "a b" and "c" join to "a b c", which splits into
// three.
const AOrvString& AAttributePath::GetPathString() const {
  {
    ACriticalRegion region(&fLock);
    if (fPathValid) return fPath;
  }
  // Joined outside the region; the region only swaps it in (unless another
  // reader did meanwhile), and the string swapped out is freed after it.
  AOrvString joined;
  for (std::size_t i = 0; i < fComponents.size(); ++i) {
    if (i) joined += " ";
    joined += fComponents[i];
  }
  ACriticalRegion region(&fLock);
  // Two readers may both have joined the text. The later one must not swap, because the earlier
  // one may already have handed out a reference to fPath.
  if (!fPathValid) {
    fPath.Swap(joined);
    fPathValid = true;
  }
  return fPath;
}

AAttributePath operator+(const AAttributePath& path, const AOrvString& component) {
  AAttributePath result(path);
  result.AppendPathComponent(component);
  return result;
}

AAttributePath operator+(const AAttributePath& path, CFStringRef component) {
  AAttributePath result(path);
  result += component;
  return result;
}

// The text stays one component here: adding "a b" appends one, whereas adding AAttributePath("a
// b") appends two.
AAttributePath operator+(const AAttributePath& path, const char* component) {
  return path + AOrvString(component);
}

// Both sides are only read and the result is new, so a path may be added to itself.
AAttributePath operator+(const AAttributePath& left, const AAttributePath& right) {
  AAttributePath result;
  for (const AOrvString& component : left.GetComponents()) result.AppendPathComponent(component);
  for (const AOrvString& component : right.GetComponents()) result.AppendPathComponent(component);
  return result;
}

}  // namespace com_orv_cups_tessel1_util_1_0
