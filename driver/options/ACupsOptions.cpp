/*
 * Keeps a set of named options in a libcups array and derives subsets, unions, differences, text
 * and job tickets from it. Walks over the array go through one loop that hands raw entries to
 * small functors, and those change or query a set through its own Set, Remove and Get. The array
 * pointer and the count belong together: libcups calls update both, and an array may still be
 * allocated when the count is 0. The text form is the only input for the job dictionary and the
 * ticket, so an option left out of the text is missing there too.
 */
#include "driver/options/ACupsOptions.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/options/OptionLog.h"
#include "driver/options/OptionTicket.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/pmticket/APelvanoTicket.h"

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using com_orv_cups_tessel1_util_1_0::APelvanoTicket;
using com_orv_cups_tessel1_util_1_0::CF_auto_ptr;
using com_orv_cups_tessel1_util_1_0::kOrvStringCategoryImmutable;

// The pointer and the count are copies taken before the walk. A functor must not change the array
// being walked, because adding an entry can move it and removing one shifts the rest.
void CupsOptionsForEach(const cups_option_t* options, unsigned long count,
                        INativeCupsOptionsFunctor& functor) {
  if (options == nullptr) {
    return;
  }
  for (unsigned long i = 0; i < count; ++i) {
    functor(options[i].name, options[i].value);
  }
}

namespace {

// An existing name gets the new value: {a=1, b=2} joined with {b=3, c=4} becomes {a=1, b=3, c=4}.
class ACupsOptionsUnionFunctor : public INativeCupsOptionsFunctor {
 public:
  explicit ACupsOptionsUnionFunctor(ACupsOptions& target) : fTarget(target) {}
  void operator()(const char* name, const char* value) override { fTarget.Set(name, value); }

 private:
  ACupsOptions& fTarget;
};

// The prefix is compared with regard to case, unlike a lookup by name: "media" takes "media-type"
// but not "Media". An empty prefix takes every entry.
class ACupsOptionsSubsetFunctor : public INativeCupsOptionsFunctor {
 public:
  ACupsOptionsSubsetFunctor(ACupsOptions& target, const char* prefix)
      : fTarget(target), fPrefix(prefix), fLength(std::strlen(prefix)) {}
  void operator()(const char* name, const char* value) override {
    if (std::strncmp(name, fPrefix, fLength) == 0) {
      fTarget.Set(name, value);
    }
  }

 private:
  ACupsOptions& fTarget;
  // Not copied, so the prefix text must outlive the functor.
  const char* fPrefix;
  size_t fLength;
};

// Names that the target does not hold are passed over, since the false result of Remove is
// ignored.
class ACupsOptionsSubtractFunctor : public INativeCupsOptionsFunctor {
 public:
  explicit ACupsOptionsSubtractFunctor(ACupsOptions& target) : fTarget(target) {}
  void operator()(const char* name, const char*) override { fTarget.Remove(name); }

 private:
  ACupsOptions& fTarget;
};

// The result goes through a pointer because the call operator returns nothing. The walk cannot be
// stopped, so after the first difference the remaining entries are only skipped.
class ACupsOptionsEqualityFunctor : public INativeCupsOptionsFunctor {
 public:
  ACupsOptionsEqualityFunctor(const ACupsOptions& compared, bool* equal)
      : fCompared(compared), fEqual(equal) {}
  void operator()(const char* name, const char* value) override {
    if (*fEqual) {
      const char* mine = fCompared.Get(name);
      *fEqual = mine != nullptr && std::strcmp(mine, value) == 0;
    }
  }

 private:
  const ACupsOptions& fCompared;
  bool* fEqual;
};

// The two strings live only for the call, so the visitor must not keep references to them.
class ACupsOptionsBridgeFunctor : public INativeCupsOptionsFunctor {
 public:
  explicit ACupsOptionsBridgeFunctor(ICupsOptionsFunctor& functor) : fFunctor(functor) {}
  void operator()(const char* name, const char* value) override {
    AOrvString key(name, kOrvStringCategoryImmutable, AOrvString::GetDefaultEncoding());
    AOrvString text(value, kOrvStringCategoryImmutable, AOrvString::GetDefaultEncoding());
    fFunctor(key, text);
  }

 private:
  ICupsOptionsFunctor& fFunctor;
};

// cupsParseOptions reads a name up to the first blank or equals sign, and
// an empty name ends its parse.
bool NameSurvivesParse(const char* name) {
  if (*name == '\0') {
    return false;
  }
  // The text form puts quotes around values only, so a blank inside a name has no protection: "a
  // b" would be cut after "a".
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '=' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' ||
        *p == '\f') {
      return false;
    }
  }
  return true;
}

