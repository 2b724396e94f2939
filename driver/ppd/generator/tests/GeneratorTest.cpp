/*
 * Runs APPDGenerator on base PPDs written to a temporary folder and judges the PPD text it makes,
 * by exact lines, by libcups' own reader and by cupstestppd. The fixtures stack up: one gives the
 * folder and the base-PPD writers, the next turns a base PPD into generated text, and two more do
 * so from a copied driver bundle with edited model files. Text usually goes from a generator to a
 * file in the folder, then through ppdOpenFile or a command. The tests share the process
 * environment, the locale and the counters of status objects, so their order of setting, running
 * and restoring matters.
 */
#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/ppd/generator/APPDGenerator.h"
#include "driver/ppd/model/AInstallableOptionsUpdater.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "platform/orvutils/settings/SettingsContainers.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/IgnoreSIGPIPE.h"
#include "tests/support/SimulatedPrinter.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
namespace fs = std::filesystem;

// Both strings are built during static initialisation, top to bottom within this file, so kBundle
// must stay above kExecutable, which is made from it.
const std::string kBundle = ORV_TEST_BUNDLE;
const std::string kExecutable = kBundle + "/Contents/MacOS/Tessel1";

// A private folder with base PPDs written by the tests.
class BasePPDs : public ::testing::Test {
 protected:
  // The folder has to exist before a test writes a base PPD; an assertion that fails here keeps
  // the test body from running.
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/ppdgen-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    fFolder = pattern;
    // The test's lines go to fLines, where a test reads them after flushing the sink.
    sink.SetQuiet(true);
    sink.SetWriteStream(fLines);
  }
  // remove_all deletes symbolic links themselves and not what they point at, so bundle copies made
  // of links into the built bundle can go with the folder.
  void TearDown() override { fs::remove_all(fFolder); }

  // Puts the opening PPD line before the body and gives the full path. The unnamed ofstream ends
  // with its statement, so the bytes are on disk before the path is returned; an existing file of
  // that name is replaced.
  std::string Write(const std::string& name, const std::string& body) {
    const std::string path = fFolder + "/" + name;
    std::ofstream(path) << "*PPD-Adobe: \"4.3\"\n" << body;
    return path;
  }
  // The compressed twin of Write, with the same opening line, so a test can compare how the two
  // forms are read.
  std::string WriteGzip(const std::string& name, const std::string& body) {
    const std::string path = fFolder + "/" + name;
    gzFile gz = gzopen(path.c_str(), "wb");
    const std::string text = "*PPD-Adobe: \"4.3\"\n" + body;
    // gzwrite takes its length as an unsigned int, hence the cast; the texts here are a few lines
    // long.
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    // zlib holds compressed data back until the close, so the path is of use to a reader from here
    // on.
    gzclose(gz);
    return path;
  }
  // Builds a generator for its failure alone. Other exception types than AOrvException are let
  // through and fail the calling test.
  std::string ConstructionFailure(const std::string& path) {
    try {
      APPDGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(),
                              AOrvString(path.c_str()), table, sink);
    } catch (const AOrvException& e) {
      // The message is copied into the returned string while the exception object still lives.
      return e.GetMessage();
    }
    // Differs from each message the tests expect, so a constructor that succeeds by mistake shows
    // up as a failed comparison.
    return "(built)";
  }

  std::string fFolder;
  std::ostringstream fLines;
  AStringTable table;
  // Declared after fLines and therefore destroyed before it, so the stream outlives the proxy that
  // was told to write to it.
  AStreamWarningsProxy sink{true};
};

// Calls the sections one by one.
class SectionGenerator : public APPDGenerator {
 public:
  using APPDGenerator::AddConstraint;
  using APPDGenerator::APPDGenerator;
  using APPDGenerator::PlaceUI;
  using APPDGenerator::SendComponentsInfo;
  using APPDGenerator::SendHeader;
  using APPDGenerator::SendNames;
  using APPDGenerator::SendXMLStorageInfo;
};

// Three stages at which a base PPD can be turned down: the file does not open, it opens but has no
// OrvProductName line, or it names a model that the bundle does not hold. Each has its own
// message.
TEST_F(BasePPDs, ConstructionFailuresNameTheirCause) {
  EXPECT_EQ("Cannot open the PPD file.", ConstructionFailure(fFolder + "/missing.ppd"));
  EXPECT_EQ("Model name is not found in base ppd file.",
            ConstructionFailure(Write("a.ppd", "*cupsVersion: 1.2\n")));
  EXPECT_EQ("Model Nope is not supported by this driver.",
            ConstructionFailure(Write("b.ppd", "*OrvProductName: \"Nope\"\n")));
}

// A compressed base PPD must be read like a plain one and leave no temporary copy behind.
TEST_F(BasePPDs, GzipBasePPDIsReadThroughATemporaryFileThatGoes) {
  const std::string path =
      WriteGzip("g.ppd.gz", "*OrvProductName: \"Tessel_C620\"\n*cupsVersion: 1.2\n");
  // The temporary copy goes to a folder of this test alone.
  const std::string tmp = fFolder + "/tmp";
  fs::create_directory(tmp);
  const char* saved = std::getenv("TMPDIR");
  // A later setenv may invalidate the pointer that getenv gave, so the text is copied first;
  // afterwards the pointer serves just to tell "was set" from "was not set".
  const std::string savedText = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  APPDGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(), AOrvString(path.c_str()),
                          table, sink);
  // The variable goes back to its former state, including the state of not being set at all, which
  // an empty value would not reproduce.
  if (saved != nullptr)
    ::setenv("TMPDIR", savedText.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // 288 shows that the cupsVersion line inside the compressed text was read: a base PPD without
  // that line gives 272.
  EXPECT_EQ(288, generator.GetCUPSVersion());
  // libcups reads TMPDIR once per thread: a fresh thread sees this one.
  std::thread([&] {
    ppd_file_t* ppd = APPDGenerator::OpenPPDFile(path.c_str());
    EXPECT_NE(nullptr, ppd);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // ppdClose accepts a null pointer, so the softer EXPECT above is enough even when the file did
    // not open.
    ppdClose(ppd);
#pragma GCC diagnostic pop
  }).join();
  EXPECT_TRUE(fs::is_empty(tmp));
  // Bytes that are neither a PPD nor gzip.
  std::ofstream(fFolder + "/junk") << "\x1f\x8b garbage";
  // The junk starts with gzip's two magic bytes, so it looks compressed but cannot be inflated;
  // the result has to be null and not an empty PPD.
  EXPECT_EQ(nullptr, APPDGenerator::OpenPPDFile((fFolder + "/junk").c_str()));
}

// Each row adds its lines to the same product name, so a differing result comes from the row's
// body alone.
TEST_F(BasePPDs, BasePPDKeywordsSetVersionLanguagesAndFilter) {
  struct Case {
    const char* body;
    int cups;
    // Each language is followed by a comma, so "fr,de," stands for two entries, while one unsplit
    // entry would read "fr de,".
    const char* languages;
    const char* fileVersion;
    bool reasons;
  };
  // Version 1.2 gives 288, which is 1 * 256 + 2 * 16, and 1.1 gives 272. "1.20" is not taken for
  // 1.2: it gives 272, and its languages are dropped with it. The file version comes from
  // OrvFileVersion or FileVersion and is 1.0 without either. A cupsIPPReason line switches the
  // reasons on even at 272.
  const Case cases[] = {
      {"*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n*OrvFileVersion: \"3.1\"\n", 288, "fr,de,",
       "3.1", false},
      {"*cupsVersion: 1.20\n*cupsLanguages: \"fr de\"\n*FileVersion: \"2.0\"\n", 272, "", "2.0",
       false},
      {"*cupsVersion: 1.1\n*cupsIPPReason com.orv-x/Text: \"help\"\n", 272, "", "1.0", true},
      {"", 272, "", "1.0", false},
  };
  for (const Case& c : cases) {
    // The same name serves every round, as Write replaces the previous text.
    const std::string path =
        Write("c.ppd", std::string("*OrvProductName: \"Tessel_C620\"\n") + c.body);
    APPDGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(), AOrvString(path.c_str()),
                            table, sink);
    EXPECT_EQ(c.cups, generator.GetCUPSVersion()) << c.body;
    std::string languages;
    for (const AOrvString& l : generator.GetLanguages())
      languages += std::string(l.GetCString()) + ",";
    EXPECT_EQ(c.languages, languages) << c.body;
    EXPECT_STREQ(c.fileVersion, generator.GetFileVersion().GetCString()) << c.body;
    EXPECT_EQ(c.reasons, generator.GetWriteIPPReasons()) << c.body;
  }
}

