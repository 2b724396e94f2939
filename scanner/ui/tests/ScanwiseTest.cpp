// Scanwise itself on the simulated scanner, offscreen: its script shows the
// window titled with the first scanner's name and writes its picture; a
// step that cannot be done fails, naming it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/appleevents/AppleEvents.h"
#include "platform/appleevents/EventServer.h"
#include "platform/foundation/PlistValue.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanwiseScript.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/scanui/ScanwiseRun.h"
#include "tests/support/xvfb/Xvfb.h"

namespace {

struct ScriptCase {
  const char* name;
  std::string script;
  int status;
  std::string err;  // a part of what it prints on its error output
};

TEST(ScanwiseTest, ScriptsRunAgainstTheWindow) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui";
  std::filesystem::create_directories(screens);
  const std::string png = screens + "/main-window.png";
  const ScriptCase cases[] = {
      {"main window", "grab window " + png + "\nquit\n", 0, ""},
      {"a disabled item", "choose 300\nquit\n", 1, "line 1: choose 300: disabled"},
      {"no such control", "click mNoSuchButton\n", 1, "line 1: click mNoSuchButton: no control"},
      {"not a step", "wiggle\n", 1, "line 1: wiggle: not a step"},
      {"a wait without a number", "wait ScanEndedNotification soon\n", 1,
       "line 1: wait ScanEndedNotification soon: not a step"},
      {"a disabled button", "click mRotateLeftButton\nquit\n", 1,
       "click mRotateLeftButton: disabled"},
      {"a notification that never comes", "wait NoSuchNotification 0.2\nquit\n", 1,
       "line 1: wait NoSuchNotification 0.2: not posted in time"},
      // The drag's release announces the new selection before the wait
      // begins: the wait still hears it.
      {"a wait for what the step before it posted",
       "choose 100\nwait ScanEndedNotification 60\ndrag 10,10 100,100\n"
       "wait SelectionRectChangedNotification 5\ngrab window " +
           png + "\nquit\n",
       0, ""},
      {"a drag without a point", "drag 5 105,85\n", 1, "line 1: drag 5 105,85: not a step"},
      {"a drag to nowhere", "drag 5,5 x,85\n", 1, "line 1: drag 5,5 x,85: not a step"},
      {"a sheet's button not a number", "sheet OK\n", 1, "line 1: sheet OK: not a step"},
      {"a save without a path", "save\n", 1, "line 1: save: not a step"},
      {"a set without a value", "set mResolutionMenu\n", 1,
       "line 1: set mResolutionMenu: not a step"},
      {"a set of no control", "set mNoSuchField 3\nquit\n", 1,
       "line 1: set mNoSuchField 3: no control"},
      {"a set of no item", "set mOutputTypeMenu Purple\nquit\n", 1,
       "line 1: set mOutputTypeMenu Purple: no item of that title"},
      {"a set of a button", "set mAcceptButton 1\nquit\n", 1,
       "line 1: set mAcceptButton 1: not a field or a pop-up"},
      {"a set of a disabled control", "set mAdaptiveLightingEdit 40\nquit\n", 1,
       "line 1: set mAdaptiveLightingEdit 40: disabled"},
      {"a toolbar segment not a number", "toolbar View full\n", 1,
       "line 1: toolbar View full: not a step"},
      {"no such toolbar item", "toolbar Rotate 0\nquit\n", 1,
       "line 1: toolbar Rotate 0: no such item in the toolbar"},
      {"no such segment", "toolbar Adjust 1\nquit\n", 1,
       "line 1: toolbar Adjust 1: no such segment"},
      {"a toolbar item without photos", "toolbar View 1\nquit\n", 1,
       "line 1: toolbar View 1: disabled"},
  };
  // A failing step's script ends with quit, so a step that wrongly passes
  // ends the run too.
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    orv_test::ScanwiseRun run(ORV_SIM_ROOT);
    if (c.status == 0) std::filesystem::remove(png);
    const std::string script = run.Write("script.txt", c.script);
    orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      continue;
    }
    // The name the window takes: the first scanner's on the bus, the
    // simulated scanner's model (product 0x0401).
    const std::string name = "Orv Scanvela Sim 0401";
    ASSERT_FALSE(name.empty());
    EXPECT_NE(r.out.find("grab window \"" + name + "\" " + png), std::string::npos) << r.out;
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    std::printf("%s\n", png.c_str());
  }
}

