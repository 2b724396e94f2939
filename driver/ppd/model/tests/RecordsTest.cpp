// Options and keyword records: the order of the lines, the warnings of the
// PPD syntax and the errors at the limits of a PPD reader.

#include <gtest/gtest.h>

#include "driver/ppd/model/AStringTable.h"
#include "driver/ppd/model/PPDCommit.h"
#include "driver/ppd/model/PPDRecords.h"
#include "driver/ppd/model/tests/PPDTestSupport.h"

namespace ppd_test {
namespace {

using PPD::AInvocationValue;
using PPD::AKeyWordRecorder;
using PPD::AOption;
using PPD::AQuotedValue;
using PPD::AStringValue;
using PPD::ATranslationHolder;

// An empty text gives an option without the "/text" part on its line.
AOption Opt(const std::string& name, const std::string& text = "",
            AOption::OptionsTypesT type = AOption::kPlainOption) {
  return AOption(AOrvString(name.c_str()), ATranslationHolder(AOrvString(text.c_str())), type);
}

std::string Written(const AKeyWordRecorder& recorder, const char* indent = "") {
  SinkCapture capture;
  recorder.Write(capture.sink(), indent);
  return capture.Out();
}

TEST(Records, LinesInOrderDefaultWithoutTranslation) {
  AKeyWordRecorder recorder("PageSize");
  EXPECT_EQ(Written(recorder), "");
  // Added first but written last: the output is grouped as default, query, main entries and
  // parameters, and only within a group does the order of adding count.
  recorder.CreateNextParam(AStringValue("1 points 36.00 612.00", ATranslationHolder(AOrvString())),
                           Opt("Width"));
  recorder.CreateNextMain(AInvocationValue("a4"), Opt("A4", "A4 paper"));
  recorder.CreateNextMain(AInvocationValue(""), Opt(""));  // empty: skipped
  recorder.CreateNextMain(AInvocationValue("l"), Opt("Letter"));
  recorder.SetDefault(Opt("Letter"));
  // Replaces the default set just before, so a single default line is written, and without "/A4
  // paper".
  recorder.SetDefault(Opt("A4", "A4 paper"));
  recorder.SetQuery(AQuotedValue("save"));
  // Width, A4 and Letter. The skipped empty entry, the default and the query do not count.
  EXPECT_EQ(recorder.GetWordsCount(), 3u);
  EXPECT_EQ(Written(recorder, "  "),
            "  *DefaultPageSize: A4\n"
            "  *?PageSize: \"save\"\n"
            "  *PageSize A4/A4 paper: \"a4\"\n"
            "  *PageSize Letter: \"l\"\n"
            "  *ParamPageSize Width: 1 points 36.00 612.00\n");
  AKeyWordRecorder version("cupsVersion");
  // An empty option alone does not drop an entry: with a value the line is written without an
  // option.
  version.CreateNextMain(AStringValue("1.2", ATranslationHolder(AOrvString())), Opt(""));
  EXPECT_EQ(Written(version), "*cupsVersion: 1.2\n");
}

TEST(Records, OptionTypePrefixes) {
  SinkCapture capture;
  // A written option brings its own leading space, then "^" for a symbol or "*" for a keyword; an
  // empty one writes nothing, not even the space.
  capture.sink() << Opt("A", "", AOption::kPlainOption) << Opt("B", "", AOption::kSymbolOption)
                 << Opt("C", "", AOption::kKeywordOption) << Opt("") << "\n";
  EXPECT_EQ(capture.Out(), " A ^B *C\n");
}

TEST(Records, CopiesAreIndependent) {
  AKeyWordRecorder recorder("Duplex");
  recorder.SetDefault(Opt("None"));
  AKeyWordRecorder copy(recorder);
  // Changing the copy must not reach the original, which still writes None.
  copy.SetDefault(Opt("DuplexNoTumble"));
  EXPECT_EQ(Written(recorder), "*DefaultDuplex: None\n");
  EXPECT_EQ(Written(copy), "*DefaultDuplex: DuplexNoTumble\n");
}

// Keyword limits: a PPD reader takes 40 bytes with the "Default", "Param"
// or "?" prefix; the PPD syntax warns earlier.
TEST(Records, KeywordLimitsByEntryKind) {
  // The prefix counts towards the 40 bytes. "Default" has 7, so 33 + 7 = 40 is committed and 34 +
  // 7 = 41 is refused; "?" allows 39, "Param" 35 and a plain main keyword 40. The syntax check
  // already complains at a total of 40, one byte before the refusal.
  enum Kind { kDefault, kQuery, kMain, kParam, kMainTranslated };
  struct Case {
    Kind kind;
    std::size_t bytes;
    bool valid;  // the syntax check
    bool committed;
  } cases[] = {
      {kDefault, 32, true, true},
      {kDefault, 33, false, true},
      {kDefault, 34, false, false},
      {kQuery, 38, true, true},
      {kQuery, 39, false, true},
      {kQuery, 40, false, false},
      {kMain, 35, true, true},
      {kMain, 39, true, true},
      {kMain, 40, false, true},
      {kMain, 41, false, false},
      {kParam, 34, true, true},
      {kParam, 35, false, true},
      {kParam, 36, false, false},
      {kMainTranslated, 37, true, true},
      {kMainTranslated, 38, true, false},
  };
  AStringTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.bytes);
    AOrvString keyword(std::string(c.bytes, 'K').c_str());
    AKeyWordRecorder recorder(keyword);
    std::list<AOrvString> languages{"fr"};
    switch (c.kind) {
      case kDefault:
        recorder.SetDefault(Opt("A"));
        break;
      case kQuery:
        recorder.SetQuery(AQuotedValue("q"));
        break;
      case kMain:
        recorder.CreateNextMain(AInvocationValue("v"), Opt("A"));
        break;
      case kParam:
        recorder.CreateNextParam(AInvocationValue("v"), Opt("A"));
        break;
      // "fr." adds 3 bytes: 37 + 3 = 40 passes and 38 + 3 = 41 is refused, although the keyword
      // alone would fit.
      case kMainTranslated:
        // "fr." before the keyword on the translation line.
        recorder.CreateNextMain(
            AInvocationValue("v"),
            AOption(AOrvString("A"), ATranslationHolder({"A"}, &table, &languages)));
        break;
    }
    {
      SinkCapture capture;
      // The check also fails for what Commit() refuses, as with the translated keyword of 38
      // bytes, which the syntax alone would accept. The inner block ends this capture before the
      // next one starts, as only one can be active.
      EXPECT_EQ(recorder.CheckIfValid(capture.sink()), c.valid && c.committed);
    }
    SinkCapture commit;
    EXPECT_EQ(PPD::Commit(commit.sink(), recorder), c.committed);
    // A refused recorder leaves no partial output, while one that merely draws a warning is
    // written.
    EXPECT_EQ(commit.Out().empty(), !c.committed);
  }
}