// Calls four sections directly, without Run, so that a wrong line points at its section. The base
// PPD is of version 1.2 with languages, which decides the encoding, language and filter lines
// expected below.
TEST_F(BasePPDs, HeaderNamesAndComponentsLines) {
  const std::string path = Write("h.ppd",
                                 "*OrvProductName: \"Tessel_C620\"\n*cupsVersion: 1.2\n"
                                 "*cupsLanguages: \"fr de\"\n");
  SectionGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(),
                             AOrvString(path.c_str()), table, sink);
  generator.SendHeader();
  generator.SendNames();
  generator.SendXMLStorageInfo();
  generator.SendComponentsInfo();
  // The lines are read from fLines after this flush, since the proxy may still hold some of them.
  sink.Flush(false);
  const std::string text = fLines.str();
  // Adjacent literals join into one entry, so an entry with several lines also fixes their order
  // and that nothing comes between them. The order of the entries among themselves is not checked.
  const char* const expected[] = {
      "*PPD-Adobe: \"4.3\"\n*% =================================\n",
      "*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*OrvFileVersion: \"1.0\"\n"
      "*LanguageEncoding: ISOLatin1\n*LanguageVersion: English\n*cupsLanguages: \"fr de\"\n",
      "*cupsVersion: 1.2\n*cupsManualCopies: True\n*Manufacturer: \"Orv\"\n",
      "*Product: \"(Tessel C620)\"\n*Product: \"(Tessel C620 series)\"\n"
      "*OrvProductName: \"Tessel_C620\"\n*ModelName: \"Orv Tessel C620\"\n"
      "*NickName: \"Orv Tessel C620, Tessel1 driver\"\n*ShortNickName: \"Orv Tessel C620\"\n",
      "*OrvJobSettingsCache: \"JobSettings/",
  };
  for (const char* part : expected) EXPECT_NE(std::string::npos, text.find(part)) << part << text;
  // The filter line carries the very executable path that the constructor was given, which is why
  // it is put together here and not written out in the table.
  const std::string filter =
      "*cupsFilter2: \"application/vnd.cups-pdf application/vnd.cups-orv 0 " + kExecutable + "\"\n";
  EXPECT_NE(std::string::npos, text.find(filter)) << text;
  // The colon belongs to the search text: without it the cupsFilter2 line, which must be there,
  // would match too.
  EXPECT_EQ(std::string::npos, text.find("*cupsFilter:")) << text;
  EXPECT_NE(std::string::npos, text.find("*OrvDriverLocalizationBundlePath: \"" + kBundle + "\"\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("*DefaultColorSpace: \"RGB\"\n"));
}

// Choices and defaults of a UI, and the pairs that may bind it.
TEST_F(BasePPDs, UIsKeepWrittenChoicesAndConstraintsBindOnlyThem) {
  const std::string path = Write("u.ppd", "*OrvProductName: \"Tessel_C620\"\n*cupsVersion: 1.2\n");
  SectionGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(),
                             AOrvString(path.c_str()), table, sink);
  // This group is filled by PlaceUI and AddConstraint and written out at the end; the generator's
  // own sink takes no part in that.
  PPD::AGroup group(PPD::AStringValue(AOrvString("G"), PPD::ATranslationHolder(AOrvString())));
  // Builds a UI with exactly the choices given, repeats included, so that any dropping of repeats
  // or choosing of a default is the work of PlaceUI.
  auto ui = [](const char* keyword, std::initializer_list<const char*> choices) {
    PPD::AUI built(PPD::AOption(keyword, PPD::ATranslationHolder(AOrvString())),
                   PPD::AUI::kPickOne);
    for (const char* choice : choices)
      built.CreateNextMain(PPD::AInvocationValue(" "),
                           PPD::AOption(choice, PPD::ATranslationHolder(AOrvString())), false);
    return built;
  };
  // An unlisted default falls back to the first choice; a repeat is written once.
  PPD::AUI* a = generator.PlaceUI(group, ui("Alpha", {"one", "two", "one"}), PPD::AUI::kPickOne,
                                  AOrvString("three"));
  // An ASSERT, because the next lines follow the pointer.
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("one", a->GetRecorder().GetDefault().GetOption().GetName().GetCString());
  // Three choices went in, "one" twice, and two come out.
  EXPECT_EQ(2u, a->GetRecorder().GetMains().size());
  PPD::AUI* b =
      generator.PlaceUI(group, ui("Beta", {"x", "y"}), PPD::AUI::kPickOne, AOrvString("y"));
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("y", b->GetRecorder().GetDefault().GetOption().GetName().GetCString());
  // No choice, no UI.
  EXPECT_EQ(nullptr, generator.PlaceUI(group, ui("Gamma", {}), PPD::AUI::kPickOne, AOrvString()));

  // The arguments of one AddConstraint call and whether a constraint is to come of it.
  struct Pair {
    const char *k1, *k2, *c1, *c2;
    bool written;
  };
  // Alpha one with Beta x is accepted, and the same pair with its sides swapped is a duplicate.
  // "three" is no choice of Alpha, Gamma was not placed because it had no choices, and Alpha
  // cannot be bound to itself. An empty choice stands for the keyword as a whole, so the last row
  // is accepted.
  const Pair pairs[] = {
      {"Alpha", "Beta", "one", "x", true},     {"Beta", "Alpha", "x", "one", false},  // same pair
      {"Alpha", "Beta", "three", "x", false},  {"Alpha", "Gamma", "one", "", false},
      {"Alpha", "Alpha", "one", "two", false}, {"Alpha", "Beta", "", "y", true},
  };
  // Counted from the table's own flags, so a new row needs no other number changed; the present
  // rows give 2.
  std::size_t expected = 0;
  for (const Pair& p : pairs) {
    generator.AddConstraint(group, AOrvString(p.k1), AOrvString(p.k2), AOrvString(p.c1),
                            AOrvString(p.c2), false);
    if (p.written) ++expected;
  }
  // The group is written through a proxy of its own, so the text holds this group's lines and
  // nothing else.
  std::ostringstream lines;
  AStreamWarningsProxy out(true);
  out.SetWriteStream(lines);
  group.Write(out, AOrvString());
  out.Flush(false);
  const std::string text = lines.str();
  std::size_t count = 0;
  // Searching again from one past the last hit finds the next line and lets the loop end.
  for (std::size_t at = text.find("*UIConstraints:"); at != std::string::npos;
       at = text.find("*UIConstraints:", at + 1))
    ++count;
  // Each accepted pair is written as two lines, so the two accepted rows give four. One line more
  // would mean that a refused pair slipped in, one fewer that a pair was lost.
  EXPECT_EQ(2 * expected, count) << text;
  EXPECT_NE(std::string::npos, text.find("*UIConstraints: *Alpha one *Beta x\n")) << text;
  // With an empty first choice the line holds the bare keyword, with no gap where the choice would
  // stand.
  EXPECT_NE(std::string::npos, text.find("*UIConstraints: *Alpha *Beta y\n")) << text;
}

// With no cupsVersion line the generator falls back to 1.1. The languages are given on purpose, to
// show that this version drops them and changes the encoding to UTF-8.
TEST_F(BasePPDs, CUPS11HeaderAndBareVersionLines) {
  const std::string path =
      Write("h1.ppd", "*OrvProductName: \"Tessel_C620\"\n*cupsLanguages: \"fr de\"\n");
  SectionGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(),
                             AOrvString(path.c_str()), table, sink);
  generator.SendHeader();
  generator.SendNames();
  sink.Flush(true);
  const std::string text = fLines.str();
  EXPECT_NE(std::string::npos, text.find("*LanguageEncoding: UTF-8\n"));
  EXPECT_EQ(std::string::npos, text.find("cupsLanguages"));
  EXPECT_NE(std::string::npos, text.find("*cupsVersion: 1.1\n"));
  // Product keeps "(name)" under CUPS 1.1 too: a PPD reader refuses the bare form.
  EXPECT_NE(std::string::npos, text.find("*Product: \"(Tessel C620)\"\n"));
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole files of every shipped model and base PPD

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// ppdMarkDefaults then ppdConflicts; -1 when the file does not open.
int DefaultConflicts(const std::string& path) {
  // A file that does not open gives -1, so a caller that expects 0 fails on it as well.
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (ppd == nullptr) return -1;
  // ppdConflicts looks at marked choices, so without the defaults marked there would be nothing to
  // compare and the count would be 0 for any file.
  ppdMarkDefaults(ppd);
  const int conflicts = ppdConflicts(ppd);
  ppdClose(ppd);
  return conflicts;
}
// Every constraint line names two different keywords that the file offers
// (as options, or CustomPageSize as its keyword) and choices of them; and
// marking a pair's two choices gives a conflict.  The first failure, or "".
std::string CheckConstraints(const std::string& path) {
  // Works on the constraints as libcups has read them and not on the text, so it also covers how a
  // PPD reader understands the lines.
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (ppd == nullptr) return "does not open";
  std::string failure;
  // Stops at the first failure, whether a break or a filled failure text ends the loop, so the
  // message speaks of one pair.
  for (int i = 0; i < ppd->num_consts && failure.empty(); ++i) {
    const ppd_const_t& c = ppd->consts[i];
    const std::string pair =
        std::string(c.option1) + " " + c.choice1 + " / " + c.option2 + " " + c.choice2;
    if (std::string(c.option1) == c.option2) {
      failure = "self pair " + pair;
      break;
    }
    ppd_option_t* first = ppdFindOption(ppd, c.option1);
    ppd_option_t* second = ppdFindOption(ppd, c.option2);
    // A constraint may name CustomPageSize, which is a keyword and not an option, so a failed
    // option lookup is forgiven for that name alone.
    const bool custom1 = std::string(c.option1) == "CustomPageSize";
    const bool custom2 = std::string(c.option2) == "CustomPageSize";
    if ((first == nullptr && !custom1) || (second == nullptr && !custom2)) {
      failure = "unwritten option in " + pair;
      break;
    }
    // Such a pair has no two named choices to mark. Leaving here also keeps the lookups below from
    // using an option pointer that is null for CustomPageSize.
    if (custom1 || custom2 || c.choice1[0] == '\0' || c.choice2[0] == '\0') continue;
    if (ppdFindChoice(first, c.choice1) == nullptr || ppdFindChoice(second, c.choice2) == nullptr) {
      failure = "unwritten choice in " + pair;
      break;
    }
    // Starts each pair from the defaults; otherwise choices marked for an earlier pair could
    // supply the conflict and hide a constraint that does not bind.
    ppdMarkDefaults(ppd);
    ppdMarkOption(ppd, c.option1, c.choice1);
    ppdMarkOption(ppd, c.option2, c.choice2);
    if (ppdConflicts(ppd) == 0) failure = "no conflict for " + pair;
  }
  ppdClose(ppd);
  return failure;
}
#pragma GCC diagnostic pop