// A file is settled once a look finds it with the size the look before
// found: one still growing, or gone again, is not.
TEST(ScanwiseTest, AFileIsSettledWhenTwoLooksFindItsSize) {
  orv_test::TempFolder folder("orv-scanwise-settling");
  const std::string path = folder.PathOf("scan.tif");
  FileSettling settling(path);
  struct Look {
    const char* name;
    const char* contents;  // nullptr: no file
    bool settled;
  };
  const Look looks[] = {
      {"no file yet", nullptr, false},
      {"there at the first look", "II*", false},
      {"grown since", "II*A", false},
      {"the same size again", "II*A", true},
      {"rewritten at the same size", "MM*A", true},
      {"gone", nullptr, false},
      {"back at the size it had", "MM*A", false},
      {"and still", "MM*A", true},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.name);
    if (l.contents == nullptr) {
      std::filesystem::remove(path);
    } else {
      folder.Write("scan.tif", l.contents);
    }
    EXPECT_EQ(settling.Look(), l.settled);
  }
}

TEST(ScanwiseTest, ScriptWaitsForAFileAndGrabsOnlyARealScreen) {
  struct Case {
    const char* name;
    std::string script;  // FILE: a file written before the start
    bool fileThere;
    int status;
    std::string text;  // in its output, or its error output when it fails
  };
  const Case cases[] = {
      {"a file there", "wait-file FILE 60\nquit\n", true, 0, "wait-file FILE 60\nquit"},
      {"a file that never comes", "wait-file FILE 0.5\nquit\n", false, 1,
       "line 1: wait-file FILE 0.5: no settled file in time"},
      {"a wait for a file without seconds", "wait-file FILE\n", false, 1,
       "line 1: wait-file FILE: not a step"},
      {"seconds not a number", "wait-file FILE soon\n", false, 1,
       "line 1: wait-file FILE soon: not a step"},
      {"a screen grab offscreen", "grab-screen FILE.png\nquit\n", false, 1,
       "line 1: grab-screen FILE.png: no screen to grab"},
      {"a screen grab without a file", "grab-screen\n", false, 1,
       "line 1: grab-screen: not a step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv_test::ScanwiseRun run(ORV_SIM_ROOT);
    const std::string file = run.PathOf("scan.tif");
    const auto named = [&](std::string text) {
      for (std::size_t at; (at = text.find("FILE")) != std::string::npos;) {
        text.replace(at, 4, file);
      }
      return text;
    };
    if (c.fileThere) run.Write("scan.tif", "II*");
    const std::string script = run.Write("script.txt", named(c.script));
    const orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(named(c.text)), std::string::npos)
        << r.out << r.err;
  }
}

// On an X server the screen's picture of the window's region is what the
// window drew: the X server shows what Qt painted, where the window's frame
// says (no window manager). The screen is grabbed first: that step waits
// until the server has shown the window, whose own picture then has its
// menu bar laid out too.
TEST(ScanwiseTest, OnAnXServerTheScreenGrabIsTheWindowsPicture) {
  orv_test::Xvfb server;
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  run.SetEnvironment("QT_QPA_PLATFORM", "xcb");
  run.SetEnvironment("DISPLAY", server.Display());
  const std::string own = run.PathOf("own.png"), screen = run.PathOf("screen.png");
  const std::string script =
      run.Write("script.txt", "grab-screen " + screen + "\ngrab window " + own + "\nquit\n");
  const orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("grab-screen " + screen), std::string::npos) << r.out;
  const converter_test::Decoded a = converter_test::ReadPng(own),
                                b = converter_test::ReadPng(screen);
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(b.error, "");
  ASSERT_GT(a.width, 100u);
  ASSERT_EQ(b.width, a.width);
  ASSERT_EQ(b.height, a.height);
  ASSERT_EQ(b.channels, a.channels);
  std::uint32_t worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < a.samples.size(); ++i) {
    const std::uint32_t d =
        a.samples[i] > b.samples[i] ? a.samples[i] - b.samples[i] : b.samples[i] - a.samples[i];
    if (d > worst) worst = d, at = i;
  }
  EXPECT_LE(worst, 2u) << "at sample " << at;
}

