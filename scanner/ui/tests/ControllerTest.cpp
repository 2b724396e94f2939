// The application delegate on the recording backend with the recording
// engine: the start-up in its order, its edge cases, the menu table, the
// destination pop-up, the TWAIN client's name, the end.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/appleevents/EventServer.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/launch/Processes.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/ErrorHandling.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/Thermometer.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/TraceLines.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// ControllerScope.h's ControllerFixture loads the same nib in its constructor. The fixture here
// loads it on request, so a test can pick the engine's answers first and change the controller
// before the launch.
const std::string kNib = std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist";

// Each test calls Load, then usually Launch. The engine appears only in Launch, so Engine() is
// null after Load alone, and anything start-up is to find must be set before Launch.
class ControllerTest : public ::testing::Test {
 protected:
  // The private folders come before the backend, so whatever reads the environment from then on,
  // the controller included, finds preferences, home and temporary files below the test's own
  // folder.
  ControllerTest() {
    orv_test::UsePrivateFolders(folder, env);
    recording = orv_test::UseRecordingWindow();
  }
  // The destructor's body runs before the members are destroyed, so the engine is shut down and
  // the controller dropped while the private folders, the environment and the recording engine's
  // installation still hold.
  ~ControllerTest() override { orv_test::UnloadController(controller, nib); }
  // Loads the main nib (awakeFromNib runs) with the engine's answers.
  void Load(std::map<std::string, double> values = {{"XPAReady", 1}, {"PhotoNegativeCapable", 1}}) {
    // This replaces the whole map, so a key given for an earlier row of a table does not reach the
    // next engine. The map waits here until Launch makes the engine.
    RecordingKivra::NextValues() = std::move(values);
    // Loading again within one test replaces the nib but shuts no engine down. Tests that loop
    // over rows therefore call Shutdown or UnloadController themselves between two loads.
    nib = orv::appkit::LoadNib(kNib);
    ASSERT_EQ(nib.error, "");
    // The cast gives null both when the nib has no object of that name and when the object is of
    // another class; the assertion below catches either.
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    ASSERT_TRUE(controller);
  }
  // Kept apart from Load so that a test can act between the two, as the one that sets m_error
  // before the start does.
  void Launch() { controller->ApplicationDidFinishLaunching(); }
  RecordingKivra* Engine() const { return RecordingKivra::Current(); }

  // Declared first and so destroyed last: the folder outlives the environment that names it and
  // the controller that writes below it.
  orv_test::TempFolder folder{"orv-scanui"};
  orv_test::EnvironmentScope env;
  orv_test::FakeClock clock;
  RecordingKivra::Install install;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
};

// `sub` appears in `all` in its order (other entries between).
bool InOrder(const std::vector<std::string>& all, const std::vector<std::string>& sub,
             std::string* missing) {
  // The position only moves forward, which is what makes the check one of order. With all = {A, B,
  // C} and sub = {C, A}, C is found at 2, the search for A goes on from 3, reaches the end, and A
  // is reported missing.
  std::size_t at = 0;
  for (const std::string& want : sub) {
    while (at < all.size() && all[at] != want) ++at;
    // Reaching the end means the wanted entry does not occur after the previous match, though it
    // may well occur before it. `missing` is written in this case alone, and an empty `sub` is
    // always in order.
    if (at == all.size()) {
      *missing = want;
      return false;
    }
    // Stepping past the match makes a repeated entry need a second occurrence. The start-up list
    // names get_DeviceUsed twice, and without this step one call would satisfy both.
    ++at;
  }
  return true;
}

TEST_F(ControllerTest, StartUpInItsOrder) {
  Load({{"XPAReady", 1}, {"PhotoNegativeCapable", 1}, {"DeviceUsed", 1}});
  Launch();
  // The journal is read through this pointer next, so a launch that made no engine has to end the
  // test here.
  ASSERT_NE(Engine(), nullptr);
  std::string missing;
  // The list is a subsequence, not the full journal: calls between the named ones are allowed, so
  // start-up may gain a call without breaking the test, but may not swap two of these.
  EXPECT_TRUE(InOrder(
      Engine()->journal,
      {"FinalConstruct", "ConnectEvents", "Startup", "put_JPEGCompressionQuality 100",
       "put_AllowedRect 0 0 540 470", "get_KodachromeAvail", "get_XPAReady", "get_XPAScanEnabled",
       "get_PhotoNegativeCapable", "get_PhotoNegativeEnabled", "get_ADFReady", "get_DeviceUsed",
       "put_EnhancedColorEnabled 0", "put_MultiPhotoEnabled 1", "get_DeviceUsed",
       "get_HWModelString", "get_T5RCapable", "put_T5RReflectiveEnabled 0", "put_T5RTMAEnabled 0"},
      &missing))
      << "missing " << missing;
  EXPECT_TRUE(controller->m_bFlatbedScan);
  EXPECT_TRUE(controller->m_bLaunchingFinished);
  EXPECT_TRUE(controller->MainWindow()->IsVisible());
  // Photos from glass keeps its three blanks.
  EXPECT_EQ(controller->MenuItemWithTag(101)->Title(), "   Photos from Glass");
  auto accept = std::dynamic_pointer_cast<NSButton>(controller->OutletNamed("mAcceptButton"));
  EXPECT_TRUE(accept->IsEnabled());
  EXPECT_EQ(accept->BezelStyle(), 11);
  EXPECT_EQ(controller->MainWindow()->BackgroundColor().red, 0.9);
  auto slider =
      std::dynamic_pointer_cast<NSSlider>(controller->OutletNamed("mAdaptiveLightingSlider"));
  EXPECT_EQ(slider->IntValue(), 25);
}

