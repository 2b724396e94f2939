// Scan-settings profiles: the record's bytes, the values that change form
// on the way into the file and back, the record count a file can claim,
// the file replaced whole, the order of the engine's operations, and a
// profile saved through the real engine and applied again.

#include "scanner/engine/CSettings.h"

#include "scanner/engine/IMultiPhoto.h"
#include "scanner/engine/tests/KivraFixture.h"
#include "scanner/engine/tests/NullKivra.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// An engine holding the profile's values by operation name, recording the
// operations it takes in order.
class ProfileKivra : public NullKivra, public IMultiPhoto {
 public:
  std::map<std::string, double> values;
  Log log;

  // Uses find instead of operator[], so reading a name that was not set gives 0 and leaves the map
  // unchanged.
  double Value(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
  }

// Each getter logs its call and serves the value from the map; each putter logs and stores it, so
// a profile applied to this engine can be read back. Going through double prints flags as numbers
// and 300 as "300", the form the expected logs use.
#define ORV_PROPERTY(name, type)                        \
  HRESULT get_##name(type* v) override {                \
    log.push_back("get_" #name);                        \
    *v = static_cast<type>(Value(#name));               \
    return S_OK;                                        \
  }                                                     \
  HRESULT put_##name(type v) override {                 \
    std::ostringstream text;                            \
    text << "put_" #name "=" << static_cast<double>(v); \
    log.push_back(text.str());                          \
    values[#name] = static_cast<double>(v);             \
    return S_OK;                                        \
  }
  ORV_PROPERTY(ImageType, std::int32_t)
  ORV_PROPERTY(OutputUnits, UNITS)
  ORV_PROPERTY(FinalResolution, std::int32_t)
  ORV_PROPERTY(SharpenLevel, std::int32_t)
  ORV_PROPERTY(Highlight, std::int32_t)
  ORV_PROPERTY(Shadow, std::int32_t)
  ORV_PROPERTY(BlackWhiteThreshold, std::int32_t)
  ORV_PROPERTY(BlackWhiteScanChannel, std::int32_t)
  ORV_PROPERTY(InvertColors, std::int8_t)
  ORV_PROPERTY(XPAScanEnabled, std::int8_t)
  ORV_PROPERTY(PhotoNegativeEnabled, std::int8_t)
  ORV_PROPERTY(AutoFadedColorEnabled, std::int8_t)
  ORV_PROPERTY(EnhancedColorEnabled, std::int8_t)
  ORV_PROPERTY(KodachromeEnabled, std::int8_t)
  ORV_PROPERTY(DustAndScratchEnabled, std::int8_t)
  ORV_PROPERTY(DustAndScratchLevel, std::int32_t)
  ORV_PROPERTY(RetinexEnabled, std::int8_t)
  ORV_PROPERTY(RetinexMask, std::int32_t)
  ORV_PROPERTY(SelectionWidth, double)
  ORV_PROPERTY(SelectionHeight, double)
  ORV_PROPERTY(PercentScale, double)
  ORV_PROPERTY(MidtoneGamma, double)
  ORV_PROPERTY(Saturation, double)
  ORV_PROPERTY(Gamma, double)
  ORV_PROPERTY(MidtoneHueX, double)
  ORV_PROPERTY(MidtoneHueY, double)
  ORV_PROPERTY(SelectionAspectLock, std::int8_t)
#undef ORV_PROPERTY
  HRESULT get_SelectionMade(std::int8_t* v) override {
    // Written by hand because the selection flag has only a getter here; tests set it through the
    // map.
    log.push_back("get_SelectionMade");
    *v = static_cast<std::int8_t>(Value("SelectionMade"));
    return S_OK;
  }
  // Kept outside the map, which holds one double for each name. A test that saves a profile can
  // assign it directly.
  tagRECT rect;
  HRESULT get_ScannerSelectionRect(tagRECT* r) override {
    log.push_back("get_ScannerSelectionRect");
    *r = rect;
    return S_OK;
  }
  HRESULT put_ScannerSelectionRect(tagRECT r) override {
    log.push_back("put_ScannerSelectionRect=" + std::to_string(r.left) + "," +
                  std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                  std::to_string(r.bottom));
    rect = r;
    return S_OK;
  }

  // The operations that refuse leave no log entry, so a call to one of them would not show in the
  // compared sequences. DeleteAllPhotos is the one photo operation that succeeds and is recorded.
  HRESULT get_NumberOfPhotos(std::int32_t*) override { return E_NOTIMPL; }
  HRESULT get_CurrentPhoto(std::int32_t*) override { return E_NOTIMPL; }
  HRESULT put_CurrentPhoto(std::int32_t) override { return E_NOTIMPL; }
  HRESULT get_MultiPhotoEnabled(std::int8_t*) override { return E_NOTIMPL; }
  HRESULT put_MultiPhotoEnabled(std::int8_t) override { return E_NOTIMPL; }
  HRESULT AddPhoto(tagRECT) override { return E_NOTIMPL; }
  HRESULT DeleteCurrentPhoto() override { return E_NOTIMPL; }
  HRESULT GetAllPhotos(std::int32_t*, tagRECT**) override { return E_NOTIMPL; }
  HRESULT DeleteAllPhotos() override {
    log.push_back("DeleteAllPhotos");
    return S_OK;
  }
};

// The conversion to unsigned comes before the shift, so negative values give their two's
// complement bytes: 1 becomes 01 00 00 00 and -10 becomes F6 FF FF FF.
std::string Le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
  return s;
}

// Shifting the bit pattern, instead of copying memory, gives the low byte first on any host.
std::string LeDouble(double d) {
  const auto v = std::bit_cast<std::uint64_t>(d);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

class SettingsTest : public ::testing::Test {
 protected:
  // Points the profile file into the temporary folder, so a test neither reads nor changes the
  // user's own profiles.
  void SetUp() override { fEnv.Unset("ORV_PREFS_ROOT").Set("XDG_CONFIG_HOME", fFolder.Path()); }
  std::string File() const { return fFolder.Path() + "/com.orv.scanwise.profiles"; }
  void WriteFile(const std::string& bytes) const {
    std::ofstream(File(), std::ios::binary) << bytes;
  }
  // A record's bytes in the file (from 0).
  std::string RecordBytes(int index) const {
    // The file is a 4-byte count followed by records of 416 bytes, so record 1 starts at byte 420.
    // If the file is shorter than the starting position, substr throws and the test fails.
    return orv_test::ReadFile(File()).substr(4 + 416 * static_cast<std::size_t>(index), 416);
  }

  orv_test::TempFolder fFolder{"orv-profiles"};
  orv_test::EnvironmentScope fEnv;
};

TEST_F(SettingsTest, TheRecordInTheFile) {
  ProfileKivra engine;
  // The names get 1 to 9 in this order, so RetinexMask is 9. The null pointer at the end stops the
  // loop below.
  const char* const ints[] = {
      "ImageType", "OutputUnits",         "FinalResolution",       "SharpenLevel", "Highlight",
      "Shadow",    "BlackWhiteThreshold", "BlackWhiteScanChannel", "RetinexMask",  nullptr};
  int n = 0;
  for (const char* const* name = ints; *name; ++name) engine.values[*name] = ++n;
  for (const char* flag : {"InvertColors", "XPAScanEnabled", "PhotoNegativeEnabled",
                           "AutoFadedColorEnabled", "EnhancedColorEnabled", "SelectionMade",
                           "KodachromeEnabled", "DustAndScratchEnabled", "RetinexEnabled"})
    engine.values[flag] = 1;
  engine.values["DustAndScratchLevel"] = 5;
  engine.rect = {-10, 20, 300, 400};
  double d = 0.5;
  // The values run from 1.5 to 8.5 in steps of 1. Each is exact in binary, so the bytes can be
  // compared without a tolerance.
  for (const char* real : {"SelectionWidth", "SelectionHeight", "PercentScale", "MidtoneGamma",
                           "Saturation", "Gamma", "MidtoneHueX", "MidtoneHueY"})
    engine.values[real] = d += 1;
  // The same object is passed twice because it serves both interfaces, the scan engine and the
  // photo list.
  CSettings settings(&engine, &engine);
  settings.LoadIHSettings();
  settings.SaveSettings("Slides");

  const std::string file = orv_test::ReadFile(File());
  // Asserted first, so that the offsets below are known to lie inside the file.
  ASSERT_EQ(file.size(), 4u + 416u);
  EXPECT_EQ(file.substr(0, 4), Le32(1));
  const std::string r = file.substr(4);
  // Several values differ from what the engine gave. The threshold 7 is stored as 7 * 256 + 255 =
  // 2047, the dust level 5 as 4, and hue Y 8.5 as -8.5. Seven flags share the bytes from offset
  // 36, the dust flag has no byte of its own among them, and the name takes the last 256 bytes,
  // 160 + 256 = 416.
  struct Field {
    std::size_t offset;
    std::string bytes;
  } fields[] = {
      {0, Le32(1)},
      {4, Le32(1)},
      {8, Le32(2)},
      {12, Le32(3)},
      {16, Le32(4)},
      {20, Le32(5)},
      {24, Le32(6)},
      {28, Le32(7 * 256 + 255)},
      {32, Le32(8)},
      {36, std::string(7, '\1') + '\0'},
      {44, Le32(4)},
      {48, std::string("\1\0\0\0", 4)},
      {52, Le32(9)},
      {56, Le32(-10) + Le32(20) + Le32(300) + Le32(400)},
      {72, LeDouble(1.5)},
      {80, LeDouble(2.5)},
      {88, LeDouble(3.5)},
      {96, LeDouble(4.5)},
      {104, LeDouble(5.5)},
      {112, LeDouble(6.5)},
      {120, LeDouble(7.5)},
      {128, LeDouble(-8.5)},
      {136, std::string(24, '\0')},
      {160, std::string("Slides") + std::string(250, '\0')},
  };
  for (const Field& f : fields)
    EXPECT_EQ(r.substr(f.offset, f.bytes.size()), f.bytes) << "offset " << f.offset;
}

TEST_F(SettingsTest, ValuesChangeFormInTheFileAndComeBack) {
  // A stored dust level of 0 stands for "off", and other levels are stored one lower. Level 3
  // becomes 2 and returns as 3, but level 1 becomes 0 and returns as disabled, the same as a
  // profile saved with dust removal off. Hue Y changes sign in both directions.
  struct Case {
    const char* name;
    std::map<std::string, double> values;
    std::size_t offset;  // in the record
    std::string stored;
    Log applied;  // puts of the named operations, in order
  } cases[] = {
      {"threshold",
       {{"BlackWhiteThreshold", 128}},
       28,
       Le32(128 * 256 + 255),
       {"put_BlackWhiteThreshold=128"}},
      {"dust level 3",
       {{"DustAndScratchEnabled", 1}, {"DustAndScratchLevel", 3}},
       44,
       Le32(2),
       {"put_DustAndScratchEnabled=1", "put_DustAndScratchLevel=3"}},
      {"dust level 1",
       {{"DustAndScratchEnabled", 1}, {"DustAndScratchLevel", 1}},
       44,
       Le32(0),
       {"put_DustAndScratchEnabled=0"}},
      {"dust removal off",
       {{"DustAndScratchEnabled", 0}, {"DustAndScratchLevel", 4}},
       44,
       Le32(0),
       {"put_DustAndScratchEnabled=0"}},
      {"hue Y", {{"MidtoneHueY", 0.25}}, 128, LeDouble(-0.25), {"put_MidtoneHueY=0.25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty list, because it looks at record 0 and expects a count of 1.
    std::remove(File().c_str());
    ProfileKivra engine;
    engine.values = c.values;
    {
      // The first object is gone before the second is built, so the second can only know the
      // profile from the file.
      CSettings settings(&engine, &engine);
      settings.LoadIHSettings();
      settings.SaveSettings(c.name);
    }
    EXPECT_EQ(RecordBytes(0).substr(c.offset, c.stored.size()), c.stored);

    CSettings again(&engine, &engine);
    ASSERT_EQ(again.Count(), 1);
    // Applying takes three steps in this order: copy the stored record to the working one, call
    // AdjustValuesDown, then SetIHSettings. For the threshold case the file holds 128 * 256 + 255
    // = 33023, and the engine has to receive 128 again.
    again.Working() = again.Stored(0);
    again.AdjustValuesDown();
    // Drops the getter calls of the save, leaving only what applying the profile does.
    engine.log.clear();
    again.SetIHSettings();
    Log applied;
    // The log is the outer loop, so the matches keep the engine's order and not the map's
    // alphabetical one. The "=" in the prefix keeps a name from matching a longer one that begins
    // the same way.
    for (const std::string& call : engine.log)
      for (const auto& [name, value] : c.values)
        if (call.rfind("put_" + name + "=", 0) == 0) applied.push_back(call);
    EXPECT_EQ(applied, c.applied);
  }
}

TEST_F(SettingsTest, TheCountIsWhatTheFileHolds) {
  ProfileKivra engine;
  // One encoded record, reused to build files with chosen counts. Encode returns exactly the bytes
  // that follow the count in the file.
  const std::string record = [] {
    CSettings::Record r;
    r.marker = 1;
    r.name = "P";
    const CSettings::Bytes b = CSettings::Encode(r);
    return std::string(b.begin(), b.end());
  }();
  // The count is the smaller of what the header claims and the whole records present, with a
  // negative claim taken as 0. For the last case, (420 - 4) / 416 = 1 record, whatever the header
  // says. A partial record at the end is ignored.
  struct Case {
    const char* name;
    std::string file;
    std::int32_t count;
  } cases[] = {
      {"empty file", "", 0},
      {"three bytes", "\2\0\0", 0},
      {"count 0 with a record", Le32(0) + record, 0},
      {"count 5 with 2 records", Le32(5) + record + record, 2},
      {"count 2 with 2 records and part of a third", Le32(2) + record + record + "xyz", 2},
      {"count -1 with a record", Le32(-1) + record, 0},
      {"count 0x7FFFFFFF in 420 bytes", Le32(0x7FFFFFFF) + record, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.file);
    // Peak memory is measured on both sides of the constructor. Reserving room for 0x7FFFFFFF
    // records of 416 bytes would take hundreds of gigabytes, so growth under 16 MiB shows that
    // memory follows the file's size and not its claim.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    CSettings settings(&engine, &engine);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(settings.Count(), c.count);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);  // KiB
    if (c.count > 0) {
      // Reading the last counted record shows that it was really decoded and not just counted.
      EXPECT_EQ(settings.Stored(c.count - 1).name, "P");
    }
  }

  // No file: none is listed, an empty one is made for the user alone.
  std::remove(File().c_str());
  // The constructor itself creates the file: even a temporary object that saves nothing leaves an
  // empty one behind.
  EXPECT_EQ(CSettings(&engine, &engine).Count(), 0);
  struct stat st;
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, SavingAndDeletingReplaceTheWholeFile) {
  ProfileKivra engine;
  CSettings settings(&engine, &engine);
  const std::string longName(300, 'n');
  // Each save appends a record, giving 4 + 3 * 416 = 1252 bytes.
  for (const std::string& name : {std::string("first"), longName, std::string("third")}) {
    settings.LoadIHSettings();
    settings.SaveSettings(name);
  }
  struct stat st;
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 4 + 3 * 416);
  // The name field has 256 bytes and one is kept for the terminator, so 300 characters are cut to
  // 255.
  EXPECT_EQ(settings.Stored(1).name, std::string(255, 'n'));
  char name[256];
  settings.GetSettingsName(1, name, sizeof name);
  EXPECT_EQ(std::string(name), std::string(255, 'n'));
  // A buffer of 4 receives three characters and a terminator, so "first" becomes "fir".
  char small[4];
  settings.GetSettingsName(0, small, sizeof small);
  EXPECT_STREQ(small, "fir");

  settings.DeleteSettings(3);  // no such profile: nothing changes
  settings.DeleteSettings(-1);
  EXPECT_EQ(orv_test::ReadFile(File()).size(), 4u + 3 * 416u);
  // The later records move down by one: the long name becomes 0 and "third" becomes 1.
  settings.DeleteSettings(0);
  EXPECT_EQ(orv_test::ReadFile(File()).substr(0, 4), Le32(2));
  EXPECT_EQ(orv_test::ReadFile(File()).size(), 4u + 2 * 416u);
  // A second object reads the list from the file, confirming that the deletion was stored and not
  // just made in memory.
  CSettings reread(&engine, &engine);
  ASSERT_EQ(reread.Count(), 2);
  EXPECT_EQ(reread.Stored(0).name, std::string(255, 'n'));
  EXPECT_EQ(reread.Stored(1).name, "third");
  // Deleted from the end, so index 0 still refers to the same record afterwards.
  reread.DeleteSettings(1);
  reread.DeleteSettings(0);
  EXPECT_EQ(orv_test::ReadFile(File()), Le32(0));  // nothing of the old records is left

  // A write that fails part-way leaves the file as it was.
  settings.SaveSettings();
  const std::string before = orv_test::ReadFile(File());
  // The size limit set below could not be raised again without privileges, so it is confined to a
  // child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default, going over the file size limit kills the process. With the signal ignored, the
    // write returns an error and SaveSettings has to handle it.
    signal(SIGXFSZ, SIG_IGN);
    // 600 bytes end inside the second record, which runs from 420 to 836, so a file of two or more
    // records cannot be written whole.
    const rlimit limit{600, 600};
    setrlimit(RLIMIT_FSIZE, &limit);
    settings.SaveSettings("fourth");
    // Leaves without running exit handlers or the rest of the test, which would otherwise run a
    // second time in the child.
    _exit(0);
  }
  int status = 0;
  // The parent must wait until the child has finished before it looks at the file.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(orv_test::ReadFile(File()), before);
  // Also checks that the failed save leaves no partly written file next to the profile file.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"com.orv.scanwise.profiles"});
}

TEST_F(SettingsTest, EngineOperationsInOrder) {
  ProfileKivra engine;
  engine.values["SelectionMade"] = 1;
  CSettings settings(&engine, &engine);
  // Clears whatever construction recorded, so the list below belongs to LoadIHSettings alone.
  engine.log.clear();
  settings.LoadIHSettings();
  EXPECT_EQ(engine.log, (Log{"get_SelectionMade",
                             "get_ScannerSelectionRect",
                             "get_OutputUnits",
                             "get_ImageType",
                             "get_FinalResolution",
                             "get_SharpenLevel",
                             "get_Highlight",
                             "get_Shadow",
                             "get_MidtoneGamma",
                             "get_Gamma",
                             "get_BlackWhiteThreshold",
                             "get_BlackWhiteScanChannel",
                             "get_InvertColors",
                             "get_XPAScanEnabled",
                             "get_PhotoNegativeEnabled",
                             "get_AutoFadedColorEnabled",
                             "get_EnhancedColorEnabled",
                             "get_KodachromeEnabled",
                             "get_DustAndScratchEnabled",
                             "get_DustAndScratchLevel",
                             "get_RetinexEnabled",
                             "get_RetinexMask",
                             "get_SelectionWidth",
                             "get_SelectionHeight",
                             "get_PercentScale",
                             "get_Saturation",
                             "get_MidtoneHueX",
                             "get_MidtoneHueY"}));

  // Shared by both cases. The record's dust level 1 goes out as enabled with level 2, and its hue
  // Y 0.5 as -0.5, so these two changes are made by SetIHSettings itself.
  const Log middle = {"put_OutputUnits=2",
                      "put_ImageType=3",
                      "put_EnhancedColorEnabled=1",
                      "put_FinalResolution=300",
                      "put_SharpenLevel=0",
                      "put_Highlight=0",
                      "put_Shadow=0",
                      "put_BlackWhiteThreshold=0",
                      "put_BlackWhiteScanChannel=0",
                      "put_InvertColors=0",
                      "put_XPAScanEnabled=0",
                      "put_PhotoNegativeEnabled=0",
                      "put_KodachromeEnabled=0",
                      "put_DustAndScratchEnabled=1",
                      "put_DustAndScratchLevel=2",
                      "put_AutoFadedColorEnabled=0",
                      "put_RetinexEnabled=0",
                      "put_RetinexMask=0",
                      "put_PercentScale=100",
                      "put_MidtoneGamma=0",
                      "put_Gamma=0",
                      "put_Saturation=0",
                      "put_MidtoneHueX=0",
                      "put_MidtoneHueY=-0.5"};
  // With a selection the rectangle is sent; without one, the width and height are. A lock found on
  // is switched off before the rectangle is put and switched on again as the last operation; one
  // found off is left alone.
  struct Case {
    const char* name;
    bool selection;
    bool locked;
    Log head;
    Log tail;
  } cases[] = {
      {"a selection, the aspect locked",
       true,
       true,
       {"DeleteAllPhotos", "get_SelectionAspectLock", "put_SelectionAspectLock=0",
        "put_ScannerSelectionRect=1,2,3,4"},
       {"put_SelectionAspectLock=1"}},
      {"a size, the aspect free",
       false,
       false,
       {"DeleteAllPhotos", "get_SelectionAspectLock", "put_SelectionWidth=4.25",
        "put_SelectionHeight=5.5"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Working returns a reference to the one record that both cases share, so it is reset before
    // each case fills it in.
    CSettings::Record& r = settings.Working();
    r = CSettings::Record{};
    r.selectionMade = c.selection;
    r.selection = {1, 2, 3, 4};
    r.selectionWidth = 4.25;
    r.selectionHeight = 5.5;
    r.outputUnits = 2;
    r.imageType = 3;
    r.enhancedColor = 1;
    r.finalResolution = 300;
    r.dustLevel = 1;
    r.percentScale = 100;
    r.midtoneHueY = 0.5;
    // Set in each round, because the engine stores what the previous case put there.
    engine.values["SelectionAspectLock"] = c.locked;
    engine.log.clear();
    settings.SetIHSettings();
    Log expected = c.head;
    expected.insert(expected.end(), middle.begin(), middle.end());
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(engine.log, expected);
  }
}

}  // namespace

namespace orv_test {
namespace {

// Repeats the idea of SettingsTest on the real engine. The environment is set before
// KivraTest::SetUp runs, so what is built there already sees the temporary folder.
class SettingsOnTheEngineTest : public KivraTest {
 protected:
  void SetUp() override {
    fEnv.Unset("ORV_PREFS_ROOT").Set("XDG_CONFIG_HOME", fFolder.Path());
    KivraTest::SetUp();
  }
  orv_test::TempFolder fFolder{"orv-profiles"};
  orv_test::EnvironmentScope fEnv;
};

TEST_F(SettingsOnTheEngineTest, AProfileSavedAndAppliedAgainGivesTheSameValues) {
  // The model publishes every board value, each starting at 0.
  for (COLLAB_MSG id = 20000; id < 21000; ++id)
    if (id != kIMisBusy) fModel->Set(id, 0);
  // The values below are mostly nonzero and differ from the ones put later, so a setting that was
  // not restored can be noticed. The fractions are exact in binary and survive the file unchanged.
  CKivra& k = *fEngine;
  k.put_OutputUnits(UNITS_INCHES);
  k.put_ImageType(2);
  k.put_FinalResolution(300);
  k.put_SharpenLevel(2);
  k.put_Highlight(240);
  k.put_Shadow(12);
  k.put_BlackWhiteThreshold(128);
  k.put_BlackWhiteScanChannel(1);
  k.put_InvertColors(1);
  k.put_KodachromeEnabled(1);
  k.put_DustAndScratchEnabled(1);
  k.put_DustAndScratchLevel(3);
  k.put_RetinexEnabled(1);
  k.put_RetinexMask(5);
  k.put_PercentScale(150);
  k.put_MidtoneGamma(2);
  k.put_Gamma(1.5);
  k.put_Saturation(0.25);
  k.put_MidtoneHueX(0.5);
  k.put_MidtoneHueY(-0.75);

  CSettings::Record saved;
  {
    CSettings settings(&k, &k);
    settings.LoadIHSettings();
    // Copied before SaveSettings, so it holds the values as LoadIHSettings leaves them and not in
    // their stored form.
    saved = settings.Working();
    settings.SaveSettings("Film");
  }
  // Loading keeps the threshold as the engine gives it, so its widening to the stored form belongs
  // to the save. The dust level has already dropped from 3 to 2.
  EXPECT_EQ(saved.threshold, 128);
  EXPECT_EQ(saved.dustLevel, 2);

  // Other values in the engine, then the profile from the file.
  k.put_ImageType(1);
  k.put_FinalResolution(75);
  k.put_BlackWhiteThreshold(3);
  k.put_InvertColors(0);
  k.put_DustAndScratchEnabled(0);
  k.put_Gamma(2.5);
  k.put_MidtoneHueY(0.5);
  CSettings settings(&k, &k);
  ASSERT_EQ(settings.Count(), 1);
  settings.Working() = settings.Stored(0);
  settings.AdjustValuesDown();
  settings.SetIHSettings();
  // Reads the engine back into the working record, so the comparison covers what the engine took
  // and not what was sent.
  settings.LoadIHSettings();
  CSettings::Record applied = settings.Working();
  // The name is not an engine value, so it is made equal before the two records are compared.
  applied.name = saved.name;
  // Comparing the encoded records covers every stored byte in one check, without listing the
  // fields.
  EXPECT_EQ(CSettings::Encode(applied), CSettings::Encode(saved));
}

}  // namespace
}  // namespace orv_test
