// The launching layer: the creator-code table, Launch Services over it,
// starting programs (arguments as given, no shell), running processes, the
// open-documents event, xdg-open and xdg-mime through stubs on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/launch/Launch.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"

namespace {

using orv::launch::Application;

// The four bytes are the ASCII codes of the creator that the tests write in their table rows, so
// both spellings must change together.
constexpr OSType kStub = 0x53545542;     // 'STUB'
constexpr OSType kCommand = 0x434D4E44;  // 'CMND'

// One dictionary of the table's property list, before it is checked. The creator is text rather
// than an OSType so that a test can write a malformed one such as "abc", and an empty field leaves
// its key out of the list altogether.
struct Row {
  std::string creator;
  std::string program;
  std::vector<std::string> arguments;
  std::string name;
  std::string desktopEntry;
  std::string kind;
};

// Escapes what element text needs; quotes may stand as they are there. Each input character is
// looked at once, so the '&' of an entity just added is not escaped a second time.
std::string Xml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Leaving out empty fields is what lets a test describe a row without a program or a name. A row
// with only creator "DDDD" becomes a dictionary holding that single key.
std::string TablePlist(const std::vector<Row>& rows) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>Applications</key><array>";
  for (const Row& r : rows) {
    text += "<dict>";
    if (!r.creator.empty()) text += "<key>creator</key><string>" + Xml(r.creator) + "</string>";
    if (!r.program.empty()) text += "<key>program</key><string>" + Xml(r.program) + "</string>";
    if (!r.arguments.empty()) {
      text += "<key>arguments</key><array>";
      for (const std::string& a : r.arguments) text += "<string>" + Xml(a) + "</string>";
      text += "</array>";
    }
    if (!r.name.empty()) text += "<key>name</key><string>" + Xml(r.name) + "</string>";
    if (!r.desktopEntry.empty())
      text += "<key>desktopEntry</key><string>" + Xml(r.desktopEntry) + "</string>";
    if (!r.kind.empty()) text += "<key>kind</key><string>" + Xml(r.kind) + "</string>";
    text += "</dict>";
  }
  return text + "</array></dict></plist>\n";
}

// Gives each test its own folder for preferences, stub programs and records, and points the
// environment there. Started programs inherit that environment, so variables have to be set before
// the launch. The folder is declared before the environment scope and the stub list, so it is
// destroyed after them.
class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() {
    // The test's own bin folder comes first on PATH, so a script there named xdg-open or xdg-mime
    // is found before the system's. STUB_STAY is cleared so that a value from outside cannot
    // change how the stubs behave.
    fEnvironment.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("PATH", fFolder.PathOf("bin") + ":/usr/bin:/bin")
        .Unset("STUB_STAY");
    fFolder.MakeFolder("bin");
  }
  ~LaunchTest() override {
    // Stubs kept running by STUB_STAY would outlive the test. They are found by executable, which
    // also catches runs whose ids the test did not keep. This happens in the destructor's body,
    // while the folder member still exists and the paths can be resolved.
    for (const std::string& program : fStubs) {
      for (pid_t pid : orv::launch::ProcessesRunning(program)) ::kill(pid, SIGKILL);
    }
  }

  // `user` chooses between the table of the current user and the one for any user; a test may
  // write both to see how they combine.
  void WriteTable(bool user, const std::vector<Row>& rows) {
    fFolder.Write(user ? "prefs/User/com.orv.launchservices.plist"
                       : "prefs/Library/Preferences/com.orv.launchservices.plist",
                  TablePlist(rows));
  }
  std::string Stub(const std::string& name) {
    // The path is remembered so that the destructor can end whatever still runs from it.
    fStubs.push_back(orv_test::InstallStub(ORV_LAUNCH_STUB, fFolder, name));
    return fStubs.back();
  }
  // LaunchApplication of `program` with the documents.
  OSErr Launch(const std::string& program, const std::vector<std::string>& documents,
               ProcessSerialNumber* psn = nullptr) {
    FSSpec app{program};
    // The parameter block only points at these specs, so they must live until LaunchApplication
    // returns. Without documents the count is 0 and the array is not read.
    std::vector<FSSpec> specs;
    for (const std::string& d : documents) specs.push_back(FSSpec{d});
    AppParameters parameters{specs.data(), long(specs.size())};
    LaunchParamBlockRec block{};
    block.launchBlockID = extendedBlock;
    block.launchEPBLength = extendedBlockLen;
    block.launchControlFlags = launchContinue | launchNoFileFlags;
    block.launchAppSpec = &app;
    block.launchAppParameters = &parameters;
    const OSErr err = LaunchApplication(&block);
    // Copied on failure too, because opWrErr comes with the serial number of the running process.
    // The block starts zeroed, so other errors leave {0, 0}.
    if (psn != nullptr) *psn = block.launchProcessSN;
    return err;
  }

  orv_test::TempFolder fFolder{"orv-launch"};
  orv_test::EnvironmentScope fEnvironment;
  std::vector<std::string> fStubs;
};