// The two items are looked up by tag and are absent, not just disabled, when the scanner can't
// serve them. Negatives need both answers: with adapter 0 and negatives 1 neither item is there.
TEST_F(ControllerTest, SourceItemsGoWithTheAdapter) {
  const struct {
    double adapter, negatives;
    bool slides, negativesItem;
  } cases[] = {{0, 1, false, false}, {1, 0, true, false}, {1, 1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.adapter) + " " + std::to_string(c.negatives));
    // The nib is loaded afresh for each row, because a launch without the adapter leaves a menu
    // that lacks the items the later rows expect.
    Load({{"XPAReady", c.adapter}, {"PhotoNegativeCapable", c.negatives}});
    Launch();
    EXPECT_EQ(controller->MenuItemWithTag(103) != nullptr, c.slides);
    EXPECT_EQ(controller->MenuItemWithTag(104) != nullptr, c.negativesItem);
    // Load replaces the controller without ending its engine, so the engine is shut down here
    // while the controller that owns the facade is still at hand.
    controller->Facade()->Shutdown();
  }
}

TEST_F(ControllerTest, WindowNeverSavedOpensCentred) {
  Load();
  // No launch is needed, as the window already has its place once the nib is loaded. The
  // preferences folder is new for the test, so no saved frame can move it. On a screen 1000 wide a
  // window 600 wide would start at x = 200.
  const NSRect f = controller->MainWindow()->Frame();
  const NSRect screen = orv::appkit::ScreenFrame();
  EXPECT_EQ(f.origin.x, (screen.size.width - f.size.width) / 2);
}

TEST_F(ControllerTest, EmptyButtonRequestShowsErrorThreeWithoutEngine) {
  Load();
  // The error has to be in place before Launch, since start-up looks at it and then makes no
  // engine.
  controller->m_error = kMissingScannerError;
  Launch();
  EXPECT_EQ(Engine(), nullptr);
  // UnloadController tests this pointer before it asks for a shutdown, so the fixture's end does
  // not reach for an engine that was never made.
  EXPECT_EQ(gsKivraPtr, nullptr);
  // Error 3's sheet (message 2; the test program has no tables: the key).
  auto sheet = NSApp.AttachedSheet(*controller->MainWindow());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(std::static_pointer_cast<NSTextField>(sheet->FindView("message"))->StringValue(),
            "Err02");
  // AnswerSheet reports whether there was a sheet to answer. Answering it also keeps the sheet
  // from staying attached to the window when the fixture ends.
  EXPECT_TRUE(orv::appkit::AnswerSheet(*controller->MainWindow(), NSAlertDefaultReturn));
}

TEST_F(ControllerTest, ScannerLockWithoutItsServer) {
  Load();
  // Neither the lock server nor the maker's other scanning program runs.
  EXPECT_EQ(controller->SetScannerLock(true), 1004);
  // Locking and releasing give the same code here. It differs from the 1005 of the next test,
  // where the other scanning program runs without the lock server. Neither call needs a launched
  // controller.
  EXPECT_EQ(controller->SetScannerLock(false), 1004);
}

