/*
 * Checks how list entries map to language numbers and Tesseract names, which table rows count as
 * installed, and which entry the system's locale selects. Installed languages are simulated by
 * small files with the right names in a temporary folder whose path is given to OCRSupport. The
 * locale and the data folder are chosen through environment variables, which a scope object sets
 * for each case. The log test also switches on the shared debug log and has to switch it off
 * again.
 */
#include "scanner/engine/OCRSupport.h"
#include "scanner/services/UtilsQRN.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A language folder holding the data of the given Tesseract languages.
class LanguageFolder {
 public:
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // when the constructor returns. An empty list leaves an empty folder, which means no language is
  // installed.
  explicit LanguageFolder(std::initializer_list<const char*> languages) {
    for (const char* language : languages)
      std::ofstream(fFolder.Path() + "/" + language + ".traineddata") << "data";
  }
  std::string Path() const { return fFolder.Path(); }

 private:
  orv_test::TempFolder fFolder{"orv-tessdata"};
};

TEST(OCRSupportTest, LanguageNumbersOfTheListEntries) {
  EXPECT_EQ(OCRSupport::TableSize(), 51);
  // An index of -1 is outside the list and answers 1, the number of English.
  const struct {
    int index;
    int number;
  } cases[] = {{0, 5},  {1, 1},   {2, 6},   {4, 7},  {8, 2},
               {9, 65}, {10, 67}, {12, 27}, {13, 1}, {-1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(OCRSupport::GetLangIDFromResStringIndex(c.index), c.number) << c.index;
  // Several numbers may share one data file, as 1 and 5 both do with eng. The numbers 13 and 0
  // have no Tesseract name and give an empty string.
  const struct {
    int number;
    const char* tesseract;
  } languages[] = {{1, "eng"},      {5, "eng"},      {6, "fra"}, {7, "deu"},
                   {8, "ita"},      {11, "spa"},     {4, "nld"}, {65, "jpn"},
                   {67, "chi_sim"}, {68, "chi_tra"}, {13, ""},   {0, ""}};
  for (const auto& l : languages)
    EXPECT_EQ(OCRSupport::TesseractLanguage(l.number), l.tesseract) << l.number;
}

TEST(OCRSupportTest, InstalledRowsFollowTheLanguageData) {
  LanguageFolder folder{"fra", "jpn"};
  OCRSupport table(folder.Path());
  // Entry 2 is language 6, fra, and entry 9 is language 65, jpn, so only rows of those two
  // languages give a non-zero index. Rows without data and rows outside 0 to 50 answer 0.
  const struct {
    int row;
    int index;
  } cases[] = {{0, 0}, {1, 2}, {5, 2}, {6, 0}, {24, 9}, {25, 9}, {26, 0}, {-1, 0}, {51, 0}};
  for (const auto& c : cases) EXPECT_EQ(table.GetResStringIndexFromIndex(c.row), c.index) << c.row;
  EXPECT_TRUE(table.LanguageInstalled(6));
  EXPECT_FALSE(table.LanguageInstalled(1));
  EXPECT_FALSE(table.LanguageInstalled(13));
}

TEST(OCRSupportTest, TheSystemsLanguageFindsTheFirstInstalledRowOfItsCodes) {
  LanguageFolder french{"fra", "eng"};
  LanguageFolder none{};
  const struct {
    const char* locale;
    const LanguageFolder& folder;
    int index;
  } cases[] = {
      {"fr_FR.UTF-8", french, 2},
      {"fr_FR.UTF-8", none, 1},
      {"it_IT", french, 1},
      {"en_US", french, 1},
      {"ja_JP", none, 1},
      // British English: the first row of language 0 and region 2, whose list entry is 0.
      {"en_GB", french, 0},
  };
  for (const auto& c : cases) {
    orv_test::EnvironmentScope env;
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the machine
    // would otherwise override the case.
    env.Unset("LC_ALL").Unset("LC_MESSAGES").Set("LANG", c.locale);
    EXPECT_EQ(OCRSupport(c.folder.Path()).GetCurrentOSResStringIndex(), c.index) << c.locale;
  }
}

// The system's codes go to the debug log: the selector, then the region and
// the language.
TEST(OCRSupportTest, TheSystemsCodesAreWrittenToTheDebugLog) {
  orv_test::TempFolder desktop("orv-desktop");
  orv_test::EnvironmentScope env;
  env.Unset("LC_ALL").Unset("LC_MESSAGES").Set("LANG", "fr_FR.UTF-8");
  env.Set("XDG_DESKTOP_DIR", desktop.Path());
  IntentDebug& log = IntentDebug::GetMethod();
  log.DebugState(true);
  log.SetDebugToConsole(false);
  log.SetFileName("ocr.txt");
  short language = -1, region = -1;
  OCRSupport::GetLocaleCodesForOS(&language, &region);
  log.DebugState(false);
  EXPECT_EQ(language, 1);
  EXPECT_EQ(region, 1);
  std::ifstream in(desktop.Path() + "/ocr.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string lines = IntentDebug::ValueLine("selector", 40) + "\r" +
                            IntentDebug::ValueLine("regionCode", 1) + "\r" +
                            IntentDebug::ValueLine("langCode", 1) + "\r";
  // The log may hold earlier lines, so only its end is compared. This check must come first,
  // because the subtraction below is unsigned and would wrap on a shorter text.
  ASSERT_GE(text.size(), lines.size()) << text;
  EXPECT_EQ(text.substr(text.size() - lines.size()), lines) << text;
}

TEST(OCRSupportTest, TheLanguageFolderIsThePrefixWhenSet) {
  orv_test::EnvironmentScope env("TESSDATA_PREFIX", "/some/tessdata");
  EXPECT_EQ(OCRSupport::DefaultTessdata(), "/some/tessdata");
  // An empty prefix counts as not set, and the search falls back to the system's folders.
  env.Set("TESSDATA_PREFIX", "");
  EXPECT_NE(OCRSupport::DefaultTessdata().find("/usr/share/tesseract-ocr/"), std::string::npos);
}

}  // namespace
