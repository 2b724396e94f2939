// The facade: every property and command without an engine and with the
// recording engine, the conversions, the image events and their faults, the
// idle tick and the shutdown's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFURL.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/ui/ScanControl.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/TraceLines.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// A value that no answer has: the out value untouched.
constexpr double kSentinel = 77;

// One member of the facade and what calling it should show. Two tests share the rows: without an
// engine the answer and the untouched out value are compared, with an engine also the journal line
// and the expected value. The name is the key of the scripted result, and its part after the
// fourth character the key of the scripted value, so a getter's row must begin with "get_" and no
// name may be shorter than four characters.
struct Row {
  std::string name;     // the engine's operation as journalled
  std::string journal;  // what the recording engine hears
  std::function<HRESULT(ScanControl&, double* out)> call;
  double expected;  // the out value with the engine answering 3
};

// The local starts from the caller's out value, so a getter that writes nothing hands 77 back
// through the conversion. The sentinel has to fit the narrowest type used here, std::int8_t, or
// that round trip would change it.
#define ORV_ROW_GET(name, T)            \
  Row{"get_" #name, "get_" #name,       \
      [](ScanControl& c, double* out) { \
        T v = T(*out);                  \
        HRESULT r = c.get_##name(&v);   \
        *out = double(v);               \
        return r;                       \
      },                                \
      3},
// A 1 converts to each of the types without loss and is journalled as " 1". The out value is not
// passed on, so the sentinel is expected with an engine as well.
#define ORV_ROW_PUT(name, T)                                                                       \
  Row{"put_" #name, "put_" #name " 1", [](ScanControl& c, double*) { return c.put_##name(T(1)); }, \
      kSentinel},