// Gives a command's standard output. The exit status is dropped, so a caller that needs it has the
// shell echo it, and one that wants the error output adds 2>&1.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // The text stands in the place of the command's output, so it appears in the message of whatever
  // check reads it.
  if (pipe == nullptr) return "(popen failed)";
  char buffer[4096];
  // fread gives 0 at the end of the output, which ends the loop; the last, shorter block is
  // appended with its own length.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
    out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// One kind of base PPD: the lines that follow the product name, and whether the file is
// compressed.
struct BaseCase {
  const char* label;
  const char* body;
  bool gzip;
};

// Tests pick rows by index (0, 1, 2, 4 and 5), so a new row belongs at the end. The gzip row has
// the body of the first one, which makes the compression their one difference.
const BaseCase kBaseCases[] = {
    {"1.2 with languages", "*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n", false},
    {"1.2 alone", "*cupsVersion: 1.2\n", false},
    {"no cupsVersion", "", false},
    {"gzip", "*cupsVersion: 1.2\n*cupsLanguages: \"fr de\"\n", true},
    {"IPP reasons", "*cupsVersion: 1.2\n*cupsIPPReason com.orv-x/Text: \"help\"\n", false},
    {"system profile 1", "*cupsVersion: 1.2\n*OrvICCProfileId 1: \"\"\n", false},
};
// Each name is put into the OrvProductName line and is also the stem of the model's XML file in
// the bundle.
const char* const kModels[] = {"Tessel_C620", "Tessel_H840"};

class GeneratedFiles : public BasePPDs {
 protected:
  // The base fixture goes first, as it makes the folder. ORV_ROOT then points installed paths into
  // the build tree, where the tests expect the profile files and the driver's executable path to
  // be.
  void SetUp() override {
    BasePPDs::SetUp();
    ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  }
  // Runs a generator on the base PPD; "" when the run failed.
  std::string Generate(const std::string& model, const BaseCase& c,
                       const std::string& executable = kExecutable) {
    // The product name has to come from here, since the rows of kBaseCases leave it out and a base
    // PPD without it is refused.
    const std::string body = "*OrvProductName: \"" + model + "\"\n" + c.body;
    const std::string base = c.gzip ? WriteGzip("base.ppd.gz", body) : Write("base.ppd", body);
    return GenerateFrom(base, executable);
  }
  // Table and proxy are new for each run, so a second run in the same test inherits nothing from
  // the first; the comparisons of bytes rest on that. An exception from the constructor is not
  // caught and fails the test.
  std::string GenerateFrom(const std::string& base, const std::string& executable = kExecutable) {
    AStringTable localTable;
    AStreamWarningsProxy localSink(true);
    localSink.SetQuiet(true);
    APPDGenerator generator(AOrvString(executable.c_str()), AOrvString(), AOrvString(base.c_str()),
                            localTable, localSink);
    std::ostringstream out;
    // A failed run is turned into an empty text, which no successful run can be mistaken for, as a
    // PPD has at least its opening line.
    if (generator.Run(out) != 0) return "";
    return out.str();
  }
};

// Two models times six base PPDs make twelve files. Each has to pass the checker, have defaults
// that do not conflict, carry constraints that bind, and come out the same twice.
TEST_F(GeneratedFiles, EveryModelAndBasePPDPassesTheCheckerWithoutConflicts) {
  for (const char* model : kModels) {
    for (const BaseCase& c : kBaseCases) {
      const std::string label = std::string(model) + " / " + c.label;
      const std::string text = Generate(model, c);
      // An ASSERT, as an empty text would make the checks below report on a file that was not
      // made.
      ASSERT_FALSE(text.empty()) << label;
      const std::string path = fFolder + "/out.ppd";
      std::ofstream(path) << text;
      const std::string report = RunCommand("cupstestppd '" + path + "' 2>&1");
      EXPECT_EQ(std::string::npos, report.find("FAIL")) << label << "\n" << report;
      EXPECT_EQ(0, DefaultConflicts(path)) << label;
      EXPECT_EQ("", CheckConstraints(path)) << label;
      // The same bytes on a second run.
      EXPECT_EQ(text, Generate(model, c)) << label;
    }
  }
}

// Compares files from rows that differ in one respect, so that each line looked for, or found
// missing, is tied to the base PPD line that causes it.
TEST_F(GeneratedFiles, LanguagesReasonsAndVersionShowInTheFile) {
  const std::string withLanguages = Generate("Tessel_C620", kBaseCases[0]);
  EXPECT_NE(std::string::npos, withLanguages.find("*cupsLanguages: \"fr de\"\n"));
  EXPECT_NE(std::string::npos, withLanguages.find("*fr.Translation"));
  // The row without cupsVersion: the file says 1.1 and has no French entries at all.
  const std::string old = Generate("Tessel_C620", kBaseCases[2]);
  EXPECT_NE(std::string::npos, old.find("*cupsVersion: 1.1\n"));
  EXPECT_EQ(std::string::npos, old.find("*fr."));
  const std::string reasons = Generate("Tessel_C620", kBaseCases[4]);
  EXPECT_NE(std::string::npos, reasons.find("*cupsIPPReason ")) << reasons;
  EXPECT_EQ(std::string::npos, withLanguages.find("*cupsIPPReason "));
  // A base PPD that offered system profile 1 gets the standard profiles,
  // sRGB ones first (the last of them in set order leading), each line
  // naming a file of the profile folder.
  const std::string profiles = Generate("Tessel_C620", kBaseCases[5]);
  // Profile 5 counts as an sRGB one in ColorSpaceClass. SendICCProfiles puts those at the front of
  // its list as it meets them, so the last one met leads and becomes the default. The numeric
  // default also shows that the standard profiles took the place of the empty list.
  EXPECT_NE(std::string::npos, profiles.find("*DefaultOrvICCProfileId: 5\n")) << profiles;
  EXPECT_NE(std::string::npos,
            profiles.find(std::string(": \"") + ORV_BUILD_ROOT +
                          "/Library/Printers/orv/Profiles/TesselC620_Plain.icc\"\n"))
      << profiles;
  // Without a system profile in the base PPD the same model falls back to the "None" choice.
  EXPECT_NE(std::string::npos, withLanguages.find("*DefaultOrvICCProfileId: None\n"));
}

// A generated file given back as the base PPD gives the same file.
TEST_F(GeneratedFiles, TheOutputAsBasePPDGivesTheSameBytes) {
  // Whatever the generator takes from a base PPD (product name, version, languages, reasons,
  // system profiles) has to be in its own output in a form it can read again, or the second file
  // would differ.
  for (const char* model : kModels) {
    for (const BaseCase& c : kBaseCases) {
      const std::string text = Generate(model, c);
      const std::string path = fFolder + "/again.ppd";
      std::ofstream(path) << text;
      // The output is written uncompressed, so for the gzip row the second run starts from a plain
      // file and must still give the same text.
      EXPECT_EQ(text, GenerateFrom(path)) << model << " / " << c.label;
    }
  }
}

// Sets the process locale to de_DE, whose decimal point is ',' (built into
// the folder when the system has none installed); false when none can be
// had.
bool SetCommaLocale(const std::string& folder) {
  // Tries an installed locale first and builds one just when setlocale gives null. A true result
  // leaves the process in de_DE, so the caller has to set it back.
  if (::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    // The output name contains slashes, so localedef writes the locale into that folder and not
    // into the system's archive, which would need more rights.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    // glibc looks in LOCPATH when it loads a locale, so the variable must be set while the next
    // setlocale runs; the object lives to the end of this block.
    orv_test::EnvironmentScope env("LOCPATH", folder);
    if (::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) return false;
  }
  char check[16];
  // A successful setlocale does not prove that the decimal point changed, so a number is printed:
  // 1.5 must come out as "1,5". Otherwise the locale goes back to C, and a skipped test leaves
  // none behind.
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  if (std::string(check) == "1,5") return true;
  ::setlocale(LC_ALL, "C");
  return false;
}

