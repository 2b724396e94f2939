#pragma once
// The localised strings of the PPD writer: for every language, the
// ".strings" tables of one or more localisation roots laid out as
// "<language>.lproj" folders, the Mac OS language names and abbreviations,
// and the set of strings that are never translated.
//
// Loading never fails a run: a root that cannot be listed and a table that
// cannot be parsed are skipped with a warning on standard error ("WAR ...");
// a language folder without the table is skipped silently.  The folders of
// a root are taken in sorted order, so the order of the tables of one
// language does not depend on the file system.
//
// One thread at a time.

#include <list>
#include <map>
#include <set>
#include <vector>

#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"

class AStringTable {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // The rows of the language table that count (name and abbreviation set).
  struct ALanguageRow {
    int code;
    const char* name;
    const char* abbreviation;
  };
  static const std::vector<ALanguageRow>& LanguageRows();

  AStringTable();
  AStringTable(const AStringTable&) = delete;
  AStringTable& operator=(const AStringTable&) = delete;
  virtual ~AStringTable() = default;

  // Loads "<tableName or Localizable>.strings" of every language folder
  // below root.
  void AddData(const char* root, const char* tableName);
  // Adds the keys of the property-list dictionary at path to the
  // non-localisable strings; an unreadable file is ignored.
  void AddNonLocalizableStrings(const char* path);
  bool IsLocalizable(const AOrvString& text) const;

  // Selects the language by name; an unknown name selects English.
  void SetCurrentLanguageName(const AOrvString& name);
  // The current language (English until one is set).
  AOrvString GetCurrentLanguageName() const;
  // The key translated into the current language; the key itself (found
  // false) when no table has it.
  AOrvString GetLocalizedString(const AOrvString& key, bool* found) const;
  // The key in the language (name or abbreviation); empty when missing.
  AOrvString LocalizeToLanguage(const AOrvString& key, const AOrvString& language) const;

  // The mapped string, or the argument itself (found false).
  const AOrvString& AbbreviationToLanguage(const AOrvString& abbreviation, bool* found) const;
  const AOrvString& LanguageToAbbreviation(const AOrvString& name, bool* found) const;
  void AddLanguageNames(std::list<AOrvString>& out) const;
  void AddLanguageAbbreviations(std::list<AOrvString>& out) const;
  std::set<AOrvString> GetPossibleLanguageNames() const;

 private:
  using Table = com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFDictionaryRef>;
  using Tables = std::map<AOrvString, std::vector<Table>>;
  static AOrvString Lookup(const std::vector<Table>& tables, const AOrvString& key, bool* found);

  Tables fTables;
  std::map<AOrvString, AOrvString> fAbbreviationToName;
  std::map<AOrvString, AOrvString> fNameToAbbreviation;
  Tables::const_iterator fCurrent;
  bool fHasCurrent = false;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableDictionaryRef> fNonLocalizable;
};
