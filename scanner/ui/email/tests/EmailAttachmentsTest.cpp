// The e-mail attachments: their files in the scan folder (an existing file
// kept, the attachment numbered), the scale for viewing on screen read
// through the facade over the recording engine, and the hand-off to the
// mail program, seen by the launching tests' stub named xdg-email.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/email/EmailAttachments.h"
#include "scanner/ui/email/EmailPanel.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

constexpr int kJPEG = 4, kPDF = 9, kPlainText = 17;
constexpr OSType kMail = 0x656D616C;  // 'emal'

// The last argument marks the path as a directory. The reference belongs to the caller, and SetUp
// passes it on to StateValues.
CFURLRef FolderURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), true);
}

// Each test gets its own temporary folder, environment and recording engine. Settings, scans and
// the stub's record all lie in that folder, so no test depends on the user's own files or on
// another test.
class EmailAttachmentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stub's other variables are unset so that values from the surrounding environment cannot
    // change how it behaves.
    env.Unset("ORV_PREFS_ROOT")
        .Set("XDG_CONFIG_HOME", folder.MakeFolder("config"))
        .Set("HOME", folder.Path())
        .Set("ORV_ROOT", folder.MakeFolder("root"))
        .Set("TMPDIR", folder.MakeFolder("tmp"))
        .Set("STUB_RECORD", folder.PathOf("record"))
        .Unset("STUB_OUTPUT")
        .Unset("STUB_EXIT")
        .Unset("STUB_STAY")
        .Unset("STUB_INTERRUPT");
    scans = folder.MakeFolder("scans");
    StateValues::Instance().SetScanFolder(FolderURL(scans));  // takes the reference
    // The global pointer leads the facade to this fixture's engine, whose values and journal the
    // scale test sets and reads.
    gsKivraPtr = &engine;
  }
  void TearDown() override {
    // The pointer is cleared here because `engine` is a member and is destroyed after TearDown.
    gsKivraPtr = nullptr;
    StateValues::Instance().SetScanFolder(nullptr);
    CFPreferencesAppSynchronize(CFSTR("com.orv.launchservices"));
  }
  void Existing(const std::string& name) const {
    // The content repeats the file's name, so a test can tell an untouched file from one that was
    // overwritten. The temporary stream is closed at the end of the statement, before anything
    // reads the file.
    std::ofstream(scans + "/" + name) << "the user's " << name;
  }
  // Goes through the scan folder held by StateValues, not a path argument, and turns a null URL
  // into "(none)" so that it can be compared as text.
  std::string Attachment(const char* name, int format) const {
    orv::cf::CFHolder<CFStringRef> text(
        CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    orv::cf::CFHolder<CFURLRef> url(EmailAttachmentFile(text.get(), format));
    return url ? handoff::PathOf(url.get()) : std::string("(none)");
  }

  // The launching tests' stub as xdg-email, the launch table's program of
  // 'emal'; its path.
  std::string Composer() const {
    // The file name matters: the sheet's test expects the display name to be xdg-email.
    const std::string composer = folder.PathOf("bin/xdg-email");
    std::filesystem::create_directories(folder.PathOf("bin"));
    std::filesystem::copy_file(ORV_LAUNCH_STUB, composer,
                               std::filesystem::copy_options::overwrite_existing);
    folder.Write("config/com.orv.launchservices.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Applications</key><array><dict><key>creator</key><string>emal</string>"
                 "<key>program</key><string>" +
                     composer +
                     "</string><key>kind</key><string>command</string></dict></array>"
                     "</dict></plist>\n");
    // The table was written straight to disk, so the preferences are synchronised to pick it up
    // before anything looks up the creator.
    CFPreferencesAppSynchronize(CFSTR("com.orv.launchservices"));
    return composer;
  }

  // Members are destroyed in reverse order, so the folder outlives the environment that points
  // into it, and the engine outlives the facade.
  orv_test::TempFolder folder{"orv-email"};
  orv_test::EnvironmentScope env;
  std::string scans;
  orv_test::RecordingKivra engine;
  ScanControl facade;
};

