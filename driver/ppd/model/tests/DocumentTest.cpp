// UIs, groups, constraints and page-size values, and a whole document built
// from them that libcups opens, cupstestppd passes and ppdLocalize reads in
// French.

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <locale>

#include "driver/ppd/model/AStringTable.h"
#include "driver/ppd/model/PPDCommit.h"
#include "driver/ppd/model/PPDPageSize.h"
#include "driver/ppd/model/PPDStructure.h"
#include "driver/ppd/model/tests/PPDTestSupport.h"
#include "platform/orvutils/settings/SettingValues.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace ppd_test {
namespace {

using namespace PPD;
using com_orv_cups_tessel1_util_1_0::APaperSize;

// Builds an option whose text has no string table or languages behind it, so only the text itself
// can be written. An empty text also drops the slash: Opt("Gray", "Gray") gives "Gray/Gray", while
// Opt("CMYK") gives just "CMYK".
AOption Opt(const char* name, const char* text = "") {
  return AOption(AOrvString(name), ATranslationHolder(AOrvString(text)));
}
// For values and groups whose constructor demands a translation holder although the test gives
// them no text.
ATranslationHolder NoText() { return ATranslationHolder(AOrvString()); }

// An entry does not know its main keyword, so the caller supplies it: "PageSize" with an entry for
// A4 yields a "*PageSize A4: ..." line.
std::string Written(const AMainKeyWord& entry, const char* keyword) {
  SinkCapture capture;
  entry.Write(capture.sink(), AOrvString(keyword));
  return capture.Out();
}

// UIs, groups and constraints take their keywords from their own constructors, so the keyword
// passed to Write stays empty here.
template <class Element>
std::string Written(const Element& element) {
  SinkCapture capture;
  element.Write(capture.sink(), AOrvString());
  return capture.Out();
}

// The automatic type becomes Boolean only when the choices are exactly True and False, in either
// order; True alone, or a third choice such as Auto, gives PickOne. An explicit type wins over the
// choices: kBoolean with A, B and C stays Boolean, and kPickOne with True and False stays PickOne.
TEST(UIs, TypeWords) {
  struct Case {
    AUI::EUIType type;
    std::vector<const char*> choices;
    const char* word;
  } cases[] = {
      {AUI::kAutoType, {}, "PickOne"},
      {AUI::kAutoType, {"True"}, "PickOne"},
      {AUI::kAutoType, {"True", "False"}, "Boolean"},
      {AUI::kAutoType, {"False", "True"}, "Boolean"},
      {AUI::kAutoType, {"300dpi", "600dpi"}, "PickOne"},
      {AUI::kAutoType, {"True", "False", "Auto"}, "PickOne"},
      {AUI::kBoolean, {"A", "B", "C"}, "Boolean"},
      {AUI::kPickOne, {"True", "False"}, "PickOne"},
      {AUI::kPickMany, {"A"}, "PickMany"},
  };
  for (const Case& c : cases) {
    AUI ui(Opt("Resolution"), c.type);
    for (const char* choice : c.choices) {
      // No choice is made the default, so the type word can depend only on the requested type and
      // the choice names.
      ui.CreateNextMain(AInvocationValue(" "), Opt(choice), false);
    }
    EXPECT_EQ(std::string(ui.GetTypeString().GetCString()), c.word) << c.choices.size();
  }
}

// Gray and RGB are both created as defaults. The later one replaces the earlier, so there is a
// single default line, naming RGB, and it stands ahead of the choices. The default line carries
// the name only, without the text "Color".
TEST(UIs, BlockWithTheLastDefault) {
  AUI ui(Opt("ColorModel", "Color Model"), AUI::kAutoType);
  ui.CreateNextMain(AInvocationValue(" "), Opt("Gray", "Gray"), true);
  ui.CreateNextMain(AInvocationValue(" "), Opt("RGB", "Color"), true);
  ui.CreateNextMain(AInvocationValue(" "), Opt("CMYK"), false);
  EXPECT_EQ(Written(ui),
            "\n*OpenUI *ColorModel/Color Model: PickOne\n"
            "*OrderDependency: 10.0 AnySetup *ColorModel\n"
            "*DefaultColorModel: RGB\n"
            "*ColorModel Gray/Gray: \" \"\n"
            "*ColorModel RGB/Color: \" \"\n"
            "*ColorModel CMYK: \" \"\n"
            "*CloseUI: *ColorModel\n\n");
}

// A group without elements leaves out even its open and close lines. Otherwise UIs, recorders and
// constraints share one sequence, so the constraint is written between the recorder and the second
// UI, not gathered at the end.
TEST(Groups, ElementsInCreationOrderEmptyGroupWritesNothing) {
  AGroup empty(AStringValue("OrvPaper", ATranslationHolder(AOrvString("Paper"))));
  EXPECT_EQ(Written(empty), "");
  AGroup group(AStringValue("OrvPaper", ATranslationHolder(AOrvString("Paper"))));
  // CreateNextUI returns the element stored in the group, which lets the choice be added to it in
  // place.
  group.CreateNextUI(Opt("MediaType"), AUI::kPickOne)
      .CreateNextMain(AInvocationValue(" "), Opt("Plain"), true);
  // An option with an empty name leaves nothing between the keyword and the colon: "*OrvNote: ".
  group.CreateNextRecorder("OrvNote").CreateNextMain(AQuotedValue("n"), Opt(""));
  // The constraint names OrvTray before that UI exists; the names are written as given. The empty
  // second option leaves the bare keyword, so the first line ends in "*OrvTray".
  group.CreateNextConstraint("MediaType", "OrvTray", "Plain", "", false);
  group.CreateNextUI(Opt("OrvTray"), AUI::kAutoType)
      .CreateNextMain(AInvocationValue(" "), Opt("True"), true);
  EXPECT_EQ(Written(group),
            "\n*OpenGroup: OrvPaper/Paper\n"
            "\n*OpenUI *MediaType: PickOne\n*OrderDependency: 10.0 AnySetup *MediaType\n"
            "*DefaultMediaType: Plain\n*MediaType Plain: \" \"\n*CloseUI: *MediaType\n\n"
            "*OrvNote: \"n\"\n"
            "*UIConstraints: *MediaType Plain *OrvTray\n"
            "*UIConstraints: *OrvTray *MediaType Plain\n"
            "\n*OpenUI *OrvTray: PickOne\n*OrderDependency: 10.0 AnySetup *OrvTray\n"
            "*DefaultOrvTray: True\n*OrvTray True: \" \"\n*CloseUI: *OrvTray\n\n"
            "*CloseGroup: OrvPaper\n");
}

// Three elements are bad in different ways: a constraint with a tab in a keyword, a recorder with
// an overlong keyword and a UI with a colon in its name. The check must go on after the constraint
// fails, because the errors of the later two are still expected, while their warnings are not.
TEST(Groups, AFailingConstraintHidesLaterWarningsNotErrors) {
  AGroup group(AStringValue("G", NoText()));
  std::string k39(39, 'K');
  group.CreateNextConstraint("A\tB", "C", "", "", false);
  group.CreateNextRecorder(k39.c_str()).SetDefault(Opt("x"));
  group.CreateNextUI(Opt("U:I"), AUI::kPickOne);
  SinkCapture capture;
  EXPECT_FALSE(group.CheckIfValid(capture.sink()));
  std::string err = capture.Stderr();
  // The tab is shown as a question mark, so the message itself holds no control byte.
  EXPECT_NE(err.find("ERR String value (*A?B *C) contains characters under the #32."),
            std::string::npos);
  EXPECT_EQ(err.find("WAR String longer"), std::string::npos);
  EXPECT_NE(err.find("ERR Keyword \"" + k39 + "\" is 6 bytes longer"), std::string::npos);
  EXPECT_NE(err.find("ERR Option \"U:I\""), std::string::npos);
  // The group's own warning still appears although the warnings of the elements after the
  // constraint are held back.
  EXPECT_NE(err.find("WAR Group: G : bad syntax."), std::string::npos);
  EXPECT_EQ(err.find("WAR UI:"), std::string::npos);
}

// Each constraint is written twice with its sides swapped, so the pair holds whichever option is
// named first. Null and empty options both vanish from the line, a null keyword leaves a bare "*",
// and a true last argument selects the NonUIConstraints keyword.
TEST(Constraints, PairsBothWays) {
  struct Case {
    AConstraint constraint;
    const char* written;
  } cases[] = {
      {AConstraint(AOrvString("PageSize"), AOrvString("MediaType"), AOrvString("A4"),
                   AOrvString("Glossy"), false),
       "*UIConstraints: *PageSize A4 *MediaType Glossy\n"
       "*UIConstraints: *MediaType Glossy *PageSize A4\n"},
      {AConstraint("OutputMode", "MediaType", nullptr, nullptr, true),
       "*NonUIConstraints: *OutputMode *MediaType\n*NonUIConstraints: *MediaType *OutputMode\n"},
      {AConstraint("OrvPaperSource", "MediaType", AOrvString("Tray2"), AOrvString(), false),
       "*UIConstraints: *OrvPaperSource Tray2 *MediaType\n"
       "*UIConstraints: *MediaType *OrvPaperSource Tray2\n"},
      {AConstraint(nullptr, "MediaType", "", "", false),
       "*UIConstraints: * *MediaType\n*UIConstraints: *MediaType *\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(c.constraint), c.written);
  }
}

// Formats in the German manner: 1234.5 would come out as "1.234,5". A number written through the
// global C++ locale would then show up as "595,28" in a PPD line. The facet is created with no
// references of its own, so the locale that takes it also deletes it.
struct Comma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Grouping sizes are byte values, so this is the byte 3, meaning groups of three digits, and not
  // the character "3".
  std::string do_grouping() const override { return "\3"; }
};

// Number texts do not follow the process locale.
class PageSizes : public ::testing::TestWithParam<const char*> {
 protected:
  // A skip in SetUp keeps the test body from running, but TearDown still runs. For "C" nothing is
  // changed.
  void SetUp() override {
    if (std::string(GetParam()) != "C") {
      if (!PrepareLocale(dir, GetParam())) {
        GTEST_SKIP() << "no " << GetParam() << " locale here";
      }
      // This call governs C functions such as printf; the C++ streams follow the global
      // std::locale instead. Both are switched so that number formatting by either route is put to
      // the test.
      std::setlocale(LC_ALL, GetParam());
      // The C++ side with the German decimal comma (std::locale by name
      // would copy LOCPATH and keep it).
      std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
  }
  // Both locales belong to the whole process, so they have to go back to the classic ones before
  // another test formats numbers.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
  // As a member it is destroyed after TearDown, so the locale prepared with it is no longer in use
  // by then.
  TempDir dir;
};

// The same expected texts apply to every locale parameter: a period as the decimal point, two
// decimals and no digit grouping.
TEST_P(PageSizes, ValueTexts) {
  APaperSize* a4 = new APaperSize();
  // PMRect is ordered top, left, bottom, right, while PageSize wants width first. Width is 595.276
  // - 0, rounded to 595.28, and height is 841.89 - 0.
  a4->SetPaperRect(PMRect{0, 0, 841.89, 595.276});
  APaperSize* letter = new APaperSize();
  // The origin is negative, so the size must come from differences: 602 - (-10) = 612 wide and 782
  // - (-10) = 792 high. Using right and bottom alone would give 602 and 782.
  letter->SetPaperRect(PMRect{-10, -10, 782, 602});
  // Only a borderless paper writes the scaling factor. The A4 value is given 1.04 as well, and its
  // expected text does not contain it.
  letter->SetBorderless(true);
  APaperSize* custom = new APaperSize();
  custom->SetCustom(true);
  custom->SetPaperRect(PMRect{0, 0, 100, 100});
  // Arguments with a decimal point select the "points" form with two decimals, and long arguments
  // such as 5L, 0L, 1L the "int" form without decimals. In the last row the parentheses and the
  // backslash are escaped, since they are special inside a PostScript string.
  const std::pair<std::string, std::string> cases[] = {
      {Written(AMainKeyWord(APaperValue(*a4, 1.04), Opt("A4")), "PageSize"),
       "*PageSize A4: \"<</PageSize[595.28 841.89] /ImagingBBox null>> setpagedevice\"\n"},
      {Written(AMainKeyWord(APaperValue(*letter, 1.04), Opt("Letter")), "PageSize"),
       "*PageSize Letter: \"<</PageSize[612.00 792.00] /ImagingBBox "
       "null/cupsBorderlessScalingFactor 1.04>> setpagedevice\"\n"},
      {Written(AMainKeyWord(ACustomPageSizeValue(1, 36.0, 612.0), Opt("Width")), "CustomPageSize"),
       "*CustomPageSize Width: 1 points 36.00 612.00\n"},
      {Written(AMainKeyWord(ACustomPageSizeValue(3, -1.5, 2.0), Opt("WidthOffset")),
               "CustomPageSize"),
       "*CustomPageSize WidthOffset: 3 points -1.50 2.00\n"},
      {Written(AMainKeyWord(ACustomPageSizeValue(5L, 0L, 1L), Opt("Orientation")),
               "CustomPageSize"),
       "*CustomPageSize Orientation: 5 int 0 1\n"},
      {Written(AMainKeyWord(AInvocationHelper("MediaType", "a(b)\\c"), Opt("X")), "MediaType"),
       "*MediaType X: \"<</MediaType(a\\(b\\)\\\\c)>>setpagedevice\"\n"},
  };
  for (const auto& [got, expected] : cases) {
    EXPECT_EQ(got, expected);
  }
  // A custom paper gives an empty value even though its rectangle is a valid 100 by 100.
  EXPECT_TRUE(APaperValue(*custom, 1.0).IsEmpty());
  // The papers are reference counted and the test holds the references from new, so it lets go of
  // them only after the last value has read them.
  a4->Release();
  letter->Release();
  custom->Release();
}

// Each parameter doubles as the locale name handed to setlocale, and "C" is the one SetUp tests
// for.
INSTANTIATE_TEST_SUITE_P(Locales, PageSizes, ::testing::Values("C", "de_DE.UTF-8"));

// --- a whole document

class Document : public ::testing::Test {
 protected:
  // Writes one strings file per language, all with the same fourteen keys. The keys are the
  // English texts that Build passes to T and O, so a text changed there has to be changed in all
  // three files.
  void SetUp() override {
    dir.Write("r/English.lproj/Localizable.strings",
              StringsFile({{"Paper", "Paper"},
                           {"Media Type", "Media Type"},
                           {"Plain", "Plain"},
                           {"Glossy", "Glossy"},
                           {"Quality", "Quality"},
                           {"Duplexer", "Duplexer"},
                           {"Installed", "Installed"},
                           {"Not Installed", "Not Installed"},
                           {"Finishing", "Finishing"},
                           {"Staple", "Staple"},
                           {"Punch", "Punch"},
                           {"Page Size", "Page Size"},
                           {"A4", "A4"},
                           {"Letter", "Letter"}}));
    dir.Write("r/fr.lproj/Localizable.strings",
              StringsFile({{"Paper", "Papier"},
                           {"Media Type", "Type de support"},
                           {"Plain", "Ordinaire"},
                           {"Glossy", "Brillant"},
                           {"Quality", "Qualit\xC3\xA9"},
                           {"Duplexer", "Module recto verso"},
                           {"Installed", "Install\xC3\xA9"},
                           {"Not Installed", "Non install\xC3\xA9"},
                           {"Finishing", "Finition"},
                           {"Staple", "Agrafe"},
                           {"Punch", "Perforation"},
                           {"Page Size", "Format"},
                           {"A4", "A4"},
                           {"Letter", "Lettre US"}}));
    // A hex escape runs on for as long as hex digits follow. "\xA4t" ends correctly because t is
    // not one; a following letter from a to f would be swallowed.
    dir.Write("r/de.lproj/Localizable.strings", StringsFile({{"Paper", "Papier"},
                                                             {"Media Type", "Medientyp"},
                                                             {"Plain", "Normal"},
                                                             {"Glossy", "Glanz"},
                                                             {"Quality", "Qualit\xC3\xA4t"},
                                                             {"Duplexer", "Duplexeinheit"},
                                                             {"Installed", "Installiert"},
                                                             {"Not Installed", "Nicht installiert"},
                                                             {"Finishing", "Endverarbeitung"},
                                                             {"Staple", "Heften"},
                                                             {"Punch", "Lochen"},
                                                             {"Page Size", "Papierformat"},
                                                             {"A4", "A4"},
                                                             {"Letter", "Letter"}}));
    // The table gets the parent folder of the three lproj folders, after their files exist. The
    // current language name matches the folder English.lproj.
    table.AddData((dir.path() + "/r").c_str(), nullptr);
    table.SetCurrentLanguageName("English");
  }