// The reference texts must be made before the locale changes. The second loop uses EXPECT, so a
// difference does not keep the test from reaching the reset to C at its end.
TEST_F(GeneratedFiles, SameBytesUnderACommaLocale) {
  std::vector<std::string> plain;
  for (const char* model : kModels)
    for (const BaseCase& c : kBaseCases) plain.push_back(Generate(model, c));
  if (!SetCommaLocale(fFolder)) GTEST_SKIP() << "no de_DE locale can be built here";
  // Steps through the reference texts; both loops must visit models and rows in the same order for
  // the index to fit.
  std::size_t at = 0;
  for (const char* model : kModels)
    for (const BaseCase& c : kBaseCases)
      EXPECT_EQ(plain[at++], Generate(model, c)) << model << " / " << c.label;
  ::setlocale(LC_ALL, "C");
}

// The shipped base PPDs make a queue's PPD.
TEST_F(GeneratedFiles, ShippedBasePPDsGiveCheckedFiles) {
  // Counts the folder's entries against the number expected at the end, so an empty folder cannot
  // pass without a check. Adding or removing a shipped base PPD means changing that number.
  int count = 0;
  for (const auto& entry :
       fs::directory_iterator(std::string(ORV_SOURCE_DIR) + "/resources/ppd/base")) {
    ++count;
    AStringTable localTable;
    AStreamWarningsProxy localSink(true);
    localSink.SetQuiet(true);
    APPDGenerator generator(AOrvString(kExecutable.c_str()), AOrvString(),
                            AOrvString(entry.path().c_str()), localTable, localSink);
    std::ostringstream out;
    ASSERT_EQ(0, generator.Run(out)) << entry.path();
    const std::string path = fFolder + "/queue.ppd";
    std::ofstream(path) << out.str();
    const std::string report = RunCommand("cupstestppd '" + path + "' 2>&1");
    EXPECT_EQ(std::string::npos, report.find("FAIL")) << entry.path() << "\n" << report;
  }
  EXPECT_EQ(2, count);
}

// A French user of the queue reads fr.lproj's texts.
TEST_F(GeneratedFiles, FrenchUsersReadTheFrenchTables) {
  const std::string path = fFolder + "/fr.ppd";
  std::ofstream(path) << Generate("Tessel_C620", kBaseCases[0]);
  // Filled inside the thread and compared after the join. They stay empty when the option or the
  // group is not found, and the comparison then fails.
  std::string mediaType, group;
  // libcups takes the language once per thread: a fresh thread sees LANG.
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  std::thread([&] {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    // Inside the lambda an ASSERT leaves the lambda alone; the test goes on, and the comparisons
    // with the empty texts fail too.
    ASSERT_NE(nullptr, ppd);
    // Replaces the texts of groups and options in place with those of the user's language, so it
    // has to come before they are read.
    ppdLocalize(ppd);
    if (ppd_option_t* option = ppdFindOption(ppd, "MediaType")) mediaType = option->text;
    for (int i = 0; i < ppd->num_groups; ++i)
      if (std::string(ppd->groups[i].name) == "OrvPaper") group = ppd->groups[i].text;
    // Frees the option and group texts, which were copied into the strings before.
    ppdClose(ppd);
#pragma GCC diagnostic pop
  }).join();
  ::unsetenv("LANG");
  EXPECT_EQ("Type de papier", mediaType);
  EXPECT_EQ("Papier", group);
}

}  // namespace

// ---------------------------------------------------------------------------
// GETPPD

namespace {

// A command server whose model cache holds one model of the driver bundle.
class CacheServer : public IRepositoryServer {
 public:
  // Loads the models of the given bundle; a test that uses an edited model passes the folder of
  // the bundle copy.
  explicit CacheServer(const std::string& bundle = kBundle)
      : fMgr(com_orv_cups_tessel1_util_1_0::AAttributeMgrFactory::Create()) {
    fMgr->Load(AOrvString((bundle + "/Contents/Resources/XMLData").c_str()), false, nullptr,
               com_orv_cups_tessel1_util_1_0::kPrintersDirectoryKey);
    // Profile URLs that start with this keyword resolve to the built profile folder.
    // SendICCProfiles leaves out the cupsICCProfile line of a file it cannot find, so without the
    // mapping those lines would go.
    fMgr->SetSpecialLocation(
        AOrvString(com_orv_cups_tessel1_util_1_0::kPMResourcesSpecialLocationKeyword) +
            "/ICCProfiles",
        AOrvString((std::string(ORV_BUILD_ROOT) + "/Library/Printers/orv/Profiles").c_str()));
    fSink.SetQuiet(true);
    fSink.SetWriteStream(fOut);
  }
  // Taken down in the reverse of the order of making: the settings were made from the model
  // information, and both from the attribute manager. The settings pointer may be null, which
  // delete allows.
  ~CacheServer() override {
    delete fSettings;
    if (fInfo != nullptr) fInfo->Release();
    fMgr->Release();
  }
  // A path outside the built bundle. The generator's executable path is expected under ORV_ROOT,
  // so a use of this one would show.
  AOrvString GetModulePath() const override { return AOrvString("/opt/x/Tessel1"); }
  int GetCUPSVersion() const override { return fCUPS; }
  const IAttributeMgr& GetAttributeMgr() const override { return *fMgr; }
  const AOrvString& GetPrinterKind() const override { return fEmpty; }
  const AOrvString& GetICCRoot() const override { return fEmpty; }
  AStreamWarningsProxy& GetStreamProxy() override { return fSink; }
  AStringTable& GetStringTable() override { return fTable; }
  // Notes the request as "model|region|version" and makes the model on the first call. Later calls
  // get the same objects whatever model they name, so one server serves one model. The server
  // keeps ownership of both; the caller must not free them.
  void GetModelInfo(const AOrvString& model, const AOrvString& region, const AOrvString& version,
                    IPrinterInformation** info, AJobSettings** settings) override {
    fAsked =
        std::string(model.GetCString()) + "|" + region.GetCString() + "|" + version.GetCString();
    if (fInfo == nullptr) {
      fInfo = ACRPrinterInformation::Create(model, *fMgr, nullptr);
      fSettings = APDEManager().CreateJobSettings(fInfo, *fMgr);
    }
    *info = fInfo;
    *settings = fSettings;
  }
  const AAttribute* GetPrinterRootTag(const AOrvString&) const override { return nullptr; }
  long GetRegionCode(const AOrvString&) const override { return 0; }

  // Public so that a test can change it after making the server and before building a generator
  // with it.
  int fCUPS = kCUPS12;
  std::string fAsked;
  std::ostringstream fOut;