// Where `part` stands in `whole` (RGB compared, each picture RGBA), all
// but 1 % of its pixels the same (a menu bar may be laid out anew between
// two grabs); nullopt when nowhere.
std::optional<std::pair<std::uint32_t, std::uint32_t>> Find(const converter_test::Decoded& whole,
                                                            const converter_test::Decoded& part) {
  if (part.width > whole.width || part.height > whole.height) return std::nullopt;
  const std::size_t budget = std::size_t(part.width) * part.height / 100;
  auto same = [&](std::uint32_t ox, std::uint32_t oy, std::uint32_t x, std::uint32_t y) {
    for (std::uint32_t c = 0; c < 3; ++c) {
      if (whole.samples[((oy + y) * whole.width + ox + x) * whole.channels + c] !=
          part.samples[(y * part.width + x) * part.channels + c]) {
        return false;
      }
    }
    return true;
  };
  for (std::uint32_t oy = 0; oy + part.height <= whole.height; ++oy) {
    for (std::uint32_t ox = 0; ox + part.width <= whole.width; ++ox) {
      std::size_t differ = 0;
      for (std::uint32_t y = 0; y < part.height && differ <= budget; ++y) {
        for (std::uint32_t x = 0; x < part.width && differ <= budget; ++x) {
          differ += same(ox, oy, x, y) ? 0 : 1;
        }
      }
      if (differ <= budget) return std::pair{ox, oy};
    }
  }
  return std::nullopt;
}

// The window with its toolbar and the drawer the toolbar's Adjust item
// opened, each alone and composed as they stand on the screen, written to
// build/screens/scanui_window/ to be looked at: the composed picture holds
// both whole, the drawer beside the window.
TEST(ScanwiseTest, TheWindowWithItsToolbarAndOpenDrawer) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_window";
  std::filesystem::create_directories(screens);
  const std::string window = screens + "/main-window-toolbar.png";
  const std::string drawer = screens + "/adjustments-drawer.png";
  const std::string both = screens + "/main-window-with-drawer.png";
  for (const std::string& png : {window, drawer, both}) std::filesystem::remove(png);
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  const std::string script =
      run.Write("script.txt", "toolbar Adjust 0\ngrab window+drawer " + both + "\ngrab window " +
                                  window + "\ngrab mAdjustDrawer " + drawer + "\nquit\n");
  const orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("grab mAdjustDrawer " + drawer), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("grab window+drawer " + both), std::string::npos) << r.out;
  for (const std::string& png : {window, drawer, both}) {
    ASSERT_TRUE(std::filesystem::exists(png)) << png;
    EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
    std::printf("%s\n", png.c_str());
  }
  const converter_test::Decoded w = converter_test::ReadPng(window),
                                d = converter_test::ReadPng(drawer),
                                all = converter_test::ReadPng(both);
  ASSERT_EQ(all.error, "");
  ASSERT_GE(all.channels, 3u);
  EXPECT_GE(all.width, w.width + d.width);
  const auto at = Find(all, w), drawerAt = Find(all, d);
  ASSERT_TRUE(at && drawerAt);
  // Beside it, not over it, within its height.
  EXPECT_TRUE(drawerAt->first >= at->first + w.width || drawerAt->first + d.width <= at->first);
  EXPECT_LT(drawerAt->second, at->second + w.height);
  EXPECT_GT(drawerAt->second + d.height, at->second);
}