// Covers a free name, a wrong extension replaced, an extension already typed, and a gap in the
// numbers: with 01 and 03 taken, the attachment gets 02.
TEST_F(EmailAttachmentsTest, AnExistingFileIsKeptAndTheAttachmentNumbered) {
  const struct {
    std::vector<std::string> existing;
    const char* name;
    int format;
    std::string attachment;
  } rows[] = {
      {{}, "Untitled", kJPEG, "Untitled.jpg"},
      {{}, "Untitled.tif", kJPEG, "Untitled.jpg"},
      {{"Untitled.jpg"}, "Untitled", kJPEG, "Untitled01.jpg"},
      {{"Untitled.jpg"}, "Untitled.jpg", kJPEG, "Untitled01.jpg"},
      {{"Untitled.jpg", "Untitled01.jpg", "Untitled03.jpg"}, "Untitled", kJPEG, "Untitled02.jpg"},
      {{"Report.pdf"}, "Report", kPDF, "Report01.pdf"},
      {{"Letter.txt"}, "Letter", kPlainText, "Letter01.txt"},
      // Another format's file is no clash.
      {{"Untitled.pdf"}, "Untitled", kJPEG, "Untitled.jpg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.attachment);
    // The folder is emptied for each row, as files left from an earlier row would change the
    // number expected.
    std::filesystem::remove_all(scans);
    std::filesystem::create_directories(scans);
    for (const std::string& name : row.existing) Existing(name);
    EXPECT_EQ(Attachment(row.name, row.format), scans + "/" + row.attachment);
    // Finding a free name must not touch the files already there, so their contents are compared
    // afterwards.
    for (const std::string& name : row.existing)
      EXPECT_EQ(orv_test::ReadFile(scans + "/" + name), "the user's " + name) << name;
  }
}

// Several photos are written under the attachment's numbered names: none
// of those may exist either.
TEST_F(EmailAttachmentsTest, EveryPhotosFileIsFree) {
  // The same existing file gives different answers by page count. With Untitled01.jpg present, one
  // page may use Untitled.jpg, but two may not. Untitled01.jpg is itself taken, so Untitled02.jpg
  // is chosen.
  const struct {
    std::vector<std::string> existing;
    int pages;
    const char* attachment;
  } rows[] = {
      {{}, 3, "Untitled.jpg"},
      {{"Untitled01.jpg"}, 1, "Untitled.jpg"},
      // Untitled.jpg's second photo would be Untitled01.jpg.
      {{"Untitled01.jpg"}, 2, "Untitled02.jpg"},
      // Untitled.jpg's third would be Untitled02.jpg; Untitled01.jpg's photos
      // are numbered after its own name.
      {{"Untitled02.jpg"}, 3, "Untitled01.jpg"},
      {{"Untitled02.jpg"}, 2, "Untitled.jpg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.attachment + (" of " + std::to_string(row.pages)));
    std::filesystem::remove_all(scans);
    std::filesystem::create_directories(scans);
    for (const std::string& name : row.existing) Existing(name);
    // Calls the path function directly, because the fixture's helper has no page count to pass.
    EXPECT_EQ(EmailAttachmentPath(scans, CFSTR("Untitled"), kJPEG, row.pages),
              scans + "/" + row.attachment);
  }
}

// A null name and an empty folder are refused by the path function itself. Without a scan folder
// the URL function must give null, which the helper shows as "(none)".
TEST_F(EmailAttachmentsTest, NoScanFolderOrNoNameGivesNoAttachment) {
  EXPECT_EQ(EmailAttachmentPath(scans, nullptr, kJPEG), "");
  EXPECT_EQ(EmailAttachmentPath("", CFSTR("Untitled"), kJPEG), "");
  StateValues::Instance().SetScanFolder(nullptr);
  EXPECT_EQ(Attachment("Untitled", kJPEG), "(none)");
}

TEST_F(EmailAttachmentsTest, TheScaleIsReducedToFitTheScreenByTheLargerFactor) {
  const struct {
    double width, height, scale;
  } rows[] = {
      {1280, 720, 50},  // width / 640 = 2 beats height / 480 = 1.5
      {800, 960, 50},   // height / 480 = 2 beats width / 640 = 1.25
      {640, 480, 100},  // exactly the bounds: unchanged
      {641, 480, 100 * 640.0 / 641},
      {640, 481, 100 * 480.0 / 481},
      {320, 200, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    // Each row is checked twice: first the arithmetic alone, then the same numbers read and
    // written through the facade.
    EXPECT_DOUBLE_EQ(EmailViewingScale(100, row.width, row.height), row.scale);
    // The units start at 1, not at the pixel value 4 seen in the journal, so a missing switch or a
    // missing restore would show.
    engine.values = {{"OutputUnits", 1},
                     {"SelectionWidth", row.width},
                     {"SelectionHeight", row.height},
                     {"PercentScale", 100}};
    // With storePuts on, the scale that was put can be read back from `values` below.
    engine.storePuts = true;
    engine.journal.clear();
    EXPECT_EQ(ResizeForViewing(facade), 0);
    EXPECT_DOUBLE_EQ(engine.values["PercentScale"], row.scale);
    // The selection is read in pixels and the units are put back.
    const std::vector<std::string> read(engine.journal.begin(), engine.journal.begin() + 5);
    EXPECT_EQ(read, (std::vector<std::string>{"get_OutputUnits", "put_OutputUnits 4",
                                              "get_SelectionWidth", "get_SelectionHeight",
                                              "put_OutputUnits 1"}));
    // A selection within the bounds must cause no put at all, not a put of the same value.
    EXPECT_EQ(engine.Calls("put_PercentScale").size(), row.scale == 100 ? 0u : 1u);
  }
  // A reading that fails puts the units back and leaves the scale.
  engine.values["SelectionWidth"] = 1280;
  // The width of 1280 would call for a smaller scale, so the absence of a put shows that the
  // failed height stopped the work. The width has already been read in pixels by then, so the
  // units do need putting back.
  engine.results["get_SelectionHeight"] = E_FAIL;
  engine.journal.clear();
  EXPECT_EQ(ResizeForViewing(facade), E_FAIL);
  EXPECT_EQ(engine.Calls("put_OutputUnits").back(), "put_OutputUnits 1");
  EXPECT_TRUE(engine.Calls("put_PercentScale").empty());
}

TEST_F(EmailAttachmentsTest, TheMailProgramGetsTheAttachmentsUnlessTheSaveWasCancelled) {
  Composer();
  const std::string first = Attachment("Untitled", kJPEG);
  orv::cf::CFHolder<CFURLRef> file(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(first.c_str()), CFIndex(first.size()), false));
  // The files are created under the same numbered names that the hand-off derives from the first
  // one.
  const std::vector<std::string> pages = handoff::PagePaths(file.get(), 3);
  for (const std::string& page : pages) std::ofstream(page) << "page";
  // Reads the stub's record and deletes it, so each check sees only the launches since the one
  // before.
  auto records = [this] {
    const std::string bytes = orv_test::ReadFile(folder.PathOf("record"));
    std::filesystem::remove(folder.PathOf("record"));
    return orv_test::ParseStubRecords(bytes);
  };

  // A cancelled save with three files and a save that wrote none must both answer false. The empty
  // record then proves that neither started the program.
  EXPECT_FALSE(SendEmailAttachments(kMail, file.get(), 3, true));
  EXPECT_FALSE(SendEmailAttachments(kMail, file.get(), 0, false));
  EXPECT_TRUE(records().empty());
  ASSERT_TRUE(SendEmailAttachments(kMail, file.get(), 3, false));
  // One launch carries all three files, in page order, not one launch for each file.
  EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{
                           {"--attach", pages[0], "--attach", pages[1], "--attach", pages[2]}}));
  // The other two pages still exist on disk but are not attached: the count decides, not what lies
  // in the folder.
  ASSERT_TRUE(SendEmailAttachments(kMail, file.get(), 1, false));
  EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{{"--attach", pages[0]}}));
}

TEST_F(EmailAttachmentsTest, TheSheetNamesTheLaunchTablesMailProgram) {
  // Before Composer writes the launch table the creator is unknown, and the name is empty. The
  // same creator is asked again afterwards to show that the table makes the difference.
  EXPECT_EQ(EmailApplicationName(kMail), "");
  Composer();
  EXPECT_EQ(EmailApplicationName(kMail), "xdg-email");
  EXPECT_EQ(EmailApplicationName(0x4F544852), "");  // 'OTHR': not in the table
}

}  // namespace