TEST_F(LaunchTest, UserRowsComeFirstAndReplaceThoseOfAnyUser) {
  // Of these six rows only the first BBBB is to survive. AAAA is replaced by the user's row, "abc"
  // is no four-character code, CCCC has a relative program, DDDD has none, and the second BBBB
  // repeats a creator already taken.
  WriteTable(false, {{"AAAA", "/opt/any/a", {}, "Any A", "", ""},
                     {"BBBB", "/opt/any/b", {"--new", "-x"}, "", "b.desktop", "command"},
                     {"abc", "/opt/any/short", {}, "", "", ""},
                     {"CCCC", "relative/c", {}, "", "", ""},
                     {"DDDD", "", {}, "", "", ""},
                     {"BBBB", "/opt/any/second-b", {}, "", "", ""}});
  WriteTable(true, {{"AAAA", "/opt/user/a", {}, "User A", "", ""},
                    {"EEEE", "/opt/user/e", {}, "", "", ""}});
  const std::vector<Application> table = orv::launch::ApplicationTable();
  // Two user rows and one remaining row for any user make three, in that order.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].program, "/opt/user/a");
  EXPECT_EQ(table[0].name, "User A");
  EXPECT_EQ(table[1].creator, 0x45454545u);
  EXPECT_EQ(table[1].name, "e");  // the program's file name
  EXPECT_EQ(table[2].program, "/opt/any/b");
  EXPECT_EQ(table[2].arguments, (std::vector<std::string>{"--new", "-x"}));
  EXPECT_EQ(table[2].desktopEntry, "b.desktop");
  EXPECT_TRUE(table[2].command);
  EXPECT_FALSE(table[0].command);
}

