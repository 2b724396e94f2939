// The status lines: reasons or text by the queue's PPD, one write per line
// within cupsd's line limit, the error-cleared line, page counts and
// formatted messages, and the reasons removed when the job ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cups/ppd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "driver/status/AStatusNotificationCUPS.h"
#include "driver/status/tests/StatusTestSupport.h"
#include "tests/support/PrinterInformationDouble.h"

// The PPD calls are deprecated in libcups; the notification uses them as the
// driver does.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace status_test {
namespace {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/status-test-XXXXXX";
    fPath = mkdtemp(pattern);
  }
  ~TempFolder() { std::system(("rm -rf '" + fPath + "'").c_str()); }
  // Creates missing parent folders, so a nested bundle path works in one call. Writing the same
  // name again replaces the file, which the long-line test uses.
  std::string Write(const std::string& name, const std::string& text) const {
    std::string file = fPath + "/" + name;
    std::system(("mkdir -p \"$(dirname '" + file + "')\"").c_str());
    std::ofstream(file) << text;
    return file;
  }
  const std::string& path() const { return fPath; }

 private:
  std::string fPath;
};

// A PPD with `extra` lines ("*cupsVersion: 1.2", reason declarations).
std::string PPDText(const std::string& extra) {
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n"
         "*Manufacturer: \"Orv\"\n*Product: \"(Test)\"\n*ModelName: \"Test\"\n"
         "*ShortNickName: \"Test\"\n*NickName: \"Test\"\n*PSVersion: \"(3010.000) 0\"\n" +
         extra;
}

