// The bridge over a transport double: the record and data a triplet sends,
// the reply read back, failures of the transport, and starting 'ovSc' at
// most once a session.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/twain/TwainCapability.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/twain-host/LaunchTablePlist.h"
#include "twain/TwainEvents.h"

namespace orv::twainsource {
namespace {

using twain::Bytes;

// Answers every Send with the queued reply (or error); counts the waits.
class TransportDouble : public TripletTransport {
 public:
  bool PeerAccepts() override { return accepts; }
  bool WaitForPeer(std::chrono::milliseconds wait) override {
    ++peerWaits;
    lastPeerWait = wait;
    return acceptsAfterWait;
  }
  OSErr Send(const std::vector<ReplyItem>& items, std::chrono::milliseconds wait,
             std::vector<ReplyItem>& reply) override {
    // Recorded before the error is looked at, so a Send that fails still counts; an empty list
    // therefore shows that the bridge gave up before reaching the transport.
    sent.push_back(items);
    lastReplyWait = wait;
    if (error != noErr) return error;
    reply = answer;
    return noErr;
  }

  // By default the peer is already listening. The two flags are independent: a successful wait
  // does not turn accepts on.
  bool accepts = true;
  bool acceptsAfterWait = false;
  int peerWaits = 0;
  // Both start at zero, which matches neither wait of the fixture, so a wait that was never passed
  // on fails the comparison.
  std::chrono::milliseconds lastPeerWait{0}, lastReplyWait{0};
  OSErr error = noErr;
  std::vector<ReplyItem> answer;
  std::vector<std::vector<ReplyItem>> sent;
};

// The claimed size goes into the record as given and is not derived from data, so a test can claim
// 1000 bytes and supply 11.
std::vector<ReplyItem> Answer(TW_UINT16 result, TW_UINT32 size, Bytes data) {
  twain::TwainEventRec record{};
  record.Result = result;
  record.sizeofpData = size;
  const twain::RecordBytes bytes = twain::EncodeRecord(record);
  return {{twain::kRecordItemType, Bytes(bytes.begin(), bytes.end())},
          {twain::kDataItemType, std::move(data)},
          {twain::kImageCountItemType, Bytes(4)}};
}

class TwainEventsTest : public ::testing::Test {
 protected:
  TwainEventsTest() {
    fEnvironment.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs")).Set("TMPDIR", fFolder.Path());
    auto transport = std::make_unique<TransportDouble>();
    // Taken before the move: from the next line on the bridge owns the double, and this pointer is
    // good only while fEvents lives.
    fTransport = transport.get();
    fEvents = std::make_unique<TwainEvents>(std::move(transport), fWaits);
    fOrigin.Id = 7;
    // The name is a length byte followed by its characters, here 5 and then the five letters of
    // "Clasp".
    fOrigin.ProductName[0] = 5;
    std::memcpy(fOrigin.ProductName + 1, "Clasp", 5);
  }

