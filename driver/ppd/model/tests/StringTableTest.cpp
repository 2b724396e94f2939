// String tables: the language table, folder scanning, lookups and the
// non-localisable strings.

#include <gtest/gtest.h>

#include "driver/ppd/model/AStringTable.h"
#include "driver/ppd/model/tests/PPDTestSupport.h"

namespace ppd_test {
namespace {

// Copies the text out, so the results compared below don't depend on how long the AOrvString
// lives.
std::string S(const AOrvString& s) { return s.GetCString(); }

// A row's position and its code are different things: row 92 carries code 93 and row 94 code 128.
// Code that indexes the rows by language code would pick the wrong language.
TEST(StringTable, LanguageTableHas117RowsInCodeOrder) {
  const auto& rows = AStringTable::LanguageRows();
  ASSERT_EQ(rows.size(), 117u);
  EXPECT_EQ(rows.front().code, 0);
  EXPECT_STREQ(rows[19].abbreviation, "zh_TW");
  EXPECT_EQ(rows[92].code, 93);  // Nyanja has no abbreviation
  EXPECT_EQ(rows[94].code, 128);
  EXPECT_STREQ(rows.back().name, "Azerbaijani");
  // No AddData is called on this table: the names and abbreviations come from the fixed rows, not
  // from scanned folders.
  AStringTable table;
  std::list<AOrvString> names, abbreviations;
  table.AddLanguageNames(names);
  table.AddLanguageAbbreviations(abbreviations);
  EXPECT_EQ(names.size(), 117u);
  EXPECT_EQ(S(abbreviations.back()), "az");
}

TEST(StringTable, NamesAndAbbreviationsMapBothWays) {
  AStringTable table;
  struct Case {
    bool toName;
    const char* given;
    const char* expected;
    bool found;
  } cases[] = {
      {false, "Chinese_Simplified", "zh", true},
      {true, "zh_CN", "Chinese_Simplified", true},
      {true, "zh", "Chinese_Simplified", true},
      {true, "nl", "Dutch", true},
      {true, "xx", "xx", false},
      {false, "Klingon", "Klingon", false},
      {false, "French", "fr", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a lookup that never writes its flag fails
    // the case.
    bool found = !c.found;
    AOrvString given(c.given);
    // A miss gives back the text that was asked for ("xx" stays "xx"), so only the flag tells it
    // from a hit. The named local given outlives the reference bound here.
    const AOrvString& got = c.toName ? table.AbbreviationToLanguage(given, &found)
                                     : table.LanguageToAbbreviation(given, &found);
    EXPECT_EQ(S(got), c.expected) << c.given;
    EXPECT_EQ(found, c.found) << c.given;
  }
}

TEST(StringTable, LanguageFoldersOfARoot) {
  TempDir dir;
  // Full names, abbreviations, a regional one, a name outside the language table ("Extra") and
  // French twice. Each text carries its folder's name, so a lookup shows which folder it came
  // from.
  for (const char* folder : {"French", "fr", "en_GB", "zh_TW", "Extra", "ja"}) {
    dir.Write(std::string("root/") + folder + ".lproj/Localizable.strings",
              StringsFile({{"Paper", std::string(folder) + " paper"}}));
  }
  // German has only Other.strings, so the first scan, which reads Localizable.strings, must not
  // list it. Neither this folder nor the plain file beside it may cause a warning.
  dir.Write("root/de.lproj/Other.strings", StringsFile({{"Paper", "Papier"}}));
  dir.Write("root/notes.txt", "x");
  testing::internal::CaptureStderr();
  AStringTable table;
  table.AddData((dir.path() + "/root").c_str(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> names;
  for (const AOrvString& name : table.GetPossibleLanguageNames()) {
    names.push_back(S(name));
  }
  // Folder names come back as language names: en_GB counts as English, French and fr merge into
  // one entry, and Extra, unknown to the table, keeps its own name.
  EXPECT_EQ(names, (std::vector<std::string>{"Chinese_Traditional", "English", "Extra", "French",
                                             "Japanese"}));
  // Sorted folders: "French.lproj" before "fr.lproj".
  EXPECT_EQ(S(table.LocalizeToLanguage("Paper", "French")), "French paper");
  // The abbreviation reaches the same entry as the full name, and the text read first stays: "fr
  // paper" from the later folder doesn't replace it.
  EXPECT_EQ(S(table.LocalizeToLanguage("Paper", "fr")), "French paper");
  EXPECT_EQ(S(table.LocalizeToLanguage("Paper", "ja")), "ja paper");
  // A language without data and a key without a translation both give an empty text here, whereas
  // GetLocalizedString falls back to the key.
  EXPECT_EQ(S(table.LocalizeToLanguage("Paper", "de")), "");
  EXPECT_EQ(S(table.LocalizeToLanguage("Ink", "French")), "");

  // A second scan adds to what the table already holds. With "Other" as the table name, de.lproj
  // now supplies German.
  table.AddData((dir.path() + "/root").c_str(), "Other");
  EXPECT_EQ(S(table.LocalizeToLanguage("Paper", "German")), "Papier");
}

TEST(StringTable, CurrentLanguageLookups) {
  TempDir dir;
  dir.Write("r/French.lproj/Localizable.strings", StringsFile({{"Paper", "Papier"}}));
  AStringTable table;
  table.AddData((dir.path() + "/r").c_str(), nullptr);
  table.SetCurrentLanguageName("fr");  // abbreviations select English
  EXPECT_EQ(S(table.GetCurrentLanguageName()), "English");
  table.SetCurrentLanguageName("French");
  // One flag serves both calls: the hit must turn it true and the miss must turn it back to false.
  bool found = false;
  AOrvString first = table.GetLocalizedString("Paper", &found);
  EXPECT_TRUE(found);
  AOrvString second = table.GetLocalizedString("Ink", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(S(first), "Papier");  // by value: the second call leaves it
  EXPECT_EQ(S(second), "Ink");
}

TEST(StringTable, BadRootsAndFilesAreSkippedWithAWarning) {
  TempDir dir;
  // The entry breaks off before its value, so the file can't be parsed as a property list.
  dir.Write("r/de.lproj/Localizable.strings", "\"Paper\" = ");
  dir.Write("r/fr.lproj/Localizable.strings", StringsFile({{"Paper", "Papier"}}));
  // A table that is a folder is that table's warning, not the whole run's.
  dir.Write("r/it.lproj/Localizable.strings/x", "");
  testing::internal::CaptureStderr();
  AStringTable table;
  table.AddData((dir.path() + "/missing").c_str(), nullptr);
  table.AddData((dir.path() + "/r").c_str(), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  // The warnings follow the order of work: first the unreadable root, then de before it. The good
  // fr folder between them adds no line and is still loaded.
  EXPECT_EQ(err, "WAR Unable to get file directory content. (" + dir.path() +
                     "/missing)\nWAR Unable to create property list. (" + dir.path() +
                     "/r/de.lproj/Localizable.strings)\nWAR Strings file " + dir.path() +
                     "/r/it.lproj/Localizable.strings is not a regular file\n");
  EXPECT_EQ(S(table.LocalizeToLanguage("Paper", "fr")), "Papier");
  // A language whose only file failed isn't offered as a possible one.
  EXPECT_EQ(table.GetPossibleLanguageNames().count("German"), 0u);
}

TEST(StringTable, NonLocalizableStrings) {
  TempDir dir;
  std::string path = dir.Write("n.strings", StringsFile({{"Orv", ""}}));
  AStringTable table;
  // A path with no file behind it leaves the set of non-localisable strings unchanged.
  table.AddNonLocalizableStrings((dir.path() + "/none").c_str());
  EXPECT_TRUE(table.IsLocalizable("Orv"));
  // The keys of the file matter here: "Orv" has an empty value and is still taken out of
  // localisation.
  table.AddNonLocalizableStrings(path.c_str());
  EXPECT_FALSE(table.IsLocalizable("Orv"));
  EXPECT_TRUE(table.IsLocalizable("Paper"));
}

}  // namespace
}  // namespace ppd_test
