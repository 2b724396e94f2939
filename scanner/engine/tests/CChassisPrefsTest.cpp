/*
 * Exercises CChassisPrefs against a real property-list file: how its fields load, save and reach a
 * scan engine. Each test points XDG_CONFIG_HOME at its own temporary folder; Write puts a domain
 * file there, Make synchronizes the domain and builds the object, and Fields turns the result into
 * one text to compare. EveryKey gives the nth integer key the value n, so a value read into the
 * wrong field shows as a number out of sequence. On the engine side, RecordingKivra and the
 * RecordingMembers callbacks append to one shared Log, which keeps the order across both kinds of
 * call.
 */
#include "scanner/engine/CChassisPrefs.h"

#include "platform/cf/CFPreferences.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/engine/tests/NullKivra.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Records the operations the preferences push, in order.
class RecordingKivra : public NullKivra {
 public:
  // The log is held by reference, so it has to be declared before the engine and outlive it.
  explicit RecordingKivra(Log& log) : fLog(log) {}
// std::to_string promotes the int8_t to int, so a flag of 1 is logged as the digit in
// "put_AutoTypeEnabled=1" and not as the character with code 1. The text comes from #name, so an
// entry matches the operation's name exactly.
#define ORV_RECORD(name)                           \
  HRESULT name(std::int8_t v) override {           \
    fLog.push_back(#name "=" + std::to_string(v)); \
    return S_OK;                                   \
  }
  ORV_RECORD(put_DeepPixelEnabled)
  ORV_RECORD(put_T5RReflectiveEnabled)
  ORV_RECORD(put_T5RTMAEnabled)
  ORV_RECORD(put_HWDustAndScratchEnabled)
  ORV_RECORD(put_AutoTypeEnabled)
  ORV_RECORD(put_AutoColorEnabled)
  ORV_RECORD(put_AutoExposureEnabled)
  ORV_RECORD(put_AutoThresholdEnabled)
  ORV_RECORD(put_AutoStraightenEnabled)
  ORV_RECORD(put_XPAScanEnabled)
#undef ORV_RECORD
  HRESULT put_OutputUnits(UNITS units) override {
    fLog.push_back("put_OutputUnits=" + std::to_string(units));
    return S_OK;
  }

 private:
  Log& fLog;
};

// Every field, one a line, so that two objects compare as texts.
std::string Fields(const CChassisPrefs& p) {
  // The order here must match kIntKeys and kRects, because the expected texts of
  // LoadingTheDomainFile rely on it. A new field has to go to the same position in the key table
  // and in those texts.
  std::ostringstream out;
  for (std::int32_t v : {p.fAutoType,
                         p.fAutoExpose,
                         p.fAutoColor,
                         p.fAutoStraighten,
                         p.fOptimizeSharpen,
                         p.fDeepPixel,
                         p.fSixColorGlass,
                         p.fSixColorTMA,
                         p.fHWDustScratch,
                         p.fUseSRGB,
                         p.fScanDuplexADF,
                         p.fPromptMultiPageGlass,
                         p.fPromptMultiPageADF,
                         p.fRotate90ForAPF,
                         p.fShowChooserDialog,
                         p.fCurrentUnits,
                         p.fOpenFolder,
                         p.fOCRLanguage,
                         p.fOCRFormat,
                         p.fEnhancedColor,
                         p.fResizeVisible,
                         p.fXPAVisible,
                         p.fColorVisible,
                         p.fBWVisible,
                         p.fKindlos})
    out << v << ' ';
  // Each integer above leaves a space behind it, which is why the expected texts have a space
  // before this line break.
  out << "\nname " << p.fDeviceName << '\n';
  for (const Rect& r : {p.fResizeRect, p.fXPARect, p.fColorRect, p.fBWRect})
    out << r.top << ',' << r.left << ',' << r.bottom << ',' << r.right << ' ';
  // The space comes before each resolution instead of after it, so an empty list ends the text at
  // "res".
  out << "\nres";
  for (std::int32_t r : p.fResolutions) out << ' ' << r;
  return out.str();
}

const std::vector<std::int32_t> kElevenResolutions = {72,   100,  150,  200,  300, 600,
                                                      1200, 2400, 3600, 4800, 9600};

// Same order as the integers in Fields: the key at position n gets the value n from EveryKey and
// has to come out as the nth number of the text. "Kindlos" is the 25th.
const char* const kIntKeys[] = {"AutoType",
                                "AutoExpose",
                                "AutoColor",
                                "AutoStraighten",
                                "OptimizeSharpen",
                                "DeepPixel",
                                "SixColorGlass",
                                "SixColorTMA",
                                "HWDustScratchRemoval",
                                "UseSRGB",
                                "ScanDuplexADF",
                                "PromptMultiPageGlass",
                                "PromptMultiPageADF",
                                "Rotate90ForAPF",
                                "ShowChooserDialog",
                                "CurrentUnits",
                                "OpenFolder",
                                "OCRLanguage",
                                "OCRFormat",
                                "EnhancedColor",
                                "ResizeDialogVisible",
                                "XPADialogVisible",
                                "ColorDialogVisible",
                                "BWDialogVisible",
                                "Kindlos"};
// Only name stems: each is combined with the suffixes _top, _left, _bottom and _right, since a
// frame is stored as four separate integers.
const char* const kRects[] = {"ResizeDialogRect", "XPADialogRect", "ColorDialogRect",
                              "BWDialogRect"};

// A domain file's keys, each with its value as property-list XML.
using Keys = std::map<std::string, std::string>;

// Every key, each number its own (1 ... 25), the frames {11, 12, 13, 14}
// and two resolutions.
Keys EveryKey() {
  Keys keys;
  int n = 0;
  for (const char* key : kIntKeys) keys[key] = "<integer>" + std::to_string(++n) + "</integer>";
  int part = 10;
  for (const char* rect : kRects) {
    // Restarting at 10 for each frame gives all four frames the same sides, 11 to 14. A side read
    // from the wrong suffix is visible, while a mix-up between two frames is not;
    // SaveThenLoadGivesEveryKeyBack uses different frames for that.
    part = 10;
    for (const char* suffix : {"_top", "_left", "_bottom", "_right"})
      keys[std::string(rect) + suffix] = "<integer>" + std::to_string(++part) + "</integer>";
  }
  // The quotes are written as XML entities, so the loaded name, Orv "One", shows that they were
  // decoded.
  keys["DeviceName"] = "<string>Orv &quot;One&quot;</string>";
  // The stored form is an array of one-element arrays, one for each resolution, and not a flat
  // list of integers.
  keys["Resolutions"] =
      "<array><array><integer>150</integer></array><array><integer>300</integer></array></array>";
  return keys;
}

// Members are built in declaration order and destroyed in reverse: fTessdata has to come before
// fLanguages, which takes its path, and fEnv goes first at the end, while both folders still
// exist.
class ChassisPrefsTest : public ::testing::Test {
 protected:
  // The locale variables are cleared because the default units and text language depend on them;
  // otherwise the expected defaults would vary with the machine that runs the tests.
  void SetUp() override {
    fEnv.Unset("ORV_PREFS_ROOT").Set("XDG_CONFIG_HOME", fFolder.Path());
    for (const char* v : {"LC_ALL", "LC_MEASUREMENT", "LC_MESSAGES", "LANG"}) fEnv.Unset(v);
  }
  // The domain's state belongs to the process and not to the fixture. Synchronizing here, with the
  // folder and environment still in place, keeps one test's values from reaching the next.
  void TearDown() override { CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise")); }
  std::string File() const { return fFolder.Path() + "/com.orv.scanwise.plist"; }
  void Write(const Keys& keys) const {
    // The stream closes when the function returns, so the file is complete before Make reads it.
    // Values go in as raw XML, so the caller does its own escaping.
    std::ofstream out(File());
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& [key, value] : keys) out << "<key>" << key << "</key>" << value;
    out << "</dict></plist>\n";
  }
  // The engine's two members outside its interface, recording into `log`.
  static CChassisPrefs::EngineMembers RecordingMembers(Log& log) {
    // Both callbacks keep a reference to the log, so it has to live as long as the preferences
    // object that receives them.
    return {[&log](std::int8_t v) { log.push_back("qualitySharpening=" + std::to_string(v)); },
            [&log](std::int8_t v) { log.push_back("defaultGamma=" + std::to_string(v)); }};
  }
  CChassisPrefs Make(IKivra* engine = nullptr, CChassisPrefs::EngineMembers members = {}) {
    // Without this step a test that rewrites the file between two objects, as the loop in
    // LoadingTheDomainFile does, could be given the values of the earlier file.
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    return CChassisPrefs(engine, std::move(members), fLanguages);
  }

