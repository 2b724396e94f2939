// The harness against an application double in a forked process: the
// double echoes capabilities, answers DAT_STATUS, hands over a picture of
// exactly 1000 bytes through ".TwainImage" with a port message, and fails
// everything else.
#include "tests/twain-sim/TwainSim.h"

#include "platform/appleevents/EventServer.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFMessagePort.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/cf/LocalSocket.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orv::twainsim {
namespace {

using twain::Bytes;

// Checks ReadScript and Play, once against an application served by a forked child and once with
// no application there. The child answers each triplet event through Double, while the parent
// plays kScript and compares the outcomes. Both processes compute Picture for themselves, so the
// image that arrives can be compared byte for byte. The fixture sets TMPDIR before the fork, and
// the child inherits it.
Bytes Picture() {
  Bytes picture(twain::kGenericDataSize);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
  return picture;
}

// Item 1 of the direct object is the record and item 2 the data; the reply's list holds the
// record, the answer and the image count. Returning -1 leaves the reply without that list, which
// happens when the event cannot be read or the picture cannot be handed over.
OSErr Double(const AppleEvent& event, AppleEvent& reply) {
  AEDescList items;
  if (AEGetParamDesc(&event, keyDirectObject, typeAEList, &items) != 0) return -1;
  std::uint8_t bytes[twain::kRecordSize], data[twain::kMaxPayload];
  Size recordSize = 0, dataSize = 0;
  AEGetNthPtr(&items, 1, twain::kRecordItemType, nullptr, nullptr, bytes, sizeof bytes,
              &recordSize);
  AEGetNthPtr(&items, 2, twain::kDataItemType, nullptr, nullptr, data, sizeof data, &dataSize);
  AEDisposeDesc(&items);
  twain::TwainEventRec record{};
  if (!twain::DecodeRecord(bytes, static_cast<std::size_t>(recordSize), record)) return -1;
  Bytes answer;
  std::uint32_t count = 0;
  record.Result = TWRC_SUCCESS;
  record.sizeofpData = twain::kGenericDataSize;
  // The echo depends on the client name in the record, so the first step also proves that the
  // script's ClientName arrived. Under another name a capability falls through to the failing
  // branch.
  if (record.Dat == DAT_CAPABILITY && twain::ClientName(record.Source) == "Clasp") {
    answer.assign(data, data + dataSize);
    record.sizeofpData = static_cast<TW_UINT32>(dataSize);
  } else if (record.Dat == DAT_STATUS) {
    answer = twain::Encode(TW_STATUS{TWCC_SEQERROR, 0});
  } else if (record.Dat == DAT_IMAGENATIVEXFER) {
    const Bytes picture = Picture();
    const std::string path = orv::cf::PrivateFolderPath() + "/" + twain::kImageFileName;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    // A short write counts as failure too, so a truncated picture is never announced.
    if (fd < 0 || write(fd, picture.data(), picture.size()) != static_cast<ssize_t>(picture.size()))
      return -1;
    close(fd);
    // sizeofpData stays at the generic 1000, which is also the picture's size, so the count is
    // what tells the client that an image is there.
    count = static_cast<std::uint32_t>(picture.size());
    orv::cf::CFHolder<CFMessagePortRef> port(CFMessagePortCreateRemote(nullptr, CFSTR("orvswds")));
    if (!port) return -1;
    // Sent once the file is written and closed, so the message never runs ahead of the picture.
    // With no reply mode given, the call does not wait for an answer.
    CFMessagePortSendRequest(port.get(), twain::kPortTransferReady, nullptr, 0, 0, nullptr,
                             nullptr);
  } else {
    record.Result = TWRC_FAILURE;
    record.sizeofpData = 0;
  }
  const twain::RecordBytes out = twain::EncodeRecord(record);
  std::uint8_t countBytes[4];
  // Lowest byte first: 1000 is 0x3E8 and goes out as E8 03 00 00.
  for (int i = 0; i < 4; ++i) countBytes[i] = static_cast<std::uint8_t>(count >> (8 * i));
  AEDescList answers;
  AECreateList(nullptr, 0, false, &answers);
  // Index 0 appends, so the order of these three calls is the order of the items in the reply. An
  // empty answer is still put in, which keeps the count in third place.
  AEPutPtr(&answers, 0, twain::kRecordItemType, out.data(), static_cast<Size>(out.size()));
  AEPutPtr(&answers, 0, twain::kDataItemType, answer.data(), static_cast<Size>(answer.size()));
  AEPutPtr(&answers, 0, twain::kImageCountItemType, countBytes, 4);
  AEPutParamDesc(&reply, keyDirectObject, &answers);
  AEDisposeDesc(&answers);
  return 0;
}

// Four steps: a capability whose answer must equal its data, a status query without data, a
// picture transfer, and a triplet the double refuses. The last one's expectations are meant to
// fail, to show how failures are recorded.
constexpr const char* kScript = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>ClientName</key><string>Clasp</string>
  <key>TimeoutTicks</key><integer>600</integer>
  <key>Triplets</key>
  <array>
    <dict>
      <key>DG</key><integer>1</integer><key>DAT</key><integer>1</integer><key>MSG</key><integer>6</integer>
      <key>Data</key><data>GBEFAAcALAEAAA==</data>
      <key>Expect</key>
      <dict>
        <key>Result</key><integer>0</integer><key>DataSize</key><integer>10</integer>
        <key>Answer</key><data>GBEFAAcALAEAAA==</data><key>ImageCount</key><integer>0</integer>
      </dict>
    </dict>
    <dict>
      <key>DG</key><integer>1</integer><key>DAT</key><integer>8</integer><key>MSG</key><integer>1</integer>
      <key>Expect</key>
      <dict><key>Result</key><integer>0</integer><key>Answer</key><data>CwAAAA==</data></dict>
    </dict>
    <dict>
      <key>DG</key><integer>2</integer><key>DAT</key><integer>260</integer><key>MSG</key><integer>1</integer>
      <key>Data</key><data>AAAAAA==</data>
      <key>Expect</key>
      <dict><key>Result</key><integer>0</integer><key>ImageCount</key><integer>1000</integer></dict>
    </dict>
    <dict>
      <key>DG</key><integer>1</integer><key>DAT</key><integer>9</integer><key>MSG</key><integer>1282</integer>
      <key>Expect</key><dict><key>Result</key><integer>0</integer><key>DataSize</key><integer>1000</integer></dict>
    </dict>
  </array>
</dict>
</plist>
)";

class TwainSimTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = fTemp + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
  }

  // The order of these members matters: the path comes from the folder and the environment scope
  // from the path, and they are destroyed in reverse.
  orv_test::TempFolder fFolder{"twainsim"};
  const std::string fTemp = fFolder.Path();
  orv_test::EnvironmentScope fEnv{"TMPDIR", fTemp};
};

TEST_F(TwainSimTest, PlaysAScriptAndRecordsRepliesImagesAndPortMessages) {
  std::string error;
  const auto script = ReadScript(Write("script.plist", kScript), error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->steps.size(), 4u);
  EXPECT_EQ(script->steps[0].dataSize, 10u);  // a capability set: the data's length
  EXPECT_EQ(script->steps[1].dataSize, 1000u);

  // The child writes a byte here once its server is open; the parent waits for it, so that Play
  // does not look for an application that is not up yet.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    orv::ae::EventServer server;
    server.InstallHandler(twain::kTripletEventClass, twain::kTripletEventID, Double);
    if (server.Open(twain::kApplicationSignature) != 0) _exit(3);
    (void)!write(ready[1], "r", 1);
    // The bound is the number of steps in kScript. A step added there needs it raised, or the
    // child leaves before the last triplet.
    for (int handled = 0; handled < 4;) handled += server.Poll(10000);
    // Leaves without running destructors or exit handlers, so the child's copies of the fixture
    // and of the test framework do no cleanup of their own.
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const auto outcomes = Play(*script);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_EQ(outcomes.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(outcomes[i].sent, 0) << i;
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(outcomes[i].failures.empty()) << i << ": " << outcomes[i].failures.front();
  }
  // The picture of exactly 1000 bytes came through the file, told by the
  // image count, and the port message with it.
  EXPECT_EQ(outcomes[2].image, Picture());
  EXPECT_TRUE(outcomes[1].portMessages.empty());
  EXPECT_EQ(outcomes[2].portMessages, std::vector<std::int32_t>{5});
  // The double fails MSG_ENABLEDS: both expectations are recorded as failed.
  EXPECT_EQ(outcomes[3].record.Result, TWRC_FAILURE);
  EXPECT_EQ(outcomes[3].failures,
            (std::vector<std::string>{"result 1, expected 0", "data size 0, expected 1000"}));
}

TEST_F(TwainSimTest, NoApplicationAndBrokenScripts) {
  std::string error;
  const auto script = ReadScript(Write("one.plist", kScript), error);
  ASSERT_TRUE(script);
  Script quick = *script;
  // Six ticks are a tenth of a second, which keeps the wait for an absent application short.
  quick.timeoutTicks = 6;
  quick.steps.resize(1);
  const auto outcomes = Play(quick);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].sent, procNotFound);
  // The step carries four expectations, yet a triplet that could not be sent counts as a single
  // failure.
  EXPECT_EQ(outcomes[0].failures.size(), 1u);

  const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"not a dictionary", head + "<array/></plist>"},
      {"no triplets", head + "<dict/></plist>"},
      {"a triplet without its message",
       head + "<dict><key>Triplets</key><array><dict><key>DG</key><integer>1</integer>"
              "<key>DAT</key><integer>1</integer></dict></array></dict></plist>"},
      {"a name too long", head + "<dict><key>ClientName</key><string>" + std::string(34, 'n') +
                              "</string><key>Triplets</key><array/></dict></plist>"},
      {"an expectation of the wrong type",
       head + "<dict><key>Triplets</key><array><dict><key>DG</key><integer>1</integer>"
              "<key>DAT</key><integer>1</integer><key>MSG</key><integer>1</integer>"
              "<key>Expect</key><dict><key>Result</key><string>0</string></dict>"
              "</dict></array></dict></plist>"},
  };
  for (const auto& [what, text] : rows) {
    // Cleared for each row, so a message left by the row before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(ReadScript(Write("bad.plist", text), error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  EXPECT_FALSE(ReadScript(fTemp + "/missing.plist", error));
}

}  // namespace
}  // namespace orv::twainsim