// The lock server and the maker's other scanning program run as stubs the
// launch table names; a lock server's event server answers the lock event
// with the row's value and keeps the value it was sent.
TEST_F(ControllerTest, ScannerLockAsksTheRunningLockServer) {
  Load();
  // Marks that no value reached a server. It must differ from each value the controller can send
  // in the rows, and -1 does.
  constexpr std::int32_t kNoValue = -1;
  // `answer` is what SetScannerLock must return and `sent` what the server must receive. The
  // server's answers 7 and 9 occur nowhere else, so getting them back shows that the reply's value
  // is passed through. A lock sends the code ovic, a release 1003; serverAnswer is not used where
  // no server runs.
  const struct {
    const char* name;
    bool lockServer, otherScanner;
    bool lock;
    std::int32_t serverAnswer;
    std::int32_t answer, sent;
  } rows[] = {
      {"other program only, lock", false, true, true, 0, 1005, kNoValue},
      {"other program only, release", false, true, false, 0, 1005, kNoValue},
      {"lock server, lock", true, false, true, 7, 7, std::int32_t(FourCC("ovic"))},
      {"lock server, release", true, false, false, 0, 0, 1003},
      {"both run: the server is asked", true, true, true, 9, 9, std::int32_t(FourCC("ovic"))},
  };
  int round = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Programs of their own each row: one that has not quite ended yet
    // runs as no row of the table.
    ++round;
    const std::string server =
        orv_test::InstallStub(ORV_LAUNCH_STUB, folder, "Lock Server " + std::to_string(round));
    const std::string other =
        orv_test::InstallStub(ORV_LAUNCH_STUB, folder, "Other Scanner " + std::to_string(round));
    // The table names both programs in every row, whichever of them is started, so the outcome
    // depends on what runs and not on what is listed. It lies in the folder XDG_CONFIG_HOME points
    // to and is rewritten with this round's program paths.
    folder.Write("config/com.orv.launchservices.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Applications</key><array>"
                 "<dict><key>creator</key><string>OVGS</string><key>program</key><string>" +
                     server +
                     "</string></dict>"
                     "<dict><key>creator</key><string>OVcc</string><key>program</key><string>" +
                     other + "</string></dict></array></dict></plist>\n");
    std::vector<pid_t> started;
    {
      orv_test::LaunchRecord record(folder, "stub" + std::to_string(round));
      orv_test::EnvironmentScope stay;
      // Set before Spawn, so that the stub finds it in its environment when it starts. The inner
      // block limits the setting and the launch record to the starting of the programs.
      stay.Set("STUB_STAY", "1");
      for (const auto& [wanted, program] :
           {std::pair{row.lockServer, server}, std::pair{row.otherScanner, other}}) {
        if (!wanted) continue;
        // The process number is kept because the stubs are asked to stay and have to be killed at
        // the end of the row.
        pid_t pid = 0;
        ASSERT_EQ(orv::launch::Spawn(program, {program}, &pid), noErr);
        started.push_back(pid);
        bool ok = true;
        record.Arguments(&ok);  // it runs once it has written its record
        ASSERT_TRUE(ok);
      }
    }
    // Written by the handler on the serving thread and read here only after that thread is joined,
    // so it needs no lock of its own.
    std::int32_t sent = kNoValue;
    // Carries the result of Open to the test's thread, which waits for it; the lock is then not
    // requested before the server can be reached.
    std::promise<OSErr> opened;
    std::atomic<bool> asked{false};
    std::thread serving;
    if (row.lockServer) {
      // The server needs a thread of its own, because SetScannerLock returns the server's reply
      // and so keeps the test's thread waiting until the event has been answered.
      serving = std::thread([&] {
        orv::ae::EventServer events;
        events.InstallHandler(
            FourCC("OVGS"), FourCC("Lock"),
            [&](const AppleEvent& event, AppleEvent& reply) -> OSErr {
              AEDescList data{}, answer{};
              AEKeyword keyword = 0;
              DescType type = 0;
              Size size = 0;
              // The event's direct object is a list whose first item is the value. If it is
              // missing or no list, `sent` keeps kNoValue and the comparison after the join fails.
              if (AEGetParamDesc(&event, keyDirectObject, typeAEList, &data) == noErr) {
                // Apple event lists count from 1. The type 'long' is a 32-bit integer, the size of
                // `sent`.
                AEGetNthPtr(&data, 1, FourCC("long"), &keyword, &type, &sent, sizeof sent, &size);
                AEDisposeDesc(&data);
              }
              // The reply has the same shape as the request: a list with one 32-bit integer as the
              // direct object. Putting the list into the reply copies it, so the local one is
              // disposed of afterwards.
              AECreateList(nullptr, 0, false, &answer);
              AEPutPtr(&answer, 1, FourCC("long"), &row.serverAnswer, sizeof row.serverAnswer);
              AEPutParamDesc(&reply, keyDirectObject, &answer);
              AEDisposeDesc(&answer);
              // Set once the reply is filled in; it ends the polling loop, so the server answers a
              // single request and then closes.
              asked = true;
              return noErr;
            });
        // The handler is installed before the server opens, so the first event to arrive already
        // finds it.
        opened.set_value(events.Open(FourCC("OVGS")));
        while (!asked) events.Poll(-1);
        events.Close();
      });
      ASSERT_EQ(opened.get_future().get(), noErr);
    }
    EXPECT_EQ(controller->SetScannerLock(row.lock), row.answer);
    // Only rows with a lock server started a thread. The join must come before `sent` is read and
    // before `opened` and `asked`, which the thread uses by reference, leave their scope.
    if (serving.joinable()) serving.join();
    EXPECT_EQ(sent, row.sent);
    // The stubs were told to stay, so they would outlive the row if they were not killed.
    for (pid_t pid : started) ::kill(pid, SIGKILL);
  }
}

TEST_F(ControllerTest, ScannerPopUpHoldsTheFourFixedDestinations) {
  Load();
  Launch();
  auto popup =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  ASSERT_TRUE(popup);
  // DeviceUsed is not set here. The next test sets it to 2 and finds the plug-in's entries after
  // these four.
  ASSERT_EQ(popup->NumberOfItems(), 4);
  EXPECT_EQ(popup->ItemTitleAtIndex(2), "PDFFile");  // the key: no main bundle in tests
  EXPECT_EQ(popup->ItemTitleAtIndex(3), "Printer");
  EXPECT_EQ(popup->IndexOfSelectedItem(), 0);
}

TEST_F(ControllerTest, AllInOnePopUpListsThePlugInsDestinations) {
  // The services tests' destinations plug-in, installed where the
  // all-in-one's plug-ins are looked for.
  const std::string contents = folder.PathOf(
      "root/Library/Application Support/Orvane/Plugins/"
      "Orv AiO ScanDestinations.shlb/Contents");
  // Makes the whole path down to MacOS, Contents included, so that Info.plist and the executable
  // can be put in place. This has to happen before the launch that fills the pop-up.
  std::filesystem::create_directories(contents + "/MacOS");
  folder.Write(
      "root/Library/Application Support/Orvane/Plugins/Orv AiO ScanDestinations.shlb/Contents/"
      "Info.plist",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleExecutable</key><string>Destinations</string>"
      "<key>CFBundleVersion</key><string>2.0.0</string></dict></plist>\n");
  // The copy's name must be the one Info.plist gives as CFBundleExecutable, by which a bundle
  // finds its code.
  std::filesystem::copy_file(ORV_AIO_DESTINATIONS_PLUGIN, contents + "/MacOS/Destinations");
  Load({{"XPAReady", 1}, {"DeviceUsed", 2}});
  Launch();
  EXPECT_FALSE(controller->m_bScanvelaScanner);
  auto popup =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  // The four fixed destinations keep indexes 0 to 3, and the plug-in's two follow at 4 and 5.
  ASSERT_EQ(popup->NumberOfItems(), 6);
  EXPECT_EQ(popup->ItemTitleAtIndex(4), "Menu 1");
  EXPECT_EQ(popup->ItemTitleAtIndex(5), "Menu 2");
}