// Lets unique_ptr close a PPD through libcups, which allocated it.
struct ClosePPD {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

AIPPReason Reason(const char* keyword) {
  AIPPReason reason;
  reason.reason = AOrvString(keyword);
  return reason;
}

// The status error is fixed at kOutOfPaperError, the value the tests later pass to
// ClearRecoverableError.
PrinterStatusInfo Record(StatusEventType type, std::list<const char*> keys,
                         std::list<const char*> reasons) {
  PrinterStatusInfo info;
  info.statusError = kOutOfPaperError;
  info.eventType = type;
  for (const char* key : keys) info.messageKeys.push_back(AOrvString(key));
  for (const char* reason : reasons) info.ippReasons.push_back(Reason(reason));
  return info;
}

// Gives each test a small driver bundle on disk with translations, and a pipe in place of the
// descriptor that the status lines go to. A test sends events, then compares what arrived in the
// pipe.
class Notification : public ::testing::Test {
 protected:
  Notification() {
    folder.Write("Test.driver/Contents/Info.plist",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                 "<string>com.orv.test</string></dict></plist>");
    folder.Write("Test.driver/Contents/Resources/Localizable.strings",
                 "\"T1\" = \"First\";\n\"T2\" = \" second\";\n\"Empty\" = \"\";\n"
                 "\"Printing page %d, %d%% complete...\" = \"Page %d at %d%%\";\n");
    // The bundle is opened after its files are written, so that they are there to be found.
    bundle = ABundle(AUrl(AOrvString((folder.path() + "/Test.driver").c_str()), true));
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    readEnd = fds[0];
    writeEnd = fds[1];
    // The write end stays open during a test, so a blocking read of an empty pipe would wait
    // forever.
    fcntl(readEnd, F_SETFL, O_NONBLOCK);
  }
  ~Notification() override {
    close(readEnd);
    // A test that has closed the write end itself sets it to -1, so it is not closed twice.
    if (writeEnd >= 0) close(writeEnd);
  }
  // A notification over a PPD with `extra` lines, or without a PPD.
  std::unique_ptr<AStatusNotificationCUPS> Make(const char* extra) {
    if (extra != nullptr) {
      // Replacing the PPD closes the previous one. A notification holds a bare pointer to its PPD,
      // so it must be gone before the next call with a PPD.
      ppd.reset(ppdOpenFile(folder.Write("test.ppd", PPDText(extra)).c_str()));
      EXPECT_NE(ppd, nullptr);
    }
    ppd_file_t* file = extra != nullptr ? ppd.get() : nullptr;
    return std::make_unique<AStatusNotificationCUPS>(
        writeEnd, [file] { return file; }, bundle);
  }
  // Reads until the pipe is empty, so each call returns just the lines written since the one
  // before.
  std::string Read() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(readEnd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  TempFolder folder;
  ABundle bundle;
  std::unique_ptr<ppd_file_t, ClosePPD> ppd;
  int readEnd = -1, writeEnd = -1;
};

constexpr char kDeclares[] =
    "*cupsVersion: 1.2\n*cupsIPPReason A/A: \"\"\n*cupsIPPReason B/B: \"\"\n"
    "*cupsIPPReason C/C: \"\"\n";

// Reasons need a cupsVersion of at least 1.2, or none given, and a PPD that declares at least one
// of the status's reasons. Versions compare part by part: 1.10 passes because 10 is greater than
// 2, though as a decimal it would be below 1.2. One declared reason is enough for both: the rows
// declaring only B still send B and C.
TEST_F(Notification, RecoverableStatusGoesOutAsReasonsOrText) {
  struct Case {
    const char* ppd;  // null: no PPD
    bool reasons;
  } const cases[] = {
      {kDeclares, true},
      {"*cupsVersion: 1.10\n*cupsIPPReason B/B: \"\"\n", true},
      {"*cupsVersion: 2.4\n*cupsIPPReason B/B: \"\"\n", true},
      {"*cupsIPPReason C/C: \"\"\n", true},  // no version
      {"*cupsVersion: 1.1\n*cupsIPPReason B/B: \"\"\n", false},
      {"*cupsVersion: 1.0\n*cupsIPPReason B/B: \"\"\n", false},
      {"*cupsVersion: 1.1.9\n*cupsIPPReason B/B: \"\"\n", false},
      {"*cupsVersion: 1\n*cupsIPPReason B/B: \"\"\n", false},
      {"*cupsVersion: 1.2\n*cupsIPPReason Z/Z: \"\"\n", false},  // not declared
      {nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppd != nullptr ? c.ppd : "no PPD");
    auto notification = Make(c.ppd);
    notification->NotifyEvent(Record(kRecoverableEventType, {"T1"}, {"B", "C"}));
    if (c.reasons) {
      EXPECT_EQ(Read(), "STATE: + B\nSTATE: + C\n");
      EXPECT_EQ(notification->GetCurrentReasons().size(), 2u);
    } else {
      EXPECT_EQ(Read(), "INFO: recoverable: First\n");
      EXPECT_TRUE(notification->GetCurrentReasons().empty());
    }
    // Destroying the notification writes removal lines for reasons still set. It happens here,
    // before the next row replaces the PPD, and the read that follows keeps those lines out of the
    // next row's result.
    notification.reset();
    Read();
  }
}

TEST_F(Notification, ANewRecoverableStatusReplacesTheReasonsAndTheEndRemovesThem) {
  auto notification = Make(kDeclares);
  notification->NotifyEvent(Record(kRecoverableEventType, {}, {"A"}));
  notification->NotifyEvent(Record(kRecoverableEventType, {}, {"B", "C"}));
  // The old reason is removed before the new ones are added, so A does not linger beside B and C.
  EXPECT_EQ(Read(), "STATE: + A\nSTATE: - A\nSTATE: + B\nSTATE: + C\n");
  // Statuses of other types leave the reasons set.
  notification->NotifyEvent(Record(kFatalEventType, {"T1"}, {}));
  notification->NotifyEvent(Record(kWarningEventType, {"T2"}, {}));
  // A warning goes out under the INFO prefix. The two spaces are the prefix's own and the one that
  // begins the translation of T2.
  EXPECT_EQ(Read(), "ERROR: First\nINFO:  second\n");
  notification->ClearRecoverableError(kOutOfPaperError);
  EXPECT_EQ(Read(), "STATE: - B\nSTATE: - C\n");
  notification->ClearRecoverableError(kOutOfPaperError);  // nothing current
  // With no reasons left to remove, clearing falls back to a text line.
  EXPECT_EQ(Read(), "WARNING: recovered:  \n");
}

TEST_F(Notification, ReasonsStillSetWhenTheJobEndsAreRemoved) {
  auto notification = Make(kDeclares);
  notification->NotifyEvent(Record(kRecoverableEventType, {}, {"A", "B"}));
  Read();
  // The destructor does the removal, so the notification has to be destroyed while the descriptor
  // is still open.
  notification.reset();
  EXPECT_EQ(Read(), "STATE: - A\nSTATE: - B\n");
}

// Translations are joined without a separator; the space in "First second" comes from T2 itself. A
// key without a translation is sent as it is, and if the joined text is empty no line is written
// at all.
TEST_F(Notification, TextLines) {
  auto notification = Make(nullptr);
  struct {
    StatusEventType type;
    std::list<const char*> keys;
    const char* line;
  } const cases[] = {
      {kNormalEventType, {"T1", "T2"}, "INFO: First second\n"},
      {kInformationalEventType, {"Untranslated"}, "INFO: Untranslated\n"},
      {kRecoverableEventType, {"T1"}, "INFO: recoverable: First\n"},
      {kFatalEventType, {"T2"}, "ERROR:  second\n"},
      {kNormalEventType, {}, ""},
      {kWarningEventType, {"Empty", "Empty"}, ""},
  };
  for (const auto& c : cases) {
    notification->NotifyEvent(Record(c.type, c.keys, {}));
    EXPECT_EQ(Read(), c.line);
  }
}

TEST_F(Notification, IllegalEventTypesThrowBeforeAnyWrite) {
  auto notification = Make(kDeclares);
  // 0 and 6 lie just outside the event types, which run from 1 to 5. Both overloads must reject
  // them before writing, hence the empty pipe at the end.
  for (int type : {0, 6, -1}) {
    auto event = static_cast<StatusEventType>(type);
    EXPECT_EQ(MessageOf([&] { notification->NotifyEvent(Record(event, {"T1"}, {})); }),
              "Illegal event code");
    EXPECT_EQ(MessageOf([&] { notification->NotifyEvent(event, "T1"); }), "Illegal event code");
  }
  EXPECT_EQ(Read(), "");
}

TEST_F(Notification, PageCountsAndFormattedMessages) {
  auto notification = Make(nullptr);
  // The result is the number of bytes written: "PAGE: 3 1" is 9 characters and the newline makes
  // 10.
  EXPECT_EQ(notification->NotifyPageCount(3, 1), 10);
  EXPECT_EQ(Read(), "PAGE: 3 1\n");
  // The format string itself is the translation key, and the arguments are filled into the
  // translated text. A translation must therefore keep the same conversions in the same order.
  notification->NotifyEvent(kInformationalEventType, "Printing page %d, %d%% complete...", 2, 50);
  EXPECT_EQ(Read(), "INFO: Page 2 at 50%\n");
  notification->NotifyEvent(kInformationalEventType, "Canceling job");
  EXPECT_EQ(Read(), "INFO: Canceling job\n");
}

TEST_F(Notification, LongLinesAreCutAtACharacterInOneWrite) {
  // 2046 bytes of text fit; one more byte is cut; a two-byte character that
  // would straddle the limit goes whole.
  struct {
    std::string text;
    std::size_t kept;
  } const cases[] = {
      {std::string(2046, 'a'), 2046},
      {std::string(2047, 'a'), 2046},
      {std::string(2045, 'a') + "\xC3\xA9", 2045},
      {std::string(2044, 'a') + "\xC3\xA9", 2046},
      {std::string(5000, 'a'), 2046},
  };
  for (const auto& c : cases) {
    std::string line = AStatusNotificationCUPS::FitLine(c.text);
    // The extra byte is the newline, so the longest line is 2047 bytes. With 2045 letters and a
    // two-byte character the text is 2047 bytes, one too many, and both bytes of the character are
    // dropped, leaving 2045.
    EXPECT_EQ(line.size(), c.kept + 1);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.substr(0, c.kept), c.text.substr(0, c.kept));
  }
  folder.Write("Test.driver/Contents/Resources/Localizable.strings",
               "\"Long\" = \"" + std::string(3000, 'x') + "\";\n");
  // The bundle is opened again so that the notification works from the rewritten strings.
  bundle = ABundle(AUrl(AOrvString((folder.path() + "/Test.driver").c_str()), true));
  auto notification = Make(nullptr);
  notification->NotifyEvent(Record(kWarningEventType, {"Long"}, {}));
  std::string out = Read();
  // The INFO prefix and the newline count toward the limit, so fewer than the 3000 letters get
  // through.
  EXPECT_EQ(out.size(), kMaxStatusLineBytes);
  EXPECT_EQ(out.substr(0, 6), "INFO: ");
}

TEST_F(Notification, AFullOrClosedDescriptorDropsLines) {
  auto notification = Make(kDeclares);
  // Without this the loop below would block on the full pipe instead of ending with an error.
  fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  std::string block(60000, 'x');
  while (write(writeEnd, block.data(), block.size()) > 0) {
  }
  notification->NotifyEvent(Record(kWarningEventType, {"T1"}, {}));
  // A line that cannot be written gives a negative result, not an exception and not a wait for the
  // reader.
  EXPECT_LT(notification->NotifyPageCount(1, 1), 0);
  Read();
  close(writeEnd);
  // Keeps the fixture's destructor from closing this number again. The notification still holds
  // the old number, so its next writes fail.
  writeEnd = -1;
  EXPECT_NO_THROW(notification->NotifyEvent(Record(kRecoverableEventType, {}, {"A"})));
  EXPECT_LT(notification->NotifyPageCount(1, 1), 0);
}

}  // namespace
}  // namespace status_test