  orv_test::TempFolder fFolder{"orv-chassis"};
  orv_test::TempFolder fTessdata{"orv-tessdata"};
  // Built while the tessdata folder is still empty, so objects from Make know of no additional
  // text language.
  OCRSupport fLanguages{fTessdata.Path()};
  orv_test::EnvironmentScope fEnv;
};

TEST_F(ChassisPrefsTest, LoadingTheDomainFile) {
  // With neither a file nor a locale the units (16th number) are 2, the text language and format
  // (18th and 19th) are 1, the advice mask (25th) is -1, and all eleven resolutions are listed.
  const std::string defaults =
      "1 1 0 1 0 0 0 0 1 0 0 1 0 1 1 2 1 1 1 1 0 0 0 0 -1 \nname \n"
      "0,0,0,0 0,0,0,0 0,0,0,0 0,0,0,0 \nres 72 100 150 200 300 600 1200 2400 3600 4800 9600";
  // Ends at "res", so that each case can append the resolutions it expects, or none.
  const std::string values =
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 \nname Orv \"One\"\n"
      "11,12,13,14 11,12,13,14 11,12,13,14 11,12,13,14 \nres";
  const std::string eleven = " 72 100 150 200 300 600 1200 2400 3600 4800 9600";
  struct Case {
    const char* name;
    std::function<void(Keys&)> edit;  // null: no file
    std::string fields;
  };
  // The resolutions depend on more than their own key. An empty array, or one holding strings,
  // gives the eleven defaults while Kindlos is present. If Kindlos is missing too, or the
  // Resolutions key itself is absent from an existing file, the list stays empty.
  const Case cases[] = {
      {"no file", nullptr, defaults},
      {"every key", [](Keys&) {}, values + " 150 300"},
      {"every key, no resolutions", [](Keys& k) { k["Resolutions"] = "<array/>"; },
       values + eleven},
      {"strings for resolutions",
       [](Keys& k) { k["Resolutions"] = "<array><array><string>300</string></array></array>"; },
       values + eleven},
      {"no advice mask, no resolutions",
       [](Keys& k) {
         // The missing mask falls back to -1, and in this state the empty array is no longer
         // replaced by the eleven defaults.
         k.erase("Kindlos");
         k["Resolutions"] = "<array/>";
       },
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 -1 \nname Orv \"One\"\n"
       "11,12,13,14 11,12,13,14 11,12,13,14 11,12,13,14 \nres"},
      {"no resolutions key", [](Keys& k) { k.erase("Resolutions"); }, values},
      {"a frame without its bottom", [](Keys& k) { k.erase("ResizeDialogRect_bottom"); },
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 \nname Orv \"One\"\n"
       "11,12,0,0 11,12,13,14 11,12,13,14 11,12,13,14 \nres 150 300"},
      {"wrong types",
       [](Keys& k) {
         // A string is not converted: the field ends as the default 1 and not 5.
         k["AutoType"] = "<string>5</string>";
         // One unreadable side at the start clears the whole frame to 0,0,0,0. In the case above,
         // with only the bottom missing, the sides before it survive and the result is 11,12,0,0.
         k["XPADialogRect_top"] = "<array><integer>1</integer></array>";
         k["DeviceName"] = "<integer>3</integer>";
       },
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 \nname \n"
       "11,12,13,14 0,0,0,0 11,12,13,14 11,12,13,14 \nres 150 300"},
  };
  for (const Case& c : cases) {
    // Removes the file of the previous case, so a case without an edit really starts with none. In
    // the first round there is nothing to remove, and the result is ignored.
    std::remove(File().c_str());
    if (c.edit) {
      // A fresh set for each case, so an edit cannot carry over into the next one.
      Keys keys = EveryKey();
      c.edit(keys);
      Write(keys);
    }
    EXPECT_EQ(Fields(Make()), c.fields) << c.name;
  }
}

TEST_F(ChassisPrefsTest, TextFormatAndAdviceTopics) {
  Keys keys = EveryKey();
  // Neither 0 nor -2 is kept as a format or language; both come back as 1. For the format the
  // field itself also holds 1 after the call.
  keys["OCRFormat"] = "<integer>0</integer>";
  keys["OCRLanguage"] = "<integer>-2</integer>";
  Write(keys);
  CChassisPrefs prefs = Make();
  EXPECT_EQ(prefs.GetTextFormat(), 1);
  EXPECT_EQ(prefs.fOCRFormat, 1);
  EXPECT_EQ(prefs.GetTextLanguage(), 1);
  prefs.EnableAllKindlos();
  // Topics share 32 bits, and 33 lands on the same bit as 1 (33 - 32). Clearing it in a mask of -1
  // takes away the value 2 and leaves -3, so topics 1 and 33 both read as off while 2 stays on.
  prefs.SetKindlo(33, false);
  EXPECT_EQ(prefs.fKindlos, -3);
  EXPECT_FALSE(prefs.GetKindlo(1));
  EXPECT_FALSE(prefs.GetKindlo(33));
  EXPECT_TRUE(prefs.GetKindlo(2));
  EXPECT_FALSE(prefs.AllKindlosEnabled());
  // Setting topic 1 restores the bit that was cleared through 33, which brings the mask back to
  // -1.
  prefs.SetKindlo(1, true);
  EXPECT_TRUE(prefs.AllKindlosEnabled());
  prefs.DisableAllKindlos();
  EXPECT_TRUE(prefs.AllKindlosDisabled());
}

TEST_F(ChassisPrefsTest, UnitsAndLanguageDefaultsOfTheLocale) {
  // The temporary stream is closed at the end of this statement, so the file is in place before
  // the next line builds the language list.
  std::ofstream(fTessdata.Path() + "/fra.traineddata") << "data";
  const OCRSupport french(fTessdata.Path());
  struct Case {
    const char* locale;
    std::int32_t units;
    std::int32_t language;
  } cases[] = {{"en_US.UTF-8", 1, 1}, {"de_DE.UTF-8", 2, 1}, {"fr_FR.UTF-8", 2, 2}};
  for (const Case& c : cases) {
    // Lasts for one round only, so each locale is applied separately. No domain file exists, so
    // the object shows pure defaults.
    orv_test::EnvironmentScope env("LANG", c.locale);
    CChassisPrefs prefs(nullptr, {}, french);
    EXPECT_EQ(prefs.fCurrentUnits, c.units) << c.locale;
    EXPECT_EQ(prefs.fOCRLanguage, c.language) << c.locale;
  }
  orv_test::EnvironmentScope env("LANG", "fr_FR.UTF-8");
  // The locale is French here as well, but fLanguages was built before fra.traineddata was
  // written. A language has to be in the list handed to the constructor before the locale can
  // select it.
  EXPECT_EQ(Make().fOCRLanguage, 1);  // French not installed
}

TEST_F(ChassisPrefsTest, PushesIntoTheEngineInOrder) {
  Log log;
  RecordingKivra engine(log);
  // The log is not cleared after this, so the exact comparison below also shows that construction
  // alone tells the engine nothing.
  CChassisPrefs prefs = Make(&engine, RecordingMembers(log));
  prefs.fOptimizeSharpen = 1;
  prefs.fSixColorGlass = 1;
  prefs.fUseSRGB = 1;
  prefs.fAutoType = 0;
  prefs.fAutoColor = 1;
  prefs.fAutoExpose = 0;
  prefs.fCurrentUnits = 1;
  prefs.SetPreferences();
  // Two entries do not simply mirror a field of the same name: fUseSRGB = 1 is sent as
  // defaultGamma=0, and fAutoExpose feeds both the threshold and the exposure. The 1 for dust and
  // scratch and for straightening are defaults that the test left alone.
  EXPECT_EQ(log, (Log{"qualitySharpening=1", "put_DeepPixelEnabled=0", "put_T5RReflectiveEnabled=1",
                      "put_T5RTMAEnabled=0", "put_HWDustAndScratchEnabled=1", "defaultGamma=0",
                      "put_AutoTypeEnabled=0", "put_AutoColorEnabled=1",
                      "put_AutoExposureEnabled=0", "put_AutoThresholdEnabled=0",
                      "put_AutoStraightenEnabled=1", "put_OutputUnits=1", "put_XPAScanEnabled=0"}));
  log.clear();
  // 0x101 has a low byte of 1, so it counts as on. The threshold is told before the exposure, the
  // reverse of the order in SetPreferences.
  prefs.SetAutoExpose(0x101);  // the low byte counts
  prefs.SetSRGB(0);
  // Any nonzero low byte would be too broad a claim to read from this one call, but 2 is stored
  // and sent as 1.
  prefs.SetAutoType(2);
  prefs.SetSixColorTMA(1);
  // The value is nonzero, yet its low byte is 0, so the engine hears 0.
  prefs.SetQualitySharpening(0x100);
  prefs.SetEnhancedColor(1);  // stored only
  prefs.SetDuplex(1);
  EXPECT_EQ(log, (Log{"put_AutoThresholdEnabled=1", "put_AutoExposureEnabled=1", "defaultGamma=1",
                      "put_AutoTypeEnabled=1", "put_T5RTMAEnabled=1", "qualitySharpening=0"}));
  EXPECT_EQ(prefs.fAutoType, 1);
  EXPECT_EQ(prefs.fScanDuplexADF, 1);
}

// Every setter: the flag's low byte stored in its field, and the engine
// told at once where the setter passes it on (the store-only ones tell
// nobody).
TEST_F(ChassisPrefsTest, EachSetterStoresItsFlagAndPassesItOn) {
  using Setter = void (CChassisPrefs::*)(int);
  // Pointers to members let one loop drive each setter with its own field. An empty log marks a
  // setter that only stores its flag.
  const struct {
    const char* name;
    Setter set;
    std::int32_t CChassisPrefs::*field;
    Log on;  // what the engine hears for a flag of 1
  } kRows[] = {
      {"auto type",
       &CChassisPrefs::SetAutoType,
       &CChassisPrefs::fAutoType,
       {"put_AutoTypeEnabled=1"}},
      {"auto exposure",
       &CChassisPrefs::SetAutoExpose,
       &CChassisPrefs::fAutoExpose,
       {"put_AutoThresholdEnabled=1", "put_AutoExposureEnabled=1"}},
      {"auto colour",
       &CChassisPrefs::SetAutoColor,
       &CChassisPrefs::fAutoColor,
       {"put_AutoColorEnabled=1"}},
      {"auto straighten",
       &CChassisPrefs::SetAutoStraighten,
       &CChassisPrefs::fAutoStraighten,
       {"put_AutoStraightenEnabled=1"}},
      {"quality sharpening",
       &CChassisPrefs::SetQualitySharpening,
       &CChassisPrefs::fOptimizeSharpen,
       {"qualitySharpening=1"}},
      {"deep pixels",
       &CChassisPrefs::SetDeepPixels,
       &CChassisPrefs::fDeepPixel,
       {"put_DeepPixelEnabled=1"}},
      {"six colours on the glass",
       &CChassisPrefs::SetSixColorGlass,
       &CChassisPrefs::fSixColorGlass,
       {"put_T5RReflectiveEnabled=1"}},
      {"six colours on the adapter",
       &CChassisPrefs::SetSixColorTMA,
       &CChassisPrefs::fSixColorTMA,
       {"put_T5RTMAEnabled=1"}},
      {"hardware dust and scratch",
       &CChassisPrefs::SetHWDustScratch,
       &CChassisPrefs::fHWDustScratch,
       {"put_HWDustAndScratchEnabled=1"}},
      {"sRGB", &CChassisPrefs::SetSRGB, &CChassisPrefs::fUseSRGB, {"defaultGamma=0"}},
      {"enhanced colour", &CChassisPrefs::SetEnhancedColor, &CChassisPrefs::fEnhancedColor, {}},
      {"duplex", &CChassisPrefs::SetDuplex, &CChassisPrefs::fScanDuplexADF, {}},
      {"multi-page on the glass",
       &CChassisPrefs::SetMultiPageForGlass,
       &CChassisPrefs::fPromptMultiPageGlass,
       {}},
      {"multi-page in the feeder",
       &CChassisPrefs::SetMultiPageForADF,
       &CChassisPrefs::fPromptMultiPageADF,
       {}},
      {"rotate for the feeder", &CChassisPrefs::SetRotateAPF, &CChassisPrefs::fRotate90ForAPF, {}},
      {"dimensions shown",
       &CChassisPrefs::SetDimensionsVisible,
       &CChassisPrefs::fResizeVisible,
       {}},
      {"adapter exposure shown",
       &CChassisPrefs::SetXPAExposureVisible,
       &CChassisPrefs::fXPAVisible,
       {}},
      {"colour shown", &CChassisPrefs::SetColorVisible, &CChassisPrefs::fColorVisible, {}},
      {"black and white shown", &CChassisPrefs::SetBWVisible, &CChassisPrefs::fBWVisible, {}},
      {"open the folder", &CChassisPrefs::SetOpenFolder, &CChassisPrefs::fOpenFolder, {}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Log log;
    RecordingKivra engine(log);
    CChassisPrefs prefs = Make(&engine, RecordingMembers(log));
    log.clear();
    (prefs.*row.set)(0x101);  // the low byte counts
    // Together with the 0 expected below, this shows that the setter really writes: whatever the
    // default was, one of the two calls has to change it.
    EXPECT_EQ(prefs.*row.field, 1);
    EXPECT_EQ(log, row.on);
    (prefs.*row.set)(0x100);
    EXPECT_EQ(prefs.*row.field, 0);
  }
}

TEST_F(ChassisPrefsTest, SaveThenLoadGivesEveryKeyBack) {
  CChassisPrefs prefs = Make();
  int n = 0;
  // The fields receive 41 to 65 in turn, so no two are equal and two swapped keys would show. The
  // last, fKindlos, gets 65, which the stored XML is checked for below.
  for (std::int32_t* v : {&prefs.fAutoType,
                          &prefs.fAutoExpose,
                          &prefs.fAutoColor,
                          &prefs.fAutoStraighten,
                          &prefs.fOptimizeSharpen,
                          &prefs.fDeepPixel,
                          &prefs.fSixColorGlass,
                          &prefs.fSixColorTMA,
                          &prefs.fHWDustScratch,
                          &prefs.fUseSRGB,
                          &prefs.fScanDuplexADF,
                          &prefs.fPromptMultiPageGlass,
                          &prefs.fPromptMultiPageADF,
                          &prefs.fRotate90ForAPF,
                          &prefs.fShowChooserDialog,
                          &prefs.fCurrentUnits,
                          &prefs.fOpenFolder,
                          &prefs.fOCRLanguage,
                          &prefs.fOCRFormat,
                          &prefs.fEnhancedColor,
                          &prefs.fResizeVisible,
                          &prefs.fXPAVisible,
                          &prefs.fColorVisible,
                          &prefs.fBWVisible,
                          &prefs.fKindlos})
    *v = 40 + ++n;
  // Quotes and angle brackets have to be escaped in the XML for this name to survive the round
  // trip.
  prefs.fDeviceName = "Orv \"Scanner\" <1>";
  prefs.SetDimensionsBounds({-1, 2, 300, 400});
  prefs.SetXPAExposureBounds({5, 6, 7, 8});
  prefs.SetColorBounds({9, 10, 11, 12});
  // The lowest and highest 16-bit values, to show that neither end is cut or changes sign in the
  // file.
  prefs.SetBWBounds({-32768, 0, 32767, 1});
  prefs.SetResolutionList({150, 300});
  EXPECT_EQ(prefs.SaveToPlist(), 1);
  struct stat st;
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  // The mask drops the file-type bits, leaving the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Make synchronizes first, so this compares values read from the saved file with those in
  // memory.
  EXPECT_EQ(Fields(Make()), Fields(prefs));

  // The stored form, as another reader sees it.
  std::string xml;
  // Needs plistutil on the path. popen can return a stream even when the shell fails to find the
  // tool; that shows only in the exit status from pclose.
  FILE* tool = popen(("plistutil -f xml -i '" + File() + "'").c_str(), "r");
  ASSERT_NE(tool, nullptr);
  // An int is needed to tell EOF from a byte. Dropping whitespace makes the search independent of
  // the tool's indentation, but it also removes spaces inside values.
  for (int ch; (ch = std::fgetc(tool)) != EOF;)
    if (ch != ' ' && ch != '\t' && ch != '\n') xml += static_cast<char>(ch);
  EXPECT_EQ(pclose(tool), 0);
  for (const char* part :
       {"<key>Resolutions</key><array><array><integer>150</integer></array><array><integer>300"
        "</integer></array></array>",
        "<key>ResizeDialogRect_top</key><integer>-1</integer>",
        "<key>BWDialogRect_bottom</key><integer>32767</integer>",
        "<key>Kindlos</key><integer>65</integer>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  // A frame appears only as its four side keys, without a key of its own.
  EXPECT_EQ(xml.find("<key>ResizeDialogRect</key>"), std::string::npos);
}

// Values put are kept until the next save, which writes them with the
// table's keys; a frame goes as its four keys.
TEST_F(ChassisPrefsTest, ValuesPutReachTheDomainWithTheNextSave) {
  CChassisPrefs prefs = Make();
  prefs.PutIntValue("ScanCount", -7);
  prefs.PutStringValue("LastFolder", "Scans \"2027\"");
  prefs.PutRectValue("HistogramDialogRect", {-3, 4, 300, 32767});
  // Nothing is written yet.
  struct stat st;
  EXPECT_NE(stat(File().c_str(), &st), 0);
  // Synchronizing does not write the pending values either: the lookup after it still finds no
  // ScanCount, so they are held in the object until a save.
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  std::int32_t count = 0;
  EXPECT_FALSE(CChassisPrefs::GetIntValue("ScanCount", &count));

  EXPECT_EQ(prefs.SaveToPlist(), 1);
  // Makes the static getters below read what was saved. They take no object, so they cannot see
  // values still waiting in prefs.
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  ASSERT_TRUE(CChassisPrefs::GetIntValue("ScanCount", &count));
  EXPECT_EQ(count, -7);
  char folder[64];
  ASSERT_TRUE(CChassisPrefs::GetStringValue("LastFolder", folder, sizeof folder));
  EXPECT_STREQ(folder, "Scans \"2027\"");
  Rect frame{};
  ASSERT_TRUE(CChassisPrefs::GetRectValue("HistogramDialogRect", &frame));
  EXPECT_EQ(frame.top, -3);
  EXPECT_EQ(frame.left, 4);
  EXPECT_EQ(frame.bottom, 300);
  EXPECT_EQ(frame.right, 32767);
  // The table's keys went in the same write.
  std::int32_t kindlos = 0;
  // The object was built without a file, so the mask written along with the put values is the
  // default -1.
  ASSERT_TRUE(CChassisPrefs::GetIntValue("Kindlos", &kindlos));
  EXPECT_EQ(kindlos, -1);

  // A value put after a save waits for the next one.
  prefs.PutIntValue("ScanCount", 8);
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  ASSERT_TRUE(CChassisPrefs::GetIntValue("ScanCount", &count));
  EXPECT_EQ(count, -7);
  // SavePrefs writes waiting values just as SaveToPlist does, and here the 8 replaces the stored
  // -7.
  prefs.SavePrefs();
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  ASSERT_TRUE(CChassisPrefs::GetIntValue("ScanCount", &count));
  EXPECT_EQ(count, 8);
}

}  // namespace
