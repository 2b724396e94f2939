// The scanner source over a scripted driver on a real board: ownership of
// the driver, the published values, the pulls (clipping, waits, cancel),
// the end of a pass and the idle unlock on the tick clock.
#include <gtest/gtest.h>

#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/device/stages/tests/RecordingKembra.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/TableParticipant.h"

#include <algorithm>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

namespace {

using orv_test::TableParticipant;

// A scripted driver for the stage: a test sets the public fields to choose what the calls answer,
// then reads the counters and vectors to see what the stage asked. The out-parameters are written
// without a null check, so the stage has to pass real pointers. Calls that are not overridden here
// fall to RecordingKembra.
class SourceKembra : public orv_stages_test::RecordingKembra {
 public:
  explicit SourceKembra(std::vector<const char*>* journal) : fJournal(journal) {}
  Result closeDriver() override {
    fJournal->push_back("closeDriver");
    return 0;
  }
  Result initDriver(const std::uint8_t*, const wchar_t* family, std::uint16_t kind,
                    const wchar_t* model) override {
    // Joining family, kind and model into one text lets a single comparison check all three
    // arguments, for example L"Scanvela/6/C9999A". The first argument is not recorded.
    fOpened = std::wstring(family) + L"/" + std::to_wstring(kind) + L"/" + model;
    return 0;
  }
  Result setLampTimeout(LAMP_STATE state) override {
    fLampTimeouts.push_back(state);
    return 0;
  }
  Result getScannerType(SCANNER_TYPE* type) override {
    *type = fType;
    return 0;
  }
  Result adfAvailable(std::uint8_t* available) override {
    *available = fFeederAvailable;
    return 0;
  }
  Result firstScanInit4(_SCAN_PROPS_4* properties) override {
    // The properties are copied, so a test can still inspect them after the call that passed them
    // has returned.
    fProps.push_back(*properties);
    return fFirstScanInitResult;
  }
  Result secondScanInit(std::uint32_t* bytesPerLine, std::uint32_t* lines) override {
    *bytesPerLine = fBytesPerLine;
    *lines = 7;
    return 0;
  }
  Result needsGammaTable(std::uint8_t* needs) override {
    *needs = fNeedsTables;
    return 0;
  }
  Result get6ColorCapable(std::uint8_t* capable) override {
    *capable = 1;
    return 0;
  }
  Result lampOn(std::uint8_t adapter) override {
    fLamps.push_back(adapter);
    return 0;
  }
  Result xpaReady(std::uint8_t* ready) override {
    *ready = fAdapterReady;
    return 0;
  }
  Result scanTerm() override {
    ++fScanTerms;
    return fScanTermResult;
  }
  Result finalScanInit() override {
    ++fScanStarts;
    return 0;
  }
  // Each read takes the next result from fScript. A nonzero result is returned at once with
  // *bytesRead untouched; a 0 entry or an empty script gives a full read of the size asked for.
  // The count and the size are recorded before that, so reads that answer with a wait or an error
  // count too. The image buffer is never filled.
  Result scan2(std::int32_t, std::uint8_t*, std::uint32_t size, std::uint32_t* bytesRead,
               std::uint32_t, std::uint32_t) override {
    ++fReads;
    fAsked.push_back(size);
    if (!fScript.empty()) {
      const Result r = fScript.front();
      fScript.pop_front();
      if (r != 0) return r;
    }
    *bytesRead = size;
    return 0;
  }
  Result cancelScan() override {
    ++fCancels;
    return 0;
  }
  Result CanCancel(std::uint8_t canCancel) override {
    fCanCancel.push_back(canCancel);
    return 0;
  }
  Result getNotificationEvents(std::uint32_t* flags, std::uint32_t* mask) override {
    *flags = 1;
    *mask = 0;
    return 0;
  }
  Result getScannerLocked(std::uint8_t* locked) override {
    *locked = fLocked;
    return 0;
  }
  Result unlockScanner() override {
    ++fUnlocks;
    return 0;
  }
  // The extent shows which unit was asked about: 2550 for the glass, 2560 with xpa set to 1 and
  // 2650 with adf set to 1. A value published from the wrong unit therefore fails its comparison.
  Result maxExtentX2(std::uint8_t xpa, std::uint16_t, std::uint8_t adf,
                     std::uint32_t* extent) override {
    *extent = 2550u + xpa * 10u + adf * 100u;
    return 0;
  }
  // The same scheme from a base of 3300, so adf set to 1 gives 3400.
  Result maxExtentY2(std::uint8_t xpa, std::uint16_t, std::uint8_t adf,
                     std::uint32_t* extent) override {
    *extent = 3300u + xpa * 10u + adf * 100u;
    return 0;
  }
  // The transparency unit's filter when asked with the flag set.
  Result getDeEchoFilter(std::uint8_t* filter) override {
    *filter = *filter != 0 ? 7 : 3;
    return 0;
  }
  // The text goes out in a fresh array with room for the terminator. No pointer to it is kept
  // here, so releasing it with delete[] falls to the caller.
  Result getXPAModelNumber(wchar_t** model) override {
    *model = new wchar_t[fXpaModel.size() + 1];
    std::wcscpy(*model, fXpaModel.c_str());
    return 0;
  }