// The steps that ask the engine print its answers; a drag goes through
// the view's pointer and prints its line; a sheet answered (the one up,
// or the next) prints its line. A preview of the simulated scanner runs to
// its end: the engine's end of the pass reaches the window as
// "ScanEndedNotification".
TEST(ScanwiseTest, ScriptStepsPrintTheEnginesPhotosAndSelection) {
  const struct {
    const char* name;
    const char* script;
    std::vector<std::string> printed;
  } cases[] = {
      {"engine answers, drag and sheet",
       "photos\nselection\ndrag 5,5 105,85\nsheet 1\nquit\n",
       {"photos 0\n", "\nselection ", " resolution ", "drag 5,5 105,85\n", "sheet 1\n"}},
      {"a typed resolution, a picked type and the drawer from the toolbar",
       "set mResolutionMenu 600\nset mOutputTypeMenu Gray (8 bit)\nselection\ntoolbar Adjust "
       "0\nquit\n",
       {"set mResolutionMenu 600\n", "set mOutputTypeMenu Gray (8 bit)\n", " resolution 600\n",
        "toolbar Adjust 0\n"}},
      {"a preview to its end",
       "choose 100\nwait ScanEndedNotification 60\nphotos\nquit\n",
       {"wait ScanEndedNotification 60\n", "quit\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orv_test::ScanwiseRun run(ORV_SIM_ROOT);
    const std::string script = run.Write("script.txt", c.script);
    orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& line : c.printed)
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out << r.err;
  }
}

// Sends class/id to 'ovSc' in the private folder of the current TMPDIR;
// answers AESend's result.
OSErr SendToScanwise(const char (&eventClass)[5], const char (&eventID)[5]) {
  const OSType signature = FourCC("ovSc");
  AEAddressDesc target{};
  AppleEvent event{}, reply{};
  AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  AECreateAppleEvent(FourCC(eventClass), FourCC(eventID), &target, kAutoGenerateReturnID,
                     kAnyTransactionID, &event);
  AEDescList items{};
  AECreateList(nullptr, 0, false, &items);
  const std::string record(48, '\0');
  AEPutPtr(&items, 1, FourCC("data"), record.data(), Size(record.size()));
  AEPutParamDesc(&event, keyDirectObject, &items);
  const OSErr sent =
      AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 1200, nullptr, nullptr);
  AEDisposeDesc(&items);
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);
  AEDisposeDesc(&target);
  return sent;
}

// The running window holds the socket of 'ovSc' in its private folder from
// before its launch ends: an event of its table reaches its handler (the
// reply carries the handler's answer), one it has no handler for closes
// the connection. When another process of the user holds the socket first
// (the TWAIN bridge's server), that one keeps it and the window comes up.
TEST(ScanwiseTest, AppleEventsToItsSignatureReachTheRunningWindow) {
  const auto script = [](const orv_test::ScanwiseRun& run) {
    return run.Write("script.txt",
                     "grab window " + run.PathOf("window.png") + "\nwait NoSuchNotification 600\n");
  };
  {
    orv_test::ScanwiseRun run(ORV_SIM_ROOT);
    ASSERT_TRUE(run.Start(ORV_SCANWISE, {"--script", script(run)}));
    ASSERT_TRUE(run.WaitForOutput("grab window")) << run.Finish().err;
    orv_test::EnvironmentScope env("TMPDIR", run.PathOf("tmp"));
    const struct {
      char eventClass[5];
      char eventID[5];
      OSErr answer;
    } rows[] = {
        // The button's own handler: 48 zero bytes, a request no scanner
        // sent, taken (noErr).
        {"OVSC", "BPSH", noErr},
        // The TWAIN side's: a 'data' item is no triplet record.
        {"OVTE", "OVTI", errAEWrongDataType},
        {"OVTE", "OVTO", noErr},
        // The open-documents handler's: a 'data' item is no file reference.
        {"aevt", "odoc", errAECoercionFail},
        {"Scan", "Zzzz", connectionInvalid},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.eventClass, 4) + "/" + std::string(row.eventID, 4));
      EXPECT_EQ(SendToScanwise(row.eventClass, row.eventID), row.answer);
    }
    // A second server of the signature is refused while the window holds it.
    orv::ae::EventServer second;
    EXPECT_NE(second.Open(FourCC("ovSc")), 0);
    run.Finish(SIGTERM);
  }
  {
    orv_test::ScanwiseRun run(ORV_SIM_ROOT);
    orv_test::EnvironmentScope env("TMPDIR", run.PathOf("tmp"));
    orv::ae::EventServer first;
    ASSERT_EQ(first.Open(FourCC("ovSc")), 0);
    ASSERT_TRUE(run.Start(ORV_SCANWISE, {"--script", script(run)}));
    EXPECT_TRUE(run.WaitForOutput("grab window")) << run.Finish().err;
    run.Finish(SIGTERM);
    // Still the first one's: a connection reaches it.
    std::thread client([] { SendToScanwise("OVSC", "BPSH"); });
    EXPECT_EQ(first.Connections(), 0u);
    while (first.Connections() == 0 && first.Poll(-1) >= 0) {
    }
    EXPECT_EQ(first.Connections(), 1u);
    first.Close();
    client.join();
  }
}

