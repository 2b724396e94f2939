// Translation holders: main-line texts, translation lines, the limits and
// the reports of missing or rejected translations.

#include <gtest/gtest.h>

#include "driver/ppd/model/AStringTable.h"
#include "driver/ppd/model/PPDRecords.h"
#include "driver/ppd/model/tests/PPDTestSupport.h"

namespace ppd_test {
namespace {

using PPD::AOption;
using PPD::ATranslationHolder;

// Each test gets a fresh folder tree and table with English as the current language. The English
// file knows only Paper, Quality and Accent, so any other text is also reported as not localized
// for en.
class Translations : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two sides of the length limit: 80 characters are accepted as a translation, 81 are
    // rejected.
    std::string eighty(80, 'e');
    std::string eightyOne(81, 'e');
    // Accent is the one key whose English text isn't ASCII, and the other languages don't have it.
    dir.Write(
        "r/English.lproj/Localizable.strings",
        StringsFile({{"Paper", "Paper"}, {"Quality", "Quality"}, {"Accent", "Qualit\xC3\xA9"}}));
    // Most keys here stand for one reason to reject a translation. The doubled backslashes put the
    // escapes \r, \n and \" into the text, which become the real characters only when the strings
    // file is read.
    dir.Write("r/fr.lproj/Localizable.strings", StringsFile({{"Paper", "Papier"},
                                                             {"Quality", "Qualit\xC3\xA9"},
                                                             {"Eighty", eighty},
                                                             {"EightyOne", eightyOne},
                                                             {"Break", "a\\rb"},
                                                             {"Feed", "a\\nb"},
                                                             {"Colon", "a:b"},
                                                             {"Quote", "a\\\"b"},
                                                             {"Hex", "a<b"},
                                                             {"Orv", "Non"},
                                                             {"Head ", "T\xC3\xAAte "}}));
    dir.Write("r/de.lproj/Localizable.strings",
              StringsFile({{"Paper", "Papier"}, {"Quality", "Qualit\xC3\xA4t"}}));
    table.AddData((dir.path() + "/r").c_str(), nullptr);
    table.SetCurrentLanguageName("English");
  }

  // The main line and translation lines of the option in a PageSize entry.
  std::string Lines(const std::list<AOrvString>& parts, std::list<AOrvString> languages,
                    std::string* err = nullptr) {
    // Each call has its own sink, so output and reports of one case can't leak into the next.
    SinkCapture capture;
    // The holder gets the address of languages, which is a by-value parameter: it lives until this
    // function returns, longer than the option, and the caller's list stays as it was.
    AOption option(AOrvString("A4"), ATranslationHolder(parts, &table, &languages));
    capture.sink() << "*PageSize" << option << ": \" \"\n";
    option.WriteLocalizations(capture.sink(), "PageSize");
    // Reports on one text are joined: Ink is absent in en and fr but gives a single line, after
    // any rejection reports. The flush comes before the reads so that whatever the sink still
    // holds is included.
    capture.sink().Flush(false);
    if (err != nullptr) {
      *err = capture.Stderr();
    }
    return capture.Out();
  }

  TempDir dir;
  AStringTable table;
};

TEST_F(Translations, HolderWithoutTableStandsAsIs) {
  SinkCapture capture;
  AOption plain(AOrvString("A4"), ATranslationHolder(AOrvString("A4 sheet")));
  AOption empty(AOrvString("A4"), ATranslationHolder(AOrvString()));
  AOption accented(AOrvString("A4"), ATranslationHolder(AOrvString("Qualit\xC3\xA9")));
  // An empty text drops the slash along with the text. So does a text that isn't ASCII, as there
  // is no table and hence no language line it could move to.
  capture.sink() << plain << "|" << empty << "|" << accented << "\n";
  // Without a table there are no translation lines, so the expected output ends with the main
  // line.
  plain.WriteLocalizations(capture.sink(), "PageSize");
  EXPECT_EQ(capture.Out(), " A4/A4 sheet| A4| A4\n");
}