  // The holder is given the addresses of the fixture's table and language list, so elements built
  // with it are meant for use within the fixture's lifetime. The text is the lookup key.
  ATranslationHolder T(const char* text) {
    return ATranslationHolder({AOrvString(text)}, &table, &languages);
  }
  AOption O(const char* name, const char* text) { return AOption(AOrvString(name), T(text)); }

  // Needs sink, which is set only while Build runs. A refused element is recorded as a failure
  // without stopping, so the rest of the document is still built.
  template <class Element>
  void Put(const Element& element) {
    EXPECT_TRUE(Commit(*sink, element));
  }
  // Writes a single "*Keyword: value" line. The recorder keeps a clone of the value, so callers
  // can pass temporaries.
  void Line(const char* keyword, const ABaseValue& value) {
    AKeyWordRecorder recorder(keyword);
    recorder.CreateNextMain(value, EmptyOption());
    Put(recorder);
  }

  // The fixture: UIs of each type, constraints, fr and de translations and
  // a CustomPageSize.
  std::string Build() {
    SinkCapture capture(/*quiet=*/true);
    // Points into the local capture, so it must be cleared before Build returns.
    sink = &capture.sink();
    // A PPD file has to begin with this keyword, so the line stays first.
    Line("PPD-Adobe", AQuotedValue("4.3"));
    Line("FormatVersion", AQuotedValue("4.3"));
    Line("FileVersion", AQuotedValue("1.0"));
    Line("LanguageVersion", AStringValue("English", NoText()));
    Line("LanguageEncoding", AStringValue("ISOLatin1", NoText()));
    // Must name the same languages as the languages member, because this line tells CUPS which
    // translations the file holds.
    Line("cupsLanguages", AQuotedValue("fr de"));
    Line("PCFileName", AQuotedValue("ORVTEST.PPD"));
    Line("Product", AQuotedValue("(Orv Test)"));
    Line("Manufacturer", AQuotedValue("Orv"));
    Line("ModelName", AQuotedValue("Orv Test"));
    Line("ShortNickName", AQuotedValue("Orv Test"));
    Line("NickName", AQuotedValue("Orv Test"));
    Line("PSVersion", AQuotedValue("(3010.000) 0"));
    Line("LanguageLevel", AQuotedValue("3"));
    Line("ColorDevice", AStringValue("True", NoText()));
    Line("DefaultColorSpace", AStringValue("RGB", NoText()));
    Line("TTRasterizer", AStringValue("Type42", NoText()));
    Line("cupsVersion", AStringValue("2.4", NoText()));

    APaperSize* a4 = new APaperSize();
    a4->SetPaperRect(PMRect{0, 0, 841.89, 595.276});
    APaperSize* letter = new APaperSize();
    letter->SetPaperRect(PMRect{0, 0, 792, 612});
    AUI size(O("PageSize", "Page Size"), AUI::kAutoType);
    size.CreateNextMain(APaperValue(*a4, 1.0), O("A4", "A4"), true);
    size.CreateNextMain(APaperValue(*letter, 1.0), O("Letter", "Letter"), false);
    Put(size);
    // PPD readers expect PageRegion, ImageableArea and PaperDimension to cover the same sizes as
    // PageSize, so a size added to one belongs in all four.
    AUI region(O("PageRegion", "Page Size"), AUI::kPickOne);
    region.CreateNextMain(APaperValue(*a4, 1.0), O("A4", "A4"), true);
    region.CreateNextMain(APaperValue(*letter, 1.0), O("Letter", "Letter"), false);
    Put(region);
    a4->Release();
    letter->Release();
    // These two keywords are not UIs, so they use plain recorders with a default of their own. An
    // imageable area reads left, bottom, right, top: with margins of 18 at the sides and 36 above
    // and below, A4 ends at 595.28 - 18 = 577.28 and 841.89 - 36 = 805.89.
    for (const char* keyword : {"ImageableArea", "PaperDimension"}) {
      AKeyWordRecorder recorder(keyword);
      recorder.SetDefault(Opt("A4"));
      // Compares the contents through std::string; comparing the two char pointers would only
      // compare addresses.
      bool imageable = std::string(keyword) == "ImageableArea";
      recorder.CreateNextMain(
          AQuotedValue(imageable ? "18.00 36.00 577.28 805.89" : "595.28 841.89"), O("A4", "A4"));
      recorder.CreateNextMain(
          AQuotedValue(imageable ? "18.00 36.00 594.00 756.00" : "612.00 792.00"),
          O("Letter", "Letter"));
      Put(recorder);
    }
    // The maximum media sizes equal the upper limits of the custom Width and Height below, 612 and
    // 1008, and the margins agree with the imageable areas above.
    Line("MaxMediaWidth", AQuotedValue("612.00"));
    Line("MaxMediaHeight", AQuotedValue("1008.00"));
    Line("HWMargins", AStringValue("18 36 18 36", NoText()));
    AKeyWordRecorder custom("CustomPageSize");
    // The parameters arrive on the stack in the order 1 to 5. Three pops drop orientation, height
    // offset and width offset. After "<</PageSize[" the stack holds width, height, a mark, the
    // name and another mark; "5 -2 roll" brings width and height to the top, inside the array.
    custom.CreateNextMain(
        AInvocationValue("pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"),
        Opt("True"));
    custom.CreateNextParam(ACustomPageSizeValue(1, 36.0, 612.0), Opt("Width"));
    custom.CreateNextParam(ACustomPageSizeValue(2, 36.0, 1008.0), Opt("Height"));
    custom.CreateNextParam(ACustomPageSizeValue(3, 0.0, 0.0), Opt("WidthOffset"));
    custom.CreateNextParam(ACustomPageSizeValue(4, 0.0, 0.0), Opt("HeightOffset"));
    custom.CreateNextParam(ACustomPageSizeValue(5L, 0L, 0L), Opt("Orientation"));
    Put(custom);

    AGroup paper(AStringValue("OrvPaper", T("Paper")));
    AUI& media = paper.CreateNextUI(O("MediaType", "Media Type"), AUI::kAutoType);
    media.CreateNextMain(AInvocationHelper("MediaType", "Plain"), O("Plain", "Plain"), true);
    media.CreateNextMain(AInvocationHelper("MediaType", "Glossy"), O("Glossy", "Glossy"), false);
    // PickMany is never derived from the two choices, so it is asked for explicitly.
    AUI& finish = paper.CreateNextUI(O("OrvFinishing", "Finishing"), AUI::kPickMany);
    finish.CreateNextMain(AInvocationValue(" "), O("Staple", "Staple"), false);
    finish.CreateNextMain(AInvocationValue(" "), O("Punch", "Punch"), false);
    // The default is set by name before its choice exists; the next line adds that choice, so the
    // default names a real one.
    finish.SetDefault(Opt("None"));
    finish.CreateNextMain(AInvocationValue(" "), O("None", "None"), false);
    // Refers to a UI of the group built next. The defaults Plain and True do not meet the
    // constraint, which needs Glossy together with True.
    paper.CreateNextConstraint("MediaType", "OrvAutoDuplexer", "Glossy", "True", false);
    Put(paper);

    AGroup installable(AStringValue("InstallableOptions", T("Installed")));
    // True and False make the automatic type Boolean, while the user sees "Installed" and "Not
    // Installed". The names stay the same in every language; only the texts are translated.
    AUI& duplexer = installable.CreateNextUI(O("OrvAutoDuplexer", "Duplexer"), AUI::kAutoType);
    duplexer.CreateNextMain(AInvocationValue(" "), O("True", "Installed"), true);
    duplexer.CreateNextMain(AInvocationValue(" "), O("False", "Not Installed"), false);
    Put(installable);
    Line("OrvQuality", AStringValue("Best", T("Quality")));
    // Flushed before the error count and the captured text are read.
    capture.sink().Flush(false);
    EXPECT_EQ(capture.sink().GetErrorCount(), 0u);
    sink = nullptr;
    return capture.Out();
  }