  // Members are destroyed in reverse order, so the bridge goes before the environment and the
  // folder it was built under. Keep fFolder and fEnvironment above fEvents.
  orv_test::TempFolder fFolder{"orv-twainevents"};
  orv_test::EnvironmentScope fEnvironment;
  // Two different values, so that mixing up the peer wait and the reply wait shows.
  Waits fWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(700)};
  TransportDouble* fTransport = nullptr;
  std::unique_ptr<TwainEvents> fEvents;
  TW_IDENTITY fOrigin{};
};

TEST_F(TwainEventsTest, ATripletTravelsAsItsRecordAndData) {
  TW_SETUPMEMXFER setup{};
  const TW_SETUPMEMXFER answered{131072, 16777216, 1048576};
  fTransport->answer = Answer(TWRC_SUCCESS, 1000, twain::Encode(answered));
  // Starts nonzero, so the 0 expected below proves that SendEvent wrote the code.
  TW_UINT16 code = 0xff;
  ASSERT_EQ(TWRC_SUCCESS,
            fEvents->SendEvent(&fOrigin, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup, &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(1048576u, setup.Preferred);
  ASSERT_EQ(1u, fTransport->sent.size());
  const auto& items = fTransport->sent[0];
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(twain::kRecordItemType, items[0].type);
  twain::TwainEventRec record{};
  ASSERT_TRUE(twain::DecodeRecord(items[0].bytes.data(), items[0].bytes.size(), record));
  EXPECT_EQ(0, std::memcmp(&fOrigin, &record.Source, sizeof(fOrigin)));
  EXPECT_EQ(DG_CONTROL, record.DG);
  EXPECT_EQ(DAT_SETUPMEMXFER, record.Dat);
  EXPECT_EQ(MSG_GET, record.Msg);
  // The request leaves with its result already set to failure; success can only come from a reply.
  EXPECT_EQ(TWRC_FAILURE, record.Result);
  EXPECT_EQ(twain::kGenericDataSize, record.sizeofpData);
  EXPECT_EQ(twain::kProcessorLittleEndian, record.processor);
  EXPECT_EQ(twain::kDataItemType, items[1].type);
  // The data sent is the structure as it was before the call. By now setup holds the answer, so
  // the comparison needs a fresh zeroed one.
  EXPECT_EQ(twain::Encode(TW_SETUPMEMXFER{}), items[1].bytes);
  EXPECT_EQ(fWaits.reply, fTransport->lastReplyWait);
}

// The first two rows fail in the transport. The third returns a record item too short to decode,
// and the fourth a successful record with 11 bytes of data, one less than three 32-bit fields
// take.
TEST_F(TwainEventsTest, FailuresOfTheBridgeLeaveTheDataUntouched) {
  const struct {
    const char* what;
    OSErr error;
    std::vector<ReplyItem> answer;
  } rows[] = {
      {"the peer closed", -609, {}},
      {"the time-out passed", -1712, {}},
      {"a short record", noErr, {{twain::kRecordItemType, Bytes(100)}}},
      {"a truncated answer", noErr, Answer(TWRC_SUCCESS, 1000, Bytes(11))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fTransport->error = row.error;
    fTransport->answer = row.answer;
    // Rebuilt for each row, so the 3 checked below can't be left over from an earlier one.
    TW_SETUPMEMXFER setup{1, 2, 3};
    TW_UINT16 code = 0;
    EXPECT_EQ(TWRC_FAILURE,
              fEvents->SendEvent(&fOrigin, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup, &code));
    EXPECT_EQ(TWCC_OPERATIONERROR, code);
    EXPECT_EQ(3u, setup.Preferred);
  }
}

TEST_F(TwainEventsTest, AFlatteningTooLongIsNotSent) {
  // The items alone take 300 * 4 = 1200 bytes, before any container header.
  TW_UINT32 many[300] = {};
  TW_CAPABILITY cap{ICAP_XRESOLUTION, 0, nullptr};
  ASSERT_EQ(0, twain::SetupArray(&cap, TWTY_UINT32, 300, many));
  TW_UINT16 code = 0;
  EXPECT_EQ(TWRC_FAILURE,
            fEvents->SendEvent(&fOrigin, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap, &code));
  EXPECT_EQ(TWCC_BADVALUE, code);
  EXPECT_TRUE(fTransport->sent.empty());
  // The refused send leaves the container with the test, which has to release it.
  twain::FreeContainer(&cap);
}

TEST_F(TwainEventsTest, TheApplicationIsStartedOnceASession) {
  // No peer, and a table whose program cannot start: the first triplet
  // tries once, the next fails at once; a new session tries again.
  fFolder.Write("prefs/User/com.orv.launchservices.plist",
                orv_test::LaunchTablePlist(fFolder.PathOf("missing")));
  fTransport->accepts = false;
  TW_PENDINGXFERS pending{};
  TW_UINT16 code = 0;
  const auto send = [&] {
    return fEvents->SendEvent(&fOrigin, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending, &code);
  };
  EXPECT_EQ(TWRC_FAILURE, send());
  EXPECT_EQ(TWCC_OPERATIONERROR, code);
  EXPECT_EQ(TWRC_FAILURE, send());
  // A program that could not be started leaves nothing to wait for, so neither call reaches
  // WaitForPeer.
  EXPECT_EQ(0, fTransport->peerWaits);
  EXPECT_TRUE(fTransport->sent.empty());

  // A program that starts but whose socket never accepts: one wait.
  fFolder.Write("prefs/User/com.orv.launchservices.plist", orv_test::LaunchTablePlist("/bin/true"));
  // Forgets the failed start. Without it the next send would fail at once, as the second one above
  // did, and the new table would go untried.
  fEvents->BeginSession();
  EXPECT_EQ(TWRC_FAILURE, send());
  EXPECT_EQ(TWRC_FAILURE, send());
  // Two sends but one wait: the second remembers that this session's start has been used up.
  EXPECT_EQ(1, fTransport->peerWaits);
  EXPECT_EQ(fWaits.peer, fTransport->lastPeerWait);
  EXPECT_TRUE(fTransport->sent.empty());

  // Once the socket accepts after the start, the triplet goes.
  fEvents->BeginSession();
  // accepts is still false, so the triplet goes on the strength of the wait's result alone, and
  // the wait count rises from 1 to 2.
  fTransport->acceptsAfterWait = true;
  fTransport->answer = Answer(TWRC_SUCCESS, 1000, twain::Encode(TW_PENDINGXFERS{}));
  EXPECT_EQ(TWRC_SUCCESS, send());
  EXPECT_EQ(2, fTransport->peerWaits);
  EXPECT_EQ(1u, fTransport->sent.size());
}

TEST(WaitsTest, TheEnvironmentSetsTheWaits) {
  orv_test::EnvironmentScope environment;
  environment.Set("ORV_TWAIN_PEER_WAIT_MS", "250").Set("ORV_TWAIN_REPLY_WAIT_MS", "900");
  EXPECT_EQ(std::chrono::milliseconds(250), WaitsFromEnvironment().peer);
  EXPECT_EQ(std::chrono::milliseconds(900), WaitsFromEnvironment().reply);
  // The variables are read at each call, so the new values count at once. Zero and text that is no
  // number both give the defaults, 10 seconds for the peer and 10 minutes for the reply.
  environment.Set("ORV_TWAIN_PEER_WAIT_MS", "0").Set("ORV_TWAIN_REPLY_WAIT_MS", "x");
  EXPECT_EQ(std::chrono::milliseconds(10000), WaitsFromEnvironment().peer);
  EXPECT_EQ(std::chrono::milliseconds(600000), WaitsFromEnvironment().reply);
}

}  // namespace
}  // namespace orv::twainsource
