// Requests from outside the window, on the recording backend with the
// recording engine: the all-in-one's events (the plug-in's destinations and
// the button's record), the photo software's folder, a request for a
// creator the scanner lacks, and the TWAIN client's triplets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSView.h"
#include "platform/appleevents/AppleEvents.h"
#include "platform/appleevents/HandOver.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/twain/TwainWire.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/events/EventRecords.h"
#include "scanner/ui/tests/ControllerScope.h"

namespace fs = std::filesystem;
namespace tw = orv::twain;

namespace {

// An event of class/id to this application whose direct object is a list
// of `items` (type, bytes); the caller disposes of it.
AppleEvent EventWith(const char (&eventClass)[5], const char (&eventID)[5],
                     const std::vector<std::pair<DescType, std::vector<std::uint8_t>>>& items) {
  const OSType signature = kScanwiseSignature;
  AEAddressDesc target{};
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  AppleEvent event{};
  AECreateAppleEvent(FourCC(eventClass), FourCC(eventID), &target, kAutoGenerateReturnID,
                     kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  AEDescList list{};
  AECreateList(nullptr, 0, false, &list);
  for (const auto& [type, bytes] : items)
    AEPutPtr(&list, 0, type, bytes.data(), Size(bytes.size()));
  AEPutParamDesc(&event, keyDirectObject, &list);
  AEDisposeDesc(&list);
  return event;
}

std::string PathOf(CFURLRef url) {
  char path[4096] = {0};
  if (url == nullptr ||
      !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)) {
    return "";
  }
  return path;
}

std::string ScanFileName() {
  CFStringRef name = nullptr;
  if (!StateValues::Instance().GetScanFileName(&name) || name == nullptr) return "";
  char text[1024] = {0};
  CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
  CFRelease(name);
  return text;
}

class OutsideRequestTest : public orv_test::ControllerFixture {
 protected:
  OutsideRequestTest() : ControllerFixture("orv-outside-request") {
    // The services' test plug-in, of the layout before 2.0.0 (its records'
    // later fields take the defaults): destination n has resolution n.
    const std::string bundle =
        "root/Library/Application Support/Orvane/Plugins/Orv AiO ScanDestinations.shlb/Contents";
    fs::create_directories(folder.PathOf(bundle + "/MacOS"));
    folder.Write(bundle + "/Info.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>CFBundleExecutable</key><string>Destinations</string>"
                 "<key>CFBundleVersion</key><string>1.0</string></dict></plist>\n");
    fs::copy_file(ORV_AIO_DESTINATIONS_PLUGIN, folder.PathOf(bundle + "/MacOS/Destinations"));
  }
  ~OutsideRequestTest() override {
    StateValues::Instance().SetScanFolder(nullptr);
    StateValues::Instance().SetFromButton(false);
    StateValues::Instance().PutTwainShowUI(false);
  }
  std::size_t Previews() const { return Engine()->Calls("Preview").size(); }
  std::shared_ptr<NSSavePanel> PanelUp() const {
    return std::dynamic_pointer_cast<NSSavePanel>(NSApp.AttachedSheet(*controller->MainWindow()));
  }
  std::string SheetMessage() const {
    auto sheet = NSApp.AttachedSheet(*controller->MainWindow());
    auto message = sheet ? std::dynamic_pointer_cast<NSTextField>(sheet->FindView("message"))
                         : std::shared_ptr<NSTextField>();
    return message ? message->StringValue() : "";
  }
};

// The all-in-one's events: each reads its destination of the plug-in
// (resolution 101 to 106, previewed, kind 3 by the old layout's defaults)
// and changes what its event says; every one is previewed here, the
// window staying.
TEST_F(OutsideRequestTest, TheAllInOnesEventsReadTheirDestinations) {
  const struct {
    char id[5];
    std::uint32_t resolution;
    std::uint16_t source;
    std::uint16_t scale;
    std::int32_t transport;
    OSType creator;
    std::int32_t analysis;
  } rows[] = {
      {"Pict", 101, 1, 100, 3, FourCC("OVif"), 3},
      {"Docu", 102, 4, 100, 3, FourCC("OVif"), 3},
      {"Nega", 103, 3, 250, 3, FourCC("OVif"), 3},
      {"Slid", 104, 2, 250, 3, FourCC("OVif"), 3},
      // A preview in this application: kind 0, and the window stays.
      {"Prev", 105, 1, 100, 0, kScanwiseSignature, 3},
      {"Spdf", 106, 1, 100, 3, FourCC("OVif"), 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    Relaunch({{"DeviceUsed", 2}, {"SpfTmaScale", 2.504}, {"XPAReady", 1}});
    AppleEvent event = EventWith("Scan", r.id, {});
    EXPECT_EQ(controller->handleAiOAppleEvent(FourCC(r.id), event), noErr);
    AEDisposeDesc(&event);
    const DocInfo& d = controller->m_DocInfo;
    EXPECT_EQ(d.resolution, r.resolution);
    EXPECT_EQ(d.scanSource, r.source);
    EXPECT_EQ(d.scale, r.scale);
    EXPECT_EQ(d.transport, r.transport);
    EXPECT_EQ(d.currentCreator, r.creator);
    EXPECT_EQ(d.nCropSelection, r.analysis);
    EXPECT_EQ(controller->m_Device, 2);
    EXPECT_TRUE(StateValues::Instance().GetFromButton());
    EXPECT_EQ(Previews(), 1u);
    // A preview here leaves no request running.
    EXPECT_EQ(controller->m_bButtonPushed, r.creator != kScanwiseSignature);
  }
}

// The all-in-one button's record: above 384 bytes refused before anything
// runs; shorter read as if zeros filled it (a record of 352 bytes has no
// kind: a preview here); its output file never read.
TEST_F(OutsideRequestTest, TheButtonsRecordIsReadWithinItsSize) {
  DestinationInfo pdf{};
  pdf.imageFileType = 9;
  pdf.colorLevel = 2;
  pdf.resolution = 240;
  pdf.preview = 1;
  pdf.transport = 8;
  pdf.scale = 100;
  pdf.cropSelection = 1;
  pdf.fileNameReference = 0x12345678;
  const std::vector<std::uint8_t> whole = orv::scanevents::EncodeDestinationInfo(pdf);
  ASSERT_EQ(whole.size(), 384u);
  std::vector<std::uint8_t> longer = whole, old(whole.begin(), whole.begin() + 352);
  longer.push_back(0);
  const struct {
    const char* name;
    const std::vector<std::uint8_t>* record;
    OSErr answer;
    bool taken;
    std::int32_t transport;
  } rows[] = {
      {"384 bytes", &whole, noErr, true, 8},
      {"385 bytes", &longer, errAEWrongDataType, false, 0},
      {"352 bytes", &old, noErr, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Relaunch({{"DeviceUsed", 2}});
    AppleEvent event = EventWith("Scan", "bAiO", {{typeWildCard, *r.record}});
    EXPECT_EQ(controller->handleAiOAppleEvent(FourCC("bAiO"), event), r.answer);
    AEDisposeDesc(&event);
    EXPECT_EQ(controller->m_bDocInfoValid, r.taken);
    EXPECT_EQ(controller->m_DocInfo.resolution, r.taken ? 240u : 0u);
    EXPECT_EQ(controller->m_DocInfo.outputType, r.taken ? 2001 : 0);
    EXPECT_EQ(controller->m_DocInfo.transport, r.transport);
    EXPECT_EQ(Previews(), r.taken ? 1u : 0u);
    if (r.taken) {
      EXPECT_EQ(StateValues::Instance().GetLaunchType(), DEVICE_TYPE(2));
    }
  }
}

// The fake all-in-one button: destination 106 converted, automatic type
// off, the scan from a button, valid; nothing runs.
TEST_F(OutsideRequestTest, TheFakeAllInOneButtonsRequest) {
  Relaunch({{"DeviceUsed", 2}});
  StateValues::Instance().SetFromButton(false);
  controller->InitFakeButtonAiO();
  const DocInfo& d = controller->m_DocInfo;
  const std::vector<std::uint32_t> fields = {d.resolution,
                                             d.outputType,
                                             d.scanSource,
                                             d.scale,
                                             std::uint32_t(d.transport),
                                             d.currentCreator,
                                             std::uint32_t(d.xfileFormat),
                                             std::uint32_t(d.nCropSelection),
                                             d.bPreview};
  EXPECT_EQ(fields, (std::vector<std::uint32_t>{106, 2000, 1, 100, 3, FourCC("OVif"), 1, 3, 1}));
  EXPECT_TRUE(controller->m_bDocInfoValid);
  EXPECT_TRUE(StateValues::Instance().GetFromButton());
  EXPECT_EQ(Engine()->Calls("put_AutoTypeEnabled"),
            std::vector<std::string>{"put_AutoTypeEnabled 0"});
  EXPECT_EQ(Previews(), 0u);
}

// A scanner button's request for a creator the scanner's destinations
// lack becomes a preview here, the window staying.
TEST_F(OutsideRequestTest, ACreatorTheScannerLacksGivesAPreviewHere) {
  Relaunch({});
  orv::scanevents::DocInfo request;
  request.resolution = 300;
  request.outputType = 2000;
  request.scanSource = 1;
  request.scale = 100;
  request.transport = 1;
  request.defaultCreator = request.currentCreator = FourCC("Zzzz");
  request.bPreview = 0;
  AppleEvent event = EventWith("OVSC", "BPSH", {{typeWildCard, EncodeDocInfo(request)}}), reply{};
  EXPECT_EQ(controller->handleSVButtonAppleEventWithReplyEvent(event, reply), noErr);
  AEDisposeDesc(&event);
  EXPECT_EQ(controller->m_DocInfo.currentCreator, kScanwiseSignature);
  EXPECT_EQ(controller->m_DocInfo.bPreview, 1);
  EXPECT_EQ(Previews(), 1u);
  EXPECT_FALSE(controller->m_bButtonPushed);
}

// The photo software's folder: the "jpg" panel opens there as a sheet; its
// OK gives the scan folder and name, a folder nothing can be written into
// "ReadOnlyFolder" and the previous folder, Cancel the folder given; then
// a colour photo at 200 dpi for the studio, previewed.
TEST_F(OutsideRequestTest, ThePhotoSoftwaresFolderOpensTheJpegPanelThere) {
  folder.MakeFolder("photos");
  folder.MakeFolder("previous");
  folder.Write("photos/plain", "not a folder\n");
  const std::string photos = folder.PathOf("photos");
  const struct {
    const char* name;
    std::optional<std::string> answer;
    std::string scanFolder;
    std::string scanName;
    bool readOnly;
  } rows[] = {
      {"OK", photos + "/beach.jpg", photos, "beach", false},
      {"Cancel", std::nullopt, photos, "", false},
      {"a file for a folder", photos + "/plain/beach.jpg", folder.PathOf("previous"), "beach",
       true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Relaunch({});
    const std::string previous = folder.PathOf("previous");
    StateValues::Instance().SetScanFolder(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(previous.c_str()), CFIndex(previous.size()), true));
    StateValues::Instance().SetScanFileName(CFSTR(""));
    EXPECT_TRUE(controller->ApplicationOpenFile(photos));
    auto panel = PanelUp();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Directory(), photos);
    EXPECT_EQ(panel->RequiredFileType(), "jpg");
    EXPECT_TRUE(controller->m_bButtonPushed);
    // A second folder while the panel is up is ignored.
    EXPECT_TRUE(controller->ApplicationOpenFile(folder.PathOf("previous")));
    EXPECT_EQ(PanelUp(), panel);
    EXPECT_EQ(Previews(), 0u);
    orv::appkit::AnswerSavePanel(*panel, r.answer);
    EXPECT_EQ(PathOf(StateValues::Instance().GetScanFolder()), r.scanFolder);
    EXPECT_EQ(ScanFileName(), r.scanName);
    EXPECT_EQ(SheetMessage().rfind("ReadOnlyFolder", 0) == 0, r.readOnly) << SheetMessage();
    const DocInfo& d = controller->m_DocInfo;
    EXPECT_EQ(d.resolution, 200u);
    EXPECT_EQ(d.outputType, 2000);
    EXPECT_EQ(d.scanSource, 1);
    EXPECT_EQ(d.currentCreator, FourCC("OVSd"));
    EXPECT_EQ(d.imageFileType, 4);
    EXPECT_EQ(d.bPreview, 1);
    const auto puts = Engine()->Calls("put_FinalResolution");
    EXPECT_NE(std::find(puts.begin(), puts.end(), "put_FinalResolution 200"), puts.end());
  }
  // What is no folder, and requests while a TWAIN client or another request
  // holds the window, open nothing.
  Relaunch({});
  EXPECT_FALSE(controller->ApplicationOpenFile(folder.PathOf("photos/plain")));
  controller->m_bButtonPushed = true;
  EXPECT_TRUE(controller->ApplicationOpenFile(photos));
  controller->m_bButtonPushed = false;
  controller->m_pTwain = std::make_shared<NSObject>();
  EXPECT_TRUE(controller->ApplicationOpenFile(photos));
  controller->m_pTwain.reset();
  EXPECT_FALSE(PanelUp());
  // On an all-in-one whose destinations have no studio the destination is
  // the localised default (by its key: a test has no main bundle).
  Relaunch({{"DeviceUsed", 2}});
  EXPECT_TRUE(controller->ApplicationOpenFile(photos));
  ASSERT_TRUE(PanelUp());
  orv::appkit::AnswerSavePanel(*PanelUp(), std::nullopt);
  EXPECT_EQ(controller->m_ApplicationName, "Jpeg to Orv Lumetta Studio");
}

// An open-documents event opens each folder as the photo software's.
TEST_F(OutsideRequestTest, OpenDocumentsOpensEachFolder) {
  folder.MakeFolder("photos");
  Relaunch({});
  AppleEvent event{};
  const OSType signature = kScanwiseSignature;
  AEAddressDesc target{};
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  AECreateAppleEvent(orv::ae::kCoreEventClass, orv::ae::kAEOpenDocuments, &target,
                     kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEDescList list{};
  AECreateList(nullptr, 0, false, &list);
  orv::ae::PutFSRef(&list, 0, FSRef{folder.PathOf("photos")});
  AEPutParamDesc(&event, keyDirectObject, &list);
  AppleEvent reply{};
  EXPECT_EQ(controller->handleOpenDocumentsAppleEvent(event, reply), noErr);
  auto panel = PanelUp();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Directory(), folder.PathOf("photos"));
  panel->Cancel();
  AEDisposeDesc(&list);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
}

// One triplet from the client "Clasp" as the data source sends it.
AppleEvent Triplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const tw::Bytes& data) {
  tw::TwainEventRec record{};
  const char name[] = "Clasp";
  record.Source.ProductName[0] = char(std::strlen(name));
  std::memcpy(record.Source.ProductName + 1, name, std::strlen(name));
  record.DG = dg;
  record.Dat = dat;
  record.Msg = msg;
  record.Result = TWRC_FAILURE;
  record.sizeofpData = tw::kGenericDataSize;
  record.processor = tw::kProcessorLittleEndian;
  const tw::RecordBytes bytes = tw::EncodeRecord(record);
  return EventWith("OVTE", "OVTI",
                   {{tw::kRecordItemType, std::vector<std::uint8_t>(bytes.begin(), bytes.end())},
                    {tw::kDataItemType, std::vector<std::uint8_t>(data.begin(), data.end())}});
}

// An empty reply, as the event server makes one.
AppleEvent Reply() { return EventWith("aevt", "ansr", {}); }

// The record the reply's direct object carries.
tw::TwainEventRec RepliedRecord(const AppleEvent& reply) {
  tw::TwainEventRec record{};
  AEDescList items{};
  std::uint8_t bytes[tw::kRecordSize] = {};
  Size size = 0;
  if (AEGetParamDesc(&reply, keyDirectObject, typeAEList, &items) == noErr &&
      AEGetNthPtr(&items, 1, tw::kRecordItemType, nullptr, nullptr, bytes, sizeof bytes, &size) ==
          noErr) {
    tw::DecodeRecord(bytes, std::size_t(size), record);
  }
  AEDisposeDesc(&items);
  return record;
}

// The TWAIN client's session: the launch marked; the first triplet makes
// the session, which the next reuses, the pop-up locked to the client once;
// ShowUI brings the window up; a button meanwhile is ignored; the session's
// end quits at the next status tick.
TEST_F(OutsideRequestTest, TheTwainClientsSessionHoldsTheWindowUntilItEnds) {
  Relaunch({});
  auto popUp =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  ASSERT_TRUE(popUp);
  AppleEvent launch = EventWith("OVTE", "OVTO", {}), reply{};
  EXPECT_EQ(controller->handleTwainLaunchAppleEventWithReplyEvent(launch, reply), noErr);
  AEDisposeDesc(&launch);
  EXPECT_TRUE(StateValues::Instance().GetTwainLaunched());

  controller->m_bButtonPushed = true;
  reply = Reply();
  TW_CAPABILITY count{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
  AppleEvent first = Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_GET, tw::Encode(count));
  EXPECT_EQ(controller->handleTwainCommandAppleEventWithReplyEvent(first, reply), noErr);
  AEDisposeDesc(&first);
  EXPECT_EQ(RepliedRecord(reply).Result, TWRC_SUCCESS);
  AEDisposeDesc(&reply);
  ASSERT_TRUE(controller->m_pTwain);
  EXPECT_FALSE(controller->m_bButtonPushed);
  const std::shared_ptr<NSObject> session = controller->m_pTwain;
  EXPECT_EQ(popUp->ItemTitleAtIndex(0), "Clasp");
  EXPECT_FALSE(popUp->IsEnabled());
  // Locked once: enabled again by hand, the next triplet leaves it so.
  popUp->SetEnabled(true);
  controller->MainWindow()->OrderOut();
  TW_USERINTERFACE ui{TWAIN_TRUE, TWAIN_FALSE, nullptr};
  reply = Reply();
  AppleEvent enable = Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, tw::Encode(ui));
  EXPECT_EQ(controller->handleTwainCommandAppleEventWithReplyEvent(enable, reply), noErr);
  AEDisposeDesc(&enable);
  AEDisposeDesc(&reply);
  EXPECT_EQ(controller->m_pTwain, session);
  EXPECT_TRUE(popUp->IsEnabled());
  EXPECT_TRUE(controller->MainWindow()->IsVisible());