  TempDir dir;
  AStringTable table;
  std::list<AOrvString> languages{"fr", "de"};
  AStreamWarningsProxy* sink = nullptr;
};

// Returns the exit code, or -1 when the pipe cannot be opened or the command did not exit
// normally. Standard error is merged into output. The pipe is read to its end before pclose waits,
// so a command with much output does not block on a full pipe.
int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Document, OpensAndPassesCupstestppd) {
  std::string text = Build();
  std::string path = dir.Write("fixture.ppd", text);
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  ASSERT_NE(ppd, nullptr) << ppdErrorString(ppdLastError(nullptr)) << "\n" << text;
  // OrvPaper and InstallableOptions are two; libcups puts PageSize and PageRegion, written outside
  // any group, into a General group of its own.
  EXPECT_EQ(ppd->num_groups, 3);
  ppd_option_t* duplexer = ppdFindOption(ppd, "OrvAutoDuplexer");
  ASSERT_NE(duplexer, nullptr);
  EXPECT_EQ(duplexer->ui, PPD_UI_BOOLEAN);
  ppd_option_t* finish = ppdFindOption(ppd, "OrvFinishing");
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->ui, PPD_UI_PICKMANY);
  // The Custom choice is not written under PageSize; libcups adds it because of the CustomPageSize
  // entries.
  EXPECT_NE(ppdFindChoice(ppdFindOption(ppd, "PageSize"), "Custom"), nullptr);
  // Conflicts are judged on marked choices, so the defaults have to be marked first.
  ppdMarkDefaults(ppd);
  EXPECT_EQ(ppdConflicts(ppd), 0);
  ppdClose(ppd);