TEST_F(LaunchTest, LaunchServicesAnswerFromTheTable) {
  const std::string stub = Stub("Stub Viewer");
  const std::string link = fFolder.PathOf("programs/viewer-link");
  std::filesystem::create_symlink(stub, link);
  // The row names the link, not the stub, so the checks below can tell an answer taken from the
  // table from one with its links resolved. The GONE row is well formed, but nothing exists at its
  // path.
  WriteTable(false, {{"STUB", link, {}, "Stub Viewer", "", ""},
                     {"GONE", fFolder.PathOf("programs/missing"), {}, "", "", ""}});

  FSRef ref;
  CFURLRef found = nullptr;
  EXPECT_EQ(LSFindApplicationForInfo(kStub, nullptr, nullptr, &ref, &found), noErr);
  // The call hands the URL over to its caller; the holder releases it when the test ends, even if
  // a check fails.
  const orv::cf::CFHolder<CFURLRef> url(found);
  // The path comes back as the table writes it, with the link unresolved.
  EXPECT_EQ(ref.path, link);
  EXPECT_EQ(orv::launch::PathOfURL(url.get()), link);
  EXPECT_EQ(LSFindApplicationForInfo(0x474F4E45, nullptr, nullptr, &ref, nullptr),
            kLSApplicationNotFoundErr);  // 'GONE': no program there
  EXPECT_EQ(LSFindApplicationForInfo(0x4E4F4E45, nullptr, nullptr, &ref, nullptr),
            kLSApplicationNotFoundErr);  // 'NONE': no row
  // No creator is given here, only a bundle identifier, and that alone finds no application.
  EXPECT_EQ(LSFindApplicationForInfo(kLSUnknownCreator, CFSTR("org.gimp"), nullptr, &ref, nullptr),
            kLSApplicationNotFoundErr);

  // The file's creator, links resolved on both sides.
  struct Case {
    // The stub and the link to it must both give the row's creator and name. An ordinary document
    // succeeds with an unknown creator and its own file name, while a missing path is an error.
    std::string path;
    OSErr result;
    OSType creator;
    std::string name;
  } cases[] = {
      {stub, noErr, kStub, "Stub Viewer"},
      {link, noErr, kStub, "Stub Viewer"},
      {fFolder.Write("a document.tif", "x"), noErr, kUnknownType, "a document.tif"},
      {fFolder.PathOf("nothing"), fnfErr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FSRef file{c.path};
    LSItemInfoRecord info{};
    EXPECT_EQ(LSCopyItemInfoForRef(&file, kLSRequestTypeCreator, &info), c.result);
    // After an error there is no record or display name to compare.
    if (c.result != noErr) continue;
    EXPECT_EQ(info.creator, c.creator);
    CFStringRef copied = nullptr;
    ASSERT_EQ(LSCopyDisplayNameForRef(&file, &copied), noErr);
    const orv::cf::CFHolder<CFStringRef> name(copied);
    char text[256];
    CFStringGetCString(name.get(), text, sizeof text, kCFStringEncodingUTF8);
    EXPECT_EQ(text, c.name);
  }
}

TEST_F(LaunchTest, FourCharacterCodesAndTheirStrings) {
  // Code 0 marks text that is not a code: three characters, five characters or none. The bullet
  // takes three bytes in UTF-8 but a single one, 0xA5, in Mac Roman, so with "abc" it makes
  // exactly four. Its literal is split because a, b and c are hex digits and would otherwise be
  // read as part of the escape.
  struct Case {
    const char* text;
    OSType code;
  } cases[] = {{"emal", 0x656D616C},
               {"????", 0x3F3F3F3F},
               {"\xE2\x80\xA2"
                "abc",
                0xA5616263},
               {"abc", 0},
               {"abcde", 0},
               {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    orv::cf::CFHolder<CFStringRef> string(
        CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8));
    EXPECT_EQ(UTGetOSTypeFromString(string.get()), c.code);
    // A text that gave 0 cannot be made again from its code, so the way back is tested for real
    // codes only.
    if (c.code == 0) continue;
    orv::cf::CFHolder<CFStringRef> back(UTCreateStringForOSType(c.code));
    char text[16];
    CFStringGetCString(back.get(), text, sizeof text, kCFStringEncodingUTF8);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(UTCreateStringForOSType(0), nullptr);
  EXPECT_EQ(UTGetOSTypeFromString(nullptr), 0u);
}

// Documents whose names a shell would split, quote, run or read as options
// reach the program as one argument each, after the table's arguments.
TEST_F(LaunchTest, EachDocumentArrivesAsOneArgument) {
  const std::string stub = Stub("Stub Viewer");
  WriteTable(false, {{"STUB", stub, {"--from-table", "two words"}, "", "", ""}});
  // Two of the names hold a command that would create this file if a shell ever read them.
  const std::string marker = fFolder.PathOf("marker");
  const std::vector<std::string> documents = {
      fFolder.PathOf("a scan with spaces.tif"),
      fFolder.PathOf("it's \"quoted\".tif"),
      fFolder.PathOf("$(touch " + marker + ").tif"),
      fFolder.PathOf("`touch " + marker + "`;x.tif"),
      "-rf",
  };
  orv_test::LaunchRecord record(fFolder, "viewer");
  ASSERT_EQ(Launch(stub, documents), noErr);
  // The record leaves out the program's own name, so the list starts with the row's arguments.
  // "two words" has to stay one argument as well.
  std::vector<std::string> expected = {"--from-table", "two words"};
  expected.insert(expected.end(), documents.begin(), documents.end());
  EXPECT_EQ(record.Arguments(), expected);
  // Its absence shows that neither substitution in the names was carried out.
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Covers both sides of the command test in LaunchApplication: the running application is reported
// instead of started, and the command gets a second process.
TEST_F(LaunchTest, ARunningApplicationIsNotStartedAgainButACommandIs) {
  const std::string stub = Stub("Stub App");
  const std::string command = Stub("Stub Command");
  WriteTable(false, {{"STUB", stub, {}, "", "", ""}, {"CMND", command, {}, "", "", "command"}});
  // Set before the launches because a child receives the environment as it is when it starts. The
  // test needs the first run still alive when the second launch looks for it.
  orv_test::EnvironmentScope stay("STUB_STAY", "1");
  ProcessSerialNumber first{}, second{};
  {
    orv_test::LaunchRecord record(fFolder, "first");
    ASSERT_EQ(Launch(stub, {}, &first), noErr);
    record.Arguments();
  }
  // A document is given this time, and the answer is still opWrErr with the first run's id; the
  // count below confirms that no second process appeared.
  EXPECT_EQ(Launch(stub, {fFolder.PathOf("doc")}, &second), opWrErr);
  EXPECT_EQ(second.lowLongOfPSN, first.lowLongOfPSN);
  EXPECT_EQ(orv::launch::ProcessesRunning(stub).size(), 1u);

  // Each run writes to a record of its own, so the second cannot be taken for the first.
  for (const char* name : {"command-1", "command-2"}) {
    orv_test::LaunchRecord record(fFolder, name);
    ASSERT_EQ(Launch(command, {}), noErr);
    bool ok = false;
    record.Arguments(&ok);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(orv::launch::ProcessesRunning(command).size(), 2u);
}

// The event reaches a program by a second start: the row's "--remote" comes first and the two
// documents follow in the order given.
TEST_F(LaunchTest, OpenDocumentsGoToTheRunningProgramStartedAgain) {
  const std::string stub = Stub("Stub App");
  WriteTable(false, {{"STUB", stub, {"--remote"}, "", "", ""}});
  orv_test::EnvironmentScope stay("STUB_STAY", "1");
  ProcessSerialNumber psn{};
  {
    orv_test::LaunchRecord record(fFolder, "first");
    ASSERT_EQ(Launch(stub, {}, &psn), noErr);
    record.Arguments();
  }
  const FSSpec documents[] = {{fFolder.PathOf("page 1.tif")}, {fFolder.PathOf("page 2.tif")}};
  {
    orv_test::LaunchRecord record(fFolder, "second");
    // The first run must still be there, since its process id is how the program to start is
    // found.
    ASSERT_EQ(SendOpenDocumentsEvent(&psn, 0x61657674, 0x6F646F63, documents, 2), noErr);
    EXPECT_EQ(record.Arguments(),
              (std::vector<std::string>{"--remote", documents[0].path, documents[1].path}));
  }
  // The event class is the right one here and only the id differs, which is enough for a refusal.
  EXPECT_EQ(SendOpenDocumentsEvent(&psn, 0x61657674, 0x6F617070, documents, 2),
            errAEEventNotHandled);
  const ProcessSerialNumber none{0, kNoProcess};
  EXPECT_EQ(SendOpenDocumentsEvent(&none, 0x61657674, 0x6F646F63, documents, 2), procNotFound);
}

// A row's program counts as started by the row only when its arguments
// begin with the row's: another run of the same program is not it.
TEST_F(LaunchTest, AProgramStartedAsItsRowIsToldApartFromOtherRunsOfIt) {
  // The row is built by hand and no table is written, as ProcessesStartedAs works from the row it
  // is given.
  const std::string stub = Stub("Stub App");
  const orv::launch::Application row{0x53545542, stub, {"--serve", "bridge"}, "", "", false};
  orv_test::EnvironmentScope stay("STUB_STAY", "1");
  // The row's arguments must come first, complete and in order. A lone "--serve" is too short and
  // the swapped pair is in the wrong order, while a further "doc" after the pair does no harm.
  const struct {
    std::vector<std::string> arguments;
    bool asTheRow;
  } runs[] = {
      {{"--save", "x.png"}, false},         {{"--serve"}, false},
      {{"bridge", "--serve"}, false},       {{"--serve", "bridge"}, true},
      {{"--serve", "bridge", "doc"}, true},
  };
  std::vector<pid_t> asTheRow;
  for (const auto& run : runs) {
    std::vector<std::string> arguments{stub};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    pid_t pid = 0;
    // Spawn does not look for a running copy as LaunchApplication does, so five runs of one stub
    // can stand side by side. No record is awaited: the program has been executed by the time
    // Spawn returns, so its arguments can already be read from /proc.
    ASSERT_EQ(orv::launch::Spawn(stub, arguments, &pid), noErr);
    if (run.asTheRow) asTheRow.push_back(pid);
  }
  // Process ids can wrap around and need not rise in the order of the starts, while the result
  // compared with is ascending.
  std::sort(asTheRow.begin(), asTheRow.end());
  EXPECT_EQ(orv::launch::ProcessesRunning(stub).size(), std::size(runs));
  EXPECT_EQ(orv::launch::ProcessesStartedAs(row), asTheRow);
  // A row without arguments: every run of its program.
  EXPECT_EQ(orv::launch::ProcessesStartedAs({0x53545542, stub, {}, "", "", false}),
            orv::launch::ProcessesRunning(stub));
}

// Three programs run but the walk must yield two, since the command's row is no application. The
// same rule makes GetProcessInformation refuse the command's process id.
TEST_F(LaunchTest, TheProcessWalkFindsTheTablesRunningApplications) {
  const std::string one = Stub("Stub One");
  const std::string two = Stub("Stub Two");
  const std::string command = Stub("Stub Command");
  WriteTable(false, {{"ONE1", one, {}, "First One", "", ""},
                     {"TWO2", two, {}, "", "", ""},
                     {"CMND", command, {}, "", "", "command"}});
  orv_test::EnvironmentScope stay("STUB_STAY", "1");
  std::vector<UInt32> started;
  for (const std::string& program : {one, two, command}) {
    orv_test::LaunchRecord record(fFolder, orv::launch::LastComponent(program));
    ProcessSerialNumber psn{};
    ASSERT_EQ(Launch(program, {}, &psn), noErr);
    record.Arguments();
    // Kept in the order of the starts: application one, application two, then the command.
    started.push_back(psn.lowLongOfPSN);
  }
  std::vector<UInt32> walked;
  ProcessSerialNumber psn{0, kNoProcess};
  while (GetNextProcess(&psn) == noErr) walked.push_back(psn.lowLongOfPSN);
  // The walk goes by id, not by start, so the expected pair is put in order with min and max.
  EXPECT_EQ(walked, (std::vector<UInt32>{std::min(started[0], started[1]),
                                         std::max(started[0], started[1])}));

  // A Pascal string: name[0] holds the length and the text begins at name[1]. No terminating zero
  // can be relied on, so the comparison below builds its string from that length.
  Str255 name;
  FSSpec spec;
  ProcessInfoRec info{};
  info.processInfoLength = sizeof info;
  info.processName = name;
  info.processAppSpec = &spec;
  const ProcessSerialNumber first{0, started[0]};
  ASSERT_EQ(GetProcessInformation(&first, &info), noErr);
  EXPECT_EQ(info.processType, 0x4150504Cu);
  // The creator ONE1 of the first row, byte by byte in ASCII.
  EXPECT_EQ(info.processSignature, 0x4F4E4531u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "First One");
  EXPECT_EQ(spec.path, one);
  const ProcessSerialNumber commandRun{0, started[2]};
  // The process exists and its program has a row; it is refused because that row is a command.
  EXPECT_EQ(GetProcessInformation(&commandRun, &info), procNotFound);
}

// Runs the branch of LaunchApplication for things that exist but cannot be executed: a folder,
// then a plain file with and without documents of its own.
TEST_F(LaunchTest, FilesThatAreNoProgramOpenWithXdgOpen) {
  orv_test::InstallRecordingScript(fFolder, "xdg-open");
  const std::string folder = fFolder.MakeFolder("a folder");
  {
    orv_test::LaunchRecord record(fFolder, "folder");
    ASSERT_EQ(Launch(folder, {}), noErr);
    // The folder's path is the sole argument, its space included.
    EXPECT_EQ(record.Arguments(), std::vector<std::string>{folder});
  }
  const std::string document = fFolder.Write("viewer.txt", "not a program");
  const std::vector<std::string> pages = {fFolder.PathOf("p 1.tif"), fFolder.PathOf("p 2.tif")};
  {
    // One start for each page, which may write in either order.
    orv_test::LaunchRecord record(fFolder, "pages");
    // With documents given, those are opened and viewer.txt is not, so two starts are expected and
    // not three.
    ASSERT_EQ(Launch(document, pages), noErr);
    std::vector<std::string> seen;
    // One read of the record for each start. Sorting afterwards takes the order of arrival out of
    // the comparison.
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::vector<std::string> args = record.Arguments();
      ASSERT_EQ(args.size(), 1u);
      seen.push_back(args[0]);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, pages);
  }
  EXPECT_EQ(Launch(fFolder.PathOf("missing"), {}), fnfErr);

  orv_test::LaunchRecord record(fFolder, "help");
  EXPECT_EQ(AHGotoPage(nullptr, CFSTR("file:///help/a%20page.html"), nullptr), noErr);
  // The address must pass through as it was given, with %20 still encoded.
  EXPECT_EQ(record.Arguments(), std::vector<std::string>{"file:///help/a%20page.html"});
  EXPECT_EQ(AHGotoPage(nullptr, nullptr, nullptr), paramErr);
}

// A reveal opens the folder holding the path, always as an absolute path
// (a name beginning with '-' is no option to xdg-open), spaces and all in
// one argument.
TEST_F(LaunchTest, RevealOpensTheHoldingFolderAsAnAbsolutePath) {
  orv_test::InstallRecordingScript(fFolder, "xdg-open");
  const std::string spaced = fFolder.MakeFolder("scans of today");
  const std::string scan = fFolder.Write("scans of today/scan 1.tif", "x");
  // Names beginning with '-' are used on purpose: passed on as written, "-n" or "--help.tif" would
  // look like options.
  fFolder.MakeFolder("-n");
  fFolder.Write("-n/--help.tif", "x");
  // The working folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(fFolder.PathOf("").c_str()), 0);
  // Relative names are taken from the working folder as the system names it.
  const std::string root = std::filesystem::current_path().string();
  const struct {
    std::string path;
    OSErr result;
    std::string opened;  // empty: nothing started
  } rows[] = {
      {scan, noErr, spaced},
      {spaced, noErr, fFolder.PathOf("")},
      {spaced + "/", noErr, fFolder.PathOf("")},
      {"-n/--help.tif", noErr, root + "/-n"},
      {"./-n", noErr, root},
      {spaced + "/missing.tif", fnfErr, ""},
      {"", paramErr, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    orv_test::LaunchRecord record(fFolder, "reveal");
    ASSERT_EQ(orv::launch::RevealInFileManager(row.path), row.result);
    // Rows that end in an error start nothing, so there is no record to read.
    if (!row.opened.empty()) {
      EXPECT_EQ(record.Arguments(),
                std::vector<std::string>{std::filesystem::path(row.opened).lexically_normal()});
    }
  }
  // Opening a relative name is as safe; URLs pass as given.
  const struct {
    std::string given;
    std::string argument;
  } opened[] = {{"-n/--help.tif", root + "/-n/--help.tif"},
                {"file:///a%20b/c.tif", "file:///a%20b/c.tif"}};
  for (const auto& row : opened) {
    SCOPED_TRACE(row.given);
    orv_test::LaunchRecord record(fFolder, "open");
    ASSERT_EQ(orv::launch::OpenWithDefaultProgram(row.given), noErr);
    EXPECT_EQ(record.Arguments(), std::vector<std::string>{row.argument});
  }
  ASSERT_EQ(::chdir(here.c_str()), 0);
}

// Follows a preference lookup through xdg-mime and back: the desktop entry it prints is looked up
// in the table, and the matching row supplies the creator and the name.
TEST_F(LaunchTest, TheMailHelperIsXdgMimesDefaultMappedBackThroughTheTable) {
  WriteTable(false, {{"SMai", "/opt/stub/mail", {}, "Stub Mail", "stubmail.desktop", ""}});
  // The leading byte is the Pascal length: six for "Helper", one for the 0xA5 byte and six for
  // "mailto" make 13, or 0x0D.
  const unsigned char mailto[] = "\x0DHelper\xA5mailto";
  struct Case {
    // An empty answer and an entry that no row names both have to end as not found, the same as
    // having no script at all.
    const char* answer;  // what the stub xdg-mime prints; null: no xdg-mime
    OSStatus result;
  } cases[] = {{"stubmail.desktop", noErr},
               {"other.desktop", icPrefNotFoundErr},
               {"", icPrefNotFoundErr},
               {nullptr, icPrefNotFoundErr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "(none)");
    // Takes away the script of the case before, so that the null case does not run it.
    std::filesystem::remove(fFolder.PathOf("bin/xdg-mime"));
    if (c.answer != nullptr) orv_test::InstallRecordingScript(fFolder, "xdg-mime", c.answer);
    orv_test::LaunchRecord record(fFolder, "xdg-mime");
    ICInstance instance = nullptr;
    ASSERT_EQ(ICStart(&instance, 0x6F765363), noErr);
    ICAppSpec spec{};
    long size = sizeof spec;
    EXPECT_EQ(ICGetPref(instance, mailto, nullptr, &spec, &size), c.result);
    if (c.result == noErr) {
      // The creator SMai in ASCII, taken from the row whose desktopEntry equals the printed name.
      EXPECT_EQ(spec.fCreator, 0x534D6169u);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "Stub Mail");
    }
    // The query is checked only where the script had something to answer.
    if (c.answer != nullptr && c.answer[0] != '\0') {
      EXPECT_EQ(record.Arguments(),
                (std::vector<std::string>{"query", "default", "x-scheme-handler/mailto"}));
    }
    ICStop(instance);
  }
  ICInstance instance = nullptr;
  ICStart(&instance, 0x6F765363);
  long size = sizeof(ICAppSpec);
  ICAppSpec spec{};
  // The key has the right prefix but names no scheme after it; its length 7 is "Helper" and the
  // 0xA5 byte.
  EXPECT_EQ(ICGetPref(instance, reinterpret_cast<const unsigned char*>("\x07Helper\xA5"), nullptr,
                      &spec, &size),
            icPrefNotFoundErr);
  // A key without the helper prefix is not found either.
  EXPECT_EQ(ICGetPref(instance, reinterpret_cast<const unsigned char*>("\x05Other"), nullptr, &spec,
                      &size),
            icPrefNotFoundErr);
  ICStop(instance);
}

TEST_F(LaunchTest, ReferencesFromPathsAndURLs) {
  const std::string file = fFolder.Write("a file", "x");
  FSRef ref;
  // Starts as TRUE so that the check below fails if the call leaves it untouched for a plain file.
  Boolean folder = TRUE;
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, &folder), noErr);
  EXPECT_EQ(ref.path, file);
  EXPECT_FALSE(folder);
  // A relative path is refused as a bad name, an error of its own beside the one for a missing
  // file.
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>("relative"), &ref, nullptr), bdNamErr);
  const std::string missing = fFolder.PathOf("missing");
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(missing.c_str()), &ref, nullptr), fnfErr);

  // The way back: a reference made into a URL and read again must give the same path.
  FSRef made{file};
  orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFSRef(nullptr, &made));
  FSRef back;
  EXPECT_TRUE(CFURLGetFSRef(url.get(), &back));
  EXPECT_EQ(back.path, file);
  // Four bytes cannot hold the absolute path and its terminating zero, so the call must report the
  // bound.
  UInt8 small[4];
  EXPECT_EQ(FSRefMakePath(&made, small, sizeof small), fileBoundsErr);

  // A final slash does not count: "/a/b/" has the last part "b" and the parent "/a". The parent of
  // "/c" is the root, while the root itself and a bare name have no parent.
  struct Case {
    const char* path;
    const char* last;
    const char* parent;
  } cases[] = {{"/a/b/c.tif", "c.tif", "/a/b"},
               {"/c", "c", "/"},
               {"/a/b/", "b", "/a"},
               {"/", "", ""},
               {"name", "name", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(orv::launch::LastComponent(c.path), c.last) << c.path;
    EXPECT_EQ(orv::launch::ParentFolder(c.path), c.parent) << c.path;
  }
}

}  // namespace

