#pragma once
// The set of CUPS job options of one job: the name and value pairs that CUPS
// hands a filter as its sixth argument and that the driver hands on to its
// child filters.
//
// Ownership: the set owns its cups_option_t array and every string in it.
// Entries are added through cupsAddOption (names match the way libcups
// matches them, without regard to case) and removed through libcups, so
// libcups' own string pool is never freed behind its back.
//
// Text form: GetStringRepresentation writes every entry as
//     name="value"<blank>
// in array order.  Inside the quotes a double quote and a backslash are
// escaped with a backslash, so cupsParseOptions reads the text back as the
// very same names and values and no value can start another option.  A name
// that cupsParseOptions could not read back (empty, or holding a blank or an
// equals sign) is left out of the text with an "ERROR: " line on stderr, and
// so is an option whose name or value is not UTF-8 text (the text form is a
// string in the default encoding, UTF-8).
//
// Threads: a set has no lock; one thread uses it at a time.
// Errors: the exceptions of the utility library, as listed per member.

#include <cups/cups.h>

struct __CFDictionary;

namespace com_orv_cups_tessel1_util_1_0 {
class AOrvString;
class APelvanoTicket;
}  // namespace com_orv_cups_tessel1_util_1_0

// Internal visitor over raw entries.
class INativeCupsOptionsFunctor {
 public:
  virtual void operator()(const char* name, const char* value) = 0;
  virtual ~INativeCupsOptionsFunctor() = default;
};

// Calls the functor once for each entry, in array order; nothing for a null
// array or a count of 0.
void CupsOptionsForEach(const cups_option_t* options, unsigned long count,
                        INativeCupsOptionsFunctor& functor);

// Public visitor of ACupsOptions::ForEach.
class ICupsOptionsFunctor {
 public:
  virtual void operator()(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                          const com_orv_cups_tessel1_util_1_0::AOrvString& value) = 0;
  virtual ~ICupsOptionsFunctor() = default;
};

class ACupsOptions {
 public:
  ACupsOptions();
  // Parses the text (default encoding) with cupsParseOptions.
  explicit ACupsOptions(const com_orv_cups_tessel1_util_1_0::AOrvString& text);
  ACupsOptions(const ACupsOptions& other);
  ACupsOptions& operator=(const ACupsOptions& other);
  ~ACupsOptions();

  int GetCount() const;
  bool IsEmpty() const;
  // The set's own value string (valid until the option is replaced or
  // removed or the set is cleared), or null.
  const char* Get(const char* name) const;
  // Throws AOrvNotFoundException "Value not found" for a missing option.
  com_orv_cups_tessel1_util_1_0::AOrvString Get(
      const com_orv_cups_tessel1_util_1_0::AOrvString& name) const;
  // Same count and, for every name, byte-equal values; order is ignored.
  bool operator==(const ACupsOptions& other) const;
  com_orv_cups_tessel1_util_1_0::AOrvString GetStringRepresentation() const;
  // The entries whose names begin with the prefix (byte comparison).
  ACupsOptions MakeSubset(const com_orv_cups_tessel1_util_1_0::AOrvString& prefix) const;
  void ForEach(ICupsOptionsFunctor& functor) const;
  // Fills the ticket from the options through the option tree.  Throws
  // AOrvInternalException "Failed to generate job ticket" on any failure and
  // then leaves the ticket unchanged.
  void GetJobTicket(com_orv_cups_tessel1_util_1_0::APelvanoTicket& ticket) const;
  // A new job dictionary that the caller releases, or null on any failure.
  __CFDictionary* CreateJobDictionary() const;

  void Set(const char* name, const char* value);
  void Set(const com_orv_cups_tessel1_util_1_0::AOrvString& name,
           const com_orv_cups_tessel1_util_1_0::AOrvString& value);
  // The value is formatted printf-style.  The format must be the program's
  // own text, never outside input.  Throws AOrvBadParameterException
  // "inFormat is NULL" or "Unable to encode passed in parameters to cups
  // option".
  void Set(const com_orv_cups_tessel1_util_1_0::AOrvString& name, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // Removes the entry whose name equals the given one byte for byte; false
  // when there is none or the name is null.
  bool Remove(const char* name);
  // Throws AOrvNotFoundException "No suitable key found" when nothing was
  // removed.
  void Remove(const com_orv_cups_tessel1_util_1_0::AOrvString& name);
  void Clear();
  // Every entry of the other set is set into this one (the other's value wins).
  ACupsOptions& Union(const ACupsOptions& other);
  // Every name of the other set is removed from this one, whatever the value.
  ACupsOptions& Subtract(const ACupsOptions& other);

 private:
  cups_option_t* fOptions = nullptr;
  int fCount = 0;
};