  // Twenty characters, longer than the fifteen that are published, so that the default text
  // exercises the cut.
  std::wstring fXpaModel = L"ABCDEFGHIJKLMNOPQRST";
  // Borrowed from the fixture. It must outlive the driver, because closeDriver writes to it while
  // the stage is being destroyed.
  std::vector<const char*>* fJournal;
  // Results for the coming scan2 calls, front first; once they are used up, reads succeed.
  std::deque<Result> fScript;
  // Sizes in bytes, not in lines.
  std::vector<std::uint32_t> fAsked;
  int fReads = 0, fCancels = 0, fScanTerms = 0, fUnlocks = 0, fScanStarts = 0;
  Result fScanTermResult = 0;
  std::uint8_t fLocked = 0;
  std::wstring fOpened;
  std::vector<LAMP_STATE> fLampTimeouts;
  SCANNER_TYPE fType = kScannerFlatbed;
  std::uint8_t fFeederAvailable = 0;
  std::vector<_SCAN_PROPS_4> fProps;
  Result fFirstScanInitResult = 0;
  // Left at 0, this makes init refuse the pass with 25 once the driver has been opened; a test
  // that needs init to succeed sets it first.
  std::uint32_t fBytesPerLine = 0;
  std::uint8_t fNeedsTables = 0;
  std::vector<std::uint8_t> fLamps;
  std::uint8_t fAdapterReady = 0;
  std::vector<std::uint8_t> fCanCancel;
};

// The braces zero the fields that are not set here. The family, model and kind are the values that
// the opening and publishing checks expect back.
Zorla::_SCAN_DEV_INFO Record() {
  Zorla::_SCAN_DEV_INFO device{};
  std::wcscpy(device.deviceFamily, L"Scanvela");
  std::wcscpy(device.model, L"C9999A");
  device.deviceKind = 6;
  return device;
}

// Member order matters here. Members are destroyed in reverse, so the stage goes first, while the
// journal that closeDriver writes to and the board that the stage points at still exist.
struct Source {
  Source() {
    auto owned = std::make_unique<SourceKembra>(&journal);
    // The raw pointer is taken before release() hands the driver to the stage, since the
    // unique_ptr is empty afterwards.
    driver = owned.get();
    stage = std::make_unique<TScannerModelKembra>(&map, Record(), KembraPtr(owned.release()));
  }
  // A pass of `lines` lines of `bytes` bytes, as init leaves it.
  void Pass(std::int32_t lines, std::int32_t bytes) {
    // With one byte per pixel, the width in pixels is also the row length in bytes.
    // calcDependencies comes last because it works from the type, width and height set before it.
    stage->fOutputMap.type(kTypeGray8);
    stage->fOutputMap.width(bytes);
    stage->fOutputMap.height(lines);
    stage->fOutputMap.calcDependencies();
  }
  // `count` carries the lines wanted on the way in and the lines delivered on the way out. The
  // return value is the stage's own result code.
  std::int16_t Pull(std::int32_t* count) {
    Tbuffer buffer(&stage->fOutputMap);
    // The buffer gets at least one line, so a pull of 0 lines still has a real buffer behind it.
    buffer.resize(*count > 0 ? *count : 1);
    return stage->getImage(count, &buffer);
  }

