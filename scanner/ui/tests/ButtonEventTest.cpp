// The scanner button's event ('OVSC'/'BPSH') as the front-panel software
// sends it: its 48-byte request taken into the window's request, other
// sizes refused before anything is done, the request that no scanner sent,
// and the requests ignored while a TWAIN client or another request holds
// the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appleevents/AppleEvents.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/events/EventRecords.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/scan/TraceLines.h"

namespace {

// The event with `item` as its direct object's one item (none: no direct
// object); the caller disposes of it.
AppleEvent ButtonEvent(const std::vector<std::uint8_t>* item) {
  // The signature needs a variable of its own, since AECreateDesc takes the address and size of
  // the data, not a value.
  const OSType signature = kScanwiseSignature;
  AEAddressDesc target{};
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  AppleEvent event{};
  AECreateAppleEvent(FourCC("OVSC"), FourCC("BPSH"), &target, kAutoGenerateReturnID,
                     kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  // A null item and an empty one differ: null leaves the direct object out altogether, which the
  // handler answers with errAEDescNotFound.
  if (item != nullptr) {
    AEDescList list{};
    AECreateList(nullptr, 0, false, &list);
    // Apple event lists count from 1, so this is the first item. The event takes its own copy of
    // the list below, and the local one is disposed of afterwards.
    AEPutPtr(&list, 1, typeWildCard, item->data(), Size(item->size()));
    AEPutParamDesc(&event, keyDirectObject, &list);
    AEDisposeDesc(&list);
  }
  return event;
}

class ButtonEventTest : public orv_test::ControllerFixture {
 protected:
  ButtonEventTest() : ControllerFixture("orv-button-event") {}
};

TEST_F(ButtonEventTest, TheButtonsRequestIsTakenOnlyWhole) {
  // The resolution of 450 also serves as a marker: the test looks for this number among the
  // engine's calls to tell whether the request ran.
  orv::scanevents::DocInfo request;
  request.original = 1;
  request.resolution = 450;
  request.outputType = 2001;
  request.scanSource = 4;
  request.scale = 100;
  request.transport = 3;
  request.defaultCreator = FourCC("OVif");
  request.currentCreator = FourCC("OVpf");
  request.imageFileType = 9;
  request.nCropSelection = 3;
  request.bPreview = 1;
  request.copies = 2;
  const std::vector<std::uint8_t> whole = orv::scanevents::EncodeDocInfo(request);
  // This has to stop the test, since the other items are cut from this one. One byte less gives 47
  // and one more gives 49, the nearest sizes on either side.
  ASSERT_EQ(whole.size(), 48u);
  std::vector<std::uint8_t> shorter(whole.begin(), whole.end() - 1), longer = whole;
  longer.push_back(0);
  // The right size alone is not enough: zero bytes pass the size check but end in the
  // missing-scanner error, with the request not marked valid.
  const std::vector<std::uint8_t> blank(48, 0);
  enum class Holder { kNone, kTwain, kRequest };
  // An ignored request is still answered with noErr, so the sender cannot tell it from one that
  // ran. The last row fixes the order of the checks: a short item during a TWAIN session gets the
  // size error, so the size is looked at before the holder.
  const struct {
    const char* name;
    const std::vector<std::uint8_t>* item;
    Holder holder;
    OSErr answer;
    bool taken;      // the request is the window's, valid, and run
    bool noScanner;  // m_error 3
  } rows[] = {
      {"48 bytes", &whole, Holder::kNone, noErr, true, false},
      {"47 bytes", &shorter, Holder::kNone, errAEWrongDataType, false, false},
      {"49 bytes", &longer, Holder::kNone, errAEWrongDataType, false, false},
      {"no direct object", nullptr, Holder::kNone, errAEDescNotFound, false, false},
      {"48 zero bytes", &blank, Holder::kNone, noErr, false, true},
      {"during a TWAIN session", &whole, Holder::kTwain, noErr, false, false},
      {"while another request runs", &whole, Holder::kRequest, noErr, false, false},
      {"a short item during a TWAIN session", &shorter, Holder::kTwain, errAEWrongDataType, false,
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows change the controller's flags by hand and by their requests, so each needs a fresh
    // start. A button flag left set would make the next request look like one to ignore.
    Relaunch({});
    // Any object that is not null will do here, because the handler only has to find the window
    // held.
    if (r.holder == Holder::kTwain) controller->m_pTwain = std::make_shared<NSObject>();
    if (r.holder == Holder::kRequest) controller->m_bButtonPushed = true;
    orv_test::TraceLines trace;
    AppleEvent event = ButtonEvent(r.item), reply{};
    EXPECT_EQ(controller->handleSVButtonAppleEventWithReplyEvent(event, reply), r.answer);
    AEDisposeDesc(&event);
    EXPECT_EQ(controller->m_bDocInfoValid, r.taken);
    EXPECT_EQ(controller->m_error, r.noScanner ? kMissingScannerError : 0);
    // In the row with a running request the flag was set by the test and must survive, although
    // the new request is ignored.
    const bool pushed = r.taken || r.noScanner || r.holder == Holder::kRequest;
    EXPECT_EQ(controller->m_bButtonPushed, pushed);
    // Both sides are truth values: the device must be 1 when the request was taken or came without
    // a scanner, and must not be 1 in the other rows.
    EXPECT_EQ(controller->m_Device == 1, r.taken || r.noScanner);
    // A taken request runs: its resolution reaches the engine.
    const auto puts = Engine()->Calls("put_FinalResolution");
    // Other resolutions may reach the engine in any row, so only a put of 450 counts, and a
    // refused or ignored request must leave none.
    EXPECT_EQ(std::count(puts.begin(), puts.end(), "put_FinalResolution 450") > 0, r.taken);
    if (r.taken) {
      const DocInfo& d = controller->m_DocInfo;
      EXPECT_EQ(d.original, 1);
      EXPECT_EQ(d.resolution, 450u);
      EXPECT_EQ(d.outputType, 2001);
      EXPECT_EQ(d.scanSource, 4);
      EXPECT_EQ(d.scale, 100);
      EXPECT_EQ(d.transport, 3);
      EXPECT_EQ(d.defaultCreator, FourCC("OVif"));
      EXPECT_EQ(d.currentCreator, FourCC("OVpf"));
      EXPECT_EQ(d.imageFileType, 9);
      EXPECT_EQ(d.nCropSelection, 3);
      EXPECT_EQ(d.bPreview, 1);
      EXPECT_EQ(d.copies, 2);
    } else {
      // A request that was refused or ignored must not have written its creator into the window's
      // request.
      EXPECT_EQ(controller->m_DocInfo.currentCreator, 0u);
    }
  }
}

// The fake button's request: a black-and-white document from the glass at
// 300 dpi and 100 %, recognised into plain text for 'txtt', previewed.
TEST_F(ButtonEventTest, TheFakeButtonsRequest) {
  Relaunch({});
  controller->InitFakeButton();
  const DocInfo& d = controller->m_DocInfo;
  // One vector lets a single comparison cover all the fields and print them together on failure.
  // The casts are there because a braced list does not accept narrowing conversions; the order
  // must match the expected list below.
  const std::vector<std::uint32_t> fields = {d.original,
                                             d.resolution,
                                             d.outputType,
                                             d.scanSource,
                                             d.scale,
                                             std::uint32_t(d.transport),
                                             d.defaultCreator,
                                             d.currentCreator,
                                             std::uint32_t(d.xfileFormat),
                                             std::uint32_t(d.imageFileType),
                                             std::uint32_t(d.nCropSelection),
                                             d.bKodachrome,
                                             d.bPreview,
                                             std::uint32_t(d.copies)};
  EXPECT_EQ(fields, (std::vector<std::uint32_t>{1, 300, 2002, 4, 100, 1, FourCC("txtt"),
                                                FourCC("txtt"), 2, 17, 4, 0, 1, 1}));
  // The fake request leaves the same three marks as a real one that was taken: the device, the
  // pushed flag and the valid flag.
  EXPECT_EQ(controller->m_Device, 1);
  EXPECT_TRUE(controller->m_bButtonPushed);
  EXPECT_TRUE(controller->m_bDocInfoValid);
}

}  // namespace
