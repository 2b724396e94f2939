// The stages' debug dumps: which registry switches turn which dump on, the
// files a pass writes (and where, with which permissions), the pass modes
// that write none, short dumps shortened or deleted, names once all 10000
// are taken, the out-of-space message and the date text of logs.
#include <gtest/gtest.h>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "scanner/pipeline/TIFFFile.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/RecordingStage.h"
#include "tests/support/scan/TableParticipant.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The switches these tests set are stored under this application ID. A stage that looked them up
// under another one would see no switch, and the rows that expect a dump would fail.
const CFStringRef kRegistry = CFSTR("com.orv.scanvela.registry");

// A stage that dumps what it pulls and what it delivers.
class Dumper : public TransformSW {
 public:
  // The name does two jobs: it is the registry switch that belongs to this stage alone, and the
  // prefix of its dump files, as in Tprobe_Src0000.tif. A name too long for fDebugName is cut and
  // still terminated.
  Dumper(cCollabMap* board, const char* name) : TransformSW(board) {
    std::snprintf(fDebugName, sizeof fDebugName, "%s", name);
  }
  // DebugInit's result becomes the result of the hook, which is how a dump without disk space
  // makes init() return 2.
  std::int16_t postInit() override { return DebugInit(); }
  // The input is dumped first, then the output, both for the *count lines at hand. A nonzero
  // result from either skips what follows and is returned in place of the base class's result.
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override {
    std::int16_t r = DebugGetImageSrc(*count, out);
    if (r == 0) r = DebugGetImageDst(*count, out);
    return r != 0 ? r : TransformSW::postGetImage(count, out);
  }
  std::int16_t postTerm() override { return DebugTerm(); }
  // Replaces the real check of free space, so that no test depends on the disk it runs on.
  // NoRoomForADumpIsLoggedAndFailsTheInit clears fSpace to get a full disk.
  bool IsDiskSpace(const char*, const TransformMap&, int) override { return fSpace; }

  // Returns what DebugGetFilename returns, which is true when the call had to create the dump
  // folder and false when the folder was there already. It does not tell whether a free number was
  // found.
  bool Filename(const char* suffix, std::string* path) {
    char out[kPathSize];
    const bool made = DebugGetFilename(fDebugFolder, fDebugName, suffix, out);
    *path = out;
    return made;
  }
  const char* Folder() const { return fDebugFolder; }
  // Turns the text log on by setting the base class's fields directly, so no registry switch is
  // needed. Call it before the first DebugPrint whose text matters.
  void Log(const std::string& path) {
    std::snprintf(fDebugLogPath, sizeof fDebugLogPath, "%s", path.c_str());
    fDebugLogEnabled = true;
  }

  bool fSpace = true;
};