 private:
  IAttributeMgr* fMgr;
  IPrinterInformation* fInfo = nullptr;
  AJobSettings* fSettings = nullptr;
  AOrvString fEmpty;
  AStringTable fTable;
  AStreamWarningsProxy fSink{true};
};

// Goes through the command's words: a line with nearly every switch, the CUPS 1.1 limits, lines
// that must be refused, and a run that fails after the generator was built.
TEST(GetPPD, SwitchesSetTheGeneratorAndUnknownWordsFail) {
  ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  {
    CacheServer server;
    // Quotes keep several words together as one value, as for the languages and the filter.
    std::istringstream args(
        "\"Tessel_C620\" -r US -v 2.5 -l \"English French German\" -filter \"application/pdf 0 f\" "
        "-ipp_reasons -ppd_err2war -js-cache x -skip_system_profiles");
    APPDGenerator generator(args, server);
    // Region and version reach the server as given; the quotes around the model name are gone.
    EXPECT_EQ("Tessel_C620|US|2.5", server.fAsked);
    EXPECT_EQ(288, generator.GetCUPSVersion());
    std::string languages;
    for (const AOrvString& l : generator.GetLanguages())
      languages += std::string(l.GetCString()) + ",";
    // English was asked for too but is not listed, as it is the language of the file itself (its
    // LanguageVersion line).
    EXPECT_EQ("fr,de,", languages);
    EXPECT_TRUE(generator.GetWriteIPPReasons());
    EXPECT_FALSE(generator.GetRegisterSystemProfiles());
    EXPECT_EQ(std::string(ORV_BUILD_ROOT) +
                  "/Library/Printers/orv/cups/Tessel1.driver/Contents/MacOS/Tessel1",
              generator.GetExecutablePath().GetCString());
    std::ostringstream out;
    EXPECT_EQ(0, generator.Run(out));
    // The text given with -filter is written as it stands, on a cupsFilter line.
    EXPECT_NE(std::string::npos, out.str().find("*cupsFilter: \"application/pdf 0 f\"\n"));
    EXPECT_NE(std::string::npos, out.str().find("*cupsIPPReason "));
  }
  {
    CacheServer server;
    // Under CUPS 1.1 the switch for system profiles is accepted but has no effect, and no
    // languages are listed.
    server.fCUPS = IRepositoryServer::kCUPS11;
    std::istringstream args("Tessel_C620 -register_system_profiles");
    APPDGenerator generator(args, server);
    // With no -r the region is empty, and with no -v the version asked for is 1.0.
    EXPECT_EQ("Tessel_C620||1.0", server.fAsked);
    EXPECT_FALSE(generator.GetRegisterSystemProfiles());
    EXPECT_TRUE(generator.GetLanguages().empty());
  }
  // In turn: an unknown switch, -o without its value, no words at all, -r without its value, and
  // an output file in a folder that does not exist.
  for (const char* line : {"Tessel_C620 -x", "Tessel_C620 -o", "", "Tessel_C620 -r",
                           "Tessel_C620 -o /nonexistent-folder/out.ppd"}) {
    CacheServer server;
    std::istringstream args(line);
    // Takes any type derived from std::exception, as these cases need not fail with the same one.
    EXPECT_THROW(APPDGenerator(args, server), std::exception) << line;
  }
  {
    // A run that fails part way writes nothing of the PPD, one ERR line
    // (the sink is quiet) and no finish line.
    CacheServer server;
    // A version that the constructor lets pass and Run rejects, which is what gives a failure
    // after construction.
    server.fCUPS = 300;
    std::istringstream args("Tessel_C620");
    APPDGenerator generator(args, server);
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, so the text compared below has to be the
    // run's complete error output.
    EXPECT_EQ(-1, generator.Run(out));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ("", out.str());
    EXPECT_EQ("", server.fOut.str());
    EXPECT_EQ("ERR Exception thrown in HandleGetPPD:Unsupported CUPS version.\n", errors);
  }
  CacheServer server;
  // A second plain word, without a dash, is refused by a message about the arguments as a whole.
  std::istringstream args("Tessel_C620 bogus");
  try {
    APPDGenerator generator(args, server);
    // Reached when the constructor throws nothing, which is a failure here.
    ADD_FAILURE();
  } catch (const AOrvException& e) {
    EXPECT_STREQ("Invalid arguments for GETPPD command.", e.GetMessage());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Round trip: the choices a queue's user marks read back as the settings'
// values.

namespace {

using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::APaperSize;
using com_orv_cups_tessel1_util_1_0::ASetting;
using com_orv_cups_tessel1_util_1_0::ASettingValueResource;
using com_orv_cups_tessel1_util_1_0::IAttributeMgr;

// The text by which a PPD names the value.
std::string ChoiceOf(const ASetting& setting, const ASettingValueResource& value) {
  // Paper sizes go by their PPD name and other values by their value string, so the result can be
  // compared with a choice name in the file.
  APaperSize* size = nullptr;
  if (com_orv_cups_tessel1_util_1_0::value_cast_no_throw(value, size))
    return size->GetPPDName().GetCString();
  return value.ToValueString().GetCString();
  (void)setting;
}

// For each option that names a setting and each of its choices: mark the choice, read the marked
// file into new settings, and compare the value's name with the choice. A choice that the reading
// side does not understand shows up by name.
TEST_F(GeneratedFiles, MarkedChoicesReadBackAsTheSettingsValues) {
  const std::string path = fFolder + "/rt.ppd";
  std::ofstream(path) << Generate("Tessel_C620", kBaseCases[1]);
  IAttributeMgr* mgr = com_orv_cups_tessel1_util_1_0::AAttributeMgrFactory::Create();
  mgr->Load(AOrvString((kBundle + "/Contents/Resources/XMLData").c_str()), false, nullptr,
            com_orv_cups_tessel1_util_1_0::kPrintersDirectoryKey);
  IPrinterInformation* info =
      ACRPrinterInformation::Create(AOrvString("Tessel_C620"), *mgr, nullptr);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  ASSERT_NE(nullptr, ppd);
  int checked = 0;
  for (int g = 0; g < ppd->num_groups; ++g) {
    for (int o = 0; o < ppd->groups[g].num_options; ++o) {
      const ppd_option_t& option = ppd->groups[g].options[o];
      // Serves to ask whether the keyword belongs to a setting at all; nothing is read into it.
      std::unique_ptr<AJobSettings> probe(APDEManager().CreateJobSettings(info, *mgr));
      // Options that no setting names (Resolution, ColorModel ...) are not settings.
      if (probe->SettingFromCodeNameNoThrow(AOrvString(option.keyword)) == nullptr) continue;
      for (int c = 0; c < option.num_choices; ++c) {
        // New settings for every choice, so a value left from the previous one cannot pass for a
        // value just read.
        std::unique_ptr<AJobSettings> settings(APDEManager().CreateJobSettings(info, *mgr));
        // Back to the defaults first, so the file differs from them in this one choice when the
        // container is made from it.
        ppdMarkDefaults(ppd);
        ppdMarkOption(ppd, option.keyword, option.choices[c].choice);
        com_orv_cups_tessel1_util_1_0::AutoResource<
            com_orv_cups_tessel1_util_1_0::ISettingsContainer>
            container(com_orv_cups_tessel1_util_1_0::APPDFileSettingsContainer::Create(ppd));
        settings->ReadFromContainer(*container, true);
        const ASetting* setting = settings->SettingFromCodeName(AOrvString(option.keyword));
        EXPECT_EQ(option.choices[c].choice, ChoiceOf(*setting, setting->GetValue()))
            << option.keyword;
        ++checked;
      }
    }
  }
  // Marked defaults give the model's defaults.
  std::unique_ptr<AJobSettings> settings(APDEManager().CreateJobSettings(info, *mgr));
  // Reads nothing from a container, so its default values are the model's own and serve as the
  // reference.
  std::unique_ptr<AJobSettings> model(APDEManager().CreateJobSettings(info, *mgr));
  ppdMarkDefaults(ppd);
  com_orv_cups_tessel1_util_1_0::AutoResource<com_orv_cups_tessel1_util_1_0::ISettingsContainer>
      container(com_orv_cups_tessel1_util_1_0::APPDFileSettingsContainer::Create(ppd));
  settings->ReadFromContainer(*container, true);
  for (const char* keyword :
       {"PageSize", "MediaType", "OutputMode", "OrvPaperSource", "OrvColorMode"}) {
    const ASetting* read = settings->SettingFromCodeName(AOrvString(keyword));
    const ASetting* own = model->SettingFromCodeName(AOrvString(keyword));
    // What was read from the marked defaults is held against the default of the untouched
    // settings, keyword by keyword.
    EXPECT_EQ(ChoiceOf(*own, own->GetDefaultValue()), ChoiceOf(*read, read->GetValue())) << keyword;
  }
  ppdClose(ppd);
#pragma GCC diagnostic pop
  // Guards against a loop that skipped nearly everything: had no keyword matched a setting, the
  // checks inside would have passed by not running.
  EXPECT_GT(checked, 20);
  info->Release();
  mgr->Release();
}

}  // namespace

// ---------------------------------------------------------------------------
// Small test models: what the shipped models lack (custom sizes the duplexer
// refuses, a roll with a cutter, a true-black mode, two sizes, 16-bit
// formats), each a shipped model file with a few edits, in a private copy of
// the driver bundle.

namespace {

// The text with one edit made; the edit must find its anchor.
struct Edit {
  // The anchor. Its first occurrence in the text is used.
  const char* find;
  const char* replace;  // nullptr: remove from find up to and with `to`
  // Looked at only when replace is null; otherwise it may be null itself.
  const char* to;
};

// Applies the edits in order, each to the result of those before. Tessel_T16 relies on that: its
// two edits have the same anchor, the first turns the first format 64 into 256, and so the second
// finds the next 64 and makes it 512. An edit that does not fit is noted in failure and skipped,
// so all misfits are told at once.
std::string Edited(std::string text, const std::vector<Edit>& edits, std::string& failure) {
  for (const Edit& e : edits) {
    const std::size_t at = text.find(e.find);
    if (at == std::string::npos) {
      failure += std::string("no anchor ") + e.find + "\n";
      continue;
    }
    if (e.replace != nullptr) {
      text.replace(at, std::strlen(e.find), e.replace);
    } else {
      // Searched from the anchor on, so a closing tag earlier in the text is passed over.
      const std::size_t end = text.find(e.to, at);
      if (end == std::string::npos) {
        failure += std::string("no end ") + e.to + "\n";
        continue;
      }
      // The length reaches from the anchor to the end of the closing text. With the anchor at 10
      // and "</A5>" at 30 it is 30 + 5 - 10 = 25 characters, positions 10 to 34.
      text.erase(at, end + std::strlen(e.to) - at);
    }
  }
  return text;
}

// A file that cannot be read gives "", the same as an empty one; callers check for that where it
// matters.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A marked pair of choices: 0 when the two do not conflict.  "Custom.WxL"
// marks a custom page size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
int MarkedConflicts(const std::string& path, const char* o1, const char* c1, const char* o2,
                    const char* c2) {
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (ppd == nullptr) return -1;
  // The pair is marked on top of the defaults. For a file whose defaults do not conflict, a count
  // above 0 therefore comes from marking the pair.
  ppdMarkDefaults(ppd);
  ppdMarkOption(ppd, o1, c1);
  ppdMarkOption(ppd, o2, c2);
  const int conflicts = ppdConflicts(ppd);
  ppdClose(ppd);
  return conflicts;
}
#pragma GCC diagnostic pop

// Two options with a choice each, and whether marking both must give a conflict.
struct MarkedPair {
  const char *o1, *c1, *o2, *c2;
  bool conflicts;
};

// A shipped model turned into another by edits, with what the generated file must then contain.
// Empty lines and pairs mean that just the general checks apply.
struct TestModel {
  const char* name;
  // The shipped model's name. It is the stem of the file that is read, and it is replaced by the
  // new name throughout the text.
  const char* from;
  std::vector<Edit> edits;
  std::vector<const char*> lines;  // lines the file holds (1.2 base PPDs)
  std::vector<MarkedPair> pairs;   // each written pair, and its unwritten neighbour
};

// Ends with the closing tag because the edit that uses it replaces that tag: the new size goes in
// just before the end of the list.
const char kCustomSize[] =
    "<Custom><custom type=\"bool\">true</custom><ppd-name>Custom</ppd-name></Custom>\n"
    "      </media-sizes>";

// Built on the first call and kept to the end of the process, so the reference stays valid and the
// callers share one table.
const std::vector<TestModel>& TestModels() {
  // Each edit set brings out one kind of constraint or choice: sizes that cannot be duplexed, a
  // cutter that goes with the roll alone, a black mode that a glossy medium without black ink
  // forbids, a list cut down to Letter and A4, and two changed data formats that bring further
  // ColorModel choices. The neighbour pairs with false show that a constraint does not reach too
  // far.
  static const std::vector<TestModel> models = {
      {"Tessel_TD",
       "Tessel_H840",
       {{"<duplexer-custom-paper-info>", nullptr, "</duplexer-custom-paper-info>"},
        {"</media-sizes>", kCustomSize, nullptr},
        {"<ppd-name>Legal</ppd-name>",
         "<ppd-name>Legal</ppd-name><auto-duplex type=\"bool\">false</auto-duplex>", nullptr}},
       {"*CustomPageSize True:", "*NonUIConstraints: *CustomPageSize True *OrvDuplex\n",
        "*UIConstraints: *OrvDuplex *PageSize Legal\n"},
       {{"PageSize", "Custom.300x400", "OrvDuplex", "OrvDuplexOnSide", true},
        {"PageSize", "Custom.300x400", "OrvDuplex", "None", false},
        {"PageSize", "Legal", "OrvDuplex", "OrvDuplexOnTop", true},
        {"PageSize", "Letter", "OrvDuplex", "OrvDuplexOnTop", false},
        {"OrvPaperSource", "Tray2", "OrvLowerTray", "False", true},
        {"OrvPaperSource", "Tray2", "OrvLowerTray", "True", false}}},
      {"Tessel_TR",
       "Tessel_C620",
       {{"<supports-auto-cutter type=\"bool\">false", "<supports-auto-cutter type=\"bool\">true",
         nullptr},
        {"<ManualFeed>",
         "<Roll><pdl-source-key>pdl-media-source-tray-one</pdl-source-key></Roll>\n"
         "        <ManualFeed>",
         nullptr},
        {"</job-settings>",
         "  <OrvAutoCutter value-type=\"bool\" user-name=\"Cutter\"><Default>true</Default>"
         "</OrvAutoCutter>\n      </job-settings>",
         nullptr}},
       {"*OpenUI *CutMedia/", "*DefaultCutMedia: None\n", "*OrvPaperSource Roll/",
        "*UIConstraints: *OrvPaperSource Tray1 *CutMedia\n"},
       {{"OrvPaperSource", "Tray1", "CutMedia", "EndOfJob", true},
        {"OrvPaperSource", "Roll", "CutMedia", "EndOfJob", false}}},
      {"Tessel_TK",
       "Tessel_C620",
       {{"<Grayscale type=\"int\">2</Grayscale>",
         "<Grayscale type=\"int\">2</Grayscale>\n        <true-black type=\"int\">3</true-black>",
         nullptr},
        {"<PhotoGlossy>\n", "<PhotoGlossy>\n<black-ink type=\"bool\">false</black-ink>\n",
         nullptr}},
       {"*OrvColorMode true-black/",
        "*UIConstraints: *OrvColorMode true-black *MediaType PhotoGlossy\n"},
       {{"OrvColorMode", "true-black", "MediaType", "PhotoGlossy", true},
        {"OrvColorMode", "true-black", "MediaType", "Plain", false}}},
      {"Tessel_T2",
       "Tessel_C620",
       {{"<Legal>", nullptr, "</Legal>"},
        {"<Executive>", nullptr, "</Executive>"},
        {"<A5>", nullptr, "</A5>"},
        {"<B5>", nullptr, "</B5>"},
        {"<Photo4x6>", nullptr, "</Photo4x6>"},
        {"<Photo5x7>", nullptr, "</Photo5x7>"},
        {"<Envelope10>", nullptr, "</Envelope10>"},
        {"<EnvelopeDL>", nullptr, "</EnvelopeDL>"},
        {"<Hagaki>", nullptr, "</Hagaki>"}},
       {"*PageSize Letter/", "*PageSize A4/"},
       {}},
      {"Tessel_T16",
       "Tessel_C620",
       {{"<data-format type=\"int\">64</data-format>",
         "<data-format type=\"int\">256</data-format>", nullptr},
        {"<data-format type=\"int\">64</data-format>",
         "<data-format type=\"int\">512</data-format>", nullptr}},
       {"*ColorModel RGB48/", "*ColorModel RGBW64/", "*ColorModel RGBW/"},
       {}},
  };
  return models;
}

// A copy of the driver bundle in the folder whose model folder holds the
// models: the executable, Info.plist and string tables are links to the
// built ones.  Gives the copy's executable, or "" with the failure told.
std::string WriteTestBundle(const std::string& folder, const std::vector<TestModel>& models,
                            std::string& failure) {
  // The folder must not hold a Test.driver already, since making a link that exists throws. The
  // failure text must come in empty, because the result depends on it.
  const std::string contents = folder + "/Test.driver/Contents";
  fs::create_directories(contents + "/MacOS");
  fs::create_directories(contents + "/Resources/XMLData/Printers");
  // The generator finds its models by the executable path it is given, so this link inside the
  // copy leads it to the edited models and not to the shipped ones.
  fs::create_symlink(kExecutable, contents + "/MacOS/Tessel1");
  fs::create_symlink(kBundle + "/Contents/Info.plist", contents + "/Info.plist");
  for (const char* lproj : {"English.lproj", "fr.lproj", "de.lproj"})
    fs::create_symlink(kBundle + "/Contents/Resources/" + lproj, contents + "/Resources/" + lproj);
  const std::string shipped = kBundle + "/Contents/Resources/XMLData/Printers/";
  for (const TestModel& model : models) {
    std::string text = ReadFile(shipped + model.from + ".xml");
    if (text.empty()) failure += std::string("no model ") + model.from + "\n";
    // Edits come before the renaming, so their anchors are matched against the shipped text.
    text = Edited(text, model.edits, failure);
    // The search goes on from the place just replaced without stepping over it. That ends only if
    // the new name does not contain the old one; Tessel_TD for Tessel_H840 is fine, while a name
    // such as Tessel_H840x would loop for ever.
    for (std::size_t at = 0; (at = text.find(model.from, at)) != std::string::npos;)
      text.replace(at, std::strlen(model.from), model.name);
    std::ofstream(contents + "/Resources/XMLData/Printers/" + model.name + ".xml") << text;
  }
  // An edit that did not fit leaves the files in place but gives no path, so a caller cannot go on
  // with a half-edited model unnoticed.
  return failure.empty() ? contents + "/MacOS/Tessel1" : "";
}

// The test models in a copy of the driver bundle.
class TestModelFiles : public GeneratedFiles {
 protected:
  // The base fixture must run first, as the bundle copy goes into its folder.
  void SetUp() override {
    GeneratedFiles::SetUp();
    std::string failure;
    fExecutable = WriteTestBundle(fFolder, TestModels(), failure);
    ASSERT_EQ("", failure);
  }
  std::string fExecutable;
};

// The same checks as for the shipped models, then the lines and pairs that belong to each edited
// model.
TEST_F(TestModelFiles, EveryTestModelAndBasePPDPassesTheCheckerAndItsPairsBind) {
  for (const TestModel& model : TestModels()) {
    for (const BaseCase& c : kBaseCases) {
      const std::string label = std::string(model.name) + " / " + c.label;
      const std::string text = Generate(model.name, c, fExecutable);
      ASSERT_FALSE(text.empty()) << label;
      const std::string path = fFolder + "/out.ppd";
      std::ofstream(path) << text;
      const std::string report = RunCommand("cupstestppd '" + path + "' 2>&1");
      EXPECT_EQ(std::string::npos, report.find("FAIL")) << label << "\n" << report;
      EXPECT_EQ(0, DefaultConflicts(path)) << label;
      EXPECT_EQ("", CheckConstraints(path)) << label;
      EXPECT_EQ(text, Generate(model.name, c, fExecutable)) << label;
      // Leaves out the row with the empty body, which becomes a CUPS 1.1 file; the expected lines
      // and pairs are stated for 1.2.
      if (std::string(c.body).find("1.2") == std::string::npos) continue;
      for (const char* line : model.lines)
        EXPECT_NE(std::string::npos, text.find(line)) << label << ": " << line << "\n" << text;
      for (const MarkedPair& p : model.pairs)
        EXPECT_EQ(p.conflicts, MarkedConflicts(path, p.o1, p.c1, p.o2, p.c2) > 0)
            << label << ": " << p.o1 << " " << p.c1 << " / " << p.o2 << " " << p.c2;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// A private scheduler takes every generated file as a queue's PPD, and a
// client asking through its loopback port lists exactly the file's options
// and defaults.

namespace {

// Keyword -> default choice of every option of the file but PageRegion
// (none when it does not open).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::map<std::string, std::string> OptionDefaults(const std::string& path) {
  std::map<std::string, std::string> defaults;
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  // The empty map is told apart from a real one by the caller, which requires the map not to be
  // empty.
  if (ppd == nullptr) return defaults;
  ppdMarkDefaults(ppd);
  for (ppd_option_t* option = ppdFirstOption(ppd); option != nullptr; option = ppdNextOption(ppd)) {
    // Clients show PageRegion as PageSize.
    if (std::string(option->keyword) == "PageRegion") continue;
    // An option without a marked choice is kept with an empty default, the same form that
    // ListedDefaults gives a line without a star, so the two maps can be compared.
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option->keyword);
    defaults[option->keyword] = marked != nullptr ? marked->choice : "";
  }
  ppdClose(ppd);
  return defaults;
}
#pragma GCC diagnostic pop

// Keyword -> marked choice of each line "Keyword/Text: a *b c" of lpoptions -l.
std::map<std::string, std::string> ListedDefaults(const std::string& text, std::string& failure) {
  // From "PageSize/Media Size: *Letter A4" comes the key "PageSize" and the value "Letter": the
  // key ends at the slash, and the choices start after the first colon.
  std::map<std::string, std::string> listed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    // A line without a slash gives npos, the largest value, so the colon then ends the keyword.
    const std::size_t end = std::min(line.find('/'), colon);
    if (colon == std::string::npos || end == 0) {
      failure += "odd line: " + line + "\n";
      continue;
    }
    std::string marked;
    std::istringstream choices(line.substr(colon + 1));
    for (std::string choice; choices >> choice;)
      if (choice[0] == '*') marked = choice.substr(1);
    // emplace leaves an existing entry alone and reports false, so a keyword listed twice is told
    // and not silently overwritten.
    if (!listed.emplace(line.substr(0, end), marked).second)
      failure += "listed twice: " + line + "\n";
  }
  return listed;
}

// Generates a file for every model and base PPD, gives each to a scheduler as a queue, and
// compares what a client lists with what the file says when read directly. Without root, the tools
// or a usable scheduler the test is skipped.
TEST_F(TestModelFiles, APrivateSchedulerTakesEveryFileAndListsItsOptionsAndDefaults) {
  if (::geteuid() != 0) GTEST_SKIP() << "the private scheduler needs root";
  // "command -v" prints one line for each program found, so three lines mean that all three are
  // there.
  if (RunCommand("for p in cupsd lpadmin lpoptions; do command -v $p; done | wc -l") != "3\n")
    GTEST_SKIP() << "cupsd, lpadmin or lpoptions is not installed";
  // Kept in step: the index in both is also the queue number in the script below, which counts the
  // files in the order they are passed.
  std::vector<std::string> files, labels;
  // Shipped models are paired with the built executable and test models with the one in the bundle
  // copy, because each is known in its own bundle.
  std::vector<std::pair<std::string, std::string>> models;
  for (const char* model : kModels) models.emplace_back(model, kExecutable);
  for (const TestModel& model : TestModels()) models.emplace_back(model.name, fExecutable);
  for (const auto& [model, executable] : models) {
    for (const BaseCase& c : kBaseCases) {
      const std::string path = fFolder + "/queue" + std::to_string(files.size()) + ".ppd";
      const std::string text = Generate(model, c, executable);
      ASSERT_FALSE(text.empty()) << model << " / " << c.label;
      std::ofstream(path) << text;
      files.push_back(path);
      labels.push_back(model + " / " + c.label);
    }
  }
  // Each file becomes a queue of its own; lpoptions asks through the
  // scheduler's port (over its socket it fetches no PPD and lists nothing).
  const std::string rows = fFolder + "/rows";
  fs::create_directory(rows);
  // Takes the result folder as its first argument and the PPD files after it. For file n it makes
  // queue qn and stores lpadmin's output and status and lpoptions' output and errors under names
  // that end in n, so one bad file does not stop the rest.
  std::ofstream(fFolder + "/rows.sh")
      << "out=$1; shift; n=0\n"
         "for ppd in \"$@\"; do\n"
         "  lpadmin -h \"$CUPS_SERVER\" -p q$n -E -v file:///dev/null -P \"$ppd\" "
         "> \"$out/lpadmin-$n\" 2>&1; echo $? > \"$out/lpadmin-status-$n\"\n"
         "  lpoptions -h \"$ORV_CUPSD_HOST\" -p q$n -l > \"$out/lpoptions-$n\" "
         "2> \"$out/lpoptions-err-$n\"\n"
         "  n=$((n + 1))\n"
         "done\n";
  std::string command = "bash '" + std::string(ORV_SOURCE_DIR) +
                        "/tests/cupsd/run-job.sh' --bundle '" + kBundle + "' --out '" + fFolder +
                        "/cupsd' --no-job --run sh '" + fFolder + "/rows.sh' '" + rows + "'";
  for (const std::string& file : files) command += " '" + file + "'";
  // RunCommand drops exit statuses, so the shell appends this one to the output, where the next
  // lines look for it.
  const std::string report = RunCommand(command + " 2>&1; echo status=$?");
  // Status 2 is taken as "cannot run here" and skips the test with the report; anything else but 0
  // is a failure.
  if (report.find("status=2") != std::string::npos) GTEST_SKIP() << report;
  ASSERT_NE(std::string::npos, report.find("status=0")) << report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string n = std::to_string(i);
    // "echo" ends the status with a newline, so success reads "0\n"; lpadmin's own words are shown
    // when it differs.
    EXPECT_EQ("0\n", ReadFile(rows + "/lpadmin-status-" + n)) << labels[i] << "\n"
                                                              << ReadFile(rows + "/lpadmin-" + n);
    const std::string listing = ReadFile(rows + "/lpoptions-" + n);
    ASSERT_FALSE(listing.empty()) << labels[i] << "\n" << ReadFile(rows + "/lpoptions-err-" + n);
    std::string failure;
    const std::map<std::string, std::string> listed = ListedDefaults(listing, failure);
    EXPECT_EQ("", failure) << labels[i];
    const std::map<std::string, std::string> own = OptionDefaults(files[i]);
    EXPECT_FALSE(own.empty()) << labels[i];
    // Comparing whole maps catches an option that is left out, one that was added and a changed
    // default alike.
    EXPECT_EQ(own, listed) << labels[i] << "\n" << listing;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Installed options of a connected printer: a model whose printer status is
// the tests' own, reading the simulated printer's status block.

namespace {

using orv_test::Key;
using orv_test::SeenBySimStatus;
using orv_test::Simulator;
using orv_test::StatusStep;

// The duplex model (settings' defaults: duplexer and lower tray installed).
const TestModel kSimulatedModel = {
    "Tessel_TI",
    "Tessel_H840",
    {{"<APrinterStatus>AZMFPrinterStatus</APrinterStatus>",
      "<APrinterStatus>ASimPrinterStatus</APrinterStatus>", nullptr}},
    {},
    {}};

// The default written for a keyword ("" when there is none).
std::string DefaultOf(const std::string& text, const std::string& keyword) {
  // For "*DefaultOrvLowerTray: True" the result is "True". The colon and space are part of the
  // search text, so a longer keyword with the same beginning does not match.
  const std::string line = "*Default" + keyword + ": ";
  const std::size_t at = text.find(line);
  if (at == std::string::npos) return "";
  const std::size_t from = at + line.size();
  return text.substr(from, text.find('\n', from) - from);
}

// Status objects bound to a connection so far.
int StatusObjectsConnected() {
  // The counters are changed from the updaters' worker threads, so they are read under their lock.
  std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
  return SeenBySimStatus().initialized;
}

// Waits (a generous guard) until the updaters' workers have let go of
// every status object: a worker left waiting for a silent printer ends
// once the printer is gone.
bool StatusObjectsGone() {
  // 600 rounds of 100 ms make at most about a minute.
  for (int i = 0; i < 600; ++i) {
    {
      // The inner block lets go of the lock before the sleep; held through it, the lock would keep
      // workers from recording that a status object has gone.
      std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
      if (SeenBySimStatus().alive == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Runs the generator against a simulated printer, with one model in a bundle copy whose status
// class is the tests' own.
class InstalledOptions : public GeneratedFiles {
 protected:
  void SetUp() override {
    GeneratedFiles::SetUp();
    std::string failure;
    fExecutable = WriteTestBundle(fFolder, {kSimulatedModel}, failure);
    ASSERT_EQ("", failure);
    fBase = Write("base.ppd", "*OrvProductName: \"Tessel_TI\"\n*cupsVersion: 1.2\n");
  }
  void TearDown() override {
    // The limit is set through a static function and outlasts the test, so the shortened one of
    // the silent case has to be put back for the tests that follow.
    AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(
        AInstallableOptionsUpdater::kPrinterContactLimit);
    GeneratedFiles::TearDown();
  }
  // The file generated for the device URI; "" when the run failed.
  std::string GenerateFor(const std::string& uri) {
    // Like GenerateFrom, but with the device URI passed as the generator's second argument, which
    // is what makes it ask the printer.
    AStringTable localTable;
    AStreamWarningsProxy localSink(true);
    localSink.SetQuiet(true);
    APPDGenerator generator(AOrvString(fExecutable.c_str()), AOrvString(uri.c_str()),
                            AOrvString(fBase.c_str()), localTable, localSink);
    std::ostringstream out;
    if (generator.Run(out) != 0) return "";
    return out.str();
  }
  std::string fExecutable, fBase;
};

// The reported state must become the written default, and a printer that does not answer in time
// must leave the settings' defaults.
TEST_F(InstalledOptions, DefaultsAreWhatTheConnectedPrinterReports) {
  // The silent printer reads nothing for 3 s: an updater that waited for it
  // would take its "not installed".
  const std::string stopReading =
      "<dict><key>after-ms</key><integer>0</integer><key>stop-reading</key>"
      "<integer>3000</integer></dict>";
  struct Case {
    const char* name;
    std::string steps;
    bool silent;
    const char* duplexer;
    const char* tray;
  };
  // In the first two rows the two options are reported in opposite states, so a mix-up or a fixed
  // answer would fail one of them. Entry 1 of mediasource-info goes with the lower tray. The
  // silent printer would report both as absent, so "True" for both shows that its answer was not
  // waited for.
  const Case cases[] = {
      {"duplexer in, lower tray out",
       StatusStep(Key("duplexer-present", "true") + Key("mediasource-info", "2:true 1:false")),
       false, "True", "False"},
      {"duplexer out, lower tray in",
       StatusStep(Key("duplexer-present", "false") + Key("mediasource-info", "2:false 1:true")),
       false, "False", "True"},
      {"silent printer: the settings' defaults",
       StatusStep(Key("duplexer-present", "false") + Key("mediasource-info", "1:false")) +
           stopReading,
       true, "True", "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 200 ms is well below the 3000 ms of silence, so the limit is what ends the wait.
    if (c.silent)
      AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(std::chrono::milliseconds(200));
    Simulator printer(c.steps);
    const int before = StatusObjectsConnected();
    const std::string text = GenerateFor(printer.URI());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(c.duplexer, DefaultOf(text, "OrvAutoDuplexer"));
    EXPECT_EQ(c.tray, DefaultOf(text, "OrvLowerTray"));
    // More status objects than before the run show that the printer was contacted, in the silent
    // case too, where the defaults alone could not tell.
    EXPECT_LT(before, StatusObjectsConnected());
    // The silent printer does not read during the wait, so a request in its record cannot be
    // demanded.
    if (!c.silent) {
      EXPECT_NE(std::string::npos, printer.Record().find("@PJL INFO STATUS"));
    }
  }
  // Workers may still be waiting for the silent printer when the file is done; the test ends after
  // they have let go, so none reaches into the next one.
  EXPECT_TRUE(StatusObjectsGone());
}

// Neither GETPPD nor a run without a device URI asks a printer, even one
// that the environment names.
TEST_F(InstalledOptions, NoDeviceURINoPrinterContact) {
  // Reports both options as absent, so a default of "True" below means that nobody asked it.
  Simulator printer(
      StatusStep(Key("duplexer-present", "false") + Key("mediasource-info", "1:false")));
  orv_test::EnvironmentScope uri("DEVICE_URI", printer.URI());
  const int before = StatusObjectsConnected();
  const std::string text = GenerateFor("");
  EXPECT_EQ("True", DefaultOf(text, "OrvAutoDuplexer"));
  EXPECT_EQ("True", DefaultOf(text, "OrvLowerTray"));
  // Uses the bundle copy, as the model Tessel_TI exists there and not in the built bundle.
  CacheServer server(fFolder + "/Test.driver");
  std::istringstream args("Tessel_TI");
  APPDGenerator generator(args, server);
  std::ostringstream out;
  ASSERT_EQ(0, generator.Run(out));
  EXPECT_EQ("True", DefaultOf(out.str(), "OrvAutoDuplexer"));
  EXPECT_EQ("True", DefaultOf(out.str(), "OrvLowerTray"));
  // Both the counter and the printer's own record are checked: no status object was bound, and not
  // a byte reached the printer.
  EXPECT_EQ(before, StatusObjectsConnected());
  EXPECT_EQ("", printer.Record());
}

}  // namespace

// ---------------------------------------------------------------------------
// A model without a setting the file needs: the generator is not built,
// and the failure names the setting (the PPD mode writes it as its one ERR
// line).

namespace {

TEST_F(GeneratedFiles, AModelWithoutARequiredSettingNamesIt) {
  // Cutting out the whole color-modes block leaves the model without the OrvColorMode setting that
  // the generator asks for.
  const TestModel model = {
      "Tessel_TM", "Tessel_C620", {{"<color-modes>", nullptr, "</color-modes>"}}, {}, {}};
  std::string failure;
  const std::string executable = WriteTestBundle(fFolder, {model}, failure);
  ASSERT_EQ("", failure);
  const std::string base = Write("base.ppd", "*OrvProductName: \"Tessel_TM\"\n*cupsVersion: 1.2\n");
  try {
    APPDGenerator generator(AOrvString(executable.c_str()), AOrvString(), AOrvString(base.c_str()),
                            table, sink);
    ADD_FAILURE() << "built";
  } catch (const AOrvException& e) {
    EXPECT_STREQ("Codename \"OrvColorMode\" not found for PPDGenerator", e.GetMessage());
  }
  // Flushed before reading, so a line still held by the proxy would be seen; the failure has to be
  // told by the exception alone.
  sink.Flush(false);
  EXPECT_EQ("", fLines.str());
}

// Names the PPD carries must keep to the PPD specification's limits: the
// model is refused, naming its attribute and the rule, and no PPD is made.
TEST_F(GeneratedFiles, NamesOutsideThePPDLimitsRefuseTheModel) {
  // One edit per model, so each refusal has one cause. The name limits are tried with a line
  // break, a non-ASCII letter and lengths on both sides of the limit: "Orv Tessel C620 with a long
  // nam" has 31 characters and passes, while the longer one has 33 and is refused.
  struct Case {
    const char* model;
    Edit edit;
    const char* error;  // "" when the PPD is made
  } const cases[] = {
      {"Tessel_TN1",
       {"<make-and-model-name>Orv Tessel C620", "<make-and-model-name>Orv Tessel\nC620", nullptr},
       "Model Tessel_TN1: make-and-model-name must be printable ASCII, without '\"' (*ModelName)"},
      {"Tessel_TN2",
       {"<make-and-model-name>Orv Tessel C620",
        "<make-and-model-name>Orv Tessel \xc3\x87"
        "620",
        nullptr},
       "Model Tessel_TN2: make-and-model-name must be printable ASCII, without '\"' (*ModelName)"},
      {"Tessel_TN3",
       {"<short-name>Orv Tessel C620", "<short-name>Orv Tessel C620 with a long name.", nullptr},
       "Model Tessel_TN3: short-name must be at most 31 characters (*ShortNickName)"},
      {"Tessel_TN4",
       {"<short-name>Orv Tessel C620", "<short-name>Orv Tessel C620 with a long nam", nullptr},
       ""},
  };
  // All the models go into one bundle copy, and the base PPD written in each round picks the one
  // to use.
  std::vector<TestModel> models;
  for (const Case& c : cases) models.push_back({c.model, "Tessel_C620", {c.edit}, {}, {}});
  std::string failure;
  const std::string executable = WriteTestBundle(fFolder, models, failure);
  ASSERT_EQ("", failure);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string base =
        Write("base.ppd", std::string("*OrvProductName: \"") + c.model + "\"\n*cupsVersion: 1.2\n");
    AStringTable localTable;
    std::ostringstream lines;
    AStreamWarningsProxy localSink(true);
    localSink.SetQuiet(true);
    localSink.SetWriteStream(lines);
    std::string error;
    std::ostringstream out;
    try {
      APPDGenerator generator(AOrvString(executable.c_str()), AOrvString(),
                              AOrvString(base.c_str()), localTable, localSink);
      // A run that fails without an exception gets a text that equals no expected message, so it
      // cannot pass for a refusal.
      if (generator.Run(out) != 0) error = "(failed)";
    } catch (const AOrvException& e) {
      error = e.GetMessage();
    }
    localSink.Flush(false);
    // An empty expected error marks the model that must succeed; its file then has to pass the
    // checker as well.
    if (*c.error == '\0') {
      EXPECT_EQ("", error);
      const std::string path = fFolder + "/out.ppd";
      std::ofstream(path) << out.str();
      const std::string report = RunCommand("cupstestppd '" + path + "' 2>&1");
      EXPECT_EQ(std::string::npos, report.find("FAIL")) << report;
    } else {
      EXPECT_EQ(c.error, error) << lines.str();
      // A refused model must leave the output stream untouched, with no first part of a PPD in it.
      EXPECT_TRUE(out.str().empty());
    }
  }
}

}  // namespace