  cCollabMap map;
  TableParticipant engine{&map,
                          {{kIMcancel, 0},
                           {kIMisPreview, 0},
                           {kIMscanMode, 0},
                           {kIMdevicePercent, 0},
                           {kIMthermometerStatus, 0}}};
  std::vector<const char*> journal;
  // Not owned: it dangles as soon as the stage is reset.
  SourceKembra* driver;
  std::unique_ptr<TScannerModelKembra> stage;
};

TEST(SourceStageTest, DriverClosedBeforeItGoesAndNoDriverIsError3) {
  Source s;
  // Destroying the stage destroys the driver too, so from here on only the journal may be read,
  // not s.driver. A single entry shows that the driver was closed exactly once.
  s.stage.reset();
  EXPECT_EQ(s.journal, std::vector<const char*>{"closeDriver"});

  cCollabMap map;
  // An empty KembraPtr stands for a missing driver, which construction accepts and initDriver then
  // reports.
  TScannerModelKembra none(&map, Record(), KembraPtr());
  EXPECT_EQ(none.initDriver(), 3);
}

TEST(SourceStageTest, PublishedValues) {
  Source s;
  ASSERT_EQ(s.stage->initDriver(), 0);
  EXPECT_EQ(s.driver->fOpened, L"Scanvela/6/C9999A");
  EXPECT_EQ(s.driver->fLampTimeouts, std::vector<LAMP_STATE>{kLampStateNormal});
  const auto& ids = TScannerModelKembra::PublishedIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kIMadfAbortStack), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), COLLAB_MSG(20605)), 0);
  // The pixel rows tell the units apart by the sums in maxExtentX2 and maxExtentY2. kIMxExtent is
  // the same width divided by 300 with 16 fractional bits: 2550 / 300 is 8.5, which gives 557056.
  struct Row {
    COLLAB_MSG id;
    COLLAB_VALUE value;
  } rows[] = {
      {kIMxExtentPixel, 2550},      {kIMyExtentPixel, 3300},      {kIMhwFlatbedXExtentPixel, 2550},
      {kIMhwADFYExtentPixel, 3400}, {kIMhwXPAXExtentPixel, 2560}, {kIMxExtent, 2550 * 65536 / 300},
      {kIMhwChannelToneMaps, 1},    {kIMhwConvolution, 0},        {kIMbestIQSpeedMode, 4},
      {kIMdeviceKind, 6},           {kIMlampTimeout, 1},
  };
  for (const Row& row : rows) EXPECT_EQ(s.engine.CoGetValue(row.id), row.value) << row.id;
  // The de-echo filter: the transparency unit's asks with the flag set,
  // the glass's with it clear.
  const Row deEcho[] = {{kIMdeEchoFilterXPA, 7}, {kIMdeEchoFilterReflective, 3}};
  for (const Row& row : deEcho) EXPECT_EQ(s.engine.CoGetValue(row.id), row.value) << row.id;
  // A text value travels on the board as a pointer cast to a number, so it is cast back and
  // compared by content.
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(s.engine.CoGetValue(kIMhwModelString)), L"C9999A");
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(s.engine.CoGetValue(kIMdeviceFamily)), L"Scanvela");
  // The adapter's model keeps the 15 characters that fit.
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(s.engine.CoGetValue(kIMxpaModelString)),
               L"ABCDEFGHIJKLMNO");
}

// An adapter whose model text is empty has none: the scanner's model stands
// for it, as it does for a driver that answers no text.
TEST(SourceStageTest, AnEmptyAdapterModelIsTheScannersModel) {
  Source s;
  s.driver->fXpaModel = L"";
  ASSERT_EQ(s.stage->initDriver(), 0);
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(s.engine.CoGetValue(kIMxpaModelString)), L"C9999A");
}