// Gives each test a temporary folder of its own that holds both the registry and the dumps.
// Numbers of dump files therefore start at 0000 in every test, and no switch is carried over from
// one test to the next.
class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables must be set before a Dumper is built, because its dump folder is already
    // settled once the constructor returns.
    fEnv.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs")).Set("TMPDIR", fFolder.Path());
    // With this mask, a folder or file made with the usual modes would get 0755 or 0644. The 0700
    // and 0600 expected below can then come only from the modes the dump code asks for, not from
    // the shell that started the tests.
    fMask = ::umask(022);
  }
  // The mask belongs to the whole process, so it has to be put back for the tests that run later.
  void TearDown() override { ::umask(fMask); }
  static void Switch(const char* name, std::int32_t value) {
    const orv::cf::CFHolder<CFStringRef> key(
        CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    // The value is stored as a signed 32-bit number, so -1 sets every bit of a mask.
    const orv::cf::CFHolder<CFNumberRef> number(
        CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    CFPreferencesSetAppValue(key.get(), number.get(), kRegistry);
  }
  // The effective user ID is part of the path: for user 501 the folder is orv-501/ImageDebug below
  // TMPDIR.
  std::string DumpFolder() const {
    return fFolder.Path() + "/orv-" + std::to_string(::geteuid()) + "/ImageDebug";
  }
  // One pass of a coded source through a dumping stage.
  void Pass(COLLAB_VALUE mode, COLLAB_VALUE rescan, std::int32_t lines,
            std::uint32_t activity = 3) {
    cCollabMap board;
    orv_test::TableParticipant model(&board, {{kIMscanMode, mode}, {kIMrescanCapable, rescan}});
    orv_test::CodedSource source(&board, kTypeRGB16, 6, 5);
    // The source still announces 5 lines but stops after this many, so a value below 5 makes a
    // short pass.
    source.fEndAfter = lines;
    Dumper dumper(&board, "Tprobe");
    // The mask has to be in place before the pass starts. Mask 3 lets modes 1 and 2 dump, while
    // mask 2 leaves mode 1 out.
    dumper.DebugActivity(activity);
    dumper.connectInput(&source);
    // A failed ASSERT leaves only Pass, not the test that called it, so the test's own checks
    // still run afterwards.
    ASSERT_EQ(dumper.init(), 0);
    Tbuffer out(dumper.getOutputMap());
    out.resize(2);
    // getImage overwrites count with the lines it delivered, so the request is renewed on each
    // turn. The loop ends on the call that delivers none.
    for (std::int32_t count = 2; count > 0;) {
      count = 2;
      ASSERT_EQ(dumper.getImage(&count, &out), 0);
    }
    EXPECT_EQ(dumper.term(), 0);
  }

  orv_test::TempFolder fFolder{"dumps"};
  orv_test::EnvironmentScope fEnv;
  mode_t fMask = 0;
};

TEST_F(DumpTest, RegistrySwitchesTurnDumpsOnByKind) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, std::int32_t>> values;
    const char* stage;
    const char* kind;
    bool enabled;
    bool on;
  };
  // In the general mask, bit 1 is Src, 2 is Dst, 4 is Delta and 0x100 is txt, so 3 means Src and
  // Dst. DNSDebug numbers its bits differently: there 2 is Src and 0x20 is IR. The value -1 in two
  // rows shows that a kind without a bit stays off even when every bit is set.
  const Row rows[] = {
      {"no switch", {}, "Tprobe", "Src", true, false},
      {"every stage's inputs", {{"ImageDebugAll", 1}}, "Tprobe", "Src", true, true},
      {"inputs only", {{"ImageDebugAll", 1}}, "Tprobe", "Dst", true, false},
      {"outputs", {{"ImageDebugAll", 3}}, "Tprobe", "Dst", true, true},
      {"the text log", {{"ImageDebugAll", 0x100}}, "Tprobe", "txt", true, true},
      {"the stage's own switch", {{"Tprobe", 2}}, "Tprobe", "Dst", true, true},
      {"another stage's switch", {{"Tother", 2}}, "Tprobe", "Dst", true, false},
      {"off once", {{"ImageDebugAll", 3}}, "Tprobe", "Src", false, false},
      {"an unknown kind", {{"ImageDebugAll", -1}}, "Tprobe", "Foo", true, false},
      {"dust-and-scratch mode: its stages by their own bits",
       {{"DNSDebug", 2}},
       "Tdustnscratch",
       "Src",
       true,
       true},
      {"dust-and-scratch mode: other stages lose the general mask",
       {{"DNSDebug", 2}},
       "Tprobe",
       "Src",
       true,
       false},
      {"dust-and-scratch mode: a kind without a bit of its own",
       {{"DNSDebug", -1}},
       "ThwDustnScratchnSmooth",
       "Delta",
       true,
       false},
      {"dust-and-scratch mode: the infrared image",
       {{"DNSDebug", 0x20}},
       "ThwDustnScratchnSmooth",
       "IR",
       true,
       true},
      {"dust-and-scratch mode and the stage's own switch",
       {{"DNSDebug", 2}, {"Tprobe", 1}},
       "Tprobe",
       "Src",
       true,
       true},
      {"every stage's switch wins over dust-and-scratch mode",
       {{"ImageDebugAll", 4}, {"DNSDebug", 2}},
       "Tdustnscratch",
       "Delta",
       true,
       true},
      {"... and keeps its stages on the general bits",
       {{"ImageDebugAll", 4}, {"DNSDebug", 2}},
       "Tdustnscratch",
       "Src",
       true,
       false},
  };
  int i = 0;
  for (const Row& row : rows) {
    // A new registry root for each row (prefs0, prefs1 and so on) keeps the switches of earlier
    // rows out of this one.
    fEnv.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs" + std::to_string(i++)));
    for (const auto& [name, value] : row.values) Switch(name, value);
    cCollabMap board;
    Dumper stage(&board, row.stage);
    EXPECT_EQ(stage.DebugCheck(row.stage, row.kind, row.enabled), row.on) << row.name;
  }
  // A switch stored as text is not a number.
  fEnv.Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs-text"));
  CFPreferencesSetAppValue(CFSTR("ImageDebugAll"), CFSTR("3"), kRegistry);
  cCollabMap board;
  Dumper stage(&board, "Tprobe");
  EXPECT_FALSE(stage.DebugCheck("Tprobe", "Src", true));
}