// Takes one child through a wait that runs out, an end by signal and a plain exit, which shows
// that an unsuccessful wait leaves the child with its caller.
TEST_F(LaunchTest, AWaitableChildIsTheCallersUntilReleased) {
  const std::string stub = Stub("Stub Tool");
  orv_test::EnvironmentScope stay("STUB_STAY", "1");
  pid_t pid = 0;
  {
    orv_test::LaunchRecord record(fFolder, "tool");
    ASSERT_EQ(orv::launch::SpawnWaitable(stub, {stub, "one arg"}, &pid), noErr);
    EXPECT_EQ(record.Arguments(), std::vector<std::string>{"one arg"});
  }
  int status = 0;
  // A limit of 0 looks once and returns. The child is not reaped by this, so the later wait can
  // still collect its status.
  EXPECT_FALSE(orv::launch::WaitForChild(pid, 0, &status));
  // The child starts with default signal actions and nothing blocked, so this ends a program that
  // does not handle the signal itself.
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // A negative limit waits for as long as the child needs, so no race with the delivery of the
  // signal arises.
  ASSERT_TRUE(orv::launch::WaitForChild(pid, -1, &status));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  ::unsetenv("STUB_STAY");
  // STUB_STAY is gone from the environment by now, so this run is expected to end by itself with
  // status 0.
  ASSERT_EQ(orv::launch::SpawnWaitable(stub, {stub}, &pid), noErr);
  ASSERT_TRUE(orv::launch::WaitForChild(pid, -1, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The failure shows in the start itself, so there is no child to wait for.
  EXPECT_EQ(orv::launch::SpawnWaitable(fFolder.PathOf("missing"), {"missing"}, &pid), fnfErr);
}

TEST_F(LaunchTest, AWaitableChildStartsInTheWorkingFolderGiven) {
  // The stub writes BASE.FORMAT (a relative name) holding its first
  // argument's file: it lands in the folder the child started in.
  const std::string stub = Stub("Stub Worker");
  orv_test::EnvironmentScope output("STUB_OUTPUT", "1");
  const std::string list = fFolder.PathOf("list.txt");
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // child reads it.
  std::ofstream(list) << "lines";
  std::filesystem::create_directories(fFolder.PathOf("work"));
  pid_t pid = 0;
  ASSERT_EQ(
      orv::launch::SpawnWaitable(stub, {stub, list, "out", "txt"}, &pid, fFolder.PathOf("work")),
      noErr);
  int status = 0;
  ASSERT_TRUE(orv::launch::WaitForChild(pid, -1, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream written(fFolder.PathOf("work/out.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "lines");
  // The parent folder is checked as well, so that a child started one level too high is noticed.
  EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("out.txt")));
  // Entering the folder is part of the start, so a missing one makes the start fail and the
  // program does not run somewhere else.
  EXPECT_NE(orv::launch::SpawnWaitable(stub, {stub}, &pid, fFolder.PathOf("no such folder")),
            noErr);
}