  std::string output;
  // The command goes through a shell, hence the quotes around the path. The tool's output and the
  // document are printed on failure, since the exit code alone does not tell which rule was
  // broken.
  EXPECT_EQ(RunCommand("cupstestppd '" + path + "'", output), 0) << output << "\n" << text;
  EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
}

TEST_F(Document, FrenchTextsThroughPpdLocalize) {
  if (!PrepareLocale(dir, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no fr_FR locale here";
  }
  std::string path = dir.Write("fixture.ppd", Build());
  // setlocale with an empty name reads the environment, where LC_ALL and LC_MESSAGES take
  // precedence over LANG. Both are removed so that the French value takes effect.
  setenv("LANG", "fr_FR.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  std::setlocale(LC_ALL, "");
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  ASSERT_NE(ppd, nullptr);
  // Replaces the texts inside the opened PPD and returns 0 on success. Keywords and choice names
  // do not change, so the lookups below still use them.
  EXPECT_EQ(ppdLocalize(ppd), 0);
  const std::pair<const char*, const char*> texts[] = {
      {"MediaType", "Type de support"},
      {"OrvAutoDuplexer", "Module recto verso"},
      {"PageSize", "Format"},
  };
  for (const auto& [keyword, text] : texts) {
    ppd_option_t* option = ppdFindOption(ppd, keyword);
    ASSERT_NE(option, nullptr) << keyword;
    EXPECT_STREQ(option->text, text) << keyword;
  }
  EXPECT_STREQ(ppdFindChoice(ppdFindOption(ppd, "OrvAutoDuplexer"), "False")->text,
               "Non install\xC3\xA9");
  EXPECT_STREQ(ppdFindChoice(ppdFindOption(ppd, "PageSize"), "Letter")->text, "Lettre US");
  ppd_group_t* paper = nullptr;
  // Searches by name, not by index, because the General group for the ungrouped options also takes
  // a place in the list.
  for (int i = 0; i < ppd->num_groups; ++i) {
    if (std::string(ppd->groups[i].name) == "OrvPaper") paper = &ppd->groups[i];
  }
  ASSERT_NE(paper, nullptr);
  EXPECT_STREQ(paper->text, "Papier");
  ppdClose(ppd);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace ppd_test