#define ORV_ROW_FLAG_GET(name) ORV_ROW_GET(name, std::int8_t)
#define ORV_ROW_FLAG_PUT(name) ORV_ROW_PUT(name, std::int8_t)
#define ORV_ROW_INT_GET(name) ORV_ROW_GET(name, std::int32_t)
#define ORV_ROW_INT_PUT(name) ORV_ROW_PUT(name, std::int32_t)
#define ORV_ROW_REAL_GET(name) ORV_ROW_GET(name, double)
#define ORV_ROW_REAL_PUT(name) ORV_ROW_PUT(name, double)
// Like the other row macros it ends in a comma, so the vocabulary expands straight into the
// elements of a braced list.
#define ORV_ROW_COMMAND(name) \
  Row{#name, #name, [](ScanControl& c, double*) { return c.name(); }, kSentinel},

// Most rows come from the engine's own vocabulary, so a member added there is tested without a
// change here. A member whose argument or answer is altered on the way needs a row by hand,
// because the macros expect 1 to go in and 3 to come out as they are.
std::vector<Row> Rows() {
  std::vector<Row> rows = {KIVRA_VOCABULARY(ORV_ROW_FLAG_GET, ORV_ROW_FLAG_PUT, ORV_ROW_INT_GET,
                                            ORV_ROW_INT_PUT, ORV_ROW_REAL_GET, ORV_ROW_REAL_PUT,
                                            ORV_ROW_COMMAND)};
  // The members that convert.
  rows.push_back({"get_DustAndScratchLevel", "get_DustAndScratchLevel",
                  [](ScanControl& c, double* out) {
                    // Seeded from the out value for the same reason as in the getter macro: 77
                    // must survive a call that writes nothing.
                    std::int32_t v = std::int32_t(*out);
                    HRESULT r = c.get_DustAndScratchLevel(&v);
                    *out = v;
                    return r;
                  },
                  3});
  // A negative level shows that the sign reaches the engine.
  rows.push_back({"put_DustAndScratchLevel", "put_DustAndScratchLevel -2",
                  [](ScanControl& c, double*) { return c.put_DustAndScratchLevel(-2); },
                  kSentinel});
  rows.push_back({"put_PercentScaleDefault", "put_PercentScaleDefault 250",
                  [](ScanControl& c, double*) { return c.put_PercentScaleDefault(250); },
                  kSentinel});
  // The facade multiplies by 100: the engine's 3 comes out as 300.
  rows.push_back({"get_SpfTmaScale", "get_SpfTmaScale",
                  [](ScanControl& c, double* out) { return c.get_SpfTmaScale(out); }, 300});
  rows.push_back({"put_SelectionRect", "put_SelectionRect 10 20 40 60",
                  [](ScanControl& c, double*) {
                    // Origin and size lose their fractions before they are added: the right edge
                    // is 10 + 30 = 40, where cutting the sum 10.7 + 30.9 = 41.6 would give 41. The
                    // bottom is 20 + 40 = 60.
                    return c.put_SelectionRect(NSMakeRect(10.7, 20.2, 30.9, 40.5));
                  },
                  kSentinel});
  // Fractions are cut and not rounded: a height of 200.9 arrives as 200.
  rows.push_back(
      {"put_AllowedRect", "put_AllowedRect 0 0 300 200",
       [](ScanControl& c, double*) { return c.put_AllowedRect(NSMakeRect(0, 0, 300.5, 200.9)); },
       kSentinel});
  // The engine takes edges where the caller gives a size: x 1 with width 3 becomes the right edge
  // 4, y 2 with height 4 the bottom 6.
  rows.push_back({"AddPhoto", "AddPhoto 1 2 4 6",
                  [](ScanControl& c, double*) { return c.AddPhoto(NSMakeRect(1, 2, 3, 4)); },
                  kSentinel});
  rows.push_back({"put_HighlightPixel", "put_HighlightPixel 5 6",
                  [](ScanControl& c, double*) {
                    return c.put_HighlightPixel(tagPOINT{5, 6});
                  },
                  kSentinel});
  // The URL is created at the first call and kept for the later ones. The 21 is the path's length
  // in bytes and must change with the path. The engine hears the type before the URL, the reverse
  // of the facade's order.
  rows.push_back({"SaveToFileWithCFURLRef", "SaveToFileWithCFURLRef 4 url",
                  [](ScanControl& c, double*) {
                    // The recording engine writes a save that succeeds only.
                    static const CFURLRef url = CFURLCreateFromFileSystemRepresentation(
                        nullptr, reinterpret_cast<const UInt8*>("/nonexistent/scan.jpg"), 21,
                        false);
                    return c.SaveToFileWithCFURLRefWithType(url, 4);
                  },
                  kSentinel});
  return rows;
}

// Engine, sink, backend and notification centre are reached through globals, so each test sets up
// its own and clears them again. The engine is not started here: a test calls Startup when it
// wants one.
class ScanControlTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the control exists before this backend is in
  // use. Startup has to come later, since its idle timer runs on the backend.
  ScanControlTest() { orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>()); }
  ~ScanControlTest() override {
    // True for a test that leaves its engine running, on purpose or through a failed assertion.
    // The shutdown happens while the control and the recording install are still alive.
    if (gsKivraPtr) control->Shutdown();
    NSNotificationCenter::ResetForTesting();
  }
  orv_test::FakeClock clock;
  // Declared before the control, so it is destroyed after it.
  RecordingKivra::Install install;
  std::shared_ptr<ScanControl> control = std::make_shared<ScanControl>();
};

// Covers the state before Startup. A caller may use any of these members then: it gets a fixed
// code and its variable keeps the old value.
TEST_F(ScanControlTest, WithoutEngineEveryMemberAnswersNoEngineAndTouchesNothing) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    double out = kSentinel;
    EXPECT_EQ(row.call(*control, &out), kNoEngine);
    EXPECT_EQ(out, kSentinel);
  }
  // These three return no HRESULT, so each has a fallback of its own for the missing engine:
  // zoomed, no picture, mode 0.
  EXPECT_TRUE(control->IsZoomed());
  EXPECT_EQ(control->get_PictHandle(), nullptr);
  EXPECT_EQ(control->get_T5RMode(), 0);
}