// Ten lines of 8 bytes are pulled six at a time. The first pull asks the driver for 48 bytes; the
// second is cut to the 4 lines left, or 32 bytes; the third finds nothing left, returns 0 lines
// with result 0 and makes no read.
TEST(SourceStageTest, PullsClipTheRequestAndStopWithoutTheDriver) {
  Source s;
  s.Pass(10, 8);
  std::int32_t count = 6;
  EXPECT_EQ(s.Pull(&count), 0);
  EXPECT_EQ(count, 6);
  count = 6;
  EXPECT_EQ(s.Pull(&count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(s.driver->fAsked, (std::vector<std::uint32_t>{48, 32}));
  count = 6;
  EXPECT_EQ(s.Pull(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s.driver->fReads, 2);
}

TEST(SourceStageTest, TheScanStartsOnceAPassWhateverThePullsTake) {
  Source s;
  s.stage->init();
  s.Pass(4, 8);
  // Pulls of 0 lines come first to show that they neither read nor cause a second start. The next
  // two take all 4 lines in two reads, and the last finds the pass used up.
  std::int32_t counts[] = {0, 0, 2, 2, 2};
  for (std::int32_t& count : counts) EXPECT_EQ(s.Pull(&count), 0);
  EXPECT_EQ(s.driver->fScanStarts, 1);
  EXPECT_EQ(s.driver->fReads, 2);
  // Ending the pass and beginning another allows a new start, so the total goes to 2. Pass has to
  // follow init, because it replaces the output shape that init leaves.
  s.stage->term();
  s.stage->init();
  s.Pass(4, 8);
  std::int32_t count = 4;
  EXPECT_EQ(s.Pull(&count), 0);
  EXPECT_EQ(s.driver->fScanStarts, 2);
}

TEST(SourceStageTest, WaitsPostDataStartedOnceAndCancelReachesTheDriverOncePerPull) {
  // The wait code is a positive number, while the cancel code has its top bit set and so is
  // negative as a signed result.
  constexpr IKembra::Result kWaiting = 0x00040001;
  constexpr auto kCancelPressed = static_cast<IKembra::Result>(0x80040009);
  {
    Source s;
    s.engine.Subscribe({kIMscanDataStarted});
    s.Pass(4, 8);
    // Three waits, then the script is empty and the fourth read succeeds. All of that happens
    // inside one pull, and the start of data is still posted only once.
    s.driver->fScript = {kWaiting, kWaiting, kWaiting};
    std::int32_t count = 4;
    EXPECT_EQ(s.Pull(&count), 0);
    EXPECT_EQ(std::count(s.engine.fHeard.begin(), s.engine.fHeard.end(), kIMscanDataStarted), 1);
    EXPECT_EQ(s.driver->fCancels, 0);
  }
  {
    Source s;
    s.stage->init();  // takes the driver's notification mask
    s.Pass(4, 8);
    s.engine.Set(kIMcancel, 1);
    // With cancel already set on the board, the waits keep the pull looping, yet the driver is
    // told to cancel just once. The pull ends with 1 when the driver answers that the scan was
    // cancelled.
    s.driver->fScript = {kWaiting, kWaiting, kWaiting, kCancelPressed};
    std::int32_t count = 4;
    EXPECT_EQ(s.Pull(&count), 1);
    EXPECT_EQ(s.driver->fCancels, 1);
    EXPECT_EQ(s.engine.Value(kIMcancel), 1);
  }
  {
    // Cancelled at the device: the board learns it.
    Source s;
    s.Pass(4, 8);
    s.driver->fScript = {kCancelPressed};
    std::int32_t count = 4;
    EXPECT_EQ(s.Pull(&count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s.engine.Value(kIMcancel), 1);
  }
}

// A failing scanTerm comes out of term as a small code, 0x80040007 as 7, but an abort requested on
// the board wins over it and gives 1.
TEST(SourceStageTest, TermPrecedence) {
  struct Row {
    COLLAB_VALUE abort;
    IKembra::Result scanTerm;
    std::int16_t expected;
  } rows[] = {
      {0, 0, 0},
      {0, static_cast<IKembra::Result>(0x80040007), 7},
      {1, static_cast<IKembra::Result>(0x80040007), 1},
  };
  for (const Row& row : rows) {
    Source s;
    s.engine.Set(kIMabortRequested, row.abort);
    s.driver->fScanTermResult = row.scanTerm;
    EXPECT_EQ(s.stage->term(), row.expected) << row.abort << " " << row.scanTerm;
  }
}

TEST(SourceStageTest, IdleUnlocksAfterMoreThan18000TicksAndNeverDuringAPass) {
  // Declared ahead of the stage, so that the times the stage takes come from the fake clock from
  // the start.
  orv_test::FakeClock clock;
  // Turns sixtieths of a second into the clock's millionths. The division truncates, so 1 is added
  // to reach the tick: one tick is 16666 + 1 = 16667, and 18000 ticks are 300000001. An argument
  // of 0 adds nothing.
  auto ticks = [&](std::int64_t n) { clock.Advance(n * 1000000 / 60 + (n ? 1 : 0)); };
  Source s;
  s.driver->fLocked = 1;
  s.stage->idle();
  ticks(18000);
  // At 18000 ticks the scanner is still locked; the limit has to be passed, not just reached, so
  // one more tick brings the unlock.
  s.stage->idle();
  EXPECT_EQ(s.driver->fUnlocks, 0);
  ticks(1);
  s.stage->idle();
  EXPECT_EQ(s.driver->fUnlocks, 1);

  Source busy;
  busy.driver->fLocked = 1;
  // The wait that follows is well over the limit, so the nonzero scan mode is the only thing
  // holding back the unlock.
  busy.engine.Set(kIMscanMode, 1);
  busy.stage->idle();
  ticks(20000);
  busy.stage->idle();
  EXPECT_EQ(busy.driver->fUnlocks, 0);
}

TEST(SourceStageTest, InitTellsTheDriverTheScanAndTakesItsSize) {
  Source s;
  s.engine.Set(kIMisPreview, 0);
  s.engine.Set(kIMxpaScanEnabled, 1);
  s.engine.Set(kIMphotoNegativeEnabled, 1);
  s.engine.Set(kIMimageType, 3);
  s.engine.Set(kIMs3lTMAEnabled, 1);
  s.engine.Set(kIMdustAndScratchEnabled, 1);
  s.engine.Set(kIMhwDustAndScratchEnabled, 0);
  s.engine.Set(kIMkodachromeEnabled, 0);
  s.engine.Set(kIManalysisDone, 3);
  // Set before initDriver, which asks for the adapter's lamp: the one recorded lampOn call has the
  // argument 1.
  s.driver->fAdapterReady = 1;
  ASSERT_EQ(s.stage->initDriver(), 0);
  EXPECT_EQ(s.driver->fLamps, std::vector<std::uint8_t>{1});
  // The template number is put to the stage, which publishes it, and not set in the engine's table
  // like the switches above. It comes back as XPATemplate.
  s.stage->CoPublisherPutValue(kIMxpaTemplateNumber, 2);
  s.driver->fBytesPerLine = 900;
  ASSERT_EQ(s.stage->init(), 0);
  // The driver's bytes per line give the width, its lines the height.
  EXPECT_EQ(s.stage->fOutputMap.fBytesPerRow, 900);
  EXPECT_EQ(s.stage->fOutputMap.fHeight, 7);
  EXPECT_EQ(s.stage->term(), 0);
  // One init and one term make one scanTerm; the refused pass below counts on from this 1.
  EXPECT_EQ(s.driver->fScanTerms, 1);
  ASSERT_EQ(s.driver->fProps.size(), 1u);
  const _SCAN_PROPS_4& p = s.driver->fProps[0];
  EXPECT_EQ(p.lowResPreview, 0);
  EXPECT_EQ(p.useXPA, 1);
  EXPECT_EQ(p.useADF, 0);
  EXPECT_EQ(p.photoNegative, 1);
  EXPECT_EQ(p.duplex, 0);
  EXPECT_EQ(p.XPATemplate, 2);
  EXPECT_EQ(p.XPATemplateType, 3);
  EXPECT_EQ(p.useHW_DS, 1);
  EXPECT_EQ(p.use6Color, 1);
  EXPECT_EQ(p.useGreySensor, 0);
  // No width has rows of 0 bytes: the pass is refused, and the scan the
  // driver took is ended at once, term adding none.
  s.driver->fBytesPerLine = 0;
  EXPECT_EQ(s.stage->init(), 25);
  EXPECT_EQ(s.driver->fScanTerms, 2);
  // The count reached 2 inside init, so a repeat here would show as 3.
  s.stage->term();
  EXPECT_EQ(s.driver->fScanTerms, 2);
}

// A driver that takes the tone tables and answers the proposal of 8-bit
// data under them with plain 8-bit RGB: the scan is still recorded as that
// proposal, so the decompression stage undoes the curve; a driver that
// turns it into another type is recorded as that type, and one without
// tables delivers what it answers.
TEST(SourceStageTest, APlainAnswerUnderTheToneTablesKeepsTheProposal) {
  struct Row {
    const char* what;
    std::uint8_t tables;
    _IMAGE_TYPE answer;
    IMAGE_TYPE recorded;
  };
  // Each row starts from image type 3 on the board. The first and last rows get the same answer
  // from the driver and differ only in the tables flag, which decides between recording the
  // proposal, 6, and the plain type, 0.
  const Row rows[] = {
      {"plain 8-bit RGB under tables", 1, {0, 8, 0}, 6},
      {"into channel 6 under tables", 1, {6, 8, 0}, 3},
      {"16 bits under tables", 1, {0, 16, 0}, 9},
      {"plain 8-bit RGB without tables", 0, {0, 8, 0}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Source s;
    s.engine.Set(kIMimageType, 3);
    s.driver->fBytesPerLine = 900;
    s.driver->fNeedsTables = row.tables;
    const _IMAGE_TYPE answer = row.answer;
    // The hook overwrites the proposed type in place, as a driver does that settles on another
    // one. It holds its own copy of the answer.
    s.driver->fOnImtyp = [answer](_IMAGE_TYPE* t) { *t = answer; };
    ASSERT_EQ(s.stage->initDriver(), 0);
    // The fixture's tone stage builds no tables: a driver that takes them
    // ends the pass after the sub-pipe's init with 2.
    EXPECT_EQ(s.stage->init(), row.tables != 0 ? 2 : 0);
    // The type is checked even where init returned 2, because it is recorded before the tone stage
    // fails.
    EXPECT_EQ(s.stage->fOutputMap.fType, row.recorded);
    s.stage->term();
  }
}

TEST(SourceStageTest, PutsAndMessages) {
  struct Row {
    const char* name;
    SCANNER_TYPE type;
    std::uint8_t feederAvailable, adapterReady;
    COLLAB_MSG id;
    COLLAB_VALUE value;  // a put, or for 20340 the board's switch before the message
    COLLAB_MSG read;
    COLLAB_VALUE expected;
    // The publisher of 20351 hears it first and posts 20206 inside it.
    std::vector<COLLAB_MSG> posts;
  } rows[] = {
      {"no feeder", kScannerFlatbed, 0, 0, kIMadfEnabled, 1, kIMadfEnabled, 0, {}},
      {"feeder",
       kScannerFlatbed,
       1,
       0,
       kIMadfEnabled,
       1,
       kIMadfEnabled,
       1,
       {kIMrescanCapable, kIMdeepPixelActive, kIMscannerBitDepth}},
      {"scroll-fed", kScannerScrollFed, 0, 0, kIMadfEnabled, 0, kIMadfEnabled, 1, {}},
      {"duplex without control", kScannerFlatbed, 1, 0, kIMuseADFDuplex, 1, kIMuseADFDuplex, 0, {}},
      {"deep pixel",
       kScannerFlatbed,
       0,
       0,
       kIMdeepPixelEnabled,
       1,
       kIMdeepPixelEnabled,
       1,
       {kIMdeepPixelActive}},
      {"adapter not ready", kScannerFlatbed, 0, 0, kIMxpaScanEnabled, 1, kIMxpaScanEnabled, 0, {}},
      {"adapter ready",
       kScannerFlatbed,
       0,
       1,
       kIMxpaScanEnabled,
       1,
       kIMxpaScanEnabled,
       1,
       {kIMdeepPixelActive, kIMscannerBitDepth}},
  };
  for (const Row& row : rows) {
    Source s;
    // The driver's answers and the board's switches are in place before initDriver, so whatever it
    // asks for already sees this row's case.
    s.driver->fType = row.type;
    s.driver->fFeederAvailable = row.feederAvailable;
    s.driver->fAdapterReady = row.adapterReady;
    s.engine.Set(kIMxpaScanEnabled, 0);
    s.engine.Set(kIMhasADFDuplexSWControl, 0);
    ASSERT_EQ(s.stage->initDriver(), 0) << row.name;
    s.engine.Subscribe({kIMrescanCapable, kIMscannerBitDepth, kIMdeepPixelActive});
    // Anything heard before the put is dropped, so the comparison at the end sees only the posts
    // that this row caused.
    s.engine.fHeard.clear();
    // This switch is kept in the engine's table, so it is set there and the message is delivered
    // to the stage by hand. The stage may write it back: without a ready adapter the 1 becomes 0.
    if (row.id == kIMxpaScanEnabled) {
      s.engine.Set(kIMxpaScanEnabled, row.value);
      s.stage->CoReceiveMessage(kIMxpaScanEnabled);
      EXPECT_EQ(s.engine.Value(row.read), row.expected) << row.name;
    } else {
      // The stage publishes these values itself and may refuse the put: without a feeder a 1 reads
      // back as 0, and on a scroll-fed scanner a 0 reads back as 1.
      s.stage->CoPublisherPutValue(row.id, row.value);
      EXPECT_EQ(s.stage->CoPublisherGetValue(row.read), row.expected) << row.name;
    }
    // Compares order and number as well as ids; an empty list means that the put or message must
    // post none of the subscribed ids.
    EXPECT_EQ(s.engine.fHeard, row.posts) << row.name;
  }
}

TEST(SourceStageTest, TheCancellationModeIsPutOnlyAndReachesTheDriver) {
  Source s;
  ASSERT_EQ(s.stage->initDriver(), 0);
  // The puts go through the board, which passes them to the stage as the publisher. Both reach the
  // driver in order, yet the read afterwards gives 0 although the last put was 1.
  s.engine.CoPutValue(kIMcancellationMode, 0);
  s.engine.CoPutValue(kIMcancellationMode, 1);
  EXPECT_EQ(s.driver->fCanCancel, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(s.engine.CoGetValue(kIMcancellationMode), 0);
}

// The callback interface is the stage itself, owned by its pipe, and the
// source names no class of its own.
TEST(SourceStageTest, TheCallbackInterfaceAndTheClassIdentifierAnswerFixedValues) {
  Source s;
  // Starts out non-null, so that the null found afterwards proves QueryInterface cleared it.
  void* object = &s;
  EXPECT_EQ(s.stage->QueryInterface(nullptr, &object), std::int32_t(0x80000004));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(s.stage->QueryInterface(nullptr, nullptr), std::int32_t(0x80000005));
  // Fixed answers, not a count: Release returns 2 right after AddRef returned 1 and destroys
  // nothing, as the empty journal confirms at the end.
  EXPECT_EQ(s.stage->AddRef(), 1u);
  EXPECT_EQ(s.stage->Release(), 2u);
  KembraClassId id = CLSID_KembraTibbard;
  EXPECT_EQ(s.stage->getKembraCLSID(&id), 0);
  EXPECT_EQ(id, CLSID_KembraTibbard);
  EXPECT_EQ(s.stage->getKembraCLSID(nullptr), 0);
  EXPECT_TRUE(s.journal.empty());
}

TEST(SourceStageTest, EventsSetTheThermometer) {
  Source s;
  s.Pass(2, 8);
  // Event 2 carries the percentage, and event 16 turns the status to 3. The 7 sent with event 3
  // must not replace the 42.
  s.stage->EventCallback(0, 2, 42, 0);
  s.stage->EventCallback(0, 16, 0, 0);
  s.stage->EventCallback(0, 3, 7, 0);  // ignored
  // The board is checked only after a pull, not straight after the events.
  std::int32_t count = 1;
  ASSERT_EQ(s.Pull(&count), 0);
  EXPECT_EQ(s.engine.Value(kIMdevicePercent), 42);
  EXPECT_EQ(s.engine.Value(kIMthermometerStatus), 3);
}

}  // namespace