#include "driver/status/PPDReasonLines.h"
#include "tests/support/ModelTestSupport.h"

namespace status_test {
namespace {

// The reasons of the model's recoverable entries are declared in the PPD,
// so the notification sends them as reasons.
TEST_F(Notification, TheModelsRecoverableReasonsAreDeclared) {
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_C620");
  std::string lines = CupsIPPReasonLines(*info);
  PrinterStatusInfo paper = info->GetPrinterStateEvent(kOutOfPaperState);
  // The test looks up and expects a single keyword, so the sample record must carry exactly one
  // reason.
  ASSERT_EQ(paper.ippReasons.size(), 1u);
  std::string keyword = paper.ippReasons.front().reason.GetCString();
  EXPECT_NE(
      lines.find("*cupsIPPReason " + keyword + "/Out of paper.: \"help/OutOfPaperState.html\"\n"),
      std::string::npos)
      << lines;
  // The generated lines go into a PPD whose version allows reasons, so a keyword missing from them
  // would make the status come out as text.
  auto notification = Make(("*cupsVersion: 2.4\n" + lines).c_str());
  notification->NotifyEvent(paper);
  EXPECT_EQ(Read(), "STATE: + " + keyword + "\n");
  PrinterStatusInfo warning = info->GetPrinterStateEvent(kOffState);
  // The record for the off state has no reasons, so there is nothing the PPD would have to declare
  // for it.
  EXPECT_TRUE(warning.ippReasons.empty());
}

}  // namespace
}  // namespace status_test