// Every row gets a fresh engine, so neither scripted answers nor journal lines carry over from one
// row to the next.
TEST_F(ScanControlTest, WithEngineEachMemberIsTheSameOperationItsResultUnchanged) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // Answers are scripted before Startup because the engine that gives them does not exist until
    // then. The key drops "get_": get_DustAndScratchLevel reads DustAndScratchLevel.
    RecordingKivra::NextValues() = {{row.name.substr(4), 3}};
    // A result that is neither 0 nor kNoEngine shows that the facade hands the engine's code
    // through and does not reduce it to success or failure.
    RecordingKivra::NextResults() = {{row.name, 0x1234}};
    control->Startup();
    RecordingKivra* engine = RecordingKivra::Current();
    ASSERT_NE(engine, nullptr);
    // Startup leaves lines of its own. Without this the comparison with a single line below would
    // fail for each row.
    engine->journal.clear();
    double out = kSentinel;
    EXPECT_EQ(row.call(*control, &out), 0x1234);
    // The whole journal is compared, so an additional call to the engine fails the row as much as
    // a missing one.
    EXPECT_EQ(engine->journal, std::vector<std::string>{row.journal});
    EXPECT_EQ(out, row.expected);
    control->Shutdown();
  }
}

// Zoom makes two engine calls, which a row with its single journal line cannot express.
TEST_F(ScanControlTest, ZoomPutsCancellationModeZeroFirst) {
  control->Startup();
  RecordingKivra* engine = RecordingKivra::Current();
  engine->journal.clear();
  control->Zoom();
  EXPECT_EQ(engine->journal, (std::vector<std::string>{"put_CancellationMode 0", "Zoom"}));
}

TEST_F(ScanControlTest, RectanglesFromTheEngine) {
  control->Startup();
  RecordingKivra* engine = RecordingKivra::Current();
  // The engine's rectangle holds edges and the facade's a size: 105 - 5 = 100 wide and 56 - 6 = 50
  // high.
  engine->rects["SelectionRect"] = tagRECT{5, 6, 105, 56};
  NSRect r{};
  control->get_SelectionRect(&r);
  EXPECT_TRUE(NSEqualRects(r, NSMakeRect(5, 6, 100, 50)));
}

// The two named models decide the mode even with both capabilities at 0. For another model the
// hardware flag alone gives 0, both flags give 1, and T5RCapable without the hardware flag gives
// 3.
TEST_F(ScanControlTest, SixColourModeByModelAndCapabilities) {
  const struct {
    std::wstring model;
    double capable, hardware;
    std::int32_t mode;
  } cases[] = {
      {L"V8010", 0, 0, 2}, {L"V8050", 0, 0, 1}, {L"X", 0, 1, 0}, {L"X", 1, 1, 1}, {L"X", 1, 0, 3}};
  for (const auto& c : cases) {
    RecordingKivra::NextValues() = {{"T5RCapable", c.capable},
                                    {"HWDustAndScratchCapable", c.hardware}};
    control->Startup();
    // The model is set on the running engine, after Startup, and still counts: it is read when the
    // mode is asked for.
    RecordingKivra::Current()->modelString = c.model;
    EXPECT_EQ(control->get_T5RMode(), c.mode);
    control->Shutdown();
  }
}

TEST_F(ScanControlTest, IdleTicksEveryFourTenthsUntilDisabledOrShutDown) {
  control->Startup();
  RecordingKivra* engine = RecordingKivra::Current();
  // The cast holds because the fixture's constructor installed a RecordingBackend.
  auto* backend = static_cast<orv::appkit::RecordingBackend*>(&orv::appkit::CurrentBackend());
  // Ticks fall at 0.4, 0.8 and 1.2 seconds, which makes three. The argument counts on from the
  // present: the later calls pass smaller numbers and time still advances.
  backend->RunUntil(1.3);
  EXPECT_EQ(engine->Calls("Idle").size(), 3u);
  control->EnableIdle(false);
  // A running timer would tick at least twice in this second.
  backend->RunUntil(1.0);
  EXPECT_EQ(engine->Calls("Idle").size(), 3u);
  control->EnableIdle(true);
  backend->RunUntil(0.5);
  EXPECT_EQ(engine->Calls("Idle").size(), 4u);
  control->Shutdown();
  // From here the engine pointer taken above must not be used, so the last run has no count to
  // compare.
  EXPECT_EQ(gsKivraPtr, nullptr);
  backend->RunUntil(1.0);  // the timer went with the engine: nothing to run
}