TEST_F(Translations, LinesPerLanguage) {
  // A rejected translation gets its own report and isn't counted as absent, which is why "Not
  // localized" then names en alone. One rejected part undoes the whole line: {"Break", "Paper"}
  // gives "BreakPaper" for fr, although Paper has the translation "Papier". With {"Head ",
  // "Paper"} both parts are accepted and joined to "Tête Papier".
  struct Case {
    std::list<AOrvString> parts;
    std::list<AOrvString> languages;
    const char* out;
    const char* err;
  } cases[] = {
      {{"Paper"},
       {"fr", "de"},
       "*PageSize A4/Paper: \" \"\n*fr.PageSize A4/Papier:\"\"\n*de.PageSize A4/Papier:\"\"\n",
       ""},
      {{"Paper"}, {}, "*PageSize A4/Paper: \" \"\n", ""},
      // Missing: untranslated and reported without a number.
      {{"Ink"},
       {"fr"},
       "*PageSize A4/Ink: \" \"\n*fr.PageSize A4/Ink:\"\"\n",
       "WAR Not localized:: Ink ( en fr)\n"},
      {{"Eighty"},
       {"fr"},
       "*PageSize A4/Eighty: \" \"\n*fr.PageSize A4/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
       "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee:\"\"\n",
       "WAR Not localized:: Eighty ( en)\n"},
      // Too long, a line break, a carriage return or a colon: reported, the
      // untranslated text stands.
      {{"EightyOne"},
       {"fr"},
       "*PageSize A4/EightyOne: \" \"\n*fr.PageSize A4/EightyOne:\"\"\n",
       "WAR Localization too long: EightyOne ( fr/1)\nWAR Not localized:: EightyOne ( en)\n"},
      {{"Break", "Paper"},
       {"fr"},
       "*PageSize A4/BreakPaper: \" \"\n*fr.PageSize A4/BreakPaper:\"\"\n",
       "WAR Localization contains line feed: Break ( fr)\nWAR Not localized:: Break ( en)\n"},
      {{"Feed"},
       {"fr"},
       "*PageSize A4/Feed: \" \"\n*fr.PageSize A4/Feed:\"\"\n",
       "WAR Localization contains line feed: Feed ( fr)\nWAR Not localized:: Feed ( en)\n"},
      {{"Colon"},
       {"fr"},
       "*PageSize A4/Colon: \" \"\n*fr.PageSize A4/Colon:\"\"\n",
       "WAR Localization contains line feed: Colon ( fr)\nWAR Not localized:: Colon ( en)\n"},
      {{"Quote"},
       {"fr"},
       "*PageSize A4/Quote: \" \"\n*fr.PageSize A4/Quote:\"\"\n",
       "WAR Localization contains line feed: Quote ( fr)\nWAR Not localized:: Quote ( en)\n"},
      {{"Hex"},
       {"fr"},
       "*PageSize A4/Hex: \" \"\n*fr.PageSize A4/Hex:\"\"\n",
       "WAR Localization contains line feed: Hex ( fr)\nWAR Not localized:: Hex ( en)\n"},
      // Parts are translated one by one.
      {{"Head ", "Paper"},
       {"fr"},
       "*PageSize A4/Head Paper: \" \"\n*fr.PageSize A4/T\xC3\xAAte Papier:\"\"\n",
       "WAR Not localized:: Head  ( en)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts.front().GetCString());
    std::string err;
    // Lines fills err, so this check has to run before the one on the reports.
    EXPECT_EQ(Lines(c.parts, c.languages, &err), c.out);
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(Translations, NonAsciiMainTextMovesToTheCurrentLanguagesLine) {
  // The en line must appear even when no translation language was asked for, so the case runs with
  // and without a list.
  for (bool extra : {true, false}) {
    std::list<AOrvString> languages;
    if (extra) {
      languages = {"fr", "de"};
    }
    // The English text "Qualité" can't stand on the main line, which is left with the bare
    // keyword; the en line goes ahead of the requested languages. As fr and de have no Accent,
    // their lines show the key.
    EXPECT_EQ(Lines({"Accent"}, languages),
              std::string("*PageSize A4: \" \"\n*en.PageSize A4/Qualit\xC3\xA9:\"\"\n") +
                  (extra ? "*fr.PageSize A4/Accent:\"\"\n*de.PageSize A4/Accent:\"\"\n" : ""));
  }
  // With French current, the main text is the French one. It isn't ASCII either, so an fr line is
  // added although only de was requested.
  table.SetCurrentLanguageName("French");
  EXPECT_EQ(Lines({"Quality"}, {"de"}),
            "*PageSize A4: \" \"\n*fr.PageSize A4/Qualit\xC3\xA9:\"\"\n"
            "*de.PageSize A4/Qualit\xC3\xA4t:\"\"\n");
}

TEST_F(Translations, NonLocalizablePartsStayUntranslated) {
  std::string path = dir.Write("n.strings", StringsFile({{"Orv", ""}}));
  table.AddNonLocalizableStrings(path.c_str());
  // The French file does translate Orv, to "Non", but the entry in the non-localisable strings
  // wins over it.
  EXPECT_EQ(Lines({"Orv"}, {"fr"}), "*PageSize A4/Orv: \" \"\n*fr.PageSize A4/Orv:\"\"\n");
}

TEST_F(Translations, CopiesKeepTheirOwnLanguageList) {
  std::list<AOrvString> languages{"de"};
  ATranslationHolder holder({"Accent"}, &table, &languages);
  ATranslationHolder copy(holder);
  SinkCapture capture;
  // The result is empty because "Qualité" isn't ASCII. The same call adds the current language to
  // the copy's list, which grows from one entry to two.
  EXPECT_EQ(std::string(copy.Localize(capture.sink(), AOrvString()).GetCString()), "");
  EXPECT_EQ(copy.LanguagesList()->size(), 2u);
  // Had the copy shared the list with its source, this would be 2 as well.
  EXPECT_EQ(holder.LanguagesList()->size(), 1u);
  // The original is the key as given, not its English translation.
  EXPECT_EQ(std::string(holder.WholeOriginal().GetCString()), "Accent");
}

}  // namespace
}  // namespace ppd_test