// A second Scanwise of the same private folders hands its folder to the
// first and ends; the first opens its "jpg" panel there and, once it is
// answered, previews the photo software's request at 200 dpi.
TEST(ScanwiseTest, ASecondScanwiseHandsItsFolderToTheFirst) {
  orv_test::ScanwiseRun first(ORV_SIM_ROOT);
  std::filesystem::create_directories(first.PathOf("photos"));
  const std::string script =
      first.Write("script.txt", "grab window " + first.PathOf("window.png") + "\nsave " +
                                    first.PathOf("photos/beach.jpg") +
                                    "\nwait ScanEndedNotification 120\nselection\nquit\n");
  ASSERT_TRUE(first.Start(ORV_SCANWISE, {"--script", script}));
  ASSERT_TRUE(first.WaitForOutput("grab window")) << first.Finish().err;
  orv_test::ScanwiseRun second(ORV_SIM_ROOT);
  for (const std::string& e : first.Environment()) {
    const std::size_t equals = e.find('=');
    second.SetEnvironment(e.substr(0, equals), e.substr(equals + 1));
  }
  const orv_test::ScanwiseResult handed = second.Run(ORV_SCANWISE, {first.PathOf("photos")});
  EXPECT_EQ(handed.status, 0) << handed.out << handed.err;
  EXPECT_EQ(handed.out.find("grab"), std::string::npos);
  const orv_test::ScanwiseResult r = first.Finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" resolution 200\n"), std::string::npos) << r.out << r.err;
}

// Two Scanwise in private folders of their own, started at once with a
// folder each, are both the first: each runs its request and its script to
// the end.
TEST(ScanwiseTest, ScanwisesInTheirOwnFoldersStartedAtOnceBothRun) {
  std::vector<std::unique_ptr<orv_test::ScanwiseRun>> runs;
  for (int i = 0; i < 2; ++i) {
    auto run = std::make_unique<orv_test::ScanwiseRun>(ORV_SIM_ROOT);
    std::filesystem::create_directories(run->PathOf("photos"));
    runs.push_back(std::move(run));
  }
  for (auto& run : runs) {
    const std::string script =
        run->Write("script.txt", "save " + run->PathOf("photos/p.jpg") +
                                     "\nwait ScanEndedNotification 120\nselection\nquit\n");
    ASSERT_TRUE(run->Start(ORV_SCANWISE, {"--script", script, run->PathOf("photos")}));
  }
  for (auto& run : runs) {
    const orv_test::ScanwiseResult r = run->Finish();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" resolution 200\n"), std::string::npos) << r.out << r.err;
  }
}

}  // namespace