// The sink is connected before the engine's Startup, so events raised during it have a receiver.
// The JPEG quality is put last, on a started engine.
TEST_F(ScanControlTest, StartupAndShutdownInTheirOrder) {
  control->Startup();
  RecordingKivra* engine = RecordingKivra::Current();
  EXPECT_EQ(engine->journal, (std::vector<std::string>{"FinalConstruct", "ConnectEvents", "Startup",
                                                       "put_JPEGCompressionQuality 100"}));
  // Cleared so that the last journal holds the shutdown alone. It is read through LastJournal
  // because the engine is gone by then.
  engine->journal.clear();
  control->Shutdown();
  // The sink leaves before the engine is shut down and released.
  EXPECT_EQ(RecordingKivra::LastJournal(),
            (std::vector<std::string>{"DisconnectEvents 1", "Shutdown"}));
  EXPECT_EQ(RecordingKivra::Current(), nullptr);
  EXPECT_EQ(gsKivraPtr, nullptr);
  // The sink's global is reset too, so a test may call through mSA between Startup and Shutdown
  // but not after.
  EXPECT_EQ(mSA, nullptr);
}

// Records the notifications posted, with the header's lines.
class Listener {
 public:
  // Turns a notification into one line: the name, then "start-end" for a header or the value for a
  // number, as in "PreviewUpdateNotification 0-2". A null object fails both casts and leaves the
  // bare name.
  void Heard(const NSNotification& n) {
    std::string line = n.name;
    if (auto h = std::dynamic_pointer_cast<ScanHeaderInfo>(n.object)) {
      line.append(" ").append(std::to_string(h->GetLineStart()));
      line.append("-").append(std::to_string(h->GetLineEnd()));
    }
    if (auto num = std::dynamic_pointer_cast<NSNumber>(n.object)) {
      line.append(" ").append(std::to_string(num->LongValue()));
    }
    heard.push_back(line);
  }
  std::vector<std::string> heard;
};

// Lays out the fields of a Windows BITMAPINFOHEADER: width at byte 4, height at 8, bit count at
// 14, image size at 20. The other bytes stay 0, including the header's own size at byte 0, so the
// real length is known from the vector.
std::vector<std::uint8_t> Header(std::int32_t width, std::int32_t height, std::uint16_t depth,
                                 std::uint32_t size, std::int32_t count = 40) {
  std::vector<std::uint8_t> h(std::size_t(count), 0);
  // The last field ends at byte 24. A shorter header stays all zero, so that the copies do not run
  // past its end.
  if (count >= 24) {
    std::memcpy(h.data() + 4, &width, 4);
    std::memcpy(h.data() + 8, &height, 4);
    std::memcpy(h.data() + 14, &depth, 2);
    std::memcpy(h.data() + 20, &size, 4);
  }
  return h;
}