TEST_F(ControllerTest, TwainSessionNeedsTheClientsName) {
  Load();
  Launch();
  auto popup =
      std::dynamic_pointer_cast<NSPopUpButton>(controller->OutletNamed("mDestinationButton"));
  // StateValues is one shared instance that outlives the controller. The name is cleared first, so
  // that one left behind can't decide the outcome, and again at the end for the tests that follow.
  StateValues::Instance().PutTwainAppName("");
  controller->TwainSession();
  EXPECT_EQ(popup->ItemTitleAtIndex(0), "Image File");
  EXPECT_TRUE(popup->IsEnabled());
  StateValues::Instance().PutTwainAppName("Photo Client");
  // With a client named, its name takes the place of the first destination and the pop-up is
  // disabled, so the user can't send the scan elsewhere.
  controller->TwainSession();
  EXPECT_EQ(popup->ItemTitleAtIndex(0), "Photo Client");
  EXPECT_FALSE(popup->IsEnabled());
  EXPECT_EQ(controller->m_bTwainSession, 1);
  StateValues::Instance().PutTwainAppName("");
}

// The menu table: each tag under the conditions that enable it.
struct MenuCase {
  const char* name;
  std::int32_t tag;
  // Laid over the default answers, adapter and negatives both present, so a row names only what
  // differs from them.
  std::map<std::string, double> engine;
  // Runs after the launch, so what it sets on the controller is not overwritten by start-up.
  std::function<void(Controller&)> state;
  bool enabled;
};

TEST_F(ControllerTest, MenuItemsByTagUnderTheirConditions) {
  // Valid data is the mark the end of a preview leaves on the controller; setting it directly
  // spares the rows a preview.
  auto preview = [](Controller& c) { c.m_bValidData = true; };
  auto none = [](Controller&) {};
  // Rows come in pairs where a limit matters: "next" needs two photos, so one leaves it off;
  // "select all" is on with none and off with one; "delete" goes off when CanUnZoom is 1. For
  // ImageType, 0 is the colour image, 5 the grey and 6 the black and white one.
  const MenuCase cases[] = {
      {"new scan", 100, {}, none, true},
      {"new scan after a start-up error", 100, {}, [](Controller& c) { c.m_error = 3; }, false},
      {"slides with adapter", 103, {}, none, true},
      {"slides without", 103, {}, [](Controller& c) { c.m_bXPAAvailable = 0; }, false},
      {"negatives without negatives",
       104,
       {},
       [](Controller& c) { c.m_bNegativesAvailable = 0; },
       false},
      {"accept while the button is on", 105, {}, none, true},
      {"profile without profiles", 106, {}, none, false},
      {"profile on the glass", 106, {}, [](Controller& c) { c.m_totalSettings = 1; }, true},
      {"rotate without a preview", 300, {}, none, false},
      {"rotate with a preview", 300, {}, preview, true},
      {"invert while busy", 302, {{"IsBusy", 1}}, preview, false},
      {"invert idle", 302, {}, preview, true},
      {"copy, no photo", 305, {}, preview, false},
      {"copy, one photo", 305, {{"NumberOfPhotos", 1}}, preview, true},
      {"delete, one photo, zoomed", 306, {{"NumberOfPhotos", 1}, {"CanUnZoom", 1}}, preview, false},
      {"delete, one photo", 306, {{"NumberOfPhotos", 1}}, preview, true},
      {"select all, no photo", 308, {}, preview, true},
      {"select all, a photo", 308, {{"NumberOfPhotos", 1}}, preview, false},
      {"view full, one photo", 401, {{"NumberOfPhotos", 1}}, preview, true},
      {"next, one photo", 404, {{"NumberOfPhotos", 1}}, preview, false},
      {"next, two photos", 404, {{"NumberOfPhotos", 2}}, preview, true},
      {"drawer", 405, {}, none, true},
      {"colour, colour image", 407, {{"ImageType", 0}}, none, true},
      {"colour, grey image", 407, {{"ImageType", 5}}, none, false},
      {"black and white, b/w image", 408, {{"ImageType", 6}}, none, true},
      {"exposure, grey", 409, {{"ImageType", 5}}, none, true},
      {"exposure, b/w", 409, {{"ImageType", 6}}, none, false},
      {"resize, feeder", 406, {{"ADFReady", 1}}, none, false},
      {"drawer while an error shows",
       405,
       {},
       [](Controller& c) { c.m_bErrorMessageDisplayed = true; },
       false},
      {"select all while an error shows",
       308,
       {},
       [](Controller& c) {
         c.m_bValidData = true;
         c.m_bErrorMessageDisplayed = true;
       },
       false},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, double> values = {{"XPAReady", 1}, {"PhotoNegativeCapable", 1}};
    // Assignment lets a row replace a default as well as add to it.
    for (const auto& [k, v] : c.engine) values[k] = v;
    Load(values);
    Launch();
    c.state(*controller);
    std::shared_ptr<NSMenuItem> item = controller->MenuItemWithTag(c.tag);
    // The item must exist even in the rows that take the adapter or negatives away. They clear the
    // flag after the launch, which disables the item, whereas an adapter missing at start-up
    // removes it.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Validate(), c.enabled);
    controller->Facade()->Shutdown();
  }
}