namespace {

// Every key of the application's texts, with the table it lives in.
std::vector<std::string> Numbered(const char* format, std::initializer_list<int> numbers) {
  std::vector<std::string> keys;
  for (int n : numbers) {
    char key[16];
    std::snprintf(key, sizeof key, format, n);
    keys.emplace_back(key);
  }
  return keys;
}

std::vector<std::string> ErrorKeys() {
  std::vector<std::string> keys = {"Error",           "Warning",       "ReadOnlyFolder",
                                   "InvalidFileName", "DuplicateName", "LaunchError",
                                   "OCRError",        "NoOCRSupport",  "NoMailSupport"};
  for (int n = 1; n <= 53; ++n) keys.push_back(Numbered("Err%02d", {n})[0]);
  return keys;
}

std::vector<std::string> AdviceKeys() {
  std::vector<std::string> keys;
  for (const char* format : {"warn%02d", "alt%02d", "cont%02d"}) {
    std::vector<std::string> some = Numbered(format, {1, 2, 4, 5, 7, 12, 13, 14, 15, 16});
    keys.insert(keys.end(), some.begin(), some.end());
  }
  return keys;
}

// The OCR languages' titles: "Lang%02d" of every string index the OCR
// language table gives (a string index n is in the table when it leads to
// a language other than the fallback English, or is English's own, 1).
std::vector<std::string> LanguageKeys() {
  std::vector<std::string> keys;
  for (int index = 1; index <= 99; ++index) {
    if (index == 1 || OCRSupport::GetLangIDFromResStringIndex(index) != 1)
      keys.push_back(Numbered("Lang%02d", {index})[0]);
  }
  return keys;
}

// The bundle's string tables hold every key the application looks up.
TEST(ScanwiseTest, StringTablesHoldEveryKeyTheApplicationLooksUp) {
  EXPECT_EQ(LanguageKeys().size(), 12u);
  const struct {
    const char* table;
    std::vector<std::string> keys;
  } tables[] = {
      {"Display",
       {"ScannerOutput",
        "PDFFile",
        "Printer",
        "ShowAdjustDrawer",
        "HideAdjustDrawer",
        "ImageFile",
        "TextFile",
        "Untitled",
        "Scanning",
        "ScanningTo",
        "Clipboard",
        "BlackAndWhite",
        "Color24",
        "Color48",
        "Gray8",
        "Gray16",
        "OK",
        "Cancel",
        "Yes",
        "No",
        "ScaleToFit",
        "LargerThanPaper",
        "ScanMorePagesADF",
        "AdditionalScanADF",
        "ScanAnotherPage",
        "AdditionalScanGlassPages",
        "ScanMorePictures",
        "AdditionalScanGlassPictures",
        "AdditionalScanTMAPictures",
        "Jpeg to Orv Lumetta Studio",
        "Inches",
        "Centimeters",
        "Points",
        "Pixels",
        "DPI",
        "None",
        "Low",
        "Medium",
        "High",
        "Extreme",
        "On",
        "Off",
        "NA",
        "Normal",
        "NTSC Gray",
        "Red",
        "Green",
        "Blue",
        "AdjustColor",
        "AdjustBW",
        "Color Adjust Tooltip",
        "BW Threshold Tooltip",
        "Image Size",
        "Kilobytes",
        "Megabytes",
        "Gigabytes",
        "Terabytes",
        "Scale",
        "Dimension",
        "OnePageFormat",
        "MultiPagesFormat",
        "OneImageFormat",
        "MultiImagesFormat",
        "6-Color Scan",
        "IR Scan",
        "Calibrating",
        "Warming Up Lamp",
        "New Scan Label",
        "New Scan Tooltip",
        "View Label",
        "View Combined Tooltip",
        "View Options",
        "View Current MenuRep",
        "View Full MenuRep",
        "Navigate Label",
        "Navigate Combined Tooltip",
        "Navigate Options",
        "Navigate Back MenuRep",
        "Navigate Next MenuRep",
        "Adjust Label",
        "Adjust Tooltip",
        "New Scan Pictures Item",
        "New Scan Documents Item",
        "New Scan Slides Item",
        "New Scan Negatives Item"}},
      {"Display", LanguageKeys()},
      {"Error", ErrorKeys()},
      {"Kindlos", AdviceKeys()},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    std::ifstream in(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/" + t.table + ".strings",
                     std::ios::binary);
    ASSERT_TRUE(in);
    NSData bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<PlistValue> strings = PlistValue::FromPropertyListData(bytes);
    ASSERT_TRUE(strings && strings->AsDictionary());
    for (const std::string& key : t.keys) {
      const PlistValue* v = strings->AsDictionary()->Find(key);
      ASSERT_TRUE(v && v->AsString()) << key;
      EXPECT_FALSE(v->AsString()->empty()) << key;
    }
  }
}

// The bundle holds every picture the window and its menus name, drawn at
// build time: PNGs of their sizes in points, the colour wheel a JPEG.
TEST(ScanwiseTest, BundleHoldsEveryPicture) {
  const struct {
    const char* file;
    unsigned width, height;  // 0 for the JPEG
  } pictures[] = {
      {"MenuBtn.png", 14, 14},       {"MenuBtnPressed.png", 14, 14},
      {"MenuBtn_Small.png", 10, 10}, {"MenuBtnPressed_Small.png", 10, 10},
      {"zoomScan.png", 24, 18},      {"zoomSelection.png", 24, 18},
      {"TBPrev.png", 16, 16},        {"TBNext.png", 16, 16},
      {"TBAdjust.png", 24, 18},      {"photos.png", 16, 16},
      {"documents.png", 16, 16},     {"slides.png", 16, 16},
      {"negatives.png", 16, 16},     {"colorwheel.jpg", 0, 0},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.file);
    std::ifstream in(std::string(ORV_SCANWISE_ARTWORK) + "/" + p.file, std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (p.width == 0) {
      ASSERT_GE(bytes.size(), 4u);
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
      continue;
    }
    // The PNG signature, then the header chunk with width and height.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    auto be32 = [&](std::size_t at) {
      return unsigned(static_cast<unsigned char>(bytes[at])) << 24 |
             unsigned(static_cast<unsigned char>(bytes[at + 1])) << 16 |
             unsigned(static_cast<unsigned char>(bytes[at + 2])) << 8 |
             unsigned(static_cast<unsigned char>(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), p.width);
    EXPECT_EQ(be32(20), p.height);
  }
}

}  // namespace