// The text form is one string in the default encoding (UTF-8).
bool IsUTF8(const char* text) {
  // Creating the string is the check itself: Core Foundation returns null when the bytes are not
  // valid UTF-8. The holder releases the string on return.
  CF_auto_ptr<CFStringRef> string(CFStringCreateWithBytes(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text),
      static_cast<CFIndex>(std::strlen(text)), kCFStringEncodingUTF8, false));
  return static_cast<bool>(string);
}

}  // namespace

ACupsOptions::ACupsOptions() = default;

ACupsOptions::ACupsOptions(const AOrvString& text) {
  // Relies on fOptions starting as null and fCount as 0, from their member initialisers.
  fCount = cupsParseOptions(text.GetCString(AOrvString::GetDefaultEncoding()), 0, &fOptions);
}

ACupsOptions::ACupsOptions(const ACupsOptions& other) { Union(other); }

ACupsOptions& ACupsOptions::operator=(const ACupsOptions& other) {
  // Without this check, assigning a set to itself would clear the source before it is copied.
  if (this != &other) {
    Clear();
    Union(other);
  }
  return *this;
}

ACupsOptions::~ACupsOptions() { Clear(); }

int ACupsOptions::GetCount() const { return fCount; }

bool ACupsOptions::IsEmpty() const { return fCount == 0; }

const char* ACupsOptions::Get(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  return cupsGetOption(name, fCount, fOptions);
}

AOrvString ACupsOptions::Get(const AOrvString& name) const {
  const char* value = Get(name.GetCString(AOrvString::GetDefaultEncoding()));
  // Only a missing option throws; one with an empty value comes back as an empty string.
  if (value == nullptr) {
    throw AOrvNotFoundException("Value not found");
  }
  return AOrvString(value, kOrvStringCategoryImmutable, AOrvString::GetDefaultEncoding());
}

bool ACupsOptions::operator==(const ACupsOptions& other) const {
  // The walk below only looks up the other set's names here. Names are unique within a set, so
  // equal counts make that enough for both directions; without this line {a=1, b=2} would equal
  // {a=1}.
  if (fCount != other.fCount) {
    return false;
  }
  bool equal = true;
  ACupsOptionsEqualityFunctor functor(*this, &equal);
  CupsOptionsForEach(other.fOptions, static_cast<unsigned long>(other.fCount), functor);
  return equal;
}

AOrvString ACupsOptions::GetStringRepresentation() const {
  if (fCount == 0 || fOptions == nullptr) {
    return AOrvString("", kOrvStringCategoryImmutable, AOrvString::GetDefaultEncoding());
  }
  size_t size = 1;
  for (int i = 0; i < fCount; ++i) {
    // Upper bound for one entry: each value byte may need a backslash, and 4 covers the equals
    // sign, two quotes and the blank. For copies=2 the total is 1 + 6 + 2 + 4 = 13, while the text
    // takes 11 bytes.
    size += std::strlen(fOptions[i].name) + 2 * std::strlen(fOptions[i].value) + 4;
  }
  std::string text;
  text.reserve(size);
  for (int i = 0; i < fCount; ++i) {
    const char* name = fOptions[i].name;
    if (!NameSurvivesParse(name) || !IsUTF8(name)) {
      WriteOptionLogLine("ERROR: ", "An option name that cannot be passed on is left out");
      continue;
    }
    // The name has passed both checks by now, so the log line can show it.
    if (!IsUTF8(fOptions[i].value)) {
      WriteOptionLogLine(
          "ERROR: ", std::string("Option ") + name + " is left out: its value is not UTF-8 text");
      continue;
    }
    text += name;
    text += "=\"";
    // Turns a"b into a\"b. Going byte by byte cannot split a UTF-8 character, because the bytes of
    // a multi-byte character are all 0x80 or above and match neither test.
    for (const char* p = fOptions[i].value; *p != '\0'; ++p) {
      if (*p == '"' || *p == '\\') {
        text += '\\';
      }
      text += *p;
    }
    text += "\" ";
  }
  return AOrvString(text.c_str(), kOrvStringCategoryImmutable, AOrvString::GetDefaultEncoding());
}

ACupsOptions ACupsOptions::MakeSubset(const AOrvString& prefix) const {
  ACupsOptions subset;
  ACupsOptionsSubsetFunctor functor(subset, prefix.GetCString(AOrvString::GetDefaultEncoding()));
  CupsOptionsForEach(fOptions, static_cast<unsigned long>(fCount), functor);
  return subset;
}

// The functor must not add or remove options of this set during the walk.
void ACupsOptions::ForEach(ICupsOptionsFunctor& functor) const {
  ACupsOptionsBridgeFunctor bridge(functor);
  CupsOptionsForEach(fOptions, static_cast<unsigned long>(fCount), bridge);
}