TEST_F(DumpTest, APassDumpsWhatTheStagePulledAndDelivered) {
  Switch("ImageDebugAll", 3);
  Pass(2, 0, 5);
  const std::string folder = DumpFolder();
  struct stat info;
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const char* name : {"Tprobe_Src0000.tif", "Tprobe_Dst0000.tif"}) {
    const std::string path = folder + "/" + name;
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    TIFFFile dump(path.c_str(), 0x4949);
    ASSERT_NE(dump.codec(), nullptr) << name;
    const cTiffLibrary::Subfile& s = dump.codec()->fSubfile;
    EXPECT_EQ(s.imageWidth, 6u);
    EXPECT_EQ(s.imageLength, 5u);
    EXPECT_EQ(s.samplesPerPixel, 3);
    EXPECT_EQ(s.bitsPerSample[2], 16);
    EXPECT_EQ(s.photometricInterpretation, 2);
    EXPECT_EQ(s.xResolution[0], 300u);
    std::vector<std::uint16_t> lines(6 * 3 * 5);
    ASSERT_TRUE(dump.readLines(reinterpret_cast<std::uint8_t*>(lines.data()), 0, 5));
    // The index is (4 * 6 + 5) * 3 + 2 = 89, the last of the 90 samples. A wrong row size, sample
    // order or byte order would show here. Src and Dst hold the same value because this stage
    // changes nothing.
    EXPECT_EQ(lines[(4 * 6 + 5) * 3 + 2], orv_test::CodedSource::Sample(5, 4, 2)) << name;
  }
  // The next pass takes the next numbers.
  Pass(2, 0, 5);
  EXPECT_EQ(::access((folder + "/Tprobe_Dst0001.tif").c_str(), F_OK), 0);
}

TEST_F(DumpTest, PassesOutsideTheActivityMaskWriteNothing) {
  Switch("ImageDebugAll", 3);
  Pass(1, 0, 5, 2);  // a preview, dumps of final passes only
  EXPECT_NE(::access((DumpFolder() + "/Tprobe_Src0000.tif").c_str(), F_OK), 0);
  EXPECT_NE(::access((DumpFolder() + "/Tprobe_Dst0000.tif").c_str(), F_OK), 0);
  // The same pass with mask 3 does write, and under number 0000, so the mask alone kept the files
  // away before.
  Pass(1, 0, 5, 3);
  EXPECT_EQ(::access((DumpFolder() + "/Tprobe_Src0000.tif").c_str(), F_OK), 0);
}