namespace {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The numbers of "L,T,R,B" at `at` in `text`.
Rect RectAt(const std::string& text, std::size_t at) {
  Rect r;
  std::sscanf(text.c_str() + at, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

// A preview, a drag from a point outside every photo and Accept in the
// window on the simulated scanner, the save panel answered: the TIFF is the
// one orv-scan writes of the rectangle and resolution the window's
// `selection` printed. The pictures of the run go to
// build/screens/scanui_e2e/.
TEST(ScanwiseTest, APreviewADragAndAcceptWriteTheTIFFOrvScanWrites) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_e2e";
  std::filesystem::create_directories(screens);
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
  const std::string tif = run.PathOf("scan.tif");
  const NSPoint from{450, 60}, to{200, 260};
  char drag[64];
  std::snprintf(drag, sizeof drag, "drag %g,%g %g,%g\n", from.x, from.y, to.x, to.y);
  const std::string script = run.Write(
      "script.txt", "choose 100\nwait ScanEndedNotification 60\ngrab window " + screens +
                        "/preview.png\nphotos\n" + drag + "grab window " + screens +
                        "/selection.png\nselection\nsave " + tif + "\nclick mAcceptButton\nquit\n");
  const orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // The drag began outside every photo the preview had.
  const std::size_t photos = r.out.find("photos ");
  ASSERT_NE(photos, std::string::npos) << r.out;
  const int count = std::atoi(r.out.c_str() + photos + 7);
  for (int i = 0; i < count; ++i) {
    const std::string label = "photo " + std::to_string(i) + ": ";
    const std::size_t at = r.out.find(label);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_FALSE(RectAt(r.out, at + label.size()).Holds(int(from.x), int(from.y))) << r.out;
  }
  const std::size_t selection = r.out.find("selection ");
  const std::size_t resolution = r.out.find(" resolution ", selection);
  ASSERT_NE(resolution, std::string::npos) << r.out;
  const Rect bed = RectAt(r.out, selection + 10);
  const int dpi = std::atoi(r.out.c_str() + resolution + 12);
  ASSERT_GT(bed.right, bed.left) << r.out;
  ASSERT_GT(bed.bottom, bed.top) << r.out;
  ASSERT_GT(dpi, 0) << r.out;

  // orv-scan with the window's settings: its preview, the Mac gamma (the
  // window's preference "UseSRGB" is off), the automatics off.
  char select[64];
  std::snprintf(select, sizeof select, "%d,%d,%d,%d", bed.left, bed.top, bed.right, bed.bottom);
  const std::string theirs = run.PathOf("orv-scan.tif");
  const orv_test::ScanwiseResult tool =
      run.Run(ORV_SCAN_TOOL, {"--preview", "--mac-gamma", "--select", select, "--resolution",
                              std::to_string(dpi), "--auto-exposure", "0", "--auto-color", "0",
                              "--enhanced-color", "0", "--save", theirs});
  ASSERT_EQ(tool.status, 0) << tool.out << tool.err;

  // The preview's one photo (the whole bed: no zoning engine here) is saved
  // first, the drawn one second, with the next name.
  EXPECT_EQ(count, 1) << r.out;
  EXPECT_TRUE(std::filesystem::exists(tif));
  const converter_test::Decoded mine = converter_test::ReadTiff(run.PathOf("scan01.tif"));
  const converter_test::Decoded want = converter_test::ReadTiff(theirs);
  ASSERT_EQ(mine.error, "");
  ASSERT_EQ(want.error, "");
  // The selection's size at the final resolution, as the engine rounds it.
  EXPECT_NEAR(double(mine.width), (bed.right - bed.left) * dpi / 300.0, 1.0);
  EXPECT_NEAR(double(mine.height), (bed.bottom - bed.top) * dpi / 300.0, 1.0);
  EXPECT_EQ(converter_test::Difference(mine, want), "");
  for (const char* png : {"preview.png", "selection.png"}) {
    EXPECT_GT(std::filesystem::file_size(screens + "/" + png), 1000u) << png;
  }
}

// A drag on the preview through Qt's pointer draws the photo between the
// points asked, in the preview's coordinates (y down from its top), wherever
// the preview lies in the window below its menu bar and toolbar.
TEST(ScanwiseTest, ADragSelectsTheRectangleBetweenItsPoints) {
  struct Case {
    const char* name;
    const char* drag;
    const char* photo;  // the last photo the engine lists after it
  };
  const Case cases[] = {
      {"down and right", "drag 10,100 300,400", "10,100,300,400"},
      {"from the preview's corner", "drag 0,0 120,90", "0,0,120,90"},
  };
  orv_test::Xvfb server;
  for (const bool onX : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(onX ? "on an X server (a menu bar)" : "offscreen");
      orv_test::ScanwiseRun run(ORV_SIM_ROOT);
      if (onX) {
        run.SetEnvironment("QT_QPA_PLATFORM", "xcb");
        run.SetEnvironment("DISPLAY", server.Display());
      }
      run.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
      const std::string script =
          run.Write("script.txt", std::string("choose 100\nwait ScanEndedNotification 60\n") +
                                      c.drag + "\nphotos\nquit\n");
      const orv_test::ScanwiseResult r = run.Run(ORV_SCANWISE, {"--script", script});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::size_t photos = r.out.find("photos ");
      ASSERT_NE(photos, std::string::npos) << r.out;
      const int count = std::atoi(r.out.c_str() + photos + 7);
      ASSERT_GE(count, 1) << r.out;
      const std::string last = "photo " + std::to_string(count - 1) + ": ";
      const std::size_t at = r.out.find(last, photos);
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(r.out.substr(at + last.size(), r.out.find('\n', at) - at - last.size()), c.photo)
          << r.out << r.err;
    }
}

}  // namespace