// After the user's cancel the picture, first-data and progress callbacks
// answer 1 (stop) and show nothing; the others go on; cleared, all answer 0.
TEST_F(ScanControlTest, ACancelStopsTheEngineAtItsNextPictureDataOrProgress) {
  auto listener = std::make_shared<Listener>();
  // No name is given, so the listener hears each notification posted and the comparison below also
  // shows what was not posted.
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard, std::nullopt);
  control->Startup();
  std::vector<std::uint8_t> header = Header(100, 50, 24, 15000);
  control->RequestCancel();
  // A valid header, so the 1 comes from the cancel and not from a refused picture; the same bytes
  // are accepted after ClearCancel.
  EXPECT_EQ(mSA->ImageCallback(1, 0, 0, std::int32_t(header.size()), header.data()), 1);
  EXPECT_EQ(mSA->ImageCallback(6, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(mSA->ImageCallback(10, 3, 40, 0, nullptr), 1);
  // Type 9 takes the thermometer away. It has to work during a cancel, or the progress display
  // would stay up.
  EXPECT_EQ(mSA->ImageCallback(9, 0, 0, 0, nullptr), 0);
  EXPECT_FALSE(control->ImageRef());
  EXPECT_EQ(listener->heard, std::vector<std::string>{"DisposeThermometerNotification"});
  control->ClearCancel();
  EXPECT_EQ(mSA->ImageCallback(10, 3, 40, 0, nullptr), 0);
  EXPECT_EQ(mSA->ImageCallback(1, 0, 0, std::int32_t(header.size()), header.data()), 0);
  EXPECT_TRUE(control->ImageRef());
}

TEST_F(ScanControlTest, ImageEventsFillTheBufferFromItsEnd) {
  auto listener = std::make_shared<Listener>();
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard, std::nullopt);
  control->Startup();
  // 100 pixels of 3 bytes make a row of 300, and 50 rows make 15000 bytes.
  std::vector<std::uint8_t> header = Header(100, 50, 24, 15000);
  mSA->ImageCallback(1, 0, 0, std::int32_t(header.size()), header.data());
  ASSERT_TRUE(control->ImageRef());
  EXPECT_TRUE(control->ImageRef()->rgb);
  EXPECT_EQ(control->ImageRef()->bytesPerRow, 300u);
  std::vector<std::uint8_t> lines(600);
  // Two lines whose pixels are 0 1 2 in the first and 10 11 12 in the second, so that line and
  // colour order can be read from single bytes.
  for (std::size_t i = 0; i < lines.size(); ++i)
    lines[i] = std::uint8_t(i % 3 + (i < 300 ? 0 : 10));
  mSA->ImageCallback(2, 0, 0, 600, lines.data());
  const std::vector<std::uint8_t>& buf = control->Buffer();
  // The first line received, red and blue exchanged, in the very last row.
  EXPECT_EQ(buf[15000 - 300], 2);
  EXPECT_EQ(buf[15000 - 300 + 1], 1);
  EXPECT_EQ(buf[15000 - 300 + 2], 0);
  EXPECT_EQ(buf[15000 - 600], 12);
  // No line has reached the top of the buffer, which starts out filled with 0xFF, white.
  EXPECT_EQ(buf[0], 0xFF);
  // A band without data ends the picture. The second one finds it ended and posts nothing, hence
  // the single end notification expected below.
  mSA->ImageCallback(2, 0, 0, 0, nullptr);
  mSA->ImageCallback(2, 0, 0, 0, nullptr);
  // Both arguments travel in one number, the second in the upper 16 bits: 40 * 65536 + 3 =
  // 2621443.
  mSA->ImageCallback(10, 3, 40, 0, nullptr);
  EXPECT_EQ(
      listener->heard,
      (std::vector<std::string>{
          "PreviewStartNotification", "PreviewUpdateNotification 0-2", "ScanEndedNotification",
          "UpdateThermometerNotification " + std::to_string((40 << 16) | 3)}));
}