  // A button during the session does nothing.
  orv::scanevents::DocInfo request;
  request.resolution = 300;
  request.scale = 100;
  request.currentCreator = FourCC("OVif");
  AppleEvent button = EventWith("OVSC", "BPSH", {{typeWildCard, EncodeDocInfo(request)}}),
             buttonReply{};
  EXPECT_EQ(controller->handleSVButtonAppleEventWithReplyEvent(button, buttonReply), noErr);
  AEDisposeDesc(&button);
  EXPECT_FALSE(controller->m_bDocInfoValid);
  EXPECT_FALSE(controller->m_bButtonPushed);

  // The client disables the source: the session is over, the application
  // quits at its next status tick.
  EXPECT_FALSE(controller->m_bTwainQuit);
  reply = Reply();
  AppleEvent disable = Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, tw::Encode(ui));
  EXPECT_EQ(controller->handleTwainCommandAppleEventWithReplyEvent(disable, reply), noErr);
  AEDisposeDesc(&disable);
  AEDisposeDesc(&reply);
  EXPECT_FALSE(controller->m_pTwain);
  EXPECT_TRUE(controller->m_bTwainQuit);
}

// A record that is not one begins no session.
TEST_F(OutsideRequestTest, ATripletWithoutARecordBeginsNoSession) {
  Relaunch({});
  AppleEvent event = EventWith("OVTE", "OVTI", {{tw::kRecordItemType, {1, 2, 3}}}), reply{};
  EXPECT_EQ(controller->handleTwainCommandAppleEventWithReplyEvent(event, reply),
            errAEWrongDataType);
  AEDisposeDesc(&event);
  EXPECT_FALSE(controller->m_pTwain);
  EXPECT_FALSE(controller->m_bTwainQuit);
}

}  // namespace
