// Handing documents to other programs by creator code: arguments reach the
// program whole and nothing else runs, running programs get the documents
// in a second start, waits end on the fake clock, the photo library's
// plug-in, the mail helper through xdg-mime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/carbon/Timer.h"

#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/services/tests/ServicesFixture.h"
#include "tests/support/scan/FakeClock.h"

namespace {

constexpr OSType kStub = 0x53545542;   // 'STUB'
constexpr OSType kNever = 0x4E455652;  // 'NEVR'
constexpr OSType kAevt = 0x61657674;
constexpr OSType kOdoc = 0x6F646F63;

class HandOffTest : public ::testing::Test {
 protected:
  services_test::ServicesRoot fRoot;
};

TEST_F(HandOffTest, DocumentsReachTheProgramAsOneArgumentEachAndNothingElseRuns) {
  const std::string stub = fRoot.Stub("Stub Viewer");
  fRoot.LaunchTable({{"STUB", stub}});
  // No test step creates this file. It can appear only if a shell interprets one of the names
  // below.
  const std::string marker = fRoot.Path("ran");
  // Each name would break a different shortcut: spaces split words, quotes end a quoted string, $(
  // ) and the semicolon run commands, and "-rf" looks like an option.
  const std::vector<std::string> names = {"page one.tif", "it's \"quoted\".tif",
                                          "$(touch " + marker + ").tif", "-rf",
                                          "; touch " + marker};
  std::vector<FSSpec> documents;
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    // The name with the dash is passed without a folder, since a full path would begin with a
    // slash and no longer resemble an option.
    documents.push_back(FSSpec{name[0] == '-' ? name : fRoot.Path(name)});
    expected.push_back(documents.back().path);
  }
  orv_test::FakeClock clock;
  orv_test::LaunchRecord record(fRoot.Folder(), "viewer");
  {
    // The variable keeps the first stub running after it has recorded its arguments. It is gone
    // again before the second start, so only the first process has to stay.
    orv_test::EnvironmentScope stay("STUB_STAY", "1");
    EXPECT_EQ(UtilsQRN::LaunchWithDocument(FSSpec{stub}, kAevt, kOdoc, documents.data(),
                                           long(documents.size()), kStub),
              noErr);
  }
  EXPECT_EQ(record.Arguments(), expected);
  EXPECT_FALSE(std::filesystem::exists(marker));

  // It runs now: the documents go to it in a second start, and the answer
  // is at once.
  const UInt32 before = TickCount();
  const FSSpec more[] = {{fRoot.Path("page two.tif")}};
  EXPECT_EQ(UtilsQRN::LaunchWithDocument(FSSpec{stub}, kAevt, kOdoc, more, 1, kStub), noErr);
  // Only the new document is expected: the running program doesn't get the earlier ones again.
  EXPECT_EQ(record.Arguments(), std::vector<std::string>{more[0].path});
  EXPECT_EQ(TickCount(), before);
  EXPECT_EQ(UtilsQRN::FindRunningApp(kStub), noErr);
  Str255 name;
  ProcessSerialNumber psn{};
  EXPECT_EQ(UtilsQRN::FindRunningProcess(&psn, kStub, name), noErr);
  EXPECT_EQ(UtilsQRN::P2Cstr(name), "Stub Viewer");
  // Launching a program that already runs succeeds, even with no documents.
  EXPECT_EQ(UtilsQRN::LaunchWithFSSpec(kStub, FSSpec{stub}, nullptr), noErr);
}

TEST_F(HandOffTest, ProgramsThatAreMissingOrNeverAppearFail) {
  const std::string stub = fRoot.Stub("Stub Other");
  const std::string never = fRoot.Stub("Stub Never");
  fRoot.LaunchTable({{"STUB", stub}, {"NEVR", never}});
  orv_test::FakeClock clock;
  const FSSpec documents[] = {{fRoot.Path("a.tif")}};
  // The creator has a table row, but the path to start is what counts, and it doesn't exist.
  EXPECT_EQ(UtilsQRN::LaunchWithDocument(FSSpec{fRoot.Path("programs/none")}, kAevt, kOdoc,
                                         documents, 1, kStub),
            fnfErr);
  CAccessPrefs prefs;
  // Here the program is looked up by creator alone, and no row has this one.
  EXPECT_EQ(prefs.LaunchTheApp(0x4E4F4E45, nullptr), fnfErr);  // 'NONE'
  // The program started is not the one of the creator waited for: after
  // 480 ticks of events every 90, the wait gives up.
  orv_test::LaunchRecord record(fRoot.Folder(), "other");
  const UInt32 start = TickCount();
  EXPECT_EQ(UtilsQRN::LaunchWithDocument(FSSpec{stub}, kAevt, kOdoc, documents, 1, kNever),
            connectionInvalid);
  // The limit is looked at after each wait of 90 ticks: five waits make 450, still under 480, and
  // the sixth ends at 540.
  EXPECT_EQ(TickCount() - start, 540u);
  record.Arguments();
  // "NEVR" has a table row and a file, but being installed is not the same as running.
  EXPECT_EQ(UtilsQRN::FindRunningApp(kNever), procNotFound);
}

