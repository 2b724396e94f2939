#pragma once
// The two forms of the PPD-keyword list file (IPPDKeywordsFile.h):
//   ASimpleListFile: one keyword per line, ascending; read back split at
//     any white space.
//   APlistFile: an XML property list whose dictionary holds the keywords,
//     ascending, as the array "PMPPDKeysSupported"; every other entry is
//     written back as it was.
// Both read the existing file when made (a missing file is an empty set).

#include <memory>
#include <set>
#include <string>

#include "driver/server/IPPDKeywordsFile.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/CF_auto_ptr.h"

class ASimpleListFile : public IPPDKeywordsFile {
 public:
  explicit ASimpleListFile(const std::string& path);
  void Flush() override;
  bool InsertPPDKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) override;

 private:
  std::string fPath;
  std::set<com_orv_cups_tessel1_util_1_0::AOrvString> fKeys;
  bool fDirty = false;
};

class APlistFile : public IPPDKeywordsFile {
 public:
  // A file that exists but is no property-list dictionary throws
  // AOrvException (-1) "Failed to create property list from XML data.".
  explicit APlistFile(const std::string& path);
  void Flush() override;
  bool InsertPPDKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key) override;

 private:
  std::string fPath;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableDictionaryRef> fPlist;
  std::set<com_orv_cups_tessel1_util_1_0::AOrvString> fKeys;
  bool fDirty = false;
};

// The keyword file a "GETPPD" command asks for: its options "-k PATH" (a
// simple list) and "-k-plist PATH" (a property list) are offered in command
// order; the first with a non-empty path takes effect, later ones are
// ignored.
class AKeywordsFileChoice {
 public:
  // True when the option is one of the two (its path is then taken or
  // ignored); false for any other option.
  bool Offer(const std::string& option, const std::string& path);
  // The chosen file, read; null when none was chosen.  Throws as the
  // file's constructor.
  std::unique_ptr<IPPDKeywordsFile> Open() const;

 private:
  std::string fOption;
  std::string fPath;
};
