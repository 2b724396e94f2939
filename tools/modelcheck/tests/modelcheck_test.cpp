/*
 * Tests the model check on two levels. The first tests load one model from memory through Check
 * and compare the problems of CheckModels, mostly after a small edit to a shipped model. The
 * ModelCheckTool tests write files into a private folder and run RunModelCheck on it, comparing
 * the return value and the two output texts. The last test runs the tool without arguments on the
 * bundle in the build root.
 */
#include "tools/modelcheck/ModelCheck.h"
#include "platform/orvutils/AutoResource.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace com_orv_cups_tessel1_util_1_0;
using namespace orv_modelcheck;

namespace {

// The slash at the end is needed, as the tests append bare file names.
const std::string kPrinters =
    std::string(ORV_SOURCE_DIR) + "/resources/Tessel1.driver/Contents/Resources/XMLData/Printers/";

// Loads the text under the name "fixture.xml", which is then the file named in each problem.
// Problems and summaries hold their own strings, so they can be used after the manager is gone.
std::vector<AModelProblem> Check(const std::string& xml,
                                 std::vector<AModelSummary>* summaries = nullptr) {
  AutoResource<IAttributeMgr> mgr(AAttributeMgrFactory::Create());
  mgr->LoadBuffer("fixture.xml", xml.data(), xml.size(), nullptr);
  std::vector<AModelProblem> problems;
  std::vector<AModelSummary> found = CheckModels(*mgr, problems);
  if (summaries) *summaries = found;
  return problems;
}

// Uses the tool's own line format, so a test can look for a fragment that runs from the element
// path into the problem text.
std::string Joined(const std::vector<AModelProblem>& problems) {
  std::string all;
  for (const AModelProblem& p : problems) all += p.ToString() + "\n";
  return all;
}

TEST(ModelCheck, ShippedModelsAreSound) {
  for (const char* file : {"Tessel_C620.xml", "Tessel_H840.xml"}) {
    std::vector<AModelSummary> summaries;
    const std::vector<AModelProblem> problems =
        Check(orv_test::ReadFile(kPrinters + file), &summaries);
    EXPECT_TRUE(problems.empty()) << file << "\n" << Joined(problems);
    // Stops the test here if there is no summary, because the next lines read summaries[0].
    ASSERT_EQ(summaries.size(), 1u) << file;
    // Sizes and types are only lower bounds, so a model may gain some. The number of printer
    // states is exact and has to be changed here whenever the state map of the models grows or
    // shrinks.
    EXPECT_GE(summaries[0].mediaSizes, 3u);
    EXPECT_GE(summaries[0].mediaTypes, 2u);
    EXPECT_EQ(summaries[0].printerStates, 117u);
  }
}

// Each fixture is the C620 model with one change (at every place the text
// occurs) that a reader would trip on.
TEST(ModelCheck, FindsWhatReadersWouldMiss) {
  const std::string good = orv_test::ReadFile(kPrinters + "Tessel_C620.xml");
  // `what` only labels a failure, while `expected` is a fragment of the joined problem lines. Some
  // fragments begin in the middle of the element path and so leave the start of the path open.
  struct Case {
    const char* what;
    const char* find;
    const char* replace;
    const char* expected;
  } cases[] = {
      {"colour flag missing", "<supports-color type=\"bool\">true</supports-color>", "",
       "Tessel_C620 supports-color: missing; a reader requires a boolean"},
      {"colour flag not a boolean", "<supports-color type=\"bool\">true</supports-color>",
       "<supports-color>true</supports-color>", "supports-color: must be a boolean"},
      {"default names no value", "<Default>Plain</Default>", "<Default>Vellum</Default>",
       "media-types Default: names \"Vellum\", which is not a value of the setting"},
      {"no default marker", "<Default>Autoselect</Default>", "",
       "media-sources: has no default marker"},
      {"region default names no size", "<US>Letter</US>", "<US>Tabloid</US>",
       "media-sizes Default US: names \"Tabloid\""},
      {"size without width", "<width type=\"int\">20400</width>", "",
       "media-sizes Letter size-info width: missing"},
      {"resolution node missing", "<pcl-media-type type=\"int\">4</pcl-media-type>",
       "<pcl-media-type type=\"int\">44</pcl-media-type>",
       "renderer-info resolutions media-type-44 draft: missing"},
      {"sequence names an unknown command", "<pdl-pjl-born-on-date/>", "<pdl-pjl-job-title/>",
       "begin-job pjl-job-header pdl-pjl-job-title: is not a command key of pdl-commands"},
      {"command not bytes", "<pdl-reset type=\"bytes\">", "<pdl-reset>",
       "pdl-commands pdl-reset: must be command bytes"},
      {"state entry missing", "kPaperJamState>", "kPaperJamStateX>",
       "printer-state-events kPaperJamState: missing"},
      {"unknown event type", "<event-type>kRecoverableEventType</event-type>",
       "<event-type>kRecoverable</event-type>", "is not a StatusEventType tag"},
      {"short name too long", "<short-name>Orv Tessel C620</short-name>",
       "<short-name>Orv Tessel C620 with a name far too long</short-name>",
       "is longer than 31 characters"},
      {"dye without index", "<K Index=\"0\"/>", "<K/>", "dyes K: needs the XML attribute Index"},
      {"dye of no pen", "<Y Index=", "<Z Index=", "dyes Z: is not a dye of any pen"},
      {"disallowed type unknown", "<Transparency/>", "<Vellum/>",
       "Vellum: is not a paper type of the model"},
      {"quality of a paper type differs", "<best type=\"int\">8</best>",
       "<best type=\"int\">9</best>", "must be the integer of the model's quality (8)"},
      {"profiles not a matrix", "<color-sync-profiles matrix-axes=\"MediaType OutputMode\">",
       "<color-sync-profiles>", "color-sync-profiles: must be a matrix"},
      {"role missing", "<ARenderer>ATVXRenderer</ARenderer>", "",
       "class-registry ARenderer: missing"},
      {"sequence key without handler", "<pdl-media-type/>", "<pdl-media-source-auto-select/>",
       "pcl-job-header pdl-media-source-auto-select: has no handler in ATVXPCLServer"},
      {"more markers than parameters", "\\e*o6W\\x0e\\x02$%1%$$%2%$</pdl-full-bleed-oversprays>",
       "\\e*o6W\\x0e\\x02$%1%$$%2%$$%3%$$%4%$</pdl-full-bleed-oversprays>",
       "pdl-commands pdl-full-bleed-oversprays: has the markers {1, 2, 3, 4} but its handler in "
       "ATVXPCLServer fills 2 parameter(s)"},
      {"a payload without marker", "\\e*g$%1%$W$%2%$</pdl-raster-data-format>",
       "\\e*g$%1%$W</pdl-raster-data-format>",
       "pdl-raster-data-format: has the markers {1} but its handler in ATVXPCLServer fills 2"},
      {"a plain key with a marker", "<pdl-reset type=\"bytes\">\\e%-12345X</pdl-reset>",
       "<pdl-reset type=\"bytes\">\\e%-12345X$%1%$</pdl-reset>",
       "pdl-reset: has the markers {1} but its handler in ATVXPCLServer fills 0"},
      {"a colour space the model lacks",
       "<pdl-color-space-AdobeRGB type=\"bytes\">\\x01</pdl-color-space-AdobeRGB>", "",
       "pcl-job-header pdl-color-space-mode: pdl-color-space-mode reaches the template "
       "\"pdl-color-space-AdobeRGB\", which is not in pdl-commands"},
      {"a source whose keys the model lacks", "ManualFeed>", "CDTray>",
       "the paper source CDTray reaches the template \"pdl-media-source-cd-tray\""},
      {"a job-end key the model lacks",
       "<pdl-end-job type=\"bytes\">@PJL EOJ\\r\\n\\e%-12345X</pdl-end-job>", "",
       "class-registry ARenderer: the job end of ATVXRenderer reaches the template "
       "\"pdl-end-job\", which is not in pdl-commands"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy, so the changes do not add up.
    std::string xml = good;
    // A text that no longer occurs would leave the model sound and the case without a subject. The
    // assertion also ends the cases that follow, so a change to the C620 model may call for new
    // search texts here.
    ASSERT_NE(xml.find(c.find), std::string::npos) << c.what;
    // Replacing every occurrence keeps the XML well formed when an element is renamed:
    // "kPaperJamState>" has no opening bracket, so it fits the start tag and the end tag alike.
    // The search goes on behind the inserted text, so it would end even if a replacement contained
    // the text searched for.
    for (std::string::size_type at = xml.find(c.find); at != std::string::npos;
         at = xml.find(c.find, at + std::strlen(c.replace)))
      xml.replace(at, std::strlen(c.find), c.replace);
    const std::string problems = Joined(Check(xml));
    // Only the expected fragment has to be there; other problems caused by the same change do not
    // fail the case.
    EXPECT_NE(problems.find(c.expected), std::string::npos) << c.what << ":\n" << problems;
    EXPECT_NE(problems.find("fixture.xml:"), std::string::npos) << c.what;  // names the file
  }
}

// H840 prints duplex: the blank back side of an odd job needs the preload
// template.
TEST(ModelCheck, FindsTheBlankBackSidesTemplate) {
  std::string xml = orv_test::ReadFile(kPrinters + "Tessel_H840.xml");
  const std::string preload =
      "        <pdl-media-source-preload type=\"bytes\">5</pdl-media-source-preload>\n";
  // Without this check, a changed indentation or value in the model would make erase throw on npos
  // instead of giving a clear failure.
  ASSERT_NE(xml.find(preload), std::string::npos);
  xml.erase(xml.find(preload), preload.size());
  // Compares the whole text, so this must be the only problem. The 33 is the line of the reported
  // node in the H840 file, and lines added or removed above that node change it.
  EXPECT_EQ(Joined(Check(xml)),
            "fixture.xml:33: printer-info Tessel_H840 class-registry ARenderer: the job end of "
            "ATVXTarnwickRenderer reaches the template \"pdl-media-source-preload\", which is "
            "not in pdl-commands\n");
}

TEST(ModelCheck, ProblemsNameFileAndLine) {
  std::string xml = orv_test::ReadFile(kPrinters + "Tessel_C620.xml");
  // 24 is the length of the start tag searched for, so the whole tag is replaced and its type
  // attribute goes away.
  xml.replace(xml.find("<pdl-reset type=\"bytes\">"), 24, "<pdl-reset>");
  const std::vector<AModelProblem> problems = Check(xml);
  // One wrong type must give one problem only, with no further ones following from it.
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  // The line of the element in the file.
  const std::string::size_type at = xml.find("<pdl-reset>");
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(xml.begin(), xml.begin() + at, '\n'));
  EXPECT_EQ(problems[0].line, line);
  EXPECT_EQ(problems[0].file, "fixture.xml");
}

class ModelCheckTool : public ::testing::Test {
 protected:
  // A private folder of this test alone.
  orv_test::TempFolder temp{"orv-modelcheck"};
  // Has to stay below `temp`, since members are initialised in the order of their declaration and
  // this one reads temp.Path().
  std::filesystem::path folder{temp.Path()};
};

TEST_F(ModelCheckTool, MalformedFileFailsNamingItWhileTheOthersAreChecked) {
  std::filesystem::copy_file(kPrinters + "Tessel_H840.xml", folder / "a.xml");
  const std::string good = orv_test::ReadFile(kPrinters + "Tessel_C620.xml");
  // Half of the file lacks its closing tags and so is not well-formed XML. The unnamed stream
  // closes at the end of the statement, which puts the text on disk before the check runs.
  std::ofstream(folder / "b.xml") << good.substr(0, good.size() / 2);
  std::ostringstream out, err;
  EXPECT_EQ(RunModelCheck({folder.string()}, out, err), 1);
  EXPECT_NE(err.str().find("Malformed model file " + (folder / "b.xml").string()),
            std::string::npos)
      << err.str();
  // The sound file next to the broken one must still be loaded and reported.
  EXPECT_NE(out.str().find("Tessel_H840 ("), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("1 model(s) loaded"), std::string::npos) << out.str();
  // The file that did not load counts as a problem, one per file.
  EXPECT_NE(out.str().find("; 1 problem(s)\n"), std::string::npos) << out.str();
  // A second broken file, with a root element that is never closed, raises the count from 1 to 2.
  std::ofstream(folder / "c.xml") << "<orv-attributes>";
  // New streams, because the old ones still hold the text of the first run and would satisfy the
  // searches.
  std::ostringstream out2, err2;
  EXPECT_EQ(RunModelCheck({folder.string()}, out2, err2), 1);
  EXPECT_NE(out2.str().find("; 2 problem(s)\n"), std::string::npos) << out2.str();
  // The line end at the start of the pattern requires that this message begins a line of its own
  // after an earlier one, here that of b.xml.
  EXPECT_NE(err2.str().find("\nMalformed model file " + (folder / "c.xml").string()),
            std::string::npos)
      << "one line per file: " << err2.str();
}

// A model file that is a FIFO without a writer fails as that file, named in
// a folder or given alone; the check runs in a child whose alarm ends it
// should the read block.
TEST_F(ModelCheckTool, AFifoFailsAsItsFileAndNeverBlocks) {
  std::filesystem::copy_file(kPrinters + "Tessel_H840.xml", folder / "a.xml");
  ASSERT_EQ(::mkfifo((folder / "b.xml").c_str(), 0600), 0);
  struct Case {
    std::string target;
    const char* summary;  // the file alone leaves no model either
  } cases[] = {{folder.string(), "; 1 problem(s)"},
               {(folder / "b.xml").string(), "; 2 problem(s)"}};
  // The folder still yields the model of a.xml, so only the FIFO counts. Given alone, the FIFO
  // counts once as a failed file and once more because no model was loaded.
  for (const Case& c : cases) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      // The child leaves through _exit on both paths, so it never returns into the test runner and
      // does not run the exit handlers it inherited from the parent.
      std::ostringstream out, err;
      const int result = RunModelCheck({c.target}, out, err);
      const std::string text = out.str() + err.str();
      // 99 lies outside the tool's results 0, 1 and 2, so a failed write cannot be taken for one
      // of them.
      if (::write(pipeFds[1], text.data(), text.size()) < 0) ::_exit(99);
      ::_exit(result);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own copy of the write end, without which the read would never see
    // the end of the data. Reading comes before waitpid, because a child with more text than the
    // pipe holds could not finish until someone reads.
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, got);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by the alarm's signal has not exited normally, so WIFEXITED is false for it.
    ASSERT_TRUE(WIFEXITED(status)) << c.target << ": the check blocked on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    // The text is the normal output followed by the errors, so the line end at the start of the
    // pattern can come from the summary line when this message is the first error.
    EXPECT_NE(text.find("\nModel file " + (folder / "b.xml").string() + " is not a regular file\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.summary), std::string::npos) << text;
    EXPECT_EQ(text.find("; 0 problem(s)"), std::string::npos) << text;
  }
}

TEST_F(ModelCheckTool, DuplicateCodeNamesAndEmptyInput) {
  std::filesystem::copy_file(kPrinters + "Tessel_H840.xml", folder / "a.xml");
  // The same model under two file names: the clash is between the code names inside the files.
  std::filesystem::copy_file(kPrinters + "Tessel_H840.xml", folder / "b.xml");
  std::ostringstream out, err;
  EXPECT_EQ(RunModelCheck({folder.string()}, out, err), 1);
  EXPECT_NE(err.str().find("a second model of this code name"), std::string::npos) << err.str();

  // The folder itself must exist for this part, only empty, since a path where nothing is gives
  // another message, tested below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ostringstream out2, err2;
  EXPECT_EQ(RunModelCheck({folder.string()}, out2, err2), 1);
  // The folders searched are named, with no empty place before them.
  EXPECT_EQ(err2.str(), "printer-info: no printer model was loaded from " + folder.string() + "\n");
  // Bad usage has a result of its own. The streams can be used again because their text is not
  // looked at any more.
  EXPECT_EQ(RunModelCheck({"-x"}, out2, err2), 2);

  // A path where nothing is says so, and counts.
  std::ostringstream out3, err3;
  // Two problems are expected: the path where nothing is, and the lack of any model, as the other
  // folder is still empty.
  EXPECT_EQ(RunModelCheck({(folder / "nothing").string(), folder.string()}, out3, err3), 1);
  EXPECT_NE(err3.str().find((folder / "nothing").string() +
                            ": no bundle, folder or model file is there\n"),
            std::string::npos)
      << err3.str();
  EXPECT_NE(out3.str().find("; 2 problem(s)"), std::string::npos) << out3.str();
}

TEST_F(ModelCheckTool, BundleConnectionsMatchTheModels) {
  const std::filesystem::path source = std::string(ORV_SOURCE_DIR) + "/resources/Tessel1.driver";
  const std::filesystem::path bundle = folder / "Tessel1.driver";
  // The test edits a copy, so the bundle in the source tree stays as it is.
  std::filesystem::copy(source, bundle, std::filesystem::copy_options::recursive);
  std::string plist = orv_test::ReadFile((source / "Contents/Info.plist").string());
  // Without the Generic entry, and with a template of two placeholders.
  const std::string::size_type from = plist.find("\t\t<key>Generic</key>");
  // The erase runs from the Generic key up to the USB key, so it relies on the USB entry standing
  // directly behind the Generic one in the plist. Another entry between them would be removed as
  // well.
  const std::string::size_type to = plist.find("\t\t<key>USB</key>");
  plist.erase(from, to - from);
  // The 6 characters replaced are "MDL:%@", which gives the template a second %@ while the rest of
  // it stays.
  plist.replace(plist.find("MDL:%@;CMD:PCL,PJL"), 6, "MDL:%@%@;");
  std::ofstream(bundle / "Contents/Info.plist", std::ios::trunc) << plist;

  std::ostringstream out, err;
  EXPECT_EQ(RunModelCheck({bundle.string()}, out, err), 1);
  EXPECT_NE(err.str().find("Connections Generic: missing"), std::string::npos) << err.str();
  // The missing entry shows up twice: once as the required "Generic" connection and once as a key
  // that the models' I/O factories list without an entry to match.
  EXPECT_NE(err.str().find("io-interface-factories Generic: is not the key of a connection type"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("device-id-template: must hold one %@"), std::string::npos) << err.str();
}

TEST(ModelCheckRun, ChecksTheBundleBelowTheRoot) {
  // With no argument the tool finds the bundle through the root, which this variable directs to
  // the build tree. The bundle must therefore have been placed there before the test runs.
  orv_test::EnvironmentScope env("ORV_ROOT", ORV_BUILD_ROOT);
  std::ostringstream out, err;
  EXPECT_EQ(RunModelCheck({}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("2 model(s) loaded"), std::string::npos) << out.str();
}

}  // namespace