// A view keeps drawing the image it was handed after the engine went (a
// repaint after quit) or moved on to a preview of another size.
TEST_F(ScanControlTest, AViewsImageKeepsItsPixelsAfterTheFacadeLetsThemGo) {
  for (const bool shutdown : {true, false}) {
    SCOPED_TRACE(shutdown ? "after the shutdown" : "after a preview of another size");
    control->Startup();
    std::vector<std::uint8_t> header = Header(100, 50, 24, 15000);
    mSA->ImageCallback(1, 0, 0, std::int32_t(header.size()), header.data());
    std::vector<std::uint8_t> lines(300, 7);
    mSA->ImageCallback(2, 0, 0, 300, lines.data());
    // The shared pointer is all a view holds, so it has to keep the pixel memory alive and not
    // just the description of it.
    const std::shared_ptr<const PreviewImage> held = control->ImageRef();
    ASSERT_TRUE(held);
    if (shutdown) {
      control->Shutdown();
    } else {
      // 200 * 3 * 100 = 60000 bytes, so the old 15000 byte buffer cannot simply be filled again.
      std::vector<std::uint8_t> other = Header(200, 100, 24, 60000);
      mSA->ImageCallback(1, 0, 0, std::int32_t(other.size()), other.data());
    }
    // One line of 7s was received and lies in the last row, so the start must still be white and
    // the last byte 7.
    for (std::size_t i = 0; i < 32; ++i) ASSERT_EQ(held->data[i], 0xFF) << i;
    EXPECT_EQ(held->data[15000 - 1], 7);
    if (!shutdown) control->Shutdown();
  }
}

// A picture ends once: on an empty band or on the end of the engine's pass;
// an erased window ends it without a notice.
TEST_F(ScanControlTest, APictureEndsOnceOnAnEmptyBandOrTheEndOfThePass) {
  // The ends are callback types sent in order with no data: 2 is a band, empty here, 3 the end of
  // the pass and 4 the erased window. Whichever comes first closes the picture, so a later 3 adds
  // no notice, not even after an erase.
  const struct {
    const char* name;
    std::vector<std::int32_t> ends;
    std::size_t scanEnded;
  } cases[] = {
      {"empty band", {2}, 1},
      {"end of the pass", {3}, 1},
      {"empty band, then the end of the pass", {2, 3}, 1},
      {"end of the pass twice", {3, 3}, 1},
      {"erased", {4}, 0},
      {"erased, then the end of the pass", {4, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new listener for each row starts with an empty list. It is removed at the end of the row,
    // before the next one is added.
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard, std::nullopt);
    control->Startup();
    std::vector<std::uint8_t> header = Header(100, 50, 24, 15000);
    mSA->ImageCallback(1, 0, 0, std::int32_t(header.size()), header.data());
    std::vector<std::uint8_t> lines(300);
    mSA->ImageCallback(2, 0, 0, 300, lines.data());
    for (std::int32_t type : c.ends) mSA->ImageCallback(type, 0, 0, 0, nullptr);
    EXPECT_EQ(std::count(listener->heard.begin(), listener->heard.end(), "ScanEndedNotification"),
              std::ptrdiff_t(c.scanEnded));
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    control->Shutdown();
  }
}

// A header is refused for being under 40 bytes, for a zero width or height, or for a depth of 16;
// it then leaves no image and one trace line. A negative height counts by its absolute value. A
// row is padded to 4 bytes: 100 pixels of 1 bit need 13 bytes and take 16, 10 pixels of 4 bits
// need 5 and take 8, whatever smaller size the header states.
TEST_F(ScanControlTest, ImageHeadersAreCheckedBeforeUse) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> header;
    bool image;
    std::uint32_t bytesPerRow;
    std::int32_t height;
  } cases[] = {
      {"short", Header(100, 50, 24, 15000, 39), false, 0, 0},
      {"no width", Header(0, 50, 24, 15000), false, 0, 0},
      {"no height", Header(100, 0, 24, 15000), false, 0, 0},
      {"depth 16", Header(100, 50, 16, 15000), false, 0, 0},
      {"negative height", Header(100, -50, 8, 5000), true, 100, 50},
      {"size too small for a row", Header(100, 50, 1, 10), true, 16, 50},
      {"4 bits, the DIB row", Header(10, 2, 4, 8), true, 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made before Startup, so an accepted header requires that Startup leaves no trace line
    // either.
    orv_test::TraceLines traces;
    control->Startup();
    std::vector<std::uint8_t> h = c.header;
    mSA->ImageCallback(1, 0, 0, std::int32_t(h.size()), h.data());
    EXPECT_EQ(bool(control->ImageRef()), c.image);
    if (c.image) {
      EXPECT_EQ(control->ImageRef()->bytesPerRow, c.bytesPerRow);
      EXPECT_EQ(control->ImageRef()->height, c.height);
      EXPECT_TRUE(traces.Lines().empty());
    } else {
      EXPECT_EQ(traces.Lines().size(), 1u);
    }
    // A batch of a line and a half takes the whole line only.
    if (c.image) {
      // For the row of 16 bytes this is a batch of 24: one line and 8 bytes over.
      std::vector<std::uint8_t> batch(c.bytesPerRow * 3 / 2, 0);
      mSA->ImageCallback(2, 0, 0, std::int32_t(batch.size()), batch.data());
    }
    control->Shutdown();
  }
}