void ACupsOptions::Set(const char* name, const char* value) {
  // Only the array is freed, because the strings went with the last removed entry. Skipping this
  // would leak the old array.
  if (fCount == 0 && fOptions != nullptr) {
    // cupsAddOption starts a new array for a count of 0.
    std::free(fOptions);
    fOptions = nullptr;
  }
  fCount = cupsAddOption(name, value, fCount, &fOptions);
}

void ACupsOptions::Set(const AOrvString& name, const AOrvString& value) {
  // Both C strings live in their own strings' caches.
  Set(name.GetCString(AOrvString::GetDefaultEncoding()),
      value.GetCString(AOrvString::GetDefaultEncoding()));
}

void ACupsOptions::Set(const AOrvString& name, const char* format, ...) {
  if (format == nullptr) {
    throw AOrvBadParameterException("inFormat is NULL");
  }
  char* value = nullptr;
  va_list arguments;
  va_start(arguments, format);
  int length = vasprintf(&value, format, arguments);
  va_end(arguments);
  // The length is tested first because the pointer need not be meaningful after vasprintf fails.
  if (length < 0 || value == nullptr) {
    throw AOrvBadParameterException("Unable to encode passed in parameters to cups option");
  }
  // The formatted buffer belongs to this method, so it is freed on the throwing path as well as
  // the normal one. libcups keeps its own copy of the value.
  try {
    Set(name.GetCString(AOrvString::GetDefaultEncoding()), value);
  } catch (...) {
    std::free(value);
    throw;
  }
  std::free(value);
}

bool ACupsOptions::Remove(const char* name) {
  if (fOptions == nullptr || fCount == 0 || name == nullptr) {
    return false;
  }
  // The byte comparison decides whether libcups is called at all. With "copies" in the set,
  // Remove("COPIES") returns false and changes nothing, although Get("COPIES") finds the value.
  for (int i = 0; i < fCount; ++i) {
    if (std::strcmp(fOptions[i].name, name) == 0) {
      // libcups owns the strings (they come from its string pool): let it
      // free them.  It matches names without regard to case, and the set
      // holds no two names that differ only in case, so this entry goes.
      fCount = cupsRemoveOption(name, fCount, &fOptions);
      return true;
    }
  }
  return false;
}

void ACupsOptions::Remove(const AOrvString& name) {
  if (!Remove(name.GetCString(AOrvString::GetDefaultEncoding()))) {
    throw AOrvNotFoundException("No suitable key found");
  }
}

void ACupsOptions::Clear() {
  if (fCount > 0) {
    cupsFreeOptions(fCount, fOptions);
  } else {
    // An array whose last entry was removed: cupsFreeOptions ignores it.
    std::free(fOptions);
  }
  // Resetting both members makes a second Clear harmless, since freeing a null pointer does
  // nothing.
  fOptions = nullptr;
  fCount = 0;
}

ACupsOptions& ACupsOptions::Union(const ACupsOptions& other) {
  // Joining a set with itself changes nothing, and the walk would otherwise read the array that
  // Set is updating.
  if (&other == this) {
    return *this;
  }
  ACupsOptionsUnionFunctor functor(*this);
  CupsOptionsForEach(other.fOptions, static_cast<unsigned long>(other.fCount), functor);
  return *this;
}

ACupsOptions& ACupsOptions::Subtract(const ACupsOptions& other) {
  // Handled apart because Remove would shift the entries under the running walk; taking away every
  // name leaves an empty set.
  if (&other == this) {
    Clear();
    return *this;
  }
  ACupsOptionsSubtractFunctor functor(*this);
  CupsOptionsForEach(other.fOptions, static_cast<unsigned long>(other.fCount), functor);
  return *this;
}

// Exceptions do not leave this method: they become null, the same result as when no tree is made.
__CFDictionary* ACupsOptions::CreateJobDictionary() const {
  CF_auto_ptr<CFMutableDictionaryRef> dictionary;
  try {
    AOrvString text = GetStringRepresentation();
    AOptionJobDictionary::JobDictionaryHolder tree =
        AOptionJobDictionary::Create(text.GetCString(AOrvString::GetDefaultEncoding()));
    if (tree) {
      dictionary.reset(tree->GetDictionary());
    }
  } catch (...) {
    return nullptr;
  }
  // Hands ownership to the caller; without release the holder would drop its reference on return.
  return dictionary.release();
}

void ACupsOptions::GetJobTicket(APelvanoTicket& ticket) const {
  try {
    AOrvString text = GetStringRepresentation();
    AOptionJobTicket::JobTicketHolder tree =
        AOptionJobTicket::Create(text.GetCString(AOrvString::GetDefaultEncoding()));
    PMTicketRef reference = tree->GetPMTicketRef();
    // Assigned as the last step, so an exception from the text or the tree comes before the ticket
    // is touched.
    ticket = APelvanoTicket(reference, true, nullptr);
  } catch (...) {
    throw AOrvInternalException("Failed to generate job ticket");
  }
}