TEST(Records, RefusedNamesAreErrorsOthersWarnings) {
  struct Case {
    const char* keyword;
    const char* option;
    bool committed;
    const char* firstErr;
  } cases[] = {
      {"PageSize", "A4", true, nullptr},
      {"PageSize", "A:4", false,
       "ERR Option \"A:4\" contains a character that a PPD reader refuses.\n"},
      {"PageSize", "A/4", false, nullptr},
      {"PageSize", "A 4", false, nullptr},
      {"PageSize", "A\t4", false, nullptr},
      {"PageSize",
       "A\xC3\xA9"
       "4",
       false, nullptr},
      {"PageSize", "oooooooooooooooooooooooooooooooooooooooo", true, nullptr},
      {"Page|Size", "A4", false,
       "ERR Keyword \"Page|Size\" contains a character that a PPD reader refuses.\n"},
      {"Page Size", "A4", false, nullptr},
      {"Page:Size", "A4", false, nullptr},
      {"%Comment", "A4", false, "ERR Keyword \"%Comment\" cannot start a PPD line.\n"},
      {"fr.PageSize", "A4", false, nullptr},
      // Names a PPD reader keeps for custom values: the line would be read
      // under another name.
      {"OrvMode", "Custom", false,
       "ERR Option \"Custom\" is kept by PPD readers for custom values.\n"},
      {"OrvMode", "custom", false, nullptr},
      {"OrvMode", "CUSTOM.1", false, nullptr},
      {"OrvMode", "CustomX", true, nullptr},
      {"OrvMode", "MyCustom", true, nullptr},
      {"", "A4", false, nullptr},
  };
  // One byte over the 40 that an option may have.
  std::string longOption(41, 'o');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " " + c.option);
    AKeyWordRecorder recorder(c.keyword);
    recorder.CreateNextMain(AInvocationValue("v"), Opt(c.option));
    // Quiet drops the warnings but not the errors, so standard error is empty exactly when the
    // recorder was committed.
    SinkCapture capture(/*quiet=*/true);
    EXPECT_EQ(PPD::Commit(capture.sink(), recorder), c.committed);
    std::string err = capture.Stderr();
    if (c.firstErr != nullptr) {
      // Only the first line is compared; more errors may follow it. Without any newline, npos + 1
      // wraps to 0 and the empty string fails the comparison.
      EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.firstErr);
    }
    EXPECT_EQ(err.empty(), c.committed);
  }
  AKeyWordRecorder tooLong("PageSize");
  tooLong.CreateNextMain(AInvocationValue("v"), Opt(longOption));
  {
    SinkCapture quiet(true);
    EXPECT_FALSE(PPD::Commit(quiet.sink(), tooLong));
  }
  // "*" counts in the option of an *OpenUI line.
  for (std::size_t bytes : {39, 40}) {
    // The "*" written for a keyword option takes one byte: 39 + 1 = 40 is committed, 40 + 1 = 41
    // is not.
    AKeyWordRecorder ui("OrvUI");
    ui.CreateNextMain(AInvocationValue("v"),
                      Opt(std::string(bytes, 'u'), "", AOption::kKeywordOption));
    SinkCapture capture(true);
    EXPECT_EQ(PPD::Commit(capture.sink(), ui), bytes == 39) << bytes;
  }
}

TEST(Records, OptionWarningsInCheckAndWrite) {
  AKeyWordRecorder recorder("PageSize");
  recorder.CreateNextMain(AInvocationValue("v"), Opt("A4"));
  std::string k35(35, 'K');
  // 35 bytes are fine for a main keyword, so neither recorder may warn here; the same keyword is
  // used again below for a default line.
  AKeyWordRecorder mains(k35.c_str());
  mains.CreateNextMain(AInvocationValue("v"), Opt("A"));
  {
    SinkCapture capture;
    EXPECT_TRUE(recorder.CheckIfValid(capture.sink()));
    EXPECT_TRUE(mains.CheckIfValid(capture.sink()));
    EXPECT_EQ(capture.Stderr(), "");
  }
  AKeyWordRecorder defaults(k35.c_str());
  defaults.SetDefault(Opt("A"));
  SinkCapture warned;
  // Write() itself reports the length, without CheckIfValid() being called first. The keyword
  // appears in the message without its "Default" prefix.
  defaults.Write(warned.sink(), "");
  EXPECT_EQ(warned.Stderr(), "WAR String longer for 2 bytes: (" + k35 + ")\n");
}

}  // namespace
}  // namespace ppd_test
