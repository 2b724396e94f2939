// The diagnostics: the bitmap writer's bytes, the text log's lines and
// switches, the named logs, and the private folder's rules (0600, links
// not followed, only our own files removed).

#include "scanner/finding/CTonemap.h"
#include "scanner/finding/WriteDebugBmp.h"
#include "scanner/finding/tests/FindingTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace finding_test;
using orv::finding::cDataCollab;

// The tests write to the parameter store through fTable, so one can turn logging on (parameter 34)
// without building an engine. Temp joins by plain concatenation because the folder's path already
// ends in a slash.
class DiagnosticsTest : public FindingTest {
 protected:
  std::string Temp(const std::string& name) const { return Folders::Get().Temp() + name; }
  cDataCollab fTable;
};

// Reads four bytes, lowest first. Each char passes through uint8_t before it is widened, since a
// signed char such as 0x89 would fill the upper bits with ones: 89 0B 00 00 must give 2953.
std::uint32_t U32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// A row of 10 pixels takes 30 bytes and is padded to 32, so two rows add 64 bytes to the 54 of the
// headers.
TEST_F(DiagnosticsTest, ABitmapTenPixelsWideHasPaddedRowsAndItsHeader) {
  SetSwitches({{"bitmaps", 1}});
  std::vector<std::uint8_t> pixels(10 * 2 * 3);
  // The values 1 to 60 make each byte's origin visible: the second row starts at 31, so its first
  // pixel is 31, 32, 33.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i + 1);
  orv::finding::WriteDebugImage("_Test.bmp", pixels.data(), 10, 2, 75, 24);
  const std::string b = ReadFile(Temp("_Test.bmp"));
  ASSERT_EQ(b.size(), 54u + 2 * 32);
  EXPECT_EQ(b.substr(0, 2), "BM");
  // Pairs of an offset and the 32-bit value expected there. 75 dpi is 75 × 39.37 = 2952.75 pixels
  // a metre, written as 2953.
  const std::uint32_t expected[][2] = {{2, 54 + 64}, {6, 0},     {10, 54}, {14, 40},
                                       {18, 10},     {22, 2},    {30, 0},  {34, 64},
                                       {38, 2953},   {42, 2953}, {46, 0},  {50, 0}};
  for (const auto& [at, value] : expected) EXPECT_EQ(U32(b, at), value) << "offset " << at;
  EXPECT_EQ(b[26], 1);
  EXPECT_EQ(b[28], 24);
  // Top row first, blue green red; the two pad bytes repeat the row's first.
  EXPECT_EQ(std::uint8_t(b[54]), 3);
  EXPECT_EQ(std::uint8_t(b[55]), 2);
  EXPECT_EQ(std::uint8_t(b[56]), 1);
  EXPECT_EQ(std::uint8_t(b[54 + 30]), 3);
  EXPECT_EQ(std::uint8_t(b[54 + 31]), 3);
  // The second row begins 32 bytes after the first, past the padding, and again with blue: 33.
  EXPECT_EQ(std::uint8_t(b[54 + 32]), 33);
  struct stat info {};
  ASSERT_EQ(::stat(Temp("_Test.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DiagnosticsTest, GreyImagesAndMapsAreWrittenAsThreeBytesAPixel) {
  SetSwitches({{"bitmaps", 1}});
  const std::uint8_t grey[4] = {9, 0, 7, 200};
  orv::finding::WriteDebugImage("_Grey.bmp", grey, 4, 1, 150, 8);
  const std::string g = ReadFile(Temp("_Grey.bmp"));
  ASSERT_EQ(g.size(), 54u + 12);
  EXPECT_EQ(g.substr(54, 3), std::string("\x09\x09\x09", 3));
  EXPECT_EQ(U32(g, 38), 5906u);
  // Maps need the maps switch too.
  orv::finding::WriteDebugMap("_Map.bmp", grey, 4, 1, 75);
  EXPECT_FALSE(Exists(Temp("_Map.bmp")));
  orv::finding::EnableWriteMaps(1);
  orv::finding::WriteDebugMap("_Map.bmp", grey, 4, 1, 75);
  const std::string m = ReadFile(Temp("_Map.bmp"));
  ASSERT_EQ(m.size(), 54u + 12);
  // The length is passed because the literal holds zero bytes, at which a plain C string would
  // end. A map turns 9 into white and 0 into black instead of keeping grey levels.
  EXPECT_EQ(m.substr(54, 6), std::string("\xFF\xFF\xFF\x00\x00\x00", 6));
  // Another depth: the headers alone.
  orv::finding::WriteDebugImage("_Odd.bmp", grey, 4, 1, 75, 16);
  EXPECT_EQ(ReadFile(Temp("_Odd.bmp")).size(), 54u);
}

TEST_F(DiagnosticsTest, WithTheSwitchesOffNothingIsWritten) {
  std::vector<std::uint8_t> pixels(30);
  orv::finding::WriteDebugImage("_Test.bmp", pixels.data(), 10, 1, 75, 24);
  orv::finding::WriteLog("x");
  orv::finding::ClearLog();
  orv::finding::DebugLog log("ConfigLog", "_LogConfig.txt");
  log.WriteLog("x");
  SetSwitches({{"ConfigLog", 1}});  // without the master switch
  // The log is built again after the switch is set, so the check holds whether a DebugLog reads
  // its switch when built or when written to.
  orv::finding::DebugLog named("ConfigLog", "_LogConfig.txt");
  named.WriteLog("x");
  // A whole run with no switch on.
  const std::vector<orv::finding::RegionTypedef> regions =
      RunEngine(Uniform(200, 150, 150, 240, 240, 240), Scan{});
  // One region shows that the run took place, so the empty folder below does not come from an
  // engine that did nothing.
  EXPECT_EQ(regions.size(), 1u);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(DiagnosticsTest, TheLogsLinesAndTheirForms) {
  SetSwitches({{"analysis", 1}});
  fTable.CoPutValue(34, 1);
  orv::finding::WriteLogInt("width", 1700);
  orv::finding::WriteLogX("plain");
  // Longer than the log accepts: of the 2000 characters 1023 are expected, followed by the line
  // feed.
  orv::finding::WriteLogFmtX("%s", std::string(2000, 'y').c_str());
  const std::string log = ReadFile(Temp("_AnalysisLog.txt"));
  // "Mon dd,yyyy hh:mm:ss", three blanks, the text.
  const std::size_t first = log.find('\n');
  ASSERT_NE(first, std::string::npos);
  // Three blanks, the name, four blanks and the number make 3 + 5 + 4 + 4 = 16 characters before
  // the line feed. The time in front changes from run to run and is not compared.
  EXPECT_EQ(log.substr(first - 16, 16), "   width    1700");
  EXPECT_EQ(log[6], ',');
  EXPECT_EQ(log.substr(first + 1, 6), "plain\n");
  const std::size_t cut = log.find('y');
  EXPECT_EQ(log.size() - cut, 1023u + 1);
  struct stat info {};
  ASSERT_EQ(::stat(Temp("_AnalysisLog.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DiagnosticsTest, RuddleModeSwitchesTheLogAndClearsIt) {
  SetSwitches({{"analysis", 1}});
  orv::finding::VardeenImpl engine;
  EXPECT_EQ(engine.GetParameter(34), 1);
  WriteSupportFile("x", "");
  // The unnamed stream closes at the end of the statement, so the old log is on disk before the
  // engine switches to that name.
  std::ofstream(Temp("_RuddleLog.txt")) << "old";
  engine.SetParameter(22, 2);
  EXPECT_EQ(orv::finding::Logfile(), "_RuddleLog.txt");
  EXPECT_FALSE(Exists(Temp("_RuddleLog.txt")));
  EXPECT_EQ(orv::finding::WriteMapsEnabled(), 1);
  engine.SetParameter(22, 1);
  EXPECT_EQ(orv::finding::Logfile(), "_AnalysisLog.txt");
  EXPECT_EQ(orv::finding::WriteMapsEnabled(), 1);  // maps stay on
}

// The counterpart of the test above: the same parameter is set, but with no registry switch on the
// old file must survive.
TEST_F(DiagnosticsTest, WithLoggingOffClearingLeavesALogInPlace) {
  std::ofstream(Temp("_RuddleLog.txt")) << "old";
  orv::finding::VardeenImpl engine;
  engine.SetParameter(22, 2);
  EXPECT_EQ(ReadFile(Temp("_RuddleLog.txt")), "old");
}

TEST_F(DiagnosticsTest, LinksAreNotFollowedAndOnlyOurFilesAreRemoved) {
  SetSwitches({{"analysis", 1}, {"bitmaps", 1}});
  fTable.CoPutValue(34, 1);
  orv_test::TempFolder elsewhere("finding-elsewhere");
  const std::string target = elsewhere.Write("target.txt", "keep");
  ASSERT_EQ(::symlink(target.c_str(), Temp("_AnalysisLog.txt").c_str()), 0);
  orv::finding::WriteLog("through the link?");
  EXPECT_EQ(ReadFile(target), "keep");
  // ClearLog removes the link itself, never its target; a folder of the
  // log's name stays.
  orv::finding::ClearLog();
  // Exists does not follow links, so this proves the link itself gone; the next line proves its
  // target untouched.
  EXPECT_FALSE(Exists(Temp("_AnalysisLog.txt")));
  EXPECT_EQ(ReadFile(target), "keep");
  std::filesystem::create_directory(Temp("_AnalysisLog.txt"));
  orv::finding::ClearLog();
  EXPECT_TRUE(std::filesystem::is_directory(Temp("_AnalysisLog.txt")));
  // A bitmap over a link replaces the link.
  ASSERT_EQ(::symlink(target.c_str(), Temp("_L.bmp").c_str()), 0);
  const std::uint8_t px[3] = {1, 2, 3};
  orv::finding::WriteDebugImage("_L.bmp", px, 1, 1, 75, 24);
  EXPECT_EQ(ReadFile(target), "keep");
  // One pixel is 3 bytes, padded to 4, after 54 bytes of headers.
  EXPECT_EQ(ReadFile(Temp("_L.bmp")).size(), 58u);
}

TEST_F(DiagnosticsTest, TheRunHeaderAndTheConfigurationCopy) {
  SetSwitches({{"analysis", 1}});
  // The section names the two models a Scan has by default, Z907 and Unknown, so it applies to
  // this run.
  const char* block = "VardeenConfig\n>M Z907 Unknown\n>IB 1 2\n";
  Scan scan;
  scan.block = block;
  RunEngine(Uniform(100, 60, 150, 240, 240, 240), scan);
  const std::string log = ReadFile(Temp("_AnalysisLog.txt"));
  // With position 0, rfind can match at the very start only. The lines in the loop below may stand
  // anywhere and in any order.
  EXPECT_EQ(log.rfind("VardeenLog\n>V  100\n", 0), 0u) << log.substr(0, 100);
  for (const char* line :
       {"orvianlyz.dll Version -  0.0.0.0\n", "\n>S  240  Z907\n", ">M  0  0  0  0\n",
        ">I  100  60  24  150\n", ">X  0  0  Unknown\n", ">EN  0\n", "Using SPF-RCF data block\n",
        "**SPF-RCF Block Start**\n", "   width    100\n", ">T  37  60\n", "Gamma = 2.200000\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(ReadFile(Temp("_AnalysisRCF.rcf")), block);
}

TEST_F(DiagnosticsTest, ModeThreeInRuddleModeWritesTheToneMappedAnalysisImage) {
  SetSwitches({{"bitmaps", 1}});
  orv::finding::VardeenImpl engine;
  Scan scan;
  scan.width = 100;
  scan.height = 60;
  scan.analysisMode = 3;
  // Z950 is used because a model with lid removal, such as Z907, does not get the tone map.
  scan.model = "Z950";
  Describe(engine, scan);
  engine.SetParameter(22, 2);
  engine.Init();
  Feed(engine, Samples16(Uniform(100, 60, 150, 100, 100, 100), 24), 100, 60, 3, 37);
  engine.DoAnalysis();
  orv::finding::CTonemap map;
  map.MakeTonemap(2.2, 4);
  // If the curve left 100 unchanged, the comparison at the end would pass without any tone
  // mapping.
  ASSERT_NE(map.curve()[100], 100);
  const std::string b = ReadFile(Temp("_RuddleAutofind.bmp"));
  ASSERT_GE(b.size(), 57u);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(std::uint8_t(b[54 + c]), map.curve()[100]) << c;
}

}  // namespace
