// The bridge over its real transport, against the fake scanning
// application of tests/twain-host started as the launch table's 'ovSc':
// answers copied back, a peer that dies inside a triplet, and a program
// whose socket never comes; and against an event server here, the peer
// seen on the connection kept from the last triplet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/appleevents/EventServer.h"
#include "platform/launch/Processes.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/twain-host/LaunchTablePlist.h"
#include "tests/twain-host/PeerScript.h"
#include "twain/AETransport.h"
#include "twain/TwainEvents.h"

namespace orv::twainsource {
namespace {

using twain::Bytes;

using Step = orv_test::PeerStep;

class TransportTest : public ::testing::Test {
 protected:
  TransportTest() {
    fEnvironment.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("TMPDIR", fFolder.Path())
        .Set("STUB_STAY", "1")
        .Unset("STUB_RECORD");
    std::filesystem::create_directories(fFolder.PathOf("programs"));
    fProgram = fFolder.PathOf("programs/scanwise");
  }
  ~TransportTest() override {
    for (pid_t pid : launch::ProcessesRunning(fProgram)) ::kill(pid, SIGKILL);
  }

  // 'ovSc' is `program` (copied), started with `arguments`.
  void Table(const std::string& program, const std::vector<std::string>& arguments) {
    std::filesystem::copy_file(program, fProgram);
    fFolder.Write("prefs/User/com.orv.launchservices.plist",
                  orv_test::LaunchTablePlist(fProgram, arguments));
  }
  void Peer(const std::vector<Step>& steps) {
    Table(ORV_TWAIN_FAKE_PEER,
          {fFolder.Write("script.plist", orv_test::PeerScript(steps)), fFolder.PathOf("peer.log")});
  }
  std::vector<std::string> PeerLog() {
    std::ifstream in(fFolder.PathOf("peer.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TwainEvents Events(std::chrono::milliseconds peerWait) {
    return TwainEvents(MakeAppleEventTransport(), Waits{peerWait, std::chrono::seconds(60)});
  }

  orv_test::TempFolder fFolder{"orv-twaintransport"};
  orv_test::EnvironmentScope fEnvironment;
  std::string fProgram;
  TW_IDENTITY fOrigin{};
};

TEST_F(TransportTest, AnswersComeBackFromTheStartedApplication) {
  const TW_SETUPMEMXFER setup{131072, 16777216, 1048576};
  TW_IMAGEMEMXFER strip{};
  strip.BytesPerRow = 8;
  strip.Rows = 8;
  strip.BytesWritten = 64;
  strip.Memory.Length = 64;
  Bytes image(64);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(200 - i);
  Peer({{TWRC_SUCCESS, 1000, twain::Encode(setup), {}, false},
        {TWRC_SUCCESS, 64, twain::Encode(strip), image, false}});
  TwainEvents events = Events(std::chrono::seconds(20));
  TW_SETUPMEMXFER asked{};
  TW_UINT16 code = 0;
  ASSERT_EQ(TWRC_SUCCESS,
            events.SendEvent(&fOrigin, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &asked, &code));
  EXPECT_EQ(1048576u, asked.Preferred);
  Bytes buffer(64, 0);
  TW_IMAGEMEMXFER mine{};
  mine.Memory.TheMem = buffer.data();
  mine.Memory.Length = 64;
  ASSERT_EQ(TWRC_SUCCESS,
            events.SendEvent(&fOrigin, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mine, &code));
  EXPECT_EQ(image, buffer);
  EXPECT_EQ(64u, mine.BytesWritten);
  EXPECT_EQ((std::vector<std::string>{"1 6 1 1000 12", "2 259 1 1000 40"}), PeerLog());
}

TEST_F(TransportTest, APeerThatDiesInsideATripletEndsTheWaitAtOnce) {
  Peer({{TWRC_SUCCESS, 1000, {}, {}, true}});
  TwainEvents events = Events(std::chrono::seconds(20));
  ASSERT_TRUE(events.LaunchSWS());
  // The reply wait is a minute: only the peer's closing ends it early.
  std::unique_ptr<TripletTransport> transport = MakeAppleEventTransport();
  const twain::RecordBytes record = twain::EncodeRecord(twain::TwainEventRec{});
  std::vector<ReplyItem> reply;
  EXPECT_EQ(-609, transport->Send({{twain::kRecordItemType, Bytes(record.begin(), record.end())}},
                                  std::chrono::seconds(60), reply));
}

TEST_F(TransportTest, AProgramWhoseSocketNeverComesIsStartedOnce) {
  Table(ORV_LAUNCH_STUB, {});
  TwainEvents events = Events(std::chrono::milliseconds(300));
  TW_PENDINGXFERS pending{};
  TW_UINT16 code = 0;
  EXPECT_EQ(TWRC_FAILURE,
            events.SendEvent(&fOrigin, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending, &code));
  EXPECT_EQ(TWCC_OPERATIONERROR, code);
  EXPECT_EQ(TWRC_FAILURE,
            events.SendEvent(&fOrigin, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending, &code));
  EXPECT_EQ(TWCC_OPERATIONERROR, code);
  EXPECT_EQ(1u, launch::ProcessesRunning(fProgram).size());
}

// A triplet's connection stays open: the next triplet finds the peer on it
// without connecting anew, and a peer that closed it is looked for again.
TEST_F(TransportTest, TheKeptConnectionShowsThePeer) {
  std::unique_ptr<TripletTransport> transport = MakeAppleEventTransport();
  EXPECT_FALSE(transport->PeerAccepts());
  ae::EventServer server;
  ASSERT_EQ(0, server.Open(twain::kApplicationSignature));
  server.InstallHandler(twain::kTripletEventClass, twain::kTripletEventID,
                        [](const AppleEvent&, AppleEvent& answer) {
                          AEDescList items;
                          AECreateList(nullptr, 0, false, &items);
                          AEPutPtr(&items, 0, twain::kImageCountItemType, "\0\0\0\0", 4);
                          AEPutParamDesc(&answer, keyDirectObject, &items);
                          AEDisposeDesc(&items);
                          return OSErr(noErr);
                        });
  // Connections are accepted at the server's next poll: one that polls
  // until its connection is served.
  std::atomic<bool> serving{true};
  std::thread serve([&] {
    while (serving) server.Poll(10);
  });
  std::vector<ReplyItem> reply;
  EXPECT_TRUE(transport->PeerAccepts());
  EXPECT_EQ(noErr,
            transport->Send({{twain::kDataItemType, Bytes(4)}}, std::chrono::seconds(5), reply));
  serving = false;
  serve.join();
  server.Poll(0);  // the probe's connection, closed at once, is gone
  ASSERT_EQ(1u, server.Connections());
  EXPECT_TRUE(transport->PeerAccepts());
  server.Poll(0);
  EXPECT_EQ(1u, server.Connections());  // no connection was made for it
  server.Close();
  EXPECT_FALSE(transport->PeerAccepts());
}

}  // namespace
}  // namespace orv::twainsource