TEST_F(ControllerTest, CheckedItemsFollowTheEngine) {
  Load({{"XPAReady", 1}, {"Mirror", 1}, {"NumberOfPhotos", 1}, {"CanUnZoom", 1}});
  Launch();
  // Set after the launch, as no preview has run; the view and image items depend on it.
  controller->m_bValidData = true;
  // Each menu is validated as it is about to show.
  for (const auto& top : NSApp.MainMenu()->Items()) {
    // A top item without a submenu has nothing to validate. Update runs the validation that sets
    // the states and titles read below.
    if (top->Submenu()) top->Submenu()->Update();
  }
  EXPECT_EQ(controller->MenuItemWithTag(303)->State(), NSOnState);
  EXPECT_EQ(controller->MenuItemWithTag(302)->State(), NSOffState);
  // CanUnZoom is 1, so the zoomed item 402 carries the mark and the full view, 401, does not; the
  // two exclude each other.
  EXPECT_EQ(controller->MenuItemWithTag(402)->State(), NSOnState);  // zoomed in
  EXPECT_EQ(controller->MenuItemWithTag(401)->State(), NSOffState);
  EXPECT_EQ(controller->MenuItemWithTag(405)->Title(), "ShowAdjustDrawer");
}

TEST_F(ControllerTest, StatusTickStartsTheProgressOncePerChange) {
  Load();
  Launch();
  auto progress =
      std::dynamic_pointer_cast<NSProgressIndicator>(controller->OutletNamed("mProgress"));
  // Each step sets the busy flag, runs four status ticks (0.25 s apart) and
  // looks at the indicator. A step that moves the indicator by hand shows
  // whether a later tick touches it again: only a change of the flag does.
  const struct {
    const char* name;
    int busy;
    bool handStop;  // stop and hide the indicator by hand before the ticks
    bool handStart;
    bool animating, hidden;
  } steps[] = {
      {"becomes busy: starts and shows", 1, false, false, true, false},
      {"stays busy: not started again", 1, true, false, false, true},
      {"becomes idle: stops and hides", 0, false, true, false, true},
      {"stays idle: not stopped again", 0, false, true, true, false},
      {"busy again: starts once more", 1, false, false, true, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.handStop) {
      progress->StopAnimation();
      progress->SetHidden(true);
    }
    if (step.handStart) {
      progress->StartAnimation();
      progress->SetHidden(false);
    }
    // The flag is changed in the engine alone, so the controller can learn of it only by asking on
    // its next tick.
    Engine()->values["IsBusy"] = step.busy;
    recording->RunUntil(1.0);
    EXPECT_EQ(progress->IsAnimating(), step.animating);
    EXPECT_EQ(progress->IsHidden(), step.hidden);
  }
}

// With slides or negatives and no preview yet the status tick takes Accept
// away (it comes back with the preview); photos on the glass keep it.
TEST_F(ControllerTest, StatusTickDisablesAcceptForTheAdapterWithoutAPreview) {
  const struct {
    const char* name;
    std::uint8_t slides, negatives;
    bool validData;
    bool enabled;
  } rows[] = {
      {"slides, no preview", 1, 0, false, false},
      {"negatives, no preview", 0, 1, false, false},
      {"slides with a preview", 1, 0, true, true},
      {"the glass, no preview", 0, 0, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The first row has no controller yet. Later rows unload the old one, which also clears the
    // default centre's observers, so no earlier controller reacts to this row's events.
    if (controller) orv_test::UnloadController(controller, nib);
    Load();
    Launch();
    auto accept = std::dynamic_pointer_cast<NSButton>(controller->OutletNamed("mAcceptButton"));
    ASSERT_TRUE(accept);
    // The button is switched on with its Return key by hand, so that finding it off afterwards is
    // the tick's doing and not left from start-up.
    accept->SetEnabled(true);
    accept->SetKeyEquivalent("\r");
    controller->m_bXPAInUse = r.slides;
    controller->m_bNegativesInUse = r.negatives;
    controller->m_bValidData = r.validData;
    // Long enough for two ticks, which are 0.25 s apart.
    recording->RunUntil(0.5);
    EXPECT_EQ(accept->IsEnabled(), r.enabled);
    // The Return key goes with the button: where the tick disables Accept it also takes the key
    // equivalent away.
    EXPECT_EQ(accept->KeyEquivalent(), r.enabled ? "\r" : "");
  }
}

// Last: ends the application.
TEST_F(ControllerTest, ZEndingWritesFrameAndPreferencesPrivatelyAndWaitsForTwain) {
  Load();
  Launch();
  // A plain object is enough, since what counts here is that the pointer is set. While it is, the
  // window refuses to close and the application runs on.
  controller->m_pTwain = std::make_shared<NSObject>();
  EXPECT_FALSE(controller->WindowShouldClose(*controller->MainWindow()));
  EXPECT_FALSE(NSApp.IsTerminated());
  controller->m_pTwain.reset();
  // With the client gone the same request is granted, and granting it also ends the application
  // and shuts the engine down.
  EXPECT_TRUE(controller->WindowShouldClose(*controller->MainWindow()));
  EXPECT_TRUE(NSApp.IsTerminated());
  // The engine has been released by now, so its calls are read from the journal it left. Shutdown
  // must be the last of them.
  EXPECT_EQ(RecordingKivra::LastJournal().back(), "Shutdown");
  EXPECT_EQ(gsKivraPtr, nullptr);
  // Written below the private preferences folder only.
  bool frame = false, prefs = false;
  // The walk covers the whole private folder, with home, preferences and temporary files below it,
  // and looks at the names of folders as well as files. Both spellings are tried because the
  // search minds case.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path())) {
    const std::string name = e.path().filename().string();
    if (name.find("scanwise") != std::string::npos || name.find("Scanwise") != std::string::npos) {
      prefs = true;
    }
    if (e.is_regular_file()) frame = true;
  }
  EXPECT_TRUE(frame);
  EXPECT_TRUE(prefs);
}

