// Sessions and triplets: the state each triplet needs, unknown groups,
// types and messages, the data read within its bounds, the answers' sizes,
// the waiting messages and the port, the next-image decision, the quit
// path and the debug log's lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scanner/engine/twain/TwainDebug.h"
#include "scanner/engine/twain/tests/TwainHarness.h"

namespace {

using namespace twain_test;
namespace tw = orv::twain;

// Holds only what is sent; the test that runs the table decides how it must fail. The zeros in
// dataSize should cover the whole structure where the triplet has one, or a row may fail for short
// data instead of for the reason under test.
struct Triplet {
  const char* name;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  std::size_t dataSize;  // bytes of zeros sent as the structure
};

struct StateCase {
  Triplet triplet;
  std::int16_t state;  // the state it is sent in
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing case is printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.triplet.name; }

// Each triplet in a state it does not accept.
const StateCase kWrongStates[] = {
    {{"event_in_dsopen", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, 8}, STATE_DSOPEN},
    {{"event_in_xfer", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, 8}, STATE_XFER},
    {{"pending_get_in_dsloaded", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, 8}, STATE_DSLOADED},
    {{"endxfer_in_dsenabled", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, 8}, STATE_DSENABLED},
    {{"pending_reset_in_xfer", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, 8}, STATE_XFER},
    {{"setupmem_in_xfer", DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, 12}, STATE_XFER},
    {{"setupmem_in_dsloaded", DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, 12}, STATE_DSLOADED},
    {{"setupfile_in_xfer", DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, 260}, STATE_XFER},
    {{"setupfile2_in_dsloaded", DG_CONTROL, DAT_SETUPFILEXFER2, MSG_GET, 20}, STATE_DSLOADED},
    {{"enable_in_dsenabled", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, 8}, STATE_DSENABLED},
    {{"disable_in_dsopen", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, 8}, STATE_DSOPEN},
    {{"xfergroup_in_xfer", DG_CONTROL, DAT_XFERGROUP, MSG_GET, 4}, STATE_XFER},
    {{"capability_get_in_dsloaded", DG_CONTROL, DAT_CAPABILITY, MSG_GET, 8}, STATE_DSLOADED},
    {{"capability_set_in_dsenabled", DG_CONTROL, DAT_CAPABILITY, MSG_SET, 8}, STATE_DSENABLED},
    {{"capability_reset_in_xferready", DG_CONTROL, DAT_CAPABILITY, MSG_RESET, 8}, STATE_XFERREADY},
    {{"layout_get_in_xfer", DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, 28}, STATE_XFER},
    {{"layout_set_in_dsenabled", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, 28}, STATE_DSENABLED},
    {{"layout_reset_in_dsenabled", DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, 28}, STATE_DSENABLED},
    {{"palette_get_without_map", DG_IMAGE, DAT_PALETTE8, MSG_GET, 1000}, STATE_DSOPEN},
    {{"palette_set", DG_IMAGE, DAT_PALETTE8, MSG_SET, 1000}, STATE_DSOPEN},
    {{"palette_getdefault_in_xfer", DG_IMAGE, DAT_PALETTE8, MSG_GETDEFAULT, 1000}, STATE_XFER},
    {{"palette_reset_in_dsenabled", DG_IMAGE, DAT_PALETTE8, MSG_RESET, 1000}, STATE_DSENABLED},
    {{"memxfer_in_dsopen", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, 40}, STATE_DSOPEN},
    {{"nativexfer_in_xfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, 4}, STATE_XFER},
    {{"filexfer_in_dsenabled", DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, 0}, STATE_DSENABLED},
};

// Has no members because each case builds its own Harness. The harness resets the Twain globals
// when it is built and when it goes, so a state forced in one row cannot leak into the next.
class WrongStateTest : public ::testing::TestWithParam<StateCase> {};

// Opens a session, forces the row's state through the shared globals and sends the triplet. The
// refusal must carry no data, and its condition code must be readable through DAT_STATUS exactly
// once.
TEST_P(WrongStateTest, FailsWithSeqError) {
  Harness h;
  h.Open();
  // A memory transfer's buffer is named (1 MiB) so that only the state is
  // wrong.
  const Triplet& t = GetParam().triplet;
  Bytes data(t.dataSize, 0);
  // Memory.Length is stored low byte first from byte 32 of the 40, so 0x10 in byte 34 makes
  // 0x00100000 = 1048576. With the length left at 0 the triplet would fail with TWCC_BADVALUE, as
  // memxfer_length_0 shows.
  if (t.dat == DAT_IMAGEMEMXFER) data[34] = 0x10;
  // Must come after Open, which leaves the session in STATE_DSOPEN and would overwrite the forced
  // state.
  Twain().CurrentState = GetParam().state;
  const Reply r = h.Send(t.dg, t.dat, t.msg, data, 1000);
  EXPECT_EQ(r.rc, TWRC_FAILURE);
  EXPECT_EQ(r.size, 0u);
  EXPECT_TRUE(r.data.empty());
  // Read directly before the first Status(), because reporting the code also sets it back to
  // TWCC_SUCCESS.
  EXPECT_EQ(Twain().ConditionCode, TWCC_SEQERROR);
  EXPECT_EQ(h.Status(), TWCC_SEQERROR);
  EXPECT_EQ(h.Status(), TWCC_SUCCESS);  // reported once
}

// The row's name becomes part of the test's name, so it must be unique within the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Triplets, WrongStateTest, ::testing::ValuesIn(kWrongStates),
                         [](const auto& info) { return std::string(info.param.triplet.name); });

// An unknown message outranks a wrong state: in STATE_DSOPEN, DAT_EVENT with MSG_PROCESSEVENT
// gives TWCC_SEQERROR, yet event_get, sent in that same state, must give TWCC_BADPROTOCOL. It
// outranks bad data too, since memxfer_set names a buffer of length 0.
const Triplet kUnknown[] = {
    {"group_audio", DG_AUDIO, DAT_IDENTITY, MSG_GET, 160},
    {"group_8", 8, DAT_STATUS, MSG_GET, 4},
    {"control_parent", DG_CONTROL, DAT_PARENT, MSG_OPENDS, 0},
    {"control_0x777", DG_CONTROL, 0x777, MSG_GET, 0},
    {"image_ciecolor", DG_IMAGE, DAT_CIECOLOR, MSG_GET, 0},
    {"status_set", DG_CONTROL, DAT_STATUS, MSG_SET, 4},
    {"event_get", DG_CONTROL, DAT_EVENT, MSG_GET, 8},
    {"pending_set", DG_CONTROL, DAT_PENDINGXFERS, MSG_SET, 8},
    {"setupmem_set", DG_CONTROL, DAT_SETUPMEMXFER, MSG_SET, 12},
    {"setupfile_querysupport", DG_CONTROL, DAT_SETUPFILEXFER, MSG_QUERYSUPPORT, 260},
    {"setupfile2_getfirst", DG_CONTROL, DAT_SETUPFILEXFER2, MSG_GETFIRST, 20},
    {"userinterface_get", DG_CONTROL, DAT_USERINTERFACE, MSG_GET, 8},
    {"xfergroup_set", DG_CONTROL, DAT_XFERGROUP, MSG_SET, 4},
    {"layout_getfirst", DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETFIRST, 28},
    {"palette_querysupport", DG_IMAGE, DAT_PALETTE8, MSG_QUERYSUPPORT, 1000},
    {"imageinfo_set", DG_IMAGE, DAT_IMAGEINFO, MSG_SET, 44},
    {"memxfer_set", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_SET, 40},
    {"nativexfer_set", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_SET, 4},
    {"filexfer_set", DG_IMAGE, DAT_IMAGEFILEXFER, MSG_SET, 0},
    {"capability_unknown_getfirst", DG_CONTROL, DAT_CAPABILITY, MSG_GETFIRST, 8},
};

class UnknownTripletTest : public ::testing::TestWithParam<Triplet> {};

// The session stays in STATE_DSOPEN, where Open leaves it. The expected code therefore has to come
// from the triplet itself and not from a state set up for it.
TEST_P(UnknownTripletTest, FailsWithBadProtocol) {
  Harness h;
  h.Open();
  const Triplet& t = GetParam();
  Bytes data(t.dataSize, 0);
  // The capability number is the first field, low byte first, so 0x77 followed by 0 reads as
  // 0x0077. The check on the type also keeps this write away from rows whose data is empty.
  if (t.dat == DAT_CAPABILITY) data[0] = 0x77;  // an unknown capability 0x0077
  const Reply r = h.Send(t.dg, t.dat, t.msg, data, 1000);
  EXPECT_EQ(r.rc, TWRC_FAILURE);
  EXPECT_EQ(r.size, 0u);
  EXPECT_EQ(h.Status(), TWCC_BADPROTOCOL);
}

INSTANTIATE_TEST_SUITE_P(Triplets, UnknownTripletTest, ::testing::ValuesIn(kUnknown),
                         [](const auto& info) { return std::string(info.param.name); });

// Data that does not hold the triplet's structure, within the item, the
// record's size and 1000 bytes.
struct ShortCase {
  const char* name;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  Bytes data;
  // Sent as the record's sizeofpData, apart from the item's real length. The smaller one counts:
  // status_cut_by_record_size sends 4 bytes but declares 3, so the 4-byte structure does not fit.
  TW_UINT32 recordSize;
};

void PrintTo(const ShortCase& c, std::ostream* out) { *out << c.name; }

// Encodes a whole structure first and then cuts it, so a size of 39 loses just the last byte while
// the length field stays valid. That row can then fail only for its size.
Bytes MemXfer(TW_UINT32 length, std::size_t size = 40) {
  TW_IMAGEMEMXFER x{};
  x.Memory.Length = length;
  Bytes b = tw::Encode(x);
  b.resize(size);
  return b;
}

// The buffer length of a memory transfer must lie from 1 to 16 MiB: 16777217 is 16 * 1024 * 1024 +
// 1, the first value above the limit, and 0 is the first below it.
const ShortCase kShort[] = {
    {"status_3_bytes", DG_CONTROL, DAT_STATUS, MSG_GET, Bytes(3, 0), 1000},
    {"status_cut_by_record_size", DG_CONTROL, DAT_STATUS, MSG_GET, Bytes(4, 0), 3},
    {"memxfer_39_bytes", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, MemXfer(1024, 39), 1000},
    {"memxfer_length_0", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, MemXfer(0), 1000},
    {"memxfer_length_above_16_mib", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, MemXfer(16777217), 1000},
    {"capability_get_7_bytes", DG_CONTROL, DAT_CAPABILITY, MSG_GET, Bytes(7, 0), 1000},
    {"capability_set_3_bytes", DG_CONTROL, DAT_CAPABILITY, MSG_SET, Bytes{0x18, 0x11, 0x05}, 3},
    {"capability_set_items_beyond", DG_CONTROL, DAT_CAPABILITY, MSG_SET,
     Bytes{0x01, 0x01, 0x04, 0x00, 0x04, 0x00, 0x03, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0}, 20},
    {"setupfile2_name_cut", DG_CONTROL, DAT_SETUPFILEXFER2, MSG_SET,
     Bytes{0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'C', 'l'}, 1000},
    {"identity_159_bytes", DG_CONTROL, DAT_IDENTITY, MSG_GET, Bytes(159, 0), 1000},
};

class ShortDataTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortDataTest, FailsWithBadValue) {
  Harness h;
  h.Open();
  // A memory transfer in STATE_DSOPEN fails with TWCC_SEQERROR, as memxfer_in_dsopen shows. An
  // image is made ready here so that those rows get as far as the check of their data.
  Twain().CurrentState = STATE_XFERREADY;
  Twain().TransferReady = 1;
  const ShortCase& c = GetParam();
  const Reply r = h.Send(c.dg, c.dat, c.msg, c.data, c.recordSize);
  EXPECT_EQ(r.rc, TWRC_FAILURE);
  EXPECT_EQ(r.size, 0u);
  // This works for the DAT_STATUS rows too: a malformed status request fails and leaves its own
  // code, which the well-formed request sent here then reports.
  EXPECT_EQ(h.Status(), TWCC_BADVALUE);
}

INSTANTIATE_TEST_SUITE_P(Data, ShortDataTest, ::testing::ValuesIn(kShort),
                         [](const auto& info) { return std::string(info.param.name); });

// The size in the reply's record is the generic 1000 even though the data item is just the 12
// bytes of the structure, so a reader must take the item's length from the item.
TEST(SessionTest, AnswersCarryTheStructureAndTheGenericSize) {
  Harness h;
  h.Open();
  EXPECT_EQ(Twain().CurrentState, STATE_DSOPEN);
  const Reply mem = h.SendStruct(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, TW_SETUPMEMXFER{});
  EXPECT_EQ(mem.rc, TWRC_SUCCESS);
  EXPECT_EQ(mem.size, 1000u);
  EXPECT_EQ(mem.imageBytes, 0u);
  EXPECT_EQ(mem.data, (Bytes{0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0x10, 0}));
  const Reply group = h.Send(DG_CONTROL, DAT_XFERGROUP, MSG_GET, Bytes(4, 0), 1000);
  EXPECT_EQ(group.data, tw::EncodeXferGroup(DG_IMAGE));
  // The client name of every triplet that did not fail.
  char name[256];
  StateValues::Instance().GetTwainAppName(name, sizeof name);
  EXPECT_STREQ(name, "Clasp");
  h.identity = Identity("");
  // These 34 characters fill ProductName to its last byte, so there is no terminator, and the
  // length byte is 'A' = 65, more than the field holds. The name must then be the whole field, the
  // first byte included, and reading must stop at its end.
  std::memcpy(h.identity.ProductName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567", 34);  // no end
  // Sent only because a triplet that succeeds stores the client's name; the code it returns does
  // not matter here.
  h.Status();
  StateValues::Instance().GetTwainAppName(name, sizeof name);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567");
}

// The first harness sends its triplet without calling Open, since the first triplet of whatever
// kind starts the session. A processor mark that differs leaves the answer a success.
TEST(SessionTest, ProcessorsThatDoNotMatchAreOnlyLogged) {
  Harness h;
  h.processor = tw::kProcessorBigEndian;
  const Reply r = h.SendStruct(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, TW_SETUPMEMXFER{});
  EXPECT_EQ(r.rc, TWRC_SUCCESS);
  EXPECT_NE(h.Log().find("Processors DON'T MATCH\r"), std::string::npos);
  // Building a second harness resets the shared globals and moves HOME and the debug log to its
  // own folder, so everything about the first one has to be checked before this.
  Harness same;
  same.Open();
  EXPECT_EQ(same.Log().find("Processors DON'T MATCH"), std::string::npos);
}

TEST(SessionTest, TheDebugLogNamesEachTriplet) {
  Harness h;
  h.Open();
  TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr};
  h.SendStruct(DG_CONTROL, DAT_CAPABILITY, MSG_GET, cap);
  cap.Cap = 0x1234;
  h.SendStruct(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, cap);
  h.Send(8, 0x777, 0x999);
  h.Send(DG_AUDIO, DAT_NULL, MSG_NULL);
  const std::string log = h.Log();
  // Each text is searched for on its own, so the order of the entries is not checked. Entries end
  // in a carriage return alone, and a number without a known name is written out as a default, in
  // decimal for the group and in hex for the others.
  for (const char* line : {
           "CurrentState STATE_DSOPEN\r     'DG_CONTROL'  'DAT_IDENTITY'  'MSG_GET'\r",
           "CurrentState STATE_DSOPEN\r     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_GET'\r"
           "         MSG_GET => ICAP_PIXELTYPE\r",
           "     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_GETCURRENT'\r"
           "         MSG_GETCURRENT, default value 0x1234\r",
           "     'default control 8'  'default data 0x777'  'default message 0x999'\r",
           "     'DG_AUDIO'  'DAT_NULL'  'MSG_NULL'\r",
           "Result>> = 1 (0x1)",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
  EXPECT_EQ(TwainStateName(STATE_XFER), "STATE_XFER");
  EXPECT_EQ(TwainStateName(41), "Unknown");
}

// A message reaches the client in two ways: through the port, and as the answer to its next event.
// Each way must deliver it once.
TEST(SessionTest, WaitingMessagesGoOnceAndThePortOnceAnImage) {
  Harness h;
  h.Open();
  ASSERT_EQ(h.Enable(true).rc, TWRC_SUCCESS);
  // Polls as a client does. The return code says whether a message was waiting, and the message
  // itself is taken from the reply's structure, as the one sent is not changed.
  auto process = [&h](TW_UINT16* message) {
    const Reply r = h.SendStruct(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TW_EVENT{});
    TW_EVENT event{};
    tw::Decode(r.data.data(), r.data.size(), event);
    *message = event.TWMessage;
    return r.rc;
  };
  TW_UINT16 message = 0xFFFF;
  EXPECT_EQ(process(&message), TWRC_NOTDSEVENT);
  EXPECT_EQ(message, MSG_NULL);
  // The user accepts the scan through the process state.
  StateValues::Instance().PutTwainTransfer(-1);
  // Accepting again before the image is fetched must send nothing more, which is why the port's
  // list below holds one entry.
  StateValues::Instance().PutTwainTransfer(-1);
  EXPECT_EQ(Twain().CurrentState, STATE_XFERREADY);
  EXPECT_EQ(h.portMessages, (std::vector<std::int32_t>{tw::kPortTransferReady}));
  EXPECT_EQ(process(&message), TWRC_DSEVENT);
  EXPECT_EQ(message, MSG_XFERREADY);
  EXPECT_EQ(process(&message), TWRC_NOTDSEVENT);
  // MSG_RESET drops the ready image.
  const Reply reset = h.SendStruct(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, TW_PENDINGXFERS{});
  EXPECT_EQ(reset.rc, TWRC_SUCCESS);
  EXPECT_EQ(Twain().CurrentState, STATE_DSENABLED);
  EXPECT_EQ(Twain().TransferReady, 0);
}

// The double records a send even when it reports failure, so two entries mean two attempts. After
// a successful send the second accept would have been silent, as the test above shows.
TEST(SessionTest, AFailedPortSendLeavesItsFlagClear) {
  Harness h;
  h.Open();
  h.portWorks = false;
  StateValues::Instance().PutTwainTransfer(-1);
  h.portWorks = true;
  StateValues::Instance().PutTwainTransfer(-1);
  EXPECT_EQ(h.portMessages, (std::vector<std::int32_t>{5, 5}));
  EXPECT_NE(h.Log().find("CFMessagePortSendRequest err"), std::string::npos);
}

// Shutdown answers false while the session still has to close: it sends the close request, leaves
// MSG_CLOSEDSREQ waiting and goes back to STATE_DSENABLED. The second call answers true, and the
// process may quit.
TEST(SessionTest, QuittingClosesTheSessionFirstAndQuitsThen) {
  Harness h;
  h.Open();
  // A plain pointer to what the handler holds. It is good only while the session lasts, because
  // the handler lets the session go once it is over.
  TwainInterface* session = h.Session();
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(session->Shutdown());
  EXPECT_EQ(h.portMessages, (std::vector<std::int32_t>{tw::kPortCloseRequest}));
  EXPECT_EQ(Twain().TWMessage, MSG_CLOSEDSREQ);
  EXPECT_EQ(Twain().CurrentState, STATE_DSENABLED);
  EXPECT_TRUE(session->Shutdown());
  session->RequestClose(true);
  EXPECT_EQ(h.portMessages.size(), 1u);  // the close request goes once a session
}

// Here the close request stays in TWMessage and nothing goes through the port. An accept that
// comes after the end must find no session, so it neither sends a message nor marks an image
// ready.
TEST(SessionTest, DisablingEndsTheSessionWithTheCloseRequestWaiting) {
  Harness h;
  h.Open();
  h.Enable(false);
  const Reply r = h.SendStruct(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TW_USERINTERFACE{});
  EXPECT_EQ(r.rc, TWRC_SUCCESS);
  EXPECT_EQ(h.Session(), nullptr);  // over: the handler let it go
  EXPECT_EQ(Twain().TWMessage, MSG_CLOSEDSREQ);
  EXPECT_TRUE(h.portMessages.empty());
  // The process state keeps no session that is gone.
  StateValues::Instance().PutTwainTransfer(-1);
  EXPECT_TRUE(h.portMessages.empty());
  EXPECT_EQ(Twain().TransferReady, 0);
  EXPECT_EQ(StateValues::Instance().GetTwainLaunched(), true);
}

TEST(SessionTest, AScannerErrorAtTheStartEndsTheSessionAtStatus) {
  Harness h;
  // Set before Open so that the error is already there when the session starts.
  h.engine.lastError = 3;
  h.Open();
  EXPECT_EQ(h.Enable(false).rc, TWRC_FAILURE);
  TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr};
  EXPECT_EQ(h.SendStruct(DG_CONTROL, DAT_CAPABILITY, MSG_GET, cap).rc, TWRC_FAILURE);
  // The failed session is kept until this call so that the client can still fetch the reason;
  // reporting it is what ends the session. The check for no session must therefore come after it.
  EXPECT_EQ(h.Status(), TWCC_OPERATIONERROR);
  EXPECT_EQ(h.Session(), nullptr);
}

// The next-image decision after each transfer.
struct EndCase {
  const char* name;
  const char* client;
  std::int32_t photos;
  bool flatbed;
  bool adfReady;
  int nextImages;         // MSG_ENDXFERs answering Count 1
  bool closeThroughPort;  // the last one sends the close request
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// Photos count from 0 and the first has already been sent, so 3 photos leave 2 next images,
// numbers 1 and 2. A single image sends the close request through the port for PanoramaMaker but
// not for Clasp.
const EndCase kEnds[] = {
    {"single_image", "Clasp", 0, true, false, 0, false},
    {"single_image_panorama_maker", "PanoramaMaker", 0, true, false, 0, true},
    {"three_photos", "Clasp", 3, true, false, 2, true},
    {"feeder_ignored_on_the_flatbed", "Clasp", 0, true, true, 0, false},
};

class EndXferTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndXferTest, NextImagesThenTheCloseRequest) {
  const EndCase& c = GetParam();
  Harness h;
  h.identity = Identity(c.client);
  h.engine.photos = c.photos;
  h.engine.adfReady = c.adfReady;
  h.engine.imageType = 5;
  // Has to follow the harness, whose constructor sets the flatbed state to true.
  StateValues::Instance().SetFlatbedState(c.flatbed);
  h.Open();
  h.Enable(true);
  StateValues::Instance().PutTwainTransfer(-1);
  // Drops the message sent for the accepted scan, so the list holds only what the MSG_ENDXFERs
  // below send.
  h.portMessages.clear();
  for (int i = 0; i <= c.nextImages; ++i) {
    // No image is really transferred, and the round before left STATE_XFERREADY. MSG_ENDXFER
    // outside a transfer can fail with TWCC_SEQERROR, so the state is set by hand each time.
    Twain().CurrentState = STATE_XFER;
    const Reply r = h.SendStruct(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TW_PENDINGXFERS{});
    ASSERT_EQ(r.rc, TWRC_SUCCESS);
    TW_PENDINGXFERS pending{};
    tw::Decode(r.data.data(), r.data.size(), pending);
    const bool last = i == c.nextImages;
    EXPECT_EQ(pending.Count, last ? 0 : 1) << i;
    EXPECT_EQ(Twain().CurrentState, last ? STATE_DSENABLED : STATE_XFERREADY) << i;
    EXPECT_EQ(Twain().TWMessage, last ? MSG_CLOSEDSREQ : MSG_XFERREADY) << i;
  }
  // One ready message for each next image, then perhaps the close request: three_photos expects
  // ready, ready, close. The parentheses matter, as braces would make a list of two values.
  std::vector<std::int32_t> expected(c.nextImages, tw::kPortTransferReady);
  if (c.closeThroughPort) expected.push_back(tw::kPortCloseRequest);
  EXPECT_EQ(h.portMessages, expected);
  std::vector<std::int32_t> selected;
  for (int i = 1; i <= c.nextImages; ++i) selected.push_back(i);
  EXPECT_EQ(h.engine.photosSelected, selected);
}

INSTANTIATE_TEST_SUITE_P(Sessions, EndXferTest, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
