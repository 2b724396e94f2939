// The mail hand-off: the four mail applications' scripts byte for byte,
// xdg-email's argument vector through a recording stub (each page one
// argument, nothing run by a shell), the mail wait, another creator's
// application launched once, and the real xdg-email with a recording mail
// program.

#include "scanner/engine/EmailDestination.h"

#include "platform/cf/CFHolder.h"
#include "platform/launch/Processes.h"
#include "scanner/engine/tests/HandOffFixture.h"
#include "tests/support/LaunchRecord.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orv_test {
namespace {

// Quotes, backslashes and carriage returns appear in these strings, the recipient included, so
// comparing with the golden files also checks how every builder in the table writes those
// characters.
const std::string kSubject = "Re: \"scan\" \\ 1\rtwo";
const std::string kRecipient = "a\\b\"c\"@example.com\r";
const std::string kBody = "Body \"one\"\r\\two";

// The four builders share one signature, so a table of function pointers can drive them. A builder
// returns only a status and a length; the text itself is left in shared state that ScriptText()
// reads, so each comparison has to come before the next build.
TEST(EmailScriptTest, ScriptsAsTheMailApplicationsAreSent) {
  using Builder = OSErr (*)(std::size_t*, CFURLRef, int, const std::string&, const std::string&,
                            const std::string&, bool);
  struct Case {
    const char* golden;
    Builder build;
    int pages;
    bool send;
  } cases[] = {
      {"mail-two-pages.txt", EmailDestination::BuildOSXMailScriptJaguar, 2, false},
      {"mail-entourage.txt", EmailDestination::BuildEntourageScript, 1, true},
      {"mail-aol.txt", EmailDestination::BuildAOLScript, 2, true},
      {"mail-eudora.txt", EmailDestination::BuildEudoraScript, 1, true},
  };
  orv::cf::CFHolder<CFURLRef> file(FileURL("/scans/My \"Scan\".jpg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::size_t length = 0;
    ASSERT_EQ(c.build(&length, file.get(), c.pages, kSubject, kRecipient, kBody, c.send), noErr);
    const std::string golden = Golden(c.golden);
    // An empty golden would match an empty script, so it counts as a failure by itself.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(EmailDestination::ScriptText(), golden);
    EXPECT_EQ(length, golden.size());
  }
  // The result is the number of bytes appended, not the new total: adding "cde" to "ab" gives 3
  // while the text grows to 5.
  std::string text = "ab";
  EXPECT_EQ(EmailDestination::AddString(text, "cde"), 3u);
  EXPECT_EQ(text, "abcde");
}

class EmailTest : public HandOffTest {
 protected:
  void SetUp() override {
    HandOffTest::SetUp();
    // The wait is a static setting that outlives the test, so TearDown puts 5000 ms back. The 500
    // ms keep the tests with a composer that never exits short.
    EmailDestination::SetMailWaitMs(500);
  }
  void TearDown() override {
    // A stub started with STUB_STAY never ends by itself. Each copy is looked up by its own path
    // and killed here, before the base class tears down and the folder holding it goes away.
    for (const std::string& stub : fStubs)
      for (pid_t pid : orv::launch::ProcessesRunning(stub)) ::kill(pid, SIGKILL);
    EmailDestination::SetMailWaitMs(5000);
    HandOffTest::TearDown();
  }
  // Stubs that a test starts are made through this method rather than Stub(), because TearDown
  // kills only the paths listed in fStubs.
  std::string Tracked(const std::string& name) {
    fStubs.push_back(Stub(name));
    return fStubs.back();
  }
  std::vector<std::string> fStubs;
};

TEST_F(EmailTest, EachPageIsOneAttachedArgument) {
  const std::string marker = fFolder.PathOf("marker");
  const std::vector<std::string> pages = Pages("it's a \"scan\" $(touch " + marker + ").jpg", 3);
  const std::string composer = Tracked("xdg-email stub");
  Table({{"emal", composer}, {"OPIM", composer}, {"AOp3", composer}, {"CSOm", composer}});
  // Each page becomes two arguments, the option and the path, in page order: three pages give six
  // arguments. A name with spaces, quotes or a command substitution must still be one argument.
  std::vector<std::string> attached;
  for (const std::string& page : pages) attached.insert(attached.end(), {"--attach", page});
  orv::cf::CFHolder<CFURLRef> file(FileURL(pages[0]));
  for (OSType creator : {EmailDestination::kMail, EmailDestination::kEntourage,
                         EmailDestination::kAOL, EmailDestination::kEudora}) {
    SCOPED_TRACE(creator);
    // Only the first page's URL is passed. The other two paths have to be derived from it and the
    // count of 3, and must agree with the names Pages() returned.
    EmailDestination::LaunchEMail(creator, file.get(), 3);
    // Records() empties the record as it reads, so each creator is compared with its own single
    // start.
    EXPECT_EQ(Records(), std::vector<std::vector<std::string>>{attached});
    // The launch leaves no script text behind, so the next build or execute starts from nothing.
    EXPECT_EQ(EmailDestination::ScriptText(), "");
  }
  // A subject, body and recipient of a builder are passed too; a recipient
  // that looks like an option is not.
  for (const std::string& recipient : {std::string("user@example.com"), std::string("-x")}) {
    std::size_t length = 0;
    EmailDestination::BuildEudoraScript(&length, file.get(), 1, "Sub \\ject", recipient, "Bo\"dy",
                                        false);
    // Execution works on the message the builder has just left in shared state; only its length is
    // handed over here.
    EXPECT_EQ(EmailDestination::ExecuteEmailScript(length), noErr);
    std::vector<std::string> expected = {"--subject", "Sub \\ject", "--body",
                                         "Bo\"dy",    "--attach",   pages[0]};
    // The recipient comes last and without an option before it, so "-x" there could be taken for
    // an option. It is dropped: the address gives seven arguments, "-x" gives six.
    if (recipient[0] != '-') expected.push_back(recipient);
    EXPECT_EQ(Records(), std::vector<std::vector<std::string>>{expected});
  }
  // A shell that saw the page name would have run the touch inside it and created this file.
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The successful execution above used up the script, so a second one fails even though a length
  // of 1 is claimed.
  EXPECT_EQ(EmailDestination::ExecuteEmailScript(1), -1753);  // nothing built
}

TEST_F(EmailTest, AComposerThatStaysIsLeftRunning) {
  const std::string composer = Tracked("xdg-email stub");
  Table({{"emal", composer}});
  fEnv.Set("STUB_STAY", "1");
  orv::cf::CFHolder<CFURLRef> file(FileURL(Pages("scan.jpg", 1)[0]));
  const auto start = std::chrono::steady_clock::now();
  EmailDestination::LaunchEMail(EmailDestination::kMail, file.get(), 1);
  const auto took = std::chrono::steady_clock::now() - start;
  // The stub never exits, so the call can only return by giving up its wait. With the 500 ms from
  // SetUp the limit is 1500 ms, which leaves a second for starting the process.
  EXPECT_LT(took, std::chrono::milliseconds(EmailDestination::MailWaitMs() + 1000));
  EXPECT_EQ(Records().size(), 1u);
  // Giving up the wait must not end the composer: the user may still be writing the message in it.
  EXPECT_EQ(orv::launch::ProcessesRunning(composer).size(), 1u);
}

TEST_F(EmailTest, AnotherMailProgramIsLaunchedOnceAndSentNothing) {
  const std::string composer = Tracked("xdg-email stub");
  const std::string other = Tracked("other mail");
  Table({{"emal", composer}, {"OTHR", other, false}});
  fEnv.Set("STUB_STAY", "1");  // a composer started would still run
  orv::cf::CFHolder<CFURLRef> file(FileURL(Pages("scan.jpg", 1)[0]));
  LaunchRecord record(fFolder, "other");
  // The number is the four characters "OTHR" of the table row above, one byte each (4F 54 48 52).
  // The second call must find the application already running and not start another.
  for (int call = 0; call < 2; ++call) EmailDestination::LaunchEMail(0x4F544852, file.get(), 1);
  bool ok = false;
  EXPECT_EQ(record.Arguments(&ok), std::vector<std::string>{});
  EXPECT_TRUE(ok);
  EXPECT_EQ(orv::launch::ProcessesRunning(other).size(), 1u);
  EXPECT_EQ(orv::launch::ProcessesRunning(composer).size(), 0u);
  EXPECT_EQ(EmailDestination::ScriptText(), "");
}

TEST_F(EmailTest, TheRealXdgEmailHandsTheMailProgramOneURL) {
  if (!std::filesystem::exists("/usr/bin/xdg-email")) GTEST_SKIP() << "no xdg-email";
  const std::string mailer = Tracked("mailer-stub");
  Table({{"emal", "/usr/bin/xdg-email"}});
  // The desktop, display and browser are cleared so that xdg-email falls back on the program in
  // MAILER, and HOME is a new folder so that the user's own settings play no part.
  fEnv.Set("PATH", "/usr/bin:/bin")
      .Set("MAILER", mailer)
      .Set("HOME", fFolder.MakeFolder("home"))
      .Unset("XDG_CURRENT_DESKTOP")
      .Unset("DISPLAY")
      .Unset("BROWSER");
  const std::vector<std::string> pages = Pages("a \"scan\" & $(x)%.jpg", 2);
  orv::cf::CFHolder<CFURLRef> file(FileURL(pages[0]));
  // The real script runs further programs before the mailer, so it gets up to a minute. Records()
  // may only be read once the mailer has written its record.
  EmailDestination::SetMailWaitMs(60000);
  EmailDestination::LaunchEMail(EmailDestination::kMail, file.get(), 2);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  // All the attachments have to arrive inside one URL, hence a single argument.
  ASSERT_EQ(records[0].size(), 1u);
  const std::string url = records[0][0];
  ASSERT_EQ(url.rfind("mailto:?", 0), 0u) << url;
  std::vector<std::string> attached;
  // The query is split at each "&" before anything is decoded. The page names contain "&" and "%"
  // themselves, so this only works if both were percent-encoded in the URL.
  std::size_t at = url.find('?') + 1;
  while (at < url.size()) {
    std::size_t end = url.find('&', at);
    if (end == std::string::npos) end = url.size();
    const std::string pair = url.substr(at, end - at);
    if (pair.rfind("attach=", 0) == 0) {
      std::string value;
      // Decoding starts at 7, the length of "attach=". For "%20" the two digits give 0x20, a
      // space; adding 2 to i, with the loop's own step, passes all three characters.
      for (std::size_t i = 7; i < pair.size(); ++i) {
        if (pair[i] == '%' && i + 2 < pair.size()) {
          value += static_cast<char>(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          value += pair[i];
        }
      }
      attached.push_back(value);
    }
    at = end + 1;
  }
  EXPECT_EQ(attached, pages);
}

}  // namespace
}  // namespace orv_test