// A preview request: the feeder and scanner-type checks, then the engine
// prepared and the preview started, the view previewing.
TEST_F(ControllerTest, APreviewRequestChecksTheFeederThenStartsThePreview) {
  // From the glass the feeder does not matter, but a scanner of type 1 is refused even so. From
  // the feeder both a loaded feeder and isAPF are needed: loaded with isAPF unset is refused,
  // loaded with isAPF 1 previews.
  const struct {
    const char* name;
    std::map<std::string, double> values;
    bool flatbed;
    bool previews;
  } rows[] = {
      {"from the glass", {}, true, true},
      {"a feeder-only scanner", {{"HWScannerType", 1}, {"ADFReady", 1}}, true, false},
      {"the feeder empty", {}, false, false},
      {"the feeder loaded, not a page feeder", {{"ADFReady", 1}}, false, false},
      {"the feeder loaded, a page feeder", {{"ADFReady", 1}, {"isAPF", 1}}, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (controller) orv_test::UnloadController(controller, nib);
    Load();
    Launch();
    // Given to the running engine and not to Load, so that start-up goes the same way in each row
    // and only the request sees the difference.
    for (const auto& [k, v] : r.values) Engine()->values[k] = v;
    controller->m_bFlatbedScan = r.flatbed;
    // Starts as true so that the outcome shows: an accepted request clears it, a refused one must
    // leave the earlier preview's data valid.
    controller->m_bValidData = true;
    // Start-up makes some of the same calls, put_MultiPhotoEnabled and put_AllowedRect among them.
    // Clearing the journal keeps those from counting for the request.
    Engine()->journal.clear();
    controller->Scan(nullptr);
    auto preview = std::dynamic_pointer_cast<ScanPreview>(controller->OutletNamed("mScanView"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(Engine()->Calls("Preview").size(), r.previews ? 1u : 0u);
    EXPECT_EQ(preview->Previewing(), r.previews);
    EXPECT_EQ(controller->m_bValidData, !r.previews);
    // A refused request starts no preview, so there is no preparation to look for.
    if (!r.previews) continue;
    std::string missing;
    // The questions come first, then the settings, then the old photos are deleted, and only then
    // does the preview start. The allowed rectangle is 543 by 473 here, not the 540 by 470 of
    // start-up.
    EXPECT_TRUE(
        InOrder(Engine()->journal,
                {"get_ADFReady", "get_HWScannerType", "get_isAPF", "put_MultiPhotoEnabled 1",
                 "put_AnalysisMode 1", "get_AutoFadedColorEnabled", "put_AllowedRect 0 0 543 473",
                 "DeleteAllPhotos", "Preview"},
                &missing))
        << "missing " << missing << " in " << testing::PrintToString(Engine()->journal);
    // The feeder is switched on once for a preview from it, and the call is not made at all for
    // one from the glass.
    EXPECT_EQ(Engine()->Calls("put_ADFEnabled").size(), r.flatbed ? 0u : 1u);
  }
}

// The end of a preview: the view no longer previewing, the data valid and
// the items that wait for it on; the accept button, its Return key and the
// count text by the number of photos and the image (the test program has
// no string tables: a text shows its key).
TEST_F(ControllerTest, TheEndOfAPreviewEnablesTheWindowByPhotoCount) {
  Load();
  Launch();
  auto preview = std::dynamic_pointer_cast<ScanPreview>(controller->OutletNamed("mScanView"));
  ASSERT_TRUE(preview);
  controller->Scan(nullptr);
  ASSERT_TRUE(preview->Previewing());
  // Either the item is disabled or its validation refuses it; one of the two is enough to keep
  // rotation away during a preview.
  ASSERT_FALSE(controller->MenuItemWithTag(kTagRotateLeft)->IsEnabled() &&
               controller->ValidateMenuItem(*controller->MenuItemWithTag(kTagRotateLeft)));
  // Cleared so that the list of put_CancellationMode calls compared below holds only what the end
  // of the preview caused.
  Engine()->journal.clear();
  // Posted here as the engine would at the end of a scan; the recording engine does not finish the
  // preview by itself.
  NSNotificationCenter::DefaultCenter().PostNotificationName("ScanEndedNotification", nullptr);
  EXPECT_FALSE(preview->Previewing());
  EXPECT_TRUE(controller->m_bValidData);
  EXPECT_EQ(Engine()->Calls("put_CancellationMode"),
            std::vector<std::string>{"put_CancellationMode 1"});
  EXPECT_TRUE(controller->ValidateMenuItem(*controller->MenuItemWithTag(kTagRotateLeft)));
  auto rotate = std::dynamic_pointer_cast<NSButton>(controller->OutletNamed("mRotateLeftButton"));
  ASSERT_TRUE(rotate);
  EXPECT_TRUE(rotate->IsEnabled());

  auto accept = std::dynamic_pointer_cast<NSButton>(controller->OutletNamed("mAcceptButton"));
  auto count =
      std::dynamic_pointer_cast<NSTextField>(controller->OutletNamed("mNumSelectionsText"));
  ASSERT_TRUE(accept && count);
  // An image arrives.
  std::vector<std::uint8_t> pixels(3 * 4, 0xFF);
  auto image = std::make_shared<PreviewImage>();
  // The image holds a bare pointer into `pixels`, so the vector must live, and keep its size, as
  // long as the image is in use.
  image->data = pixels.data();
  image->width = 2;
  image->height = 2;
  image->bitsPerPixel = 24;
  // Two pixels of 24 bits take 2 * 3 = 6 bytes a row, and two rows make the 12 bytes of the
  // buffer.
  image->bytesPerRow = 6;
  auto info = std::make_shared<ScanHeaderInfo>();
  info->PutImageRef(image);
  // Equal to the height, so the header describes an image whose lines have both arrived.
  info->PutLineEnd(2);
  // The text follows the number of photos and the source; the Return key needs an image as well.
  // One photo without an image gives OneImageFormat but no key, and with one gives both. Source 1
  // counts pages instead of images.
  const struct {
    int photos;
    bool image;
    int source;
    const char* text;
    const char* key;
  } rows[] = {
      {0, true, 0, "", ""},
      {1, false, 0, "OneImageFormat", ""},
      {1, true, 0, "OneImageFormat", "\r"},
      {1, true, 1, "OnePageFormat", "\r"},
      {3, true, 0, "MultiImagesFormat", "\r"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.photos) + (r.image ? " with" : " without") + " an image");
    // Rows with an image post an update that carries it. The row without puts the view back into
    // previewing, which undoes the image of the row before.
    if (r.image)
      NSNotificationCenter::DefaultCenter().PostNotificationName("PreviewUpdateNotification", info);
    else
      preview->SetPreviewing(true);
    Engine()->values["NumberOfPhotos"] = r.photos;
    Engine()->values["MultiPhotoEnabled"] = 1;
    controller->m_currentSource = r.source;
    controller->m_nPages = 1;
    // A text no row expects, so that even the empty result for no photos shows the field was
    // written. The key is cleared likewise, so a Return key found later comes from this call.
    count->SetStringValue("stale");
    accept->SetKeyEquivalent("");
    controller->UpdateAcceptButton(NSNotification{});
    EXPECT_EQ(count->StringValue(), r.text);
    EXPECT_EQ(accept->KeyEquivalent(), r.key);
  }
}

// "kThermometer" on the distributed centre opens the sheet on the main
// window with its "Display Name"; the engine's progress word moves it; its
// dispose request closes it and ends the sheet.
TEST_F(ControllerTest, TheThermometerOpensMovesAndClosesAsTheEngineAsks) {
  Load();
  Launch();
  // Cleared so that the sheet found in the journal is the one opened by the notification below.
  recording->ClearJournal();
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, "Scanning to Viewer", kCFStringEncodingUTF8));
  const void* keys[] = {CFSTR("Display Name")};
  const void* values[] = {name.get()};
  // The standard callbacks retain the key and the value, so the dictionary holds its own reference
  // to the name.
  orv::cf::CFHolder<CFDictionaryRef> info(CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // The last argument asks for immediate delivery, so the panel can be examined directly after the
  // call.
  CFNotificationCenterPostNotification(CFNotificationCenterGetDistributedCenter(),
                                       CFSTR("kThermometer"), nullptr, info.get(), true);
  const std::shared_ptr<Thermometer>& panel = controller->ThermometerPanel();
  ASSERT_TRUE(panel->Initialized());
  auto text = std::static_pointer_cast<NSTextField>(panel->FindView("mScanDescription"));
  auto bar = std::static_pointer_cast<NSProgressIndicator>(panel->FindView("mProgressBar"));
  EXPECT_EQ(text->StringValue(), "Scanning to Viewer");
  EXPECT_NE(std::find(recording->Journal().begin(), recording->Journal().end(),
                      "sheet Thermometer on mWindow"),
            recording->Journal().end());
  // One number carries two values: the progress in the upper 16 bits and the status in the lower.
  // 70 * 65536 + 9 = 4587529 gives the bar 70 and the status 9.
  NSNotificationCenter::DefaultCenter().PostNotificationName(
      "UpdateThermometerNotification", std::make_shared<NSNumber>(long((70u << 16) | 9u)));
  EXPECT_EQ(bar->DoubleValue(), 70);
  EXPECT_EQ(panel->Status(), 9);
  // Cancel asks the engine to stop; a sheet opened again clears it.
  std::static_pointer_cast<NSButton>(panel->FindView("mCancelButton"))->PerformClick();
  // The click only leaves a request with the engine; the sheet stays open until the engine asks
  // for its disposal.
  EXPECT_TRUE(controller->Facade()->CancelRequested());
  // Opening must clear an earlier request, or the next scan would begin as already cancelled.
  controller->DisplayThermometerIgnoreDispose("Scanning to scan.tif", false);
  EXPECT_FALSE(controller->Facade()->CancelRequested());
  NSNotificationCenter::DefaultCenter().PostNotificationName("DisposeThermometerNotification",
                                                             nullptr);
  EXPECT_FALSE(panel->Initialized());
  EXPECT_EQ(recording->Journal().back(), "end sheet Thermometer");
}

TEST(ErrorHandlingTest, EngineCodesGiveTheirMessages) {
  // Several codes share a message: 8 and 9 give 10, 11 and 21 give 11. Codes without a message of
  // their own, such as 0, -1 and 76, give the general 44.
  const std::pair<std::int32_t, std::int32_t> rows[] = {
      {2, 1},   {3, 2},   {4, 4},   {5, 6},   {6, 48},  {7, 8},   {8, 10},  {9, 10},  {10, 37},
      {11, 11}, {21, 11}, {12, 14}, {13, 21}, {14, 27}, {15, 28}, {16, 29}, {17, 30}, {18, 31},
      {75, 35}, {19, 20}, {20, 20}, {22, 26}, {23, 26}, {24, 13}, {26, 15}, {27, 16}, {28, 49},
      {29, 17}, {30, 18}, {31, 19}, {32, 23}, {33, 24}, {34, 25}, {35, 50}, {39, 52}, {40, 53},
      {70, 43}, {71, 41}, {25, 44}, {1, 44},  {0, 44},  {-1, 44}, {36, 44}, {76, 44}};
  for (const auto& [code, message] : rows)
    EXPECT_EQ(ErrorHandling::ConvertErrorNumber(code), message) << code;
}

// The engine's errors on the main window: code 1 shows nothing (a TWAIN
// client's session ends the application); others show their message;
// 6's sheet closing empties the photos; -1 and 3 stop the window, 7 and 12
// until their sheet closes; a key titles its sheet "Warning" for Err51.
TEST_F(ControllerTest, EngineErrorsAsSheetsAndWhatTheyStop) {
  Load();
  Launch();
  NSWindow& window = *controller->MainWindow();
  // Sends a code the way the engine's errors arrive, through the default centre, so the observer's
  // registration is tested along with the handling.
  const auto post = [](std::int32_t code) {
    auto info = std::make_shared<ErrorInfo>();
    info->PutError(code);
    NSNotificationCenter::DefaultCenter().PostNotificationName("ErrorMessageNotification", info);
  };
  // Gives a word instead of failing when no sheet is up, so the same helper serves the cases where
  // none may appear. The sheet is looked up at each call, as each error opens a new one.
  const auto message = [&window]() -> std::string {
    auto sheet = NSApp.AttachedSheet(window);
    return sheet ? std::static_pointer_cast<NSTextField>(sheet->FindView("message"))->StringValue()
                 : "no sheet";
  };
  const auto title = [&window]() -> std::string {
    auto sheet = NSApp.AttachedSheet(window);
    return sheet ? sheet->Title() : "no sheet";
  };
  // Code 1 is the user's own cancel: it is noted in m_bUserCancel, shows no sheet and leaves no
  // error behind.
  post(1);
  EXPECT_EQ(message(), "no sheet");
  EXPECT_TRUE(controller->m_bUserCancel);
  EXPECT_EQ(controller->m_error, 0);

  // The messages follow ConvertErrorNumber: 3 gives 2, hence "Err02", and 12 gives 14. Two equal
  // numbers mean that closing the sheet changes nothing; 7 and 12 hold their code while the sheet
  // is up and return to 0.
  const struct {
    std::int32_t code;
    const char* message;
    std::int32_t stays;  // m_error once the sheet is up
    std::int32_t after;  // m_error once it closed
  } rows[] = {{25, "Err44", 0, 0},   {6, "Err48", 0, 0}, {3, "Err02", 3, 3},
              {-1, "Err44", -1, -1}, {7, "Err08", 7, 0}, {12, "Err14", 12, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    // Code 3 and -1 stay set after their sheet, so the next row would otherwise begin with a
    // stopped window.
    controller->m_error = 0;
    Engine()->journal.clear();
    post(r.code);
    EXPECT_EQ(message(), r.message);
    EXPECT_EQ(title(), "Error");
    EXPECT_TRUE(controller->m_bErrorMessageDisplayed);
    EXPECT_EQ(controller->m_error, r.stays);
    // An error that doesn't stop the window is cleared in the engine at once, exactly one time.
    // For one that stops it no such call is made while the sheet is up.
    EXPECT_EQ(Engine()->Calls("ClearError").size(), r.stays == 0 ? 1u : 0u);
    ASSERT_TRUE(orv::appkit::AnswerSheet(window, NSAlertDefaultReturn));
    EXPECT_FALSE(controller->m_bErrorMessageDisplayed);
    EXPECT_EQ(controller->m_error, r.after);
    // Read after the sheet was answered, with the journal running since before the post, so a
    // deletion at either moment would show. Only code 6 may cause one.
    const bool emptied = !Engine()->Calls("DeleteAllPhotos").empty();
    EXPECT_EQ(emptied, r.code == 6);
  }
  // After 3 the accept button keeps its state.
  controller->m_error = 3;
  auto count =
      std::dynamic_pointer_cast<NSTextField>(controller->OutletNamed("mNumSelectionsText"));
  // Two photos would normally change the text, so finding "kept" shows that UpdateAcceptButton
  // leaves the window alone while error 3 stands.
  count->SetStringValue("kept");
  Engine()->values["NumberOfPhotos"] = 2;
  controller->UpdateAcceptButton(NSNotification{});
  EXPECT_EQ(count->StringValue(), "kept");
  // The stop is lifted before sheets are opened by key, so that the remaining checks begin without
  // an error.
  controller->m_error = 0;
  for (const char* key : {"Err51", "Err18"}) {
    controller->DisplayErrorWithIdentifier(key);
    EXPECT_EQ(message(), key);
    EXPECT_EQ(title(), std::string(key) == "Err51" ? "Warning" : "Error");
    // Each sheet is closed before the next key, since the window's attached sheet is what the
    // helpers read.
    ASSERT_TRUE(orv::appkit::AnswerSheet(window, NSAlertDefaultReturn));
  }
  // A TWAIN client's session: code 1 shows nothing (the session's end is
  // TwainTest's).
  controller->m_pTwain = std::make_shared<NSObject>();
  post(1);
  EXPECT_EQ(message(), "no sheet");
  // The session's mark is removed before the fixture unloads the controller.
  controller->m_pTwain.reset();
}

}  // namespace
