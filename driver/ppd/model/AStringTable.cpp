#include "driver/ppd/model/AStringTable.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/cf/CFData.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/RegularFile.h"

using com_orv_cups_tessel1_util_1_0::AOrvString;
using com_orv_cups_tessel1_util_1_0::CF_auto_ptr;

namespace {

void Warn(const std::string& message) {
  std::string line = "WAR " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The file's property list, or null when it cannot be read or parsed.
// `readable` tells which.  A file that is there but is no regular file, or
// is too large, is that file's warning.
CF_auto_ptr<CFPropertyListRef> ReadPropertyList(const std::string& path, bool& readable) {
  std::string bytes;
  readable = false;
  try {
    bytes = com_orv_cups_tessel1_util_1_0::ReadRegularFile(
        path, com_orv_cups_tessel1_util_1_0::kMaxResourceFileSize, "Strings file");
  } catch (const com_orv_cups_tessel1_util_1_0::AOrvNotFoundException&) {
    return {};
  } catch (const com_orv_cups_tessel1_util_1_0::AOrvException& e) {
    Warn(e.what());
    return {};
  }
  readable = true;
  const CF_auto_ptr<CFDataRef> data(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  return CF_auto_ptr<CFPropertyListRef>(
      CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
}

}  // namespace

const std::vector<AStringTable::ALanguageRow>& AStringTable::LanguageRows() {
  static const std::vector<ALanguageRow> rows = {
#include "driver/ppd/model/LanguageTable.inc"
  };
  return rows;
}

AStringTable::AStringTable() {
  for (const ALanguageRow& row : LanguageRows()) {
    fAbbreviationToName[AOrvString(row.abbreviation)] = AOrvString(row.name);
    fNameToAbbreviation[AOrvString(row.name)] = AOrvString(row.abbreviation);
  }
  fAbbreviationToName[AOrvString("zh")] = AOrvString("Chinese_Simplified");
  fNameToAbbreviation[AOrvString("Chinese_Simplified")] = AOrvString("zh");
  fTables[AOrvString("English")];
  fCurrent = fTables.end();
}

void AStringTable::AddData(const char* root, const char* tableName) {
  if (root == nullptr || *root == '\0') {
    return;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) {
    Warn(std::string("Unable to get file directory content. (") + root + ")");
    return;
  }
  std::sort(entries.begin(), entries.end());
  const std::string fileName =
      std::string(tableName != nullptr ? tableName : "Localizable") + ".strings";
  for (const fs::path& entry : entries) {
    std::string component = entry.filename().string();
    std::size_t lproj = component.find(".lproj");
    if (lproj == std::string::npos || component.size() < 6 ||
        component.compare(component.size() - 6, 6, ".lproj") != 0) {
      continue;
    }
    std::string language = component.substr(0, lproj);
    if (language != "zh_CN" && language != "zh_TW" && language.size() > 2 && language[2] == '_') {
      continue;  // a regional variant
    }
    AOrvString name(language.c_str());
    auto mapped = fAbbreviationToName.find(name);
    if (mapped != fAbbreviationToName.end()) {
      name = mapped->second;
    }
    bool readable = false;
    std::string path = (entry / fileName).string();
    CF_auto_ptr<CFPropertyListRef> list = ReadPropertyList(path, readable);
    if (!readable) {
      continue;
    }
    if (!list || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
      Warn("Unable to create property list. (" + path + ")");
      continue;
    }
    fTables[name].emplace_back(static_cast<CFDictionaryRef>(list.release()));
  }
}

void AStringTable::AddNonLocalizableStrings(const char* path) {
  if (path == nullptr) {
    return;
  }
  bool readable = false;
  const CF_auto_ptr<CFPropertyListRef> list = ReadPropertyList(path, readable);
  if (!list) {
    return;
  }
  if (CFGetTypeID(list.get()) == CFDictionaryGetTypeID()) {
    if (!fNonLocalizable) {
      fNonLocalizable.reset(CFDictionaryCreateMutable(
          nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    }
    CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(list.get());
    CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    for (const void* key : keys) {
      if (CFGetTypeID(key) == CFStringGetTypeID()) {
        CFDictionarySetValue(fNonLocalizable.get(), key, kCFNull);
      }
    }
  }
}

bool AStringTable::IsLocalizable(const AOrvString& text) const {
  return !fNonLocalizable || !CFDictionaryContainsKey(fNonLocalizable.get(), text.GetCFString());
}

void AStringTable::SetCurrentLanguageName(const AOrvString& name) {
  fCurrent = fTables.find(name);
  if (fCurrent == fTables.end()) {
    fCurrent = fTables.find(AOrvString("English"));
  }
  fHasCurrent = true;
}

AOrvString AStringTable::GetCurrentLanguageName() const {
  return fHasCurrent ? fCurrent->first : AOrvString("English");
}

AOrvString AStringTable::Lookup(const std::vector<Table>& tables, const AOrvString& key,
                                bool* found) {
  for (const Table& table : tables) {
    const void* value = CFDictionaryGetValue(table.get(), key.GetCFString());
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
      if (found != nullptr) {
        *found = true;
      }
      return AOrvString(static_cast<CFStringRef>(value));
    }
  }
  if (found != nullptr) {
    *found = false;
  }
  return AOrvString();
}

AOrvString AStringTable::GetLocalizedString(const AOrvString& key, bool* found) const {
  bool hit = false;
  AOrvString result;
  if (fHasCurrent) {
    result = Lookup(fCurrent->second, key, &hit);
  } else {
    result = Lookup(fTables.find(AOrvString("English"))->second, key, &hit);
  }
  if (found != nullptr) {
    *found = hit;
  }
  return hit ? result : key;
}

AOrvString AStringTable::LocalizeToLanguage(const AOrvString& key,
                                            const AOrvString& language) const {
  auto entry = fTables.find(language);
  if (entry == fTables.end()) {
    entry = fTables.find(AbbreviationToLanguage(language, nullptr));
  }
  if (entry == fTables.end()) {
    return AOrvString();
  }
  return Lookup(entry->second, key, nullptr);
}

const AOrvString& AStringTable::AbbreviationToLanguage(const AOrvString& abbreviation,
                                                       bool* found) const {
  auto it = fAbbreviationToName.find(abbreviation);
  if (found != nullptr) {
    *found = it != fAbbreviationToName.end();
  }
  return it != fAbbreviationToName.end() ? it->second : abbreviation;
}

const AOrvString& AStringTable::LanguageToAbbreviation(const AOrvString& name, bool* found) const {
  auto it = fNameToAbbreviation.find(name);
  if (found != nullptr) {
    *found = it != fNameToAbbreviation.end();
  }
  return it != fNameToAbbreviation.end() ? it->second : name;
}

void AStringTable::AddLanguageNames(std::list<AOrvString>& out) const {
  for (const ALanguageRow& row : LanguageRows()) {
    out.push_back(AOrvString(row.name));
  }
}

void AStringTable::AddLanguageAbbreviations(std::list<AOrvString>& out) const {
  for (const ALanguageRow& row : LanguageRows()) {
    out.push_back(AOrvString(row.abbreviation));
  }
}

std::set<AOrvString> AStringTable::GetPossibleLanguageNames() const {
  std::set<AOrvString> names;
  for (const auto& entry : fTables) {
    names.insert(entry.first);
  }
  return names;
}