TEST_F(ScanControlTest, DeviceQuestionAnsweredDuringThePostOrZeroAtOnce) {
  control->Startup();
  // Answers from inside the notification, while MessageCallback is still waiting for its post to
  // return. With 0 it stays silent. The raw pointer is good because the fixture owns the control
  // for longer.
  struct Answerer {
    ScanControl* control;
    std::int32_t answer;
    void Heard(const NSNotification&) {
      if (answer) control->ReturnValue(answer);
    }
  };
  // The silent case comes after the two answers, so a reply remembered from an earlier question
  // would show as a wrong result.
  for (std::int32_t answer : {1, 2, 0}) {
    SCOPED_TRACE(answer);
    auto a = std::make_shared<Answerer>(Answerer{control.get(), answer});
    NSNotificationCenter::DefaultCenter().AddObserver(a, &Answerer::Heard,
                                                      std::string("GetDeviceNotification"));
    orv_test::TraceLines traces;
    const HRESULT r = mSA->MessageCallback(6);
    // None: neither device.
    EXPECT_EQ(r, answer == 1 ? 0x80000 : answer == 2 ? 0x80001 : 0);
    EXPECT_EQ(traces.Lines().size(), answer == 0 ? 1u : 0u);
    // Otherwise the observer of an earlier round would answer the next question as well.
    NSNotificationCenter::DefaultCenter().RemoveObserver(a.get());
  }
  EXPECT_EQ(mSA->MessageCallback(5), 0);
}

TEST_F(ScanControlTest, SameSelectionReportedTwiceIsPostedOnce) {
  auto listener = std::make_shared<Listener>();
  NSNotificationCenter::DefaultCenter().AddObserver(
      listener, &Listener::Heard, std::string("SelectionRectChangedNotification"));
  control->Startup();
  // The engine's rectangle stays the same for both reports, so the second differs in nothing from
  // what was last posted.
  RecordingKivra::Current()->rects["SelectionRect"] = tagRECT{1, 2, 3, 4};
  mSA->SelectionRectChanged();
  mSA->SelectionRectChanged();
  EXPECT_EQ(listener->heard.size(), 1u);
}

}  // namespace

namespace {

// Events from another thread reach no window: the sink answers 0 with one
// trace line and posts nothing.
TEST_F(ScanControlTest, EventsOffTheMainThreadAreNotShown) {
  auto listener = std::make_shared<Listener>();
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard, std::nullopt);
  control->Startup();
  orv_test::TraceLines traces;
  HRESULT answer = -1;
  // Joined at once, so the answer and the trace line are complete before they are read and no two
  // threads touch them together.
  std::thread([&] { answer = mSA->UpdateUIControls(); }).join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(traces.Lines().size(), 1u);
  EXPECT_TRUE(listener->heard.empty());
  // The same call on the main thread does post, so the silence above is due to the thread.
  mSA->UpdateUIControls();
  EXPECT_EQ(listener->heard, std::vector<std::string>{"UpdateUIControlsNotification"});
}

}  // namespace