TEST_F(HandOffTest, PhotoLibraryDocumentsGoToItsPlugIn) {
  const std::string library = fRoot.Stub("Photo Library");
  fRoot.LaunchTable({{"iPho", library}});
  // The bundle is assembled by hand with its plist and its code, the two parts needed to load it.
  const std::string bundle = fRoot.Path(fRoot.Support() + "iPhoto Support/orv2ipho.bundle");
  std::filesystem::create_directories(bundle + "/Contents/MacOS");
  std::filesystem::copy_file(ORV_PHOTO_LIBRARY_BUNDLE "/Contents/Info.plist",
                             bundle + "/Contents/Info.plist");
  std::filesystem::copy_file(ORV_PHOTO_LIBRARY_BUNDLE "/Contents/MacOS/OrvTestPhotoLibrary",
                             bundle + "/Contents/MacOS/OrvTestPhotoLibrary");
  const std::string journal = fRoot.Path("photos.txt");
  orv_test::EnvironmentScope environment("ORV_TEST_PHOTO_RECORD", journal);
  const FSSpec documents[] = {{fRoot.Path("scan 1.jpg")}, {fRoot.Path("scan 2.jpg")}};
  CAccessPrefs prefs;
  // The result is the number of documents taken, not an error code.
  EXPECT_EQ(prefs.LaunchWithOpenDoc(FSSpec{library}, documents, 2), 2);
  std::ifstream in(journal);
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  // The plug-in writes one line for each document, in the order they were passed.
  EXPECT_EQ(line1, "0 " + documents[0].path);
  EXPECT_EQ(line2, "0 " + documents[1].path);
  // The documents went through the plug-in alone; the library program itself was not started.
  EXPECT_TRUE(orv::launch::ProcessesRunning(library).empty());
  std::filesystem::remove_all(bundle);
  // With the bundle removed the result is -1, although the table still knows the library.
  EXPECT_EQ(UtilsQRN::SendToIPhoto(documents, 2), -1);
}

TEST_F(HandOffTest, TheMailHelperIsTheTablesRowOfXdgMimesAnswer) {
  const std::string mailer = fRoot.Stub("Mailer");
  fRoot.LaunchTable({{"MAIL", mailer, "", "mailer.desktop"}});
  // Without an answer the creator falls back to 'emal'; further down, an answer that has no table
  // row does the same.
  EXPECT_EQ(UtilsQRN::GetSignatureForUsersDefaultEmail(), 0x656D616Cu);  // no xdg-mime
  orv_test::InstallRecordingScript(fRoot.Folder(), "xdg-mime", "mailer.desktop");
  EXPECT_EQ(UtilsQRN::GetSignatureForUsersDefaultEmail(), 0x4D41494Cu);  // 'MAIL'
  orv_test::InstallRecordingScript(fRoot.Folder(), "xdg-mime", "other.desktop");
  EXPECT_EQ(UtilsQRN::GetSignatureForUsersDefaultEmail(), 0x656D616Cu);  // 'emal'
  // The question is the handler of the whole scheme "mailto".
  const std::string asking = fRoot.Folder().Write(
      "bin/xdg-mime",
      "#!/bin/sh\n[ \"$*\" = 'query default x-scheme-handler/mailto' ] && echo mailer.desktop\n"
      "exit 0\n");
  // The script was written as plain text and needs the execute permission before it can run.
  std::filesystem::permissions(asking, std::filesystem::perms::owner_all);
  EXPECT_EQ(UtilsQRN::GetSignatureForUsersDefaultEmail(), 0x4D41494Cu);  // 'MAIL'
  // The reverse lookup goes from path to creator through the same table, and a path without a row
  // gives kUnknownType.
  EXPECT_EQ(UtilsQRN::GetSignature(FSSpec{mailer}), 0x4D41494Cu);
  EXPECT_EQ(UtilsQRN::GetSignature(FSSpec{fRoot.Path("none")}), kUnknownType);
  FSSpec found;
  ASSERT_TRUE(UtilsQRN::FindOSXFSSpec(0x4D41494C, &found));
  EXPECT_EQ(found.path, mailer);
}

}  // namespace