TEST_F(DumpTest, ShortDumpsAreShortenedOrDeleted) {
  Switch("ImageDebugAll", 1);
  Pass(2, 0, 3);  // the scanner cannot scan the page again: keep what came
  const std::string kept = DumpFolder() + "/Tprobe_Src0000.tif";
  TIFFFile dump(kept.c_str(), 0x4949);
  ASSERT_NE(dump.codec(), nullptr);
  EXPECT_EQ(dump.codec()->fSubfile.imageLength, 3u);
  std::uint32_t bytes = 0;
  // The byte count must shrink together with the image length: 3 lines of 6 pixels * 3 samples * 2
  // bytes make 108, where the full image would have 180.
  ASSERT_EQ(dump.codec()->GetEntryData(279, 0, 1, 4, nullptr, nullptr, &bytes), 0);
  EXPECT_EQ(bytes, 3u * 36);
  dump.closeFile();
  Pass(2, 1, 3);  // it can: the short dump goes
  // Number 0001 is the one to look for, because the dump kept from the first pass still holds
  // 0000.
  EXPECT_NE(::access((DumpFolder() + "/Tprobe_Src0001.tif").c_str(), F_OK), 0);
  Pass(2, 0, 0);  // nothing came at all: no dump
  EXPECT_NE(::access((DumpFolder() + "/Tprobe_Src0001.tif").c_str(), F_OK), 0);
}

TEST_F(DumpTest, NamesTakeTheFirstFreeNumberAndReuseZeroWhenAllAreTaken) {
  cCollabMap board;
  Dumper stage(&board, "Tprobe");
  const std::string folder = stage.Folder();
  EXPECT_EQ(folder, DumpFolder());
  std::string path;
  EXPECT_TRUE(stage.Filename("_Src", &path));
  EXPECT_EQ(path, folder + "/Tprobe_Src0000.tif");
  for (int n = 0; n < 10000; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/Tprobe_Src%.4d.tif", n);
    // Number 37 is left out, so the search has to find a gap in the middle and not just go on
    // after the highest number.
    if (n != 37) std::ofstream(folder + name).put('x');
  }
  EXPECT_FALSE(stage.Filename("_Src", &path));  // the folder is there already
  EXPECT_EQ(path, folder + "/Tprobe_Src0037.tif");
  std::ofstream(folder + "/Tprobe_Src0037.tif").put('x');
  stage.Filename("_Src", &path);
  EXPECT_EQ(path, folder + "/Tprobe_Src0000.tif");
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the old file 0 is deleted";
}

TEST_F(DumpTest, NoRoomForADumpIsLoggedAndFailsTheInit) {
  Switch("ImageDebugAll", 1);
  cCollabMap board;
  orv_test::TableParticipant model(&board, {{kIMscanMode, 2}});
  orv_test::CodedSource source(&board, kTypeGray16, 4, 4);
  Dumper dumper(&board, "Tprobe");
  dumper.fSpace = false;
  const std::string log = fFolder.PathOf("log.txt");
  dumper.Log(log);
  dumper.DebugPrint("start %d\n", 1);
  dumper.connectInput(&source);
  EXPECT_EQ(dumper.init(), 2);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // The whole log is compared, so a second message or a date in front of a line would fail the
  // test too.
  EXPECT_EQ(text.str(),
            "start 1\nOut of disk space to write " + DumpFolder() + "/Tprobe_Src0000.tif\n");
  EXPECT_NE(::access((DumpFolder() + "/Tprobe_Src0000.tif").c_str(), F_OK), 0);
}

TEST_F(DumpTest, TheDateOfLogsIsTheClocksAsctimeText) {
  fEnv.Set("TZ", "UTC");
  ::tzset();
  orv_test::FakeClock clock;
  // The asctime form pads the day with a space to two places and ends in a newline, and both are
  // part of the text. UTC keeps the hour independent of the machine's time zone.
  EXPECT_STREQ(Transform::formatMDYString(), "Sat Feb  3 04:05:06 2001\n");
  // The C library keeps the zone it last read, so tzset() must follow the removal of TZ, or later
  // tests would still run in UTC.
  fEnv.Unset("TZ");
  ::tzset();
}

}  // namespace
